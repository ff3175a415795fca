#pragma once
// Long loops inside a handler: they yield to the event loop now and then, and what
// arrives meanwhile waits for them.

#include <functional>

// Called once per pass of a long loop: lets the windows repaint now and then, takes no
// user input meanwhile, and shows the busy cursor while the loop lasts.
void BackgroundTask();
// A handler's long loop has yielded and has not finished yet. Whatever arrives meanwhile
// (a close, a drop) must not run into that handler.
bool _LongLoopRunning();
// Runs f once control is back in the event loop and no long loop is running.
void _WhenIdle(std::function<void()> f);
// Shut-down and tests: work waiting for the idle moment is dropped.
void _DropIdleWork();
