/*
 * Builds the Preferences window: a tab panel whose Settings page holds the window position, a
 * Default button and the update check box, and whose System files page shows the data folder with
 * a button to open it. ShowPreferences moves the window and fills the fields from a Preferences
 * value. Close copies the check box into the hidden EditFieldA as "1" or "0", writes the three
 * field texts through Preferences::Write, and only when that succeeds launches Relaunch.app if it
 * is found and quits, so the new settings apply after a restart. Controls are registered by name
 * and reached through the ControlNamed accessors.
 */
#include "WindowP.h"

#include "App.h"
#include "Controls.h"
#include "FolderItem.h"
#include "MenuBars.h"
#include "Placement.h"
#include "Preferences.h"
#include "Seams.h"
#include "Strings.h"
#include "TabPanel.h"

namespace {
const Color kBlack = RGB(0, 0, 0);
const Color kWhite = RGB(255, 255, 255);

// These numbers follow the order the tabs are appended in _CreateControls0, Settings first and
// System files second, and are passed to Register as the page a control belongs to.
enum Page { kSettings = 0, kSystemFiles = 1 };

// Controls lie at window coordinates, also on a page or inside the group box.
template <class T>
T* place(T* c, Int32 left, Int32 top, Int32 width, Int32 height)
{
    c->SetBounds(left, top, width, height);
    c->SetLocks(false, false, false, false);
    c->SetTextFont("System");
    return c;
}

void label(StaticText* t, const String& text, Color color)
{
    t->SetTextSize(12);
    t->SetText(text);
    t->SetTextColor(color);
    t->SetTextAlign(0);
    t->SetMultiline(false);
}

// Resets a text field to an empty, bordered, editable field with black text on white and the given
// alignment: 3 for the two position fields, 0 for the others.
void field(TextField* f, Int32 alignment)
{
    f->SetTabStop(false);
    f->SetBorder(true);
    f->SetPassword(false);
    f->SetReadOnly(false);
    f->SetLimitText(0);
    f->SetCueText("");
    f->SetText("");
    f->SetTextColor(kBlack);
    f->SetBackColor(kWhite);
    f->SetAlignment(alignment);
}

// Sets the common caption and size; tabStop is true only for the Open button.
void button(PushButton* b, const String& caption, bool tabStop)
{
    b->SetTextSize(12);
    b->SetCaption(caption);
    b->SetTabStop(tabStop);
    b->SetDefault(false);
    b->SetCancel(false);
}
}

class WindowP* WindowP() { return Runtime::WindowInstance<class WindowP>(); }

void WindowP::Layout()
{
    SetMenuBar(MenuBar1::Instance());
    SetMinSize(400, 430);
    SetMaxSize(800, 820);
    SetSize(600, 430);
    SetTitle("Preferences");
    SetVisible(false);
    SetCloseButton(false);
    SetResizeable(false);
    SetMaximizeButton(false);
    SetMinimizeButton(false);
}

void WindowP::CreateControls() { _CreateControls0(); }

void WindowP::_CreateControls0()
{
    auto* panel = place(Register(std::make_unique<TabPanel>(), "TabPanel1"), 40, 30, 520, 310);
    panel->SetTextSize(12);
    panel->SetTabStop(true);
    panel->Append("Settings");
    panel->Append("System files");
    // The window opens on the Settings page.
    panel->SetValue(kSettings);

    auto* open = place(Register(std::make_unique<PushButton>(), "OpenButton", -1, panel, kSystemFiles), 70, 134, 76, 20);
    button(open, "Open", true);
    open->SetHelpTag("Click to open the system folder");
    open->Action = [this] { OpenButton_Action(); };

    // The group box's children (the H and V labels and the Default button) pass it as their
    // parent.
    auto* group = place(Register(std::make_unique<GroupBox>(), "GroupBox3", -1, panel, kSettings), 70, 80, 145, 130);
    group->SetTextSize(12);
    group->SetCaption("Window position");
    group->SetHelpTag("Control the position of each window.  If you set each of the horizontal and vertical "
                      "positions to 0, then the application window will open at the top left corner of the "
                      "desktop.  Other windows will follow accordingly.");

    auto* h = place(Register(std::make_unique<StaticText>(), "StaticText3", -1, group, kSettings), 100, 112, 20, 22);
    label(h, "H:", kBlack);

    auto* v = place(Register(std::make_unique<StaticText>(), "StaticText4", -1, group, kSettings), 100, 137, 20, 22);
    label(v, "V:", kBlack);

    auto* byDefault = place(Register(std::make_unique<PushButton>(), "PushButton1", -1, group, kSettings), 109, 172, 66, 20);
    button(byDefault, "Default", false);
    byDefault->Action = [this] { PushButton1_Action(); };

    // ExField1 holds the horizontal position beside the H label at top 112; ExField2, beside V at
    // top 137, holds the vertical one.
    auto* left = place(Register(std::make_unique<TextField>(), "ExField1", -1, group, kSettings), 130, 112, 50, 22);
    field(left, 3);

    auto* note = place(Register(std::make_unique<StaticText>(), "StaticText2", -1, panel, kSettings), 70, 285, 340, 20);
    label(note, "Changes will take effect after a restart", RGB(0, 128, 0));

    auto* check = place(Register(std::make_unique<CheckBox>(), "CheckBox1", -1, panel, kSettings), 330, 80, 180, 40);
    check->SetTextSize(12);
    check->SetTabStop(false);
    check->SetCaption("Run update notification upon startup");
    check->SetValue(false);
    check->SetHelpTag("Check this box if you want to run the update notification function automatically when the "
                      "application starts up");

    auto* top = place(Register(std::make_unique<TextField>(), "ExField2", -1, panel, kSettings), 130, 137, 50, 22);
    field(top, 3);

    auto* address = place(Register(std::make_unique<TextField>(), "AddressField", -1, panel, kSystemFiles), 70, 100, 460, 22);
    // Named before anything it holds is announced.
    address->SetAccessibleName("Data folder");
    // field() leaves the accessible name alone, so the name set above stays.
    field(address, 0);

    // Hidden: it carries the check box state as text so RecordSettings can write it together with
    // the two position texts.
    auto* check01 = place(Register(std::make_unique<TextField>(), "EditFieldA", -1, panel, kSettings), 292, 89, 30, 22);
    field(check01, 0);
    check01->SetVisible(false);

    auto* close = place(Register(std::make_unique<PushButton>(), "CloseButton1"), 262, 375, 76, 20);
    button(close, "Close", false);
    close->SetHelpTag("In order to ensure stability, the application will shut down and restart itself");
    close->Action = [this] { CloseButton1_Action(); };
}

TabPanel& WindowP::TabPanel1() const { return ControlNamed<TabPanel>("TabPanel1"); }
PushButton& WindowP::OpenButton() const { return ControlNamed<PushButton>("OpenButton"); }
GroupBox& WindowP::GroupBox3() const { return ControlNamed<GroupBox>("GroupBox3"); }
StaticText& WindowP::StaticText3() const { return ControlNamed<StaticText>("StaticText3"); }
StaticText& WindowP::StaticText4() const { return ControlNamed<StaticText>("StaticText4"); }
PushButton& WindowP::PushButton1() const { return ControlNamed<PushButton>("PushButton1"); }
TextField& WindowP::ExField1() const { return ControlNamed<TextField>("ExField1"); }
StaticText& WindowP::StaticText2() const { return ControlNamed<StaticText>("StaticText2"); }
CheckBox& WindowP::CheckBox1() const { return ControlNamed<CheckBox>("CheckBox1"); }
TextField& WindowP::ExField2() const { return ControlNamed<TextField>("ExField2"); }
TextField& WindowP::AddressField() const { return ControlNamed<TextField>("AddressField"); }
TextField& WindowP::EditFieldA() const { return ControlNamed<TextField>("EditFieldA"); }
PushButton& WindowP::CloseButton1() const { return ControlNamed<PushButton>("CloseButton1"); }

void WindowP::ShowPreferences(const Preferences& prefs)
{
    // The stored texts are converted with Val then ToInt32, for example "120" gives 120, while the
    // fields get the strings as stored.
    SetLeft(ToInt32(Val(prefs.left)));
    SetTop(ToInt32(Val(prefs.top)));
    ExField1().SetText(prefs.left);
    ExField2().SetText(prefs.top);
    CheckBox1().SetValue(prefs.UpdateCheckOn());
}

void WindowP::Event_Open()
{
    PlaceOverMainWindow(*this, App()->AppLeft, App()->AppTop, App()->AppWidth);
    // Shows an empty address when no data folder is set.
    AddressField().SetText(App()->dFdr ? App()->dFdr->AbsolutePath() : String());
}

void WindowP::OpenButton_Action()
{
    // Does nothing when the folder is unset or no longer exists.
    if (App()->dFdr && App()->dFdr->Exists())
        App()->dFdr->Launch(true);
}

void WindowP::PushButton1_Action()
{
    // Only fills the fields; nothing is saved until Close.
    const WindowPosition pos = DefaultWindowPosition();
    ExField1().SetText(Str(pos.left));
    ExField2().SetText(Str(pos.top));
}

void WindowP::CloseButton1_Action()
{
    // A second press handled before the program has ended would save and restart again.
    if (_QuitRequested())
        return;
    // Must come before RecordSettings, which reads EditFieldA's text and not the check box.
    EditFieldA().SetText(CheckBox1().Value() ? "1" : "0");
    // Restarting without the new settings would lose what the user set: stay instead.
    if (!RecordSettings()) {
        Beep();
        MsgBox("Could not save the preferences.");
        return;
    }
    const FolderItemPtr resources = ResourcesFolder();
    // When the resources folder or Relaunch.app is missing, no helper starts, but the program
    // still quits below.
    if (const FolderItemPtr helper = resources ? resources->Child("Relaunch.app") : nullptr)
        helper->Launch(true);
    Quit(0);
}

bool WindowP::RecordSettings()
{
    // The three texts go in the order left, top, update flag, and are written to dFdr2, not to the
    // dFdr folder shown on the System files page.
    const Preferences prefs{ExField1().Text(), ExField2().Text(), EditFieldA().Text()};
    return prefs.Write(App()->dFdr2);
}

void WindowP::Event_EnableMenuItems()
{
    // Same menu state as the About window: Help off and the document items off.
    HelpMenu()->SetEnabled(false);
    _DisableDocumentItemsAndHideContextMenus();
}
