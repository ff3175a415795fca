#pragma once
// Window placement shared by the windows.

#include "Types.h"

class Window;

struct WindowPosition {
    Int32 left;
    Int32 top;
};

// The main window centred on the main screen's available area, or (480, 360) when the
// main window's current left edge lies left of that area or its top edge above it.
WindowPosition DefaultWindowPosition();

// Places w 56 pixels above top and centred on a window at left with the given width.
void PlaceOverMainWindow(Window& w, Int32 left, Int32 top, Int32 width);
