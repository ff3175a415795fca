#pragma once
// The main window: drop area, line list, phrase options, output area and buttons.

#include "MenuAccessors.h"
#include "Window.h"

class Toolbar1;
class ToolItem;

class Window1 : public Window, public MenuAccessors<Window1> {
public:
    void Layout() override;
    void CreateControls() override;
    void _CreateControls0();
    void AddMenuHandlers() override;

    // Controls, reached by name.
    class Toolbar1& Toolbar1() const;

    void Toolbar1_Action(ToolItem* item);

    void Event_Open() override;
    void Event_EnableMenuItems() override;
    void Event_Close() override;
    void Event_Resized() override;
    void Event_Resizing() override;

    bool _FileQuit_Action();
};

// The main window; made when none exists.
class Window1* Window1();
