#pragma once
// How the desktop shows the program.

#include "Types.h"

// The icon of every window, read from the resources folder (each <iconName>_<size>.png
// there), and the id of the desktop entry the program belongs to (its file name without
// ".desktop"), by which desktops that ignore window icons find the icon.
void SetDesktopIdentity(const String& desktopEntryId, const String& iconName);

// With FRAMEWORK_SELF_CHECK set in the environment, reports to stderr where the program
// found its files and whether its windows' toolbar and window icons loaded, once the
// windows have opened, then quits with exit code 0. Lets an installed copy be checked
// without a display or a person in front of it.
void _SelfCheckIfAsked();
