#pragma once
// The About window: product name and version, the maker and a link to the maker's site,
// placed over the main window. At most one exists; its Close button ends it.

#include "MenuAccessors.h"
#include "Window.h"

class GroupBox;
class StaticText;
class Canvas;
class PushButton;

class AboutWindow : public Window, public MenuAccessors<AboutWindow> {
public:
    void Layout() override;
    void CreateControls() override;
    void _CreateControls0();

    // Controls, reached by name.
    GroupBox& GroupBox1() const;
    StaticText& StaticText1() const;
    StaticText& StaticText2() const;
    StaticText& StaticText3() const;
    Canvas& Canvas1() const;
    StaticText& StaticText0() const;
    PushButton& CloseAbout() const;

    // Control events.
    bool StaticText3_MouseDown(Int32 x, Int32 y);
    void StaticText3_Open();
    void StaticText3_MouseExit();
    void StaticText3_MouseEnter();
    void CloseAbout_Action();

    void Event_Open() override;
    void Event_EnableMenuItems() override;
};

// The About window; made (and shown) when none exists.
class AboutWindow* AboutWindow();
