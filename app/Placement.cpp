/*
 * Computes window positions from the main window and the main screen, keeping no state.
 */
#include "Placement.h"

#include "Screen.h"
#include "Strings.h"
#include "Window1.h"

WindowPosition DefaultWindowPosition()
{
    class Window1* main = Window1();
    const ScreenInfo screen = Screen(0);
    const Int32 left = ToInt32(screen.AvailableLeft() + (screen.AvailableWidth() - main->Width()) / 2.0);
    const Int32 top = ToInt32(screen.AvailableTop() + (screen.AvailableHeight() - main->Height()) / 2.0);
    // With an available area starting at 0 and 1920 wide, and an 800-wide main window, left comes
    // out as 560. A main window at left -10 gets (480, 360) instead.
    if (main->Left() < screen.AvailableLeft() || main->Top() < screen.AvailableTop())
        return {480, 360};
    return {left, top};
}

void PlaceOverMainWindow(Window& w, Int32 left, Int32 top, Int32 width)
{
    w.SetTop(top - 56);
    w.SetLeft(ToInt32(left + (width - w.Width()) / 2.0));
}
