/*
 * Builds the main window: Layout fixes the menu bar, title and size limits, and _CreateControls0
 * registers every control under a name, sets its geometry and look, and wires each event to a
 * Window1 handler method. The accessors at the end fetch controls back by those same names, so a
 * name passed to Register and to ControlNamed must match, plus the index for the radio array.
 * Controls registered with a parent (the group box or the bottom bar) sit inside it. Two
 * one-second repeating timers poll the window's state and are what enable the Go and Export
 * buttons, which both start disabled.
 */
#include "Window1.h"

#include "App.h"
#include "Controls.h"
#include "Listbox.h"
#include "MenuBars.h"
#include "Pictures.h"
#include "Settings.h"
#include "TextArea.h"
#include "Toolbar1.h"

namespace {
// The class of the position choice's control array.
class Window1_RadioButton1 : public RadioButton {
public:
    // Setting the index here is what lets RadioButton1(index) find each member of the array by
    // name and index.
    explicit Window1_RadioButton1(Int32 index) { _SetIndex(index); }
};

const Color kBlack = RGB(0, 0, 0);
const Color kWhite = RGB(255, 255, 255);
}

class Window1* Window1() { return Runtime::WindowInstance<class Window1>(); }

void Window1::Layout()
{
    SetMenuBar(MenuBar1::Instance());
    SetMinSize(620, 380);
    SetMaxSize(1920, 1200);
    SetSize(620, 380);
    SetTitle("");
    SetVisible(true);
    SetCloseButton(true);
    SetResizeable(true);
    SetMaximizeButton(false);
    SetMinimizeButton(true);
}

void Window1::CreateControls() { _CreateControls0(); }

void Window1::_CreateControls0()
{
    // The socket's events are only forwarded: the check itself starts from Event_Open or the Help
    // menu.
    auto* update = Register(std::make_unique<Window1_UpdateCheck>(), "UpdateCheck");
    update->Error = [this](Int32 code) { UpdateCheck_Error(code); };
    update->PageReceived = [this](const String& url, Int32 status, const InternetHeaders& headers,
                                  const String& content) { UpdateCheck_PageReceived(url, status, headers, content); };

    auto* toolbar = Register(std::make_unique<class Toolbar1>(), "Toolbar1");
    // These bounds are temporary; Event_Open shows the toolbar and moves it to 0,0 at the window's
    // full width.
    toolbar->SetBounds(640, -18, 100, 60);
    toolbar->Action = [this](ToolItem* item) { Toolbar1_Action(item); };

    auto* group = Register(std::make_unique<GroupBox>(), "GroupBox1");
    group->SetTextSize(12);
    group->SetBounds(20, 140, 160, 135);
    group->SetLocks(true, true, false, false);
    group->SetCaption("Options");

    // Index 0 is "Beginning" and index 1 is "End"; GoButton1_Action reads index 0 to decide
    // whether the phrase goes before the row.
    const char* positions[] = {"Beginning", "End"};
    for (Int32 i = 0; i < 2; ++i) {
        auto* radio = Register(std::make_unique<Window1_RadioButton1>(i), "RadioButton1", i, group);
        radio->SetTextSize(12);
        // Stacks the buttons 25 apart, at y 175 for index 0 and y 200 for index 1.
        radio->SetBounds(40, 175 + 25 * i, 100, 20);
        radio->SetCaption(positions[i]);
        // Neither position starts chosen, so Timer1 keeps Go disabled until the user picks one.
        radio->SetValue(false);
    }

    // Index -1 registers a single control rather than an array member; the group box is its
    // parent.
    auto* phrase = Register(std::make_unique<TextField>(), "AddField1", -1, group);
    phrase->SetTextSize(12);
    phrase->SetBounds(40, 235, 120, 22);
    phrase->SetBorder(true);
    phrase->SetTextColor(kBlack);
    phrase->SetBackColor(kWhite);
    phrase->SetLimitText(0);
    phrase->SetAccessibleName("Phrase");
    // Each selection change refreshes the preview line StaticText0 and its length tag.
    phrase->SelChange = [this] { AddField1_SelChange(); };
    phrase->MouseDown = [this](Int32 x, Int32 y) { return AddField1_MouseDown(x, y); };

    auto* link = Register(std::make_unique<StaticText>(), "StaticText1");
    link->SetTextSize(11);
    link->SetBounds(5, 365, 140, 20);
    link->SetLocks(true, false, false, true);
    // The link shows the same URL that StaticText1_MouseDown opens, and the mouse enter and exit
    // handlers give it its hover look.
    link->SetText(DeveloperSiteUrl());
    link->SetHelpTag("Click to go to developer's website");
    link->SetTextColor(kBlack);
    link->SetTextAlign(0);
    link->SetMultiline(false);
    link->MouseDown = [this](Int32 x, Int32 y) { return StaticText1_MouseDown(x, y); };
    link->MouseExit = [this] { StaticText1_MouseExit(); };
    link->MouseEnter = [this] { StaticText1_MouseEnter(); };

    auto* output = Register(std::make_unique<TextArea>(), "OutputArea1");
    output->SetTextSize(12);
    output->SetBounds(450, 20, 140, 260);
    output->SetLocks(true, true, true, true);
    output->SetTextColor(kBlack);
    output->SetBackColor(kWhite);
    output->SetAccessibleName("Output");
    // Contextual clicks here and on the phrase field pop up the edit menu; the list and the drop
    // canvas pop up their own menus.
    output->MouseDown = [this](Int32 x, Int32 y) { return OutputArea1_MouseDown(x, y); };

    auto* list = Register(std::make_unique<Listbox>(), "Listbox1");
    list->SetTextSize(12);
    list->SetBounds(220, 20, 140, 260);
    list->SetLocks(true, true, false, true);
    list->SetAccessibleName("Lines");
    list->MouseDown = [this](Int32 x, Int32 y) { return Listbox1_MouseDown(x, y); };
    list->Change = [this] { Listbox1_Change(); };

    auto* drop = Register(std::make_unique<Canvas>(), "Canvas1");
    drop->SetBackdrop(DropboxFile100());
    drop->SetBounds(20, 20, 100, 100);
    drop->SetLocks(true, true, false, false);
    drop->SetHelpTag("Drag and drop a text file (.txt, .rtf)");
    drop->SetEraseBackground(true);
    drop->Open = [this] { Canvas1_Open(); };
    // A drop loads the file's lines into Listbox1 and remembers the file; Canvas1_Open declares
    // which file types the canvas accepts.
    drop->DropObject = [this](DragItem& item, Int32 action) { Canvas1_DropObject(item, action); };
    drop->MouseDown = [this](Int32 x, Int32 y) { return Canvas1_MouseDown(x, y); };

    auto* arrow = Register(std::make_unique<Canvas>(), "Canvas2");
    arrow->SetBackdrop(Arrow());
    arrow->SetBounds(380, 110, 50, 30);
    arrow->SetLocks(true, false, false, false);
    arrow->SetEraseBackground(true);
    // The arrow stays hidden until Timer1 finds the window ready to run.
    arrow->SetVisible(false);

    // Once a second, Timer1 recomputes whether Go can run, showing the arrow and enabling Go
    // together.
    auto* timer1 = Register(std::make_unique<Window1_Timer1>(), "Timer1");
    timer1->SetPeriod(1000);
    timer1->SetMode(Timer::ModeMultiple);
    timer1->Action = [this] { Timer1_Action(); };

    // Timer2 also ticks once a second and enables Export only while Go is enabled and there is
    // output.
    auto* timer2 = Register(std::make_unique<Window1_Timer2>(), "Timer2");
    timer2->SetPeriod(1000);
    timer2->SetMode(Timer::ModeMultiple);
    timer2->Action = [this] { Timer2_Action(); };

    auto* bar = Register(std::make_unique<Canvas>(), "Canvas0");
    // The bar starts as wide as the 620-pixel window; Event_Resized and Event_Resizing recentre it
    // horizontally when the window's width changes.
    bar->SetBounds(0, 315, 620, 40);
    bar->SetLocks(false, false, false, true);
    bar->SetEraseBackground(true);

    // Export and Go are registered as children of the bar, so they move with it when it is
    // recentred.
    auto* exportButton = Register(std::make_unique<PushButton>(), "ExportButton1", -1, bar);
    exportButton->SetTextSize(12);
    exportButton->SetBounds(344, 323, 80, 20);
    exportButton->SetCaption("Export");
    exportButton->SetEnabled(false);
    exportButton->SetHelpTag("Click to export the result as a text file");
    exportButton->Action = [this] { ExportButton1_Action(); };

    auto* go = Register(std::make_unique<PushButton>(), "GoButton1", -1, bar);
    go->SetTextSize(12);
    go->SetBounds(196, 323, 80, 20);
    // GoButton1_Action runs the prepend or append loop when the caption is exactly "Tarlowen" and
    // the removal loop for any other caption; the toolbar switches the caption.
    go->SetCaption("Tarlowen");
    go->SetEnabled(false);
    go->Action = [this] { GoButton1_Action(); };

    // Preview of the phrase, at most 90 characters plus "...", filled by AddField1_SelChange.
    auto* preview = Register(std::make_unique<StaticText>(), "StaticText0");
    preview->SetTextSize(11);
    preview->SetBounds(20, 285, 570, 20);
    preview->SetText("");
    preview->SetTextColor(RGB(0, 0, 128));
    preview->SetTextAlign(0);
    preview->SetMultiline(false);
}

// Each accessor looks the control up by its registration name on every call; GoButton1_Action
// binds references once before its loops for that reason.
Window1_UpdateCheck& Window1::UpdateCheck() const { return ControlNamed<Window1_UpdateCheck>("UpdateCheck"); }
class Toolbar1& Window1::Toolbar1() const { return ControlNamed<class Toolbar1>("Toolbar1"); }
GroupBox& Window1::GroupBox1() const { return ControlNamed<GroupBox>("GroupBox1"); }
// Only the radio array takes an index, 0 or 1 as registered.
RadioButton& Window1::RadioButton1(Int32 index) const { return ControlNamed<RadioButton>("RadioButton1", index); }
TextField& Window1::AddField1() const { return ControlNamed<TextField>("AddField1"); }
StaticText& Window1::StaticText1() const { return ControlNamed<StaticText>("StaticText1"); }
TextArea& Window1::OutputArea1() const { return ControlNamed<TextArea>("OutputArea1"); }
Listbox& Window1::Listbox1() const { return ControlNamed<Listbox>("Listbox1"); }
Canvas& Window1::Canvas1() const { return ControlNamed<Canvas>("Canvas1"); }
Canvas& Window1::Canvas2() const { return ControlNamed<Canvas>("Canvas2"); }
Window1_Timer1& Window1::Timer1() const { return ControlNamed<Window1_Timer1>("Timer1"); }
Window1_Timer2& Window1::Timer2() const { return ControlNamed<Window1_Timer2>("Timer2"); }
Canvas& Window1::Canvas0() const { return ControlNamed<Canvas>("Canvas0"); }
PushButton& Window1::ExportButton1() const { return ControlNamed<PushButton>("ExportButton1"); }
PushButton& Window1::GoButton1() const { return ControlNamed<PushButton>("GoButton1"); }
StaticText& Window1::StaticText0() const { return ControlNamed<StaticText>("StaticText0"); }
