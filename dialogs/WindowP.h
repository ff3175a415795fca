#pragma once
// The Preferences window: the window position with a default, the start-up update
// check, and the data folder. Its Close button saves the preferences and restarts the
// program. Made hidden on first use; never closed.

#include "MenuAccessors.h"
#include "Window.h"

class TabPanel;
class PushButton;
class GroupBox;
class StaticText;
class TextField;
class CheckBox;
struct Preferences;

class WindowP : public Window, public MenuAccessors<WindowP> {
public:
    void Layout() override;
    void CreateControls() override;
    void _CreateControls0();

    // Controls, reached by name.
    TabPanel& TabPanel1() const;
    PushButton& OpenButton() const;
    GroupBox& GroupBox3() const;
    StaticText& StaticText3() const;
    StaticText& StaticText4() const;
    PushButton& PushButton1() const;
    TextField& ExField1() const;
    StaticText& StaticText2() const;
    CheckBox& CheckBox1() const;
    TextField& ExField2() const;
    TextField& AddressField() const;
    TextField& EditFieldA() const;
    PushButton& CloseButton1() const;

    // Control events.
    void OpenButton_Action();
    void PushButton1_Action();
    void CloseButton1_Action();

    // Stands where the preferences place the main window and shows them in its fields.
    void ShowPreferences(const Preferences& prefs);

    void Event_Open() override;
    void Event_EnableMenuItems() override;

private:
    // Writes the preferences file from the fields; false when it could not be written.
    bool RecordSettings();
};

// The Preferences window; made hidden when none exists.
class WindowP* WindowP();
