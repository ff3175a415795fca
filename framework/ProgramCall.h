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
// Every nested event loop the framework opens (a message box, the save dialog, a pop-up
// menu, a long loop's yield) runs through here. A handler that raised inside it ended the
// loop; this rethrows its exception after the loop, so the code that opened it unwinds as
// it would have had the exception come straight through, instead of going on as if the
// user had cancelled. Once a run is ending, no loop opens: this raises at once.
void _RunNestedLoop(const std::function<void()>& loop);
// Hands over the pending exception (null when none) and forgets it.
std::exception_ptr _TakePendingException();
