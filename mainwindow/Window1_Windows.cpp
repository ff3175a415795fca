#include "Window1.h"

// Placeholder until the Preferences and About windows land.
void Window1::Toolbar1_Action(ToolItem*) {}
bool Window1::_HelpAbout_Action() { return false; }
bool Window1::_HelpPrefs_Action() { return false; }
