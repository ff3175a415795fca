/*
 * Builds the About window: Layout fixes its size and turns off its close, minimize, maximize and
 * resize controls, and CreateControls registers each control under a string name that the
 * accessors later look up through ControlNamed. Event_Open fills the title, the product text and
 * the maker line from App() and places the window over the main window. The site link reacts to
 * the pointer and to any press, and the Close button shows the main window before this one closes.
 */
#include "AboutWindow.h"

#include "App.h"
#include "Controls.h"
#include "MenuBars.h"
#include "Pictures.h"
#include "Placement.h"
#include "Seams.h"
#include "Settings.h"
#include "Strings.h"
#include "Window1.h"

class AboutWindow* AboutWindow() { return Runtime::WindowInstance<class AboutWindow>(); }

void AboutWindow::Layout()
{
    SetMenuBar(MenuBar1::Instance());
    SetSize(456, 500);
    SetMinSize(456, 478);
    SetMaxSize(32000, 32000);
    // Left empty here; Event_Open sets the real title.
    SetTitle("");
    SetVisible(true);
    SetCloseButton(false);
    SetResizeable(false);
    SetMinimizeButton(false);
    SetMaximizeButton(false);
}

void AboutWindow::CreateControls() { _CreateControls0(); }

// Puts a StaticText inside parent at the given bounds with the 12-point System font, alignment 0
// and black text; callers then set the text and any extra style such as bold or multiline.
static void label(StaticText* t, RectControl* parent, Int32 left, Int32 top, Int32 width, Int32 height)
{
    t->SetParentControl(parent);
    t->SetBounds(left, top, width, height);
    t->SetTextFont("System");
    t->SetTextSize(12);
    t->SetTextAlign(0);
    t->SetTextColor(RGB(0, 0, 0));
}

void AboutWindow::_CreateControls0()
{
    // Register takes the new control and files it under the string name; the accessor of the same
    // name below finds it by that string, so the two must match.
    auto* group = Register(std::make_unique<GroupBox>(), "GroupBox1");
    group->SetBounds(32, 36, 390, 380);
    group->SetTextFont("System");
    group->SetTextSize(12);
    group->SetCaption("");

    auto* text1 = Register(std::make_unique<StaticText>(), "StaticText1");
    // Empty here; Event_Open writes the maker line into it.
    label(text1, group, 55, 250, 346, 20);
    text1->SetText("");

    auto* text2 = Register(std::make_unique<StaticText>(), "StaticText2");
    label(text2, group, 55, 295, 120, 20);
    text2->SetBold(true);
    text2->SetText("Quorvane");

    auto* text3 = Register(std::make_unique<StaticText>(), "StaticText3");
    label(text3, group, 55, 315, 308, 20);
    text3->SetText(DeveloperSiteUrl());
    text3->SetHelpTag("Click to go to the website");
    // The press handler's result is returned to the control; StaticText3_MouseDown returns true
    // for every press.
    text3->MouseDown = [this](Int32 x, Int32 y) { return StaticText3_MouseDown(x, y); };
    text3->Open = [this] { StaticText3_Open(); };
    text3->MouseExit = [this] { StaticText3_MouseExit(); };
    text3->MouseEnter = [this] { StaticText3_MouseEnter(); };

    auto* canvas = Register(std::make_unique<Canvas>(), "Canvas1");
    canvas->SetParentControl(group);
    canvas->SetBounds(85, 80, 128, 128);
    canvas->SetBackdrop(Icon_128());
    canvas->SetEraseBackground(true);

    auto* text0 = Register(std::make_unique<StaticText>(), "StaticText0");
    // Multiline because Event_Open writes three lines into it: the title, an empty line, then
    // "Version " with the long version.
    label(text0, group, 245, 80, 145, 60);
    text0->SetMultiline(true);
    text0->SetText("");

    auto* close = Register(std::make_unique<PushButton>(), "CloseAbout");
    close->SetBounds(187, 445, 80, 20);
    close->SetTextFont("System");
    close->SetCaption("Close");
    close->SetDefault(false);
    close->SetCancel(false);
    close->Action = [this] { CloseAbout_Action(); };
}

GroupBox& AboutWindow::GroupBox1() const { return ControlNamed<GroupBox>("GroupBox1"); }
StaticText& AboutWindow::StaticText1() const { return ControlNamed<StaticText>("StaticText1"); }
StaticText& AboutWindow::StaticText2() const { return ControlNamed<StaticText>("StaticText2"); }
StaticText& AboutWindow::StaticText3() const { return ControlNamed<StaticText>("StaticText3"); }
Canvas& AboutWindow::Canvas1() const { return ControlNamed<Canvas>("Canvas1"); }
StaticText& AboutWindow::StaticText0() const { return ControlNamed<StaticText>("StaticText0"); }
PushButton& AboutWindow::CloseAbout() const { return ControlNamed<PushButton>("CloseAbout"); }

// Any press opens the site, a contextual click too.
bool AboutWindow::StaticText3_MouseDown(Int32, Int32)
{
    ShowURL(DeveloperSiteUrl());
    return true;
}

void AboutWindow::StaticText3_Open()
{
    // Styled as a link, underlined and blue, when the control opens.
    StaticText3().SetUnderline(true);
    StaticText3().SetTextColor(RGB(0, 0, 255));
}

// The finger pointer shows only while the mouse is over the link.
void AboutWindow::StaticText3_MouseExit() { StaticText3().SetMouseCursor(MouseCursor::StandardPointer); }
void AboutWindow::StaticText3_MouseEnter() { StaticText3().SetMouseCursor(MouseCursor::FingerPointer); }

void AboutWindow::CloseAbout_Action()
{
    // Shows the main window first, then closes this one; the leading :: is needed because inside
    // the class the name AboutWindow means the class, not the function that returns the window.
    Window1()->Show();
    ::AboutWindow()->Close();
}

void AboutWindow::Event_Open()
{
    SetTitle("About " + App()->AppTitle);
    // Title() is read right after SetTitle, so this text starts with "About " followed by the app
    // title.
    StaticText0().SetText(Title() + EndOfLine() + EndOfLine() + "Version " + App()->LongVersion());
    StaticText1().SetText(App()->AppTitle + " is programmed and distributed by");
    // Over the main window as it stands now, not where it opened.
    PlaceOverMainWindow(*this, Window1()->Left(), Window1()->Top(), Window1()->Width());
}

void AboutWindow::Event_EnableMenuItems()
{
    // While this window is in front of the user, Help is off and the document items are turned off
    // with context menus hidden.
    HelpMenu()->SetEnabled(false);
    _DisableDocumentItemsAndHideContextMenus();
}
