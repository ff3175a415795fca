#pragma once
// Every call from Qt into the program's code (control, window, menu, timer and socket
// events, idle work) goes through _CallProgram: Qt's frames must never be unwound by an
// exception. One that the program lets escape is kept, every event loop is told to end,
// and the run rethrows it where no Qt frame lies above, so it reaches the last-resort
// handler exactly as an exception escaping the event loop would.

#include <exception>
#include <functional>

// Runs f. False when it raised; once a run is ending for an exception, the program's code
// is not called any more and this is false too.
bool _CallProgram(const std::function<void()>& f);
// An exception escaped the program's code and has not reached the last-resort handler.
bool _ExceptionPending();
// Rethrows the pending exception, if any, keeping it pending. For the framework's own
// nested loops (a long loop's yield, a message box): the handler that entered them unwinds
// as it would have if the exception had come straight through.
void _RaisePendingException();
// Hands over the pending exception (null when none) and forgets it.
std::exception_ptr _TakePendingException();
