#include "App.h"

// Reads the preferences file and places the windows.
void App::ReadSettings() {}
