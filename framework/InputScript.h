#pragma once
// Test-only: lets a test drive the real executable headless. When the environment
// variable TEST_INPUT_SCRIPT names a file, the steps it lists are played once the windows
// have opened, each delivered the way the window system delivers the user's input. One
// step a line, "MS VERB ARGUMENTS", MS counted from the start of the step before:
//   menu ITEM                    chooses the menu item of that name
//   key SEQUENCE                 presses a key combination ("Ctrl+Q") in the focused window
//   close WINDOW                 the window system closes the window (its close box)
//   click WINDOW CONTROL [TIMES] clicks the control, TIMES clicks queued in one turn
//   drop WINDOW CONTROL FILE     drags FILE over the control and drops it
// Windows and controls are named as their widgets are. The next step's timer starts
// before a step runs, so a step can land inside a long loop the one before started.
// Each finished step is reported on standard error.
void _StartInputScript();
