// The preferences: reading the file at start-up, the Preferences window, its buttons,
// and saving before the restart.
#include "TestSupport.h"
#include "PrivateXServer.h"

#include "App.h"
#include "Application.h"
#include "Controls.h"
#include "FolderItem.h"
#include "Menus.h"
#include "Screen.h"
#include "Seams.h"
#include "Strings.h"
#include "TabPanel.h"
#include "Window1.h"
#include "WindowP.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QTabBar>
#include <QTest>

using namespace TestSupport;

namespace {

bool PrefsWindowExists()
{
    // Scans the open windows instead of calling WindowP(), which makes the window when none
    // exists, as the tests below rely on.
    for (Window* w : Runtime::Windows())
        if (dynamic_cast<class WindowP*>(w))
            return true;
    return false;
}

// The main window centred on the main screen's available area.
std::pair<Int32, Int32> Centred()
{
    // For example, an available area of 1024 starting at 0 and a 620-wide main window give left
    // (1024 − 620) / 2 = 202.
    const ScreenInfo s = Screen(0);
    return {ToInt32(s.AvailableLeft() + (s.AvailableWidth() - Window1()->Width()) / 2.0),
            ToInt32(s.AvailableTop() + (s.AvailableHeight() - Window1()->Height()) / 2.0)};
}

// Where a window asked to stand at v shows. The offscreen platform keeps a window's
// 2-pixel frame on the screen: a position below the frame margin moves by that margin.
Int32 Shown(Int32 v) { return v < 2 ? v + 2 : v; }

// Visibility is judged relative to the control's own window. A control on an unselected tab counts
// as hidden even while the window shows.
bool Shown(RectControl& c) { return c._Widget()->isVisibleTo(c.OwnerWindow()->_Widget()); }

void SelectTab(TabPanel& panel, int index)
{
    QTabBar* bar = panel._TabBar();
    // Clicks the middle of the tab as a user would, so the change goes through the tab bar's own
    // handling.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
}

class Preferences : public ProgramTest {
protected:
    void StartWith(const QByteArray& content)
    {
        // Written before Start, so start-up reads this content.
        WriteFile(PrefsFile(), content);
        Start();
    }
    // Shows the Preferences window as the main window's Preferences button does.
    class WindowP* ShowPrefs()
    {
        Window1()->Hide();
        class WindowP* p = WindowP();
        p->Show();
        ProcessEvents();
        return p;
    }
};

struct ReadCase {
    const char* name;
    QByteArray content;
    // When set, left, top and both field texts are replaced by the Centred position.
    bool byDefault;  // placed at the default position
    Int32 left, top;
    // Null leaves the expected text empty.
    const char* field1;
    const char* field2;
    bool ticked;
};

TEST_F(Preferences, ReadingPlacesBothWindowsAndFillsTheFields)
{
    // Lines are read in groups of three, and the last group wins. The position lines are read as
    // numbers: 12.6 places at 13, and "abc" places at 0, while the fields keep the text as
    // written. The third line ticks the box for "1", "1.0" and "01", but not for "2", "yes" or an
    // empty line.
    const ReadCase cases[] = {
        {"empty file", "", true, 0, 0, nullptr, nullptr, false},
        {"plain", "100\n50\n1\n", false, 100, 50, "100", "50", true},
        {"blanks around values", "  100 \t\n\t50  \n 1 \n", false, 100, 50, "100", "50", true},
        {"CRLF endings", "100\r\n50\r\n1\r\n", false, 100, 50, "100", "50", true},
        {"six lines: last group wins", "10\n20\n0\n300\n200\n1\n", false, 300, 200, "300", "200", true},
        {"six lines: last group unticks", "10\n20\n1\n300\n200\n0\n", false, 300, 200, "300", "200", false},
        {"first line empty", "\n50\n1\n", false, 0, 50, "", "50", true},
        {"two empty position lines", "\n\n1\n", true, 0, 0, nullptr, nullptr, true},
        {"fraction and negative", "12.6\n-40\n0\n", false, 13, -40, "12.6", "-40", false},
        {"no third line", "100\n50", false, 100, 50, "100", "50", false},
        {"text that is no number", "abc\n50\n0\n", false, 0, 50, "abc", "50", false},
        {"third line 1.0", "10\n20\n1.0\n", false, 10, 20, "10", "20", true},
        {"third line 01", "10\n20\n01\n", false, 10, 20, "10", "20", true},
        {"third line 2", "10\n20\n2\n", false, 10, 20, "10", "20", false},
        {"third line yes", "10\n20\nyes\n", false, 10, 20, "10", "20", false},
        {"third line empty", "10\n20\n\n", false, 10, 20, "10", "20", false},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetRecorder();
        // Each case starts with no data folder, so only this case's file exists.
        QDir(DataFolder()).removeRecursively();
        StartWith(c.content);
        Int32 left = c.left, top = c.top;
        QString f1 = c.field1, f2 = c.field2;
        if (c.byDefault) {
            std::tie(left, top) = Centred();
            // Under the default position the fields show the same numbers the window was placed
            // at.
            f1 = Str(left);
            f2 = Str(top);
        }
        ASSERT_TRUE(PrefsWindowExists());
        class WindowP* p = WindowP();
        EXPECT_EQ(Window1()->Left(), Shown(left));
        EXPECT_EQ(Window1()->Top(), Shown(top));
        EXPECT_EQ(p->Left(), left);  // still hidden: exactly where it was put
        EXPECT_EQ(p->Top(), top);
        EXPECT_EQ(p->ExField1().Text(), f1);
        EXPECT_EQ(p->ExField2().Text(), f2);
        EXPECT_EQ(p->CheckBox1().Value(), c.ticked);
        EXPECT_FALSE(p->Visible());
        // A third line of 1 starts the update check, whose answer may show a message of its own.
        EXPECT_FALSE(Rec().messages.contains("Could not save the preferences."));
        EXPECT_EQ(Rec().beeps, 0);
        // Stopped between cases, with started_ cleared to match, so that each case reads its file
        // at a fresh start.
        StopProgram();
        started_ = false;
    }
}

TEST_F(Preferences, AFileWithoutDataPlacesNothing)
{
    // Missing file, and a "file" that exists but cannot be read as one.
    for (bool asFolder : {false, true}) {
        SCOPED_TRACE(asFolder ? "folder in its place" : "missing");
        QDir(DataFolder()).removeRecursively();
        // Either the data folder alone, or a folder at the preferences file's own path, which
        // exists but is no file.
        QDir().mkpath(asFolder ? PrefsFile() : DataFolder());
        Start();
        // Without data no Preferences window is made at start-up.
        EXPECT_FALSE(PrefsWindowExists());
        EXPECT_TRUE(App()->MyText01.isEmpty());
        EXPECT_TRUE(App()->MyText03.isEmpty());
        // Start-up creates no preferences file.
        EXPECT_EQ(QFileInfo(PrefsFile()).exists(), asFolder);  // nothing created
        // Shown later, the window has its fields as designed.
        class WindowP* p = WindowP();
        EXPECT_EQ(p->ExField1().Text(), "");
        EXPECT_EQ(p->ExField2().Text(), "");
        EXPECT_FALSE(p->CheckBox1().Value());
        StopProgram();
        started_ = false;
    }
}

TEST_F(Preferences, GarbageNeverStopsTheStart)
{
    // Every byte but CR and LF, NUL and bytes that are no UTF-8 included, between two
    // letters so that nothing is trimmed: the line is no UTF-8, so it reads as windows-1252,
    // one character a byte, with Latin-1 where 1252 defines nothing.
    static const char16_t cp1252[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QByteArray garbage = "x";
    QString garbageText = "x";
    for (int i = 0; i < 256; ++i)
        if (i != '\r' && i != '\n') {
            garbage += char(i);
            // Bytes 0x80–0x9F take their characters from the table above. Every other byte maps to
            // the code point of the same number.
            garbageText += QChar(i >= 0x80 && i < 0xA0 ? cp1252[i - 0x80] : char16_t(i));
        }
    garbage += "x";
    garbageText += "x";
    QByteArray many;
    for (int i = 1; i <= 10000; ++i)
        many += QByteArray::number(i) + "\n";
    const struct {
        const char* name;
        QByteArray content;
        QString field1, field2;
    } cases[] = {
        {"binary", garbage + "\n" + garbage + "\n" + garbage + "\n", garbageText, garbageText},
        // 10,000 = 3 * 3333 + 1: the last group is "10000" and two lines past the end.
        {"10,000 lines", many, "10000", ""},
        {"huge numbers", "1e300\n-1e300\n1e300\n", "1e300", "-1e300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(DataFolder()).removeRecursively();
        StartWith(c.content);
        ASSERT_TRUE(PrefsWindowExists());
        class WindowP* p = WindowP();
        EXPECT_EQ(p->ExField1().Text(), c.field1);
        EXPECT_EQ(p->ExField2().Text(), c.field2);
        EXPECT_FALSE(p->CheckBox1().Value());
        StopProgram();
        started_ = false;
    }
}

TEST_F(Preferences, TenThousandLinesEndInsideTheLastGroup)
{
    QByteArray many;
    for (int i = 1; i <= 10000; ++i)
        many += QByteArray::number(i) + "\n";
    StartWith(many);
    // 10,000 = 3 * 3333 + 1: the last group is "10000" and two lines past the end.
    EXPECT_EQ(App()->MyText01, "10000");
    EXPECT_EQ(App()->MyText02, "");
    EXPECT_EQ(App()->MyText03, "");
    // The empty second line places at 0, so Top is Shown(0), which is 2.
    EXPECT_EQ(Window1()->Left(), 10000);
    EXPECT_EQ(Window1()->Top(), Shown(0));
}

TEST_F(Preferences, HugeValuesAreClampedToTheInt32Range)
{
    StartWith("1e300\n-1e300\n1\n");
    // Far off in the direction asked for, as far as a window's geometry can go (2^24 - 1).
    EXPECT_EQ(Window1()->Left(), 16777215);
    // Shown(-16777215) is -16777213, the 2-pixel frame shift applied to the clamped value.
    EXPECT_EQ(Window1()->Top(), Shown(-16777215));
    EXPECT_EQ(WindowP()->ExField1().Text(), "1e300");
    EXPECT_EQ(WindowP()->ExField2().Text(), "-1e300");
    EXPECT_TRUE(WindowP()->CheckBox1().Value());
}

TEST_F(Preferences, TheWindowAsDesigned)
{
    StartWith("");
    class WindowP* p = WindowP();
    EXPECT_FALSE(p->Visible());
    EXPECT_EQ(p->Title(), "Preferences");
    EXPECT_FALSE(p->Resizeable());
    EXPECT_FALSE(p->CloseButton());
    ShowPrefs();
    EXPECT_EQ(p->Width(), 600);
    EXPECT_EQ(p->Height(), 430);
    // Not resizeable, so the new size is refused and the designed 600 × 430 stays.
    p->SetSize(700, 500);
    EXPECT_EQ(p->Width(), 600);
    EXPECT_EQ(p->Height(), 430);
    p->_Widget()->close();  // no close box: the window stays
    ProcessEvents();
    EXPECT_TRUE(p->Visible());

    EXPECT_EQ(p->TabPanel1().PanelCount(), 2);
    EXPECT_EQ(p->TabPanel1().Caption(0), "Settings");
    EXPECT_EQ(p->TabPanel1().Caption(1), "System files");
    EXPECT_EQ(p->GroupBox3().HelpTag(),
              "Control the position of each window.  If you set each of the horizontal and vertical positions to "
              "0, then the application window will open at the top left corner of the desktop.  Other windows "
              "will follow accordingly.");
    EXPECT_EQ(p->CheckBox1().HelpTag(),
              "Check this box if you want to run the update notification function automatically when the "
              "application starts up");
    EXPECT_EQ(p->CloseButton1().HelpTag(),
              "In order to ensure stability, the application will shut down and restart itself");
    EXPECT_EQ(p->OpenButton().HelpTag(), "Click to open the system folder");
    EXPECT_EQ(p->StaticText2().Text(), "Changes will take effect after a restart");
    EXPECT_EQ(p->StaticText2().TextColor(), RGB(0, 128, 0));
    EXPECT_TRUE(p->ExField1()._LineEdit()->alignment() & Qt::AlignRight);
    EXPECT_TRUE(p->ExField2()._LineEdit()->alignment() & Qt::AlignRight);
    EXPECT_TRUE(p->AddressField()._LineEdit()->alignment() & Qt::AlignLeft);
    // Controls sit at window coordinates, also inside the panel and the group box.
    EXPECT_EQ(p->ExField1().Left(), 130);
    EXPECT_EQ(p->ExField1().Top(), 112);
    // The field is nested in the panel and group box, yet its position relative to the content
    // equals its Left and Top.
    EXPECT_EQ(p->ExField1()._Widget()->mapTo(p->_Content(), QPoint(0, 0)), QPoint(130, 112));
    EXPECT_EQ(p->AddressField()._Widget()->mapTo(p->_Content(), QPoint(0, 0)), QPoint(70, 100));
    EXPECT_EQ(p->CloseButton1()._Widget()->mapTo(p->_Content(), QPoint(0, 0)), QPoint(262, 375));
}

// The hidden window is made and filled in at start-up, where a screen reader already
// hears it: nothing of it may be announced before it has the name it keeps once shown.
TEST_F(Preferences, NoControlIsAnnouncedBeforeItHasItsName)
{
    // The check runs only when this call returns false. Otherwise the test ends without checking.
    if (RanUnderPrivateXServer(AccessibilityBus::With))
        return;
    struct Announced {
        QPointer<QObject> object;
        int child;
        QAccessible::Event type;
        QString name;
    };
    // Static because Qt's update handler is a plain function pointer, and a capturing lambda
    // cannot convert to one.
    static std::vector<Announced> announced;
    announced.clear();
    const auto previous = QAccessible::installUpdateHandler([](QAccessibleEvent* e) {
        QAccessibleInterface* a = e->accessibleInterface();
        // The name is read at the moment of the event, to be compared later with the name the
        // control keeps.
        announced.push_back({e->object(), e->child(), e->type(), a ? a->text(QAccessible::Name) : QString()});
    });
    // Qt sends its events only while a screen reader listens.
    ASSERT_TRUE(WaitFor(QAccessible::isActive, 30000));
    // The update check on, so that its box is ticked as after a restart.
    StartWith("100\n50\n1\n");
    class WindowP* p = ShowPrefs();
    // Restores the previous handler as soon as the window is shown, so later events are not
    // recorded.
    QAccessible::installUpdateHandler(previous);

    ASSERT_TRUE(p->CheckBox1().Value());
    int checked = 0;
    for (const Announced& a : announced) {
        auto* w = qobject_cast<QWidget*>(a.object.data());
        // Skips events whose object has since been destroyed (the QPointer is then null) and
        // events from other windows.
        if (!w || w->window() != p->_Widget())
            continue;
        QAccessibleInterface* now = QAccessible::queryAccessibleInterface(w);
        // A child index of zero or more refers to a part of the widget, such as an item, rather
        // than the widget itself.
        if (now && a.child >= 0)
            now = now->child(a.child);
        ASSERT_NE(now, nullptr);
        const QString name = now->text(QAccessible::Name);
        EXPECT_EQ(a.name, name) << "event " << a.type << " of a " << w->metaObject()->className();
        // Only controls count, not the window itself, so the test fails if no control event was
        // seen.
        checked += !w->isWindow();
    }
    // The fields' texts and the box's value were announced, under their names.
    EXPECT_GT(checked, 0);
    const auto nameOf = [](RectControl& c) { return QAccessible::queryAccessibleInterface(c._Widget())->text(QAccessible::Name); };
    EXPECT_EQ(nameOf(p->ExField1()), "H");
    EXPECT_EQ(nameOf(p->ExField2()), "V");
    EXPECT_EQ(nameOf(p->CheckBox1()), "Run update notification upon startup");
}

TEST_F(Preferences, TabsShowOnlyTheirOwnControls)
{
    StartWith("");
    class WindowP* p = ShowPrefs();
    TabPanel& tabs = p->TabPanel1();
    RectControl* settings[] = {&p->GroupBox3(), &p->StaticText3(), &p->ExField1(), &p->PushButton1(),
                               &p->ExField2(), &p->StaticText2(), &p->CheckBox1()};
    RectControl* system[] = {&p->AddressField(), &p->OpenButton()};

    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(tabs.Value(), 0);
        for (RectControl* c : settings)
            EXPECT_TRUE(Shown(*c)) << c->Name().toStdString();
        for (RectControl* c : system)
            EXPECT_FALSE(Shown(*c)) << c->Name().toStdString();
        // EditFieldA shows on neither tab.
        EXPECT_FALSE(Shown(p->EditFieldA()));
        // The Close button sits outside the panel and shows on both tabs.
        EXPECT_TRUE(Shown(p->CloseButton1()));

        SelectTab(tabs, 1);
        EXPECT_EQ(tabs.Value(), 1);
        for (RectControl* c : settings)
            EXPECT_FALSE(Shown(*c)) << c->Name().toStdString();
        for (RectControl* c : system)
            EXPECT_TRUE(Shown(*c)) << c->Name().toStdString();
        EXPECT_FALSE(Shown(p->EditFieldA()));
        EXPECT_TRUE(Shown(p->CloseButton1()));
        SelectTab(tabs, 0);
    }
}

// Placed from the main window's geometry as it was when the program started, wherever
// that window has gone since.
TEST_F(Preferences, OpensOverTheRecordedMainWindow)
{
    struct {
        QByteArray file;
        Int32 left, top;
    } cases[] = {{"480\n360\n0\n", 490, 304}, {"100\n30\n0\n", 110, -26}};
    for (const auto& c : cases) {
        QDir(DataFolder()).removeRecursively();
        StartWith(c.file);
        ASSERT_EQ(Window1()->Width(), 620);
        // The main window moves and widens after start-up. The Preferences position must not
        // follow.
        Window1()->SetLeft(700);
        Window1()->SetTop(500);
        Window1()->SetWidth(800);
        ProcessEvents();
        ASSERT_EQ(Window1()->Left(), 700);
        ASSERT_EQ(Window1()->Width(), 800);
        class WindowP* p = ShowPrefs();
        EXPECT_EQ(p->Left(), c.left);
        // Shown(-26) is -24: only the frame shift applies, and the window is not pulled back onto
        // the screen.
        EXPECT_EQ(p->Top(), Shown(c.top));  // not kept on the screen
        EXPECT_EQ(p->AddressField().Text(), QDir(DataFolder()).absolutePath());
        StopProgram();
        started_ = false;
    }
}

TEST_F(Preferences, OpenButtonOpensTheDataFolderWhileItExists)
{
    StartWith("");
    class WindowP* p = ShowPrefs();
    SelectTab(p->TabPanel1(), 1);
    Click(p->OpenButton());
    EXPECT_EQ(Rec().launches, QStringList{App()->dFdr->AbsolutePath()});

    // With the folder gone, the button does nothing: no launch, no beep and no message.
    QDir(DataFolder()).removeRecursively();
    Click(p->OpenButton());
    EXPECT_EQ(Rec().launches.size(), 1);
    EXPECT_EQ(Rec().beeps, 0);
    EXPECT_TRUE(Rec().messages.isEmpty());
}

TEST_F(Preferences, DefaultFillsTheFieldsOnly)
{
    StartWith("100\n50\n1\n");
    class WindowP* p = ShowPrefs();
    const Int32 prefsLeft = p->Left(), prefsTop = p->Top();

    struct {
        const char* name;
        Int32 mainLeft, mainTop;
        bool fallback;
    } cases[] = {
        {"on the screen", 100, 50, false},
        {"left of the screen", -1, 50, true},
        {"above the screen", 100, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window1()->SetLeft(c.mainLeft);
        Window1()->SetTop(c.mainTop);
        // Emptied first, so the values checked afterwards come from the Default click.
        p->ExField1().SetText("");
        p->ExField2().SetText("");
        Click(p->PushButton1());
        // The main window's current position chooses the case. With either coordinate negative,
        // the fields get 480 and 360; otherwise they get the centred position.
        const auto [left, top] = c.fallback ? std::pair<Int32, Int32>{480, 360} : Centred();
        EXPECT_EQ(p->ExField1().Text(), Str(left));
        EXPECT_EQ(p->ExField2().Text(), Str(top));
        EXPECT_EQ(Window1()->Left(), c.mainLeft);
        EXPECT_EQ(Window1()->Top(), c.mainTop);
        EXPECT_EQ(p->Left(), prefsLeft);
        EXPECT_EQ(p->Top(), prefsTop);
    }
    // Default touches neither window nor the file.
    EXPECT_EQ(ReadFile(PrefsFile()), "100\n50\n1\n");
}

TEST_F(Preferences, CloseSavesThreeLinesThenStartsTheHelperAndQuits)
{
    struct {
        const char* name;
        QByteArray before;
        const char* h;
        const char* v;
        bool ticked;
        QByteArray written;
    } cases[] = {
        {"ticked, blanks trimmed", "", " 120 ", "\t80  ", true, "120\n80\n1\n"},
        {"unticked", "1\n2\n1\n", "10", "20", false, "10\n20\n0\n"},
        {"empty fields", "1\n2\n0\n", "", "", false, "\n\n0\n"},
        {"six lines become three", "1\n2\n0\n3\n4\n1\n", "5", "6", true, "5\n6\n1\n"},
    };
    const QString helper = ResourcesFolder()->Child("Relaunch.app")->AbsolutePath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetRecorder();
        QDir(DataFolder()).removeRecursively();
        StartWith(c.before);
        class WindowP* p = ShowPrefs();
        p->ExField1().SetText(c.h);
        p->ExField2().SetText(c.v);
        // Clicks only when the box differs from the wanted state, since a click toggles it.
        if (p->CheckBox1().Value() != c.ticked)
            Click(p->CheckBox1());
        ASSERT_EQ(p->CheckBox1().Value(), c.ticked);

        // At the launch the file is complete and the program has not quit yet.
        QByteArray atLaunch;
        bool quitAtLaunch = true;
        QStringList launched;
        // Captures, at the moment of the launch, the file content and whether a quit was already
        // requested. This proves the file is saved first and the quit comes last.
        Seams::Current().launch = [&](const String& path, bool) {
            launched << path;
            atLaunch = ReadFile(PrefsFile());
            quitAtLaunch = _QuitRequested();
        };
        Click(p->CloseButton1());
        InstallRecorders();

        // EditFieldA holds the same "1" or "0" written as the third line.
        EXPECT_EQ(p->EditFieldA().Text(), c.ticked ? "1" : "0");
        EXPECT_EQ(ReadFile(PrefsFile()), c.written);
        EXPECT_EQ(launched, QStringList{helper});
        EXPECT_EQ(atLaunch, c.written);
        EXPECT_FALSE(quitAtLaunch);
        EXPECT_TRUE(_QuitRequested());
        EXPECT_EQ(_QuitCode(), 0);
        // A third line of 1 starts the update check, whose answer may show a message of its own.
        EXPECT_FALSE(Rec().messages.contains("Could not save the preferences."));
        EXPECT_EQ(Rec().beeps, 0);
        StopProgram();
        started_ = false;
    }
}

TEST_F(Preferences, WhatCloseWritesIsReadBackAtTheNextStart)
{
    StartWith("");
    class WindowP* p = ShowPrefs();
    p->ExField1().SetText(" 120 ");
    p->ExField2().SetText("80");
    // The file starts empty, so the box starts unticked and this click ticks it.
    Click(p->CheckBox1());
    Click(p->CloseButton1());
    StopProgram();
    started_ = false;

    Start();
    // 80 is past the frame margin, so Top shows exactly 80.
    EXPECT_EQ(Window1()->Left(), 120);
    EXPECT_EQ(Window1()->Top(), 80);
    EXPECT_EQ(WindowP()->ExField1().Text(), "120");
    EXPECT_TRUE(WindowP()->CheckBox1().Value());
}

TEST_F(Preferences, AFailedSaveKeepsTheWindowOpen)
{
    for (bool folderGone : {true, false}) {
        SCOPED_TRACE(folderGone ? "data folder gone" : "a folder where the file goes");
        ResetRecorder();
        QDir(DataFolder()).removeRecursively();
        // Each case starts from a fresh program and file.
        StartWith("1\n2\n0\n");
        class WindowP* p = ShowPrefs();
        p->ExField1().SetText("300");
        QDir(DataFolder()).removeRecursively();
        if (!folderGone)
            QDir().mkpath(PrefsFile());

        Click(p->CloseButton1());
        // One beep, then the message, in that order, with no launch and no quit.
        EXPECT_EQ(Rec().events, (QStringList{"beep", "msg:Could not save the preferences."}));
        EXPECT_TRUE(Rec().launches.isEmpty());
        EXPECT_FALSE(_QuitRequested());
        EXPECT_TRUE(p->Visible());
        EXPECT_EQ(p->ExField1().Text(), "300");  // nothing the user set is lost

        // Once the file can be written again, Close goes through.
        QDir(DataFolder()).removeRecursively();
        QDir().mkpath(DataFolder());
        Click(p->CloseButton1());
        // Field1's 300 is saved, and the second and third lines keep the file's 2 and the unticked
        // box.
        EXPECT_EQ(ReadFile(PrefsFile()), "300\n2\n0\n");
        EXPECT_EQ(Rec().launches.size(), 1);
        EXPECT_TRUE(_QuitRequested());
        StopProgram();
        started_ = false;
    }
}

TEST_F(Preferences, MenusWhileInFront)
{
    StartWith("");
    class WindowP* p = ShowPrefs();
    // Menu state is refreshed for the Preferences window in front before it is read.
    Runtime::_UpdateMenus();
    for (const Ref<MenuItem>& item : {Ref<MenuItem>(p->HelpMenu()), p->FileNew(), p->FileClose(), p->FileSave(),
                                      p->FileSaveAs()}) {
        ASSERT_TRUE(item);
        EXPECT_FALSE(item->Enabled()) << item->Name().toStdString();
    }
    EXPECT_FALSE(p->ListDown1Menu()->Visible());
    EXPECT_FALSE(p->ListDown2Menu()->Visible());
    EXPECT_TRUE(p->FileQuit());
    EXPECT_TRUE(p->HelpPrefs());
    // No item of that name exists, so the accessor returns null.
    EXPECT_FALSE(p->UntitledMenu1());
}

}
