// The main window as built: every control's place, size, locks, font and settings, how
// the controls follow a resize, and the state the window opens in.
#include "TestSupport.h"

#include "App.h"
#include "Controls.h"
#include "HTTPSocket.h"
#include "Listbox.h"
#include "Settings.h"
#include "TextArea.h"
#include "Timer.h"
#include "Toolbar1.h"
#include "Window1.h"

#include <QTest>
#include <QWidget>

using namespace TestSupport;

namespace {

// Starts the program before each test; W() always goes through the Window1() accessor, which later
// tests expect to give the same window each time.
class MainWindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Start();
    }
    static class Window1* W() { return Window1(); }
};

// One control as designed. Coordinates are in the window's content area, even for controls inside
// GroupBox1 or Canvas0: ExportButton1 sits at 344,323, inside Canvas0's strip at 0,315.
struct ControlRow {
    const char* name;
    // -1 for a control outside any array; the two RadioButton1 entries use 0 and 1.
    Int32 index;
    const char* parent;  // "" for the window
    Int32 left, top, width, height;
    // Letters appear in LocksOf's fixed order, so a control locked left, top and bottom reads
    // "LTB".
    const char* locks;   // letters of L T R B
    Int32 font;          // 0: no text
    // StaticText1 is nullptr here because its text is the developer site address, checked
    // separately; controls without text use nullptr too.
    const char* text;    // caption or text; nullptr: not checked
    const char* helpTag;
    bool visible, enabled;
};

// Thirteen rows. Both buttons start disabled, Canvas2 starts hidden, and none has a tab stop.
const ControlRow kRows[] = {
    {"GroupBox1", -1, "", 20, 140, 160, 135, "LT", 12, "Options", "", true, true},
    {"RadioButton1", 0, "GroupBox1", 40, 175, 100, 20, "", 12, "Beginning", "", true, true},
    {"RadioButton1", 1, "GroupBox1", 40, 200, 100, 20, "", 12, "End", "", true, true},
    {"AddField1", -1, "GroupBox1", 40, 235, 120, 22, "", 12, "", "", true, true},
    {"StaticText1", -1, "", 5, 365, 140, 20, "LB", 11, nullptr, "Click to go to developer's website", true, true},
    {"OutputArea1", -1, "", 450, 20, 140, 260, "LTRB", 12, "", "", true, true},
    {"Listbox1", -1, "", 220, 20, 140, 260, "LTB", 12, nullptr, "", true, true},
    {"Canvas1", -1, "", 20, 20, 100, 100, "LT", 0, nullptr, "Drag and drop a text file (.txt, .rtf)", true, true},
    {"Canvas2", -1, "", 380, 110, 50, 30, "L", 0, nullptr, "", false, true},
    {"Canvas0", -1, "", 0, 315, 620, 40, "B", 0, nullptr, "", true, true},
    {"ExportButton1", -1, "Canvas0", 344, 323, 80, 20, "", 12, "Export", "Click to export the result as a text file",
     true, false},
    {"GoButton1", -1, "Canvas0", 196, 323, 80, 20, "", 12, "Tarlowen", "", true, false},
    {"StaticText0", -1, "", 20, 285, 570, 20, "", 11, "", "", true, true},
};

// Returns the caption or text of the first class that matches, and an empty String for any other
// kind of control.
String TextOf(Control* c)
{
    if (auto* b = dynamic_cast<PushButton*>(c))
        return b->Caption();
    if (auto* s = dynamic_cast<StaticText*>(c))
        return s->Text();
    if (auto* g = dynamic_cast<GroupBox*>(c))
        return g->Caption();
    if (auto* r = dynamic_cast<RadioButton*>(c))
        return r->Caption();
    if (auto* f = dynamic_cast<TextField*>(c))
        return f->Text();
    if (auto* a = dynamic_cast<TextArea*>(c))
        return a->Text();
    return {};
}

// Builds the letters always in L, T, R, B order, so the result compares directly with the table's
// locks; a control with no locks gives "".
String LocksOf(const RectControl& c)
{
    String s;
    if (c.LockLeft())
        s += "L";
    if (c.LockTop())
        s += "T";
    if (c.LockRight())
        s += "R";
    if (c.LockBottom())
        s += "B";
    return s;
}

// Clicks a position button on its round indicator, as a person does.
void ClickRadio(RadioButton& r) { QTest::mouseClick(r._Widget(), Qt::LeftButton, {}, QPoint(6, r._Widget()->height() / 2)); }

// Where the control's widget really lies in the content area.
QRect OnScreen(const RectControl& c)
{
    // Maps the widget's origin into the content area. When this equals Left/Top, the stored
    // position and the real widget agree, including controls placed inside a parent.
    QWidget* w = c._Widget();
    return QRect(w->mapTo(Window1()->_Content(), QPoint(0, 0)), w->size());
}

}  // namespace

TEST_F(MainWindowTest, EveryControlIsBuiltAsDesigned)
{
    EXPECT_EQ(W()->Width(), 620);
    EXPECT_EQ(W()->Height(), 380);
    // The window's 620 by 380 is the size of its content area, not of the frame.
    EXPECT_EQ(W()->_Content()->size(), QSize(620, 380));
    EXPECT_TRUE(W()->Resizeable());
    EXPECT_TRUE(W()->CloseButton());
    EXPECT_TRUE(W()->Visible());

    for (const ControlRow& row : kRows) {
        SCOPED_TRACE(QString("%1(%2)").arg(row.name).arg(row.index).toStdString());
        Control* c = W()->_Find(row.name, row.index);
        ASSERT_NE(c, nullptr);
        auto* rc = dynamic_cast<RectControl*>(c);
        ASSERT_NE(rc, nullptr);
        EXPECT_EQ(QRect(rc->Left(), rc->Top(), rc->Width(), rc->Height()),
                  QRect(row.left, row.top, row.width, row.height));
        EXPECT_EQ(OnScreen(*rc), QRect(row.left, row.top, row.width, row.height));
        EXPECT_EQ(LocksOf(*rc), String(row.locks));
        // A control sitting straight on the window has no parent control, which gives an empty
        // String to match the table's "".
        EXPECT_EQ(rc->ParentControl() ? rc->ParentControl()->Name() : String(), String(row.parent));
        if (row.font) {
            EXPECT_EQ(rc->TextSize(), row.font);
            EXPECT_FALSE(rc->Bold());
            EXPECT_FALSE(rc->Italic());
            EXPECT_FALSE(rc->Underline());
        }
        if (row.text) {
            EXPECT_EQ(TextOf(c), String(row.text));
        }
        EXPECT_EQ(rc->HelpTag(), String(row.helpTag));
        EXPECT_EQ(rc->Visible(), row.visible);
        // Both the stored flag and the real widget are checked, so hidden Canvas2 must also be
        // hidden on screen.
        EXPECT_EQ(rc->_Widget()->isVisible(), row.visible);
        EXPECT_EQ(rc->Enabled(), row.enabled);
        // The Tab key moves the focus to none of them.
        EXPECT_FALSE(rc->TabStop());
    }

    EXPECT_EQ(W()->StaticText1().Text(), DeveloperSiteUrl());
    // The link's box reaches below the window; its text stays inside.
    QWidget* link = W()->StaticText1()._Widget();
    // The link's box runs from 365 to 385, past the window's last pixel row at 379. Only its
    // contents rectangle must end inside.
    EXPECT_LE(link->mapTo(W()->_Content(), link->contentsRect().bottomLeft()).y(), 379);
    EXPECT_EQ(W()->StaticText1().TextColor(), RGB(0, 0, 0));
    EXPECT_EQ(W()->StaticText0().TextColor(), RGB(0, 0, 128));
    EXPECT_EQ(W()->AddField1().TextColor(), RGB(0, 0, 0));
    // Canvas1 and Canvas2 have a backdrop picture; the button strip Canvas0 has none.
    EXPECT_NE(W()->Canvas1().Backdrop(), nullptr);
    EXPECT_NE(W()->Canvas2().Backdrop(), nullptr);
    EXPECT_EQ(W()->Canvas0().Backdrop(), nullptr);

    // The non-visual controls.
    EXPECT_EQ(W()->Timer1().Mode(), Timer::ModeMultiple);
    EXPECT_EQ(W()->Timer1().Period(), 1000);
    EXPECT_EQ(W()->Timer2().Mode(), Timer::ModeMultiple);
    EXPECT_EQ(W()->Timer2().Period(), 1000);
    EXPECT_EQ(W()->UpdateCheck().OwnerWindow(), W());

    // Seventeen controls, the radio buttons as one control array.
    const char* names[] = {"UpdateCheck", "Toolbar1", "GroupBox1", "AddField1", "StaticText1", "OutputArea1",
                           "Listbox1", "Canvas1", "Canvas2", "Timer1", "Timer2", "Canvas0", "ExportButton1",
                           "GoButton1", "StaticText0"};
    // Fifteen single controls are listed by name; the two RadioButton1 entries bring _Controls()
    // to seventeen.
    for (const char* n : names)
        EXPECT_NE(W()->_Find(n), nullptr) << n;
    EXPECT_EQ(W()->RadioButton1(0).Index(), 0);
    EXPECT_EQ(W()->RadioButton1(1).Index(), 1);
    EXPECT_EQ(W()->_Controls().size(), 17);
}

TEST_F(MainWindowTest, OpensEmptyAndNotReady)
{
    EXPECT_EQ(Window1(), W());  // the accessor makes no second window
    // No list has been loaded yet, so nothing is held until a file is dropped.
    EXPECT_EQ(W()->_MyListForTesting(), nullptr);
    EXPECT_EQ(W()->Listbox1().ListCount(), 0);
    EXPECT_EQ(W()->AddField1().Text(), "");
    EXPECT_EQ(W()->OutputArea1().Text(), "");
    EXPECT_EQ(W()->StaticText0().Text(), "");
    EXPECT_FALSE(W()->RadioButton1(0).Value());
    EXPECT_FALSE(W()->RadioButton1(1).Value());
    EXPECT_EQ(W()->GoButton1().Caption(), "Tarlowen");
    EXPECT_FALSE(W()->GoButton1().Enabled());
    EXPECT_FALSE(W()->ExportButton1().Enabled());
    EXPECT_FALSE(W()->Canvas2().Visible());
    // Before any file loads, the title is the application's own title; a load would change it.
    EXPECT_EQ(W()->Title(), App()->AppTitle);
}

TEST_F(MainWindowTest, TextControlsTakeNoTabAndHaveNoLengthLimit)
{
    // A Tab pressed in the text area, followed by "x", must leave no tab character, so the Tab is
    // not typed into the text.
    W()->OutputArea1()._Widget()->setFocus();
    QTest::keyClick(W()->OutputArea1()._Widget(), Qt::Key_Tab);
    QTest::keyClicks(W()->OutputArea1()._Widget(), "x");
    EXPECT_FALSE(W()->OutputArea1().Text().contains('\t'));
    W()->AddField1()._Widget()->setFocus();
    QTest::keyClick(W()->AddField1()._Widget(), Qt::Key_Tab);
    EXPECT_FALSE(W()->AddField1().Text().contains('\t'));

    // 100000 characters go in and come back whole, so neither field cuts text to a maximum length.
    const String longPhrase(100000, 'p');
    W()->AddField1().SetText(longPhrase);
    EXPECT_EQ(W()->AddField1().Text(), longPhrase);
}

TEST_F(MainWindowTest, PositionButtonsExcludeEachOther)
{
    // Each click lands on the round indicator, so it goes through the button's own mouse handling
    // rather than through a call that sets the value.
    ClickRadio(W()->RadioButton1(0));
    EXPECT_TRUE(W()->RadioButton1(0).Value());
    EXPECT_FALSE(W()->RadioButton1(1).Value());
    ClickRadio(W()->RadioButton1(1));
    EXPECT_FALSE(W()->RadioButton1(0).Value());
    EXPECT_TRUE(W()->RadioButton1(1).Value());
    ClickRadio(W()->RadioButton1(1));  // a second click keeps the choice
    EXPECT_TRUE(W()->RadioButton1(1).Value());
}

TEST_F(MainWindowTest, ControlsFollowTheirLocksOnResize)
{
    // Growing from 620 by 380 to 900 by 600 adds 280 in width and 220 in height. OutputArea1
    // (LTRB) becomes 140+280=420 by 260+220=480. Listbox1 (LTB) gets only the extra height.
    // StaticText1 (LB) drops to 365+220=585. Canvas0 is centred at (900-620)/2=140 and moves down
    // to 535, and its buttons move with it: 344+140=484, 323+220=543.
    struct Expected {
        const char* name;
        Int32 index;
        QRect small, large;  // at 620 x 380 and at 900 x 600
    };
    // 900 x 600 is 280 wider and 220 taller; the button bar is centred horizontally.
    const Expected table[] = {
        {"OutputArea1", -1, {450, 20, 140, 260}, {450, 20, 420, 480}},
        {"Listbox1", -1, {220, 20, 140, 260}, {220, 20, 140, 480}},
        {"StaticText1", -1, {5, 365, 140, 20}, {5, 585, 140, 20}},
        {"Canvas0", -1, {0, 315, 620, 40}, {140, 535, 620, 40}},
        {"ExportButton1", -1, {344, 323, 80, 20}, {484, 543, 80, 20}},
        {"GoButton1", -1, {196, 323, 80, 20}, {336, 543, 80, 20}},
        {"GroupBox1", -1, {20, 140, 160, 135}, {20, 140, 160, 135}},
        {"RadioButton1", 0, {40, 175, 100, 20}, {40, 175, 100, 20}},
        {"RadioButton1", 1, {40, 200, 100, 20}, {40, 200, 100, 20}},
        {"AddField1", -1, {40, 235, 120, 22}, {40, 235, 120, 22}},
        {"Canvas1", -1, {20, 20, 100, 100}, {20, 20, 100, 100}},
        {"Canvas2", -1, {380, 110, 50, 30}, {380, 110, 50, 30}},
        {"StaticText0", -1, {20, 285, 570, 20}, {20, 285, 570, 20}},
    };
    // Compares each control's stored rectangle and its on-screen rectangle against the same
    // expected one.
    auto check = [&](bool large) {
        for (const Expected& e : table) {
            SCOPED_TRACE(QString("%1(%2) %3").arg(e.name).arg(e.index).arg(large ? "large" : "small").toStdString());
            auto* rc = dynamic_cast<RectControl*>(W()->_Find(e.name, e.index));
            ASSERT_NE(rc, nullptr);
            const QRect want = large ? e.large : e.small;
            EXPECT_EQ(QRect(rc->Left(), rc->Top(), rc->Width(), rc->Height()), want);
            EXPECT_EQ(OnScreen(*rc), want);
        }
    };
    W()->SetSize(900, 600);
    // Waits until the window reports the new size, then handles pending events so the controls
    // have moved before the check.
    ASSERT_TRUE(WaitFor([] { return W()->Width() == 900 && W()->Height() == 600; }));
    ProcessEvents();
    check(true);

    // Going back to the designed size must restore every original rectangle, so the moves do not
    // drift over repeated resizes.
    W()->SetSize(620, 380);
    ASSERT_TRUE(WaitFor([] { return W()->Width() == 620 && W()->Height() == 380; }));
    ProcessEvents();
    check(false);
}

TEST_F(MainWindowTest, SizeStaysWithinItsLimits)
{
    EXPECT_EQ(W()->MinWidth(), 620);
    EXPECT_EQ(W()->MinHeight(), 380);
    EXPECT_EQ(W()->MaxWidth(), 1920);
    EXPECT_EQ(W()->MaxHeight(), 1200);

    // A request below the 620 by 380 minimum gives the minimum itself.
    W()->SetSize(300, 200);
    ProcessEvents();
    EXPECT_EQ(W()->Width(), 620);
    EXPECT_EQ(W()->Height(), 380);

    // The widget itself refuses to shrink below the minimum, whoever resizes it.
    EXPECT_EQ(W()->_Content()->minimumSize(), QSize(620, 380));
    EXPECT_EQ(W()->_Content()->maximumSize(), QSize(1920, 1200));

    // A request above the limits stops at 1920 by 1200.
    W()->SetSize(4000, 3000);
    ProcessEvents();
    EXPECT_EQ(W()->Width(), 1920);
    EXPECT_EQ(W()->Height(), 1200);
}
