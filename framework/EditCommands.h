#pragma once
// The Edit menu's items act on the focused text control, as users expect of any program.

#include "Types.h"

class MenuItem;

// Runs the Edit command of that item name on the focused text control; false when the
// name is no Edit command.
bool _DoEditCommand(const String& itemName);
// Enables each Edit item below m as the focused text control allows.
void _EnableEditItems(MenuItem* m);
