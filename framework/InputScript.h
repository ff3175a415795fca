#pragma once
// Test builds only: lets a test drive the real executable headless. Linked into a test
// executable (never into the installed program), it reads the environment variable
// TEST_INPUT_SCRIPT at start and unsets it, so nothing the program starts inherits it.
// When it names a file, the steps it lists are played once the windows have opened, each
// delivered the way the window system delivers the user's input. One step a line,
// "MS VERB ARGUMENTS", MS counted from the start of the step before:
//   menu ITEM                    chooses the menu item of that name
//   key SEQUENCE                 presses a key combination ("Ctrl+Q") in the focused window
//   close WINDOW                 the window system closes the window (its close box)
//   click WINDOW CONTROL [TIMES] clicks the control, TIMES clicks queued in one turn
//   drop WINDOW CONTROL FILE     drags FILE over the control and drops it
//   fail SEAM                    from now on the seam ("beep", "url", "launch") raises
//                                an exception
// Windows and controls are named as their widgets are. The next step's timer starts
// before a step runs, so a step can land inside a long loop the one before started: its
// clicks and keys then wait for the loop to end, as the window system's input does
// ("input script: held input delivered" once they go).
// Each finished step is reported on standard error, and so are each launch of a file or
// program ("input script: launch") and the end of the platform's application ("input
// script: platform closed").
