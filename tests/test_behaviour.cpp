// The main window's behaviour: readiness timers, toolbar, preview and counters, link
// label, context menus, menu enabling and commands, window events.
#include "TestSupport.h"

#include "AboutWindow.h"
#include "App.h"
#include "Application.h"
#include "Controls.h"
#include "HTTPSocket.h"
#include "Listbox.h"
#include "Menus.h"
#include "Settings.h"
#include "Strings.h"
#include "TextArea.h"
#include "Toolbar1.h"
#include "Window1.h"
#include "WindowP.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMainWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <memory>

using namespace TestSupport;

namespace {

// Every test here begins with the program started and its main window open.
class BehaviourTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Start();
    }
    // "class" is needed because the function Window1() hides the type of the same name.
    static class Window1* W() { return Window1(); }

    // Drops a text file of these lines on the drop area, as a file manager would.
    void Drop(const QStringList& lines, const QString& name = "lines.txt")
    {
        const QString path = work_.path() + "/" + name;
        // The joined lines get a trailing newline, and the wait below expects exactly lines.size()
        // rows. So a final newline must not add an empty row.
        WriteFile(path, lines.join("\n").toUtf8() + "\n");
        ASSERT_TRUE(DropFiles(W()->Canvas1(), {path}));
        // The rows are polled for rather than checked at once after the drop.
        ASSERT_TRUE(WaitFor([&] { return W()->Listbox1().ListCount() == lines.size(); }));
    }

    // Clicks a toolbar button with the mouse.
    static void ClickTool(const Ref<ToolButton>& item)
    {
        // Finds the toolbar widget Qt made for this item's action. A null result means no
        // QToolButton stands for it, and the test stops there.
        auto* button = qobject_cast<QToolButton*>(W()->Toolbar1()._ToolBar()->widgetForAction(item->_Action()));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        ProcessEvents();
    }

    // Checks a position button the way a person does, on its round indicator.
    static void Choose(RadioButton& r)
    {
        // Presses near the left edge at mid-height, where the round indicator sits. The assertion
        // confirms that the press checked the button.
        QTest::mouseClick(r._Widget(), Qt::LeftButton, {}, QPoint(6, r._Widget()->height() / 2));
        ASSERT_TRUE(r.Value());
    }

    // Chooses a menu item as a person does: the menus are brought up to date as the menu opens.
    static void Pick(const MenuItemPtr& item)
    {
        // Menu items are only enabled or disabled here. Triggering a disabled item does nothing:
        // in HelpCommands, picking Download adds no address.
        Runtime::_UpdateMenus();
        item->_Action()->trigger();
        ProcessEvents();
    }

    // A tick of each timer, now.
    static void Tick()
    {
        // Timer1 decides the action button and the arrow, and Timer2 the export button. Export
        // follows the action button's state, so Timer1 must run first.
        W()->Timer1_Action();
        W()->Timer2_Action();
    }

    // A loaded file, End chosen, a phrase, the action run, both buttons ready.
    void Loaded()
    {
        Drop({"alpha", "beta", "gamma"});
        Choose(W()->RadioButton1(1));
        TypeText(W()->AddField1(), "-x");
        // The first tick enables the action button so the click works. The second enables export,
        // now that there is output.
        Tick();
        Click(W()->GoButton1());
        Tick();
        ASSERT_EQ(W()->OutputArea1().Text(), "alpha-x\nbeta-x\ngamma-x\n");
        ASSERT_TRUE(W()->ExportButton1().Enabled());
    }

    // Everything a mode switch must leave alone.
    static QStringList State()
    {
        // Captures the rows, texts, title, both positions, both buttons, the arrow's visibility
        // and whether a file is held. The action button's caption is left out.
        class Window1* w = W();
        QStringList s;
        for (Int32 i = 0; i < w->Listbox1().ListCount(); ++i)
            s << w->Listbox1().Cell(i, 0);
        s << w->OutputArea1().Text() << w->AddField1().Text() << w->Title()
          << QString::number(w->RadioButton1(0).Value()) << QString::number(w->RadioButton1(1).Value())
          << QString::number(w->GoButton1().Enabled()) << QString::number(w->ExportButton1().Enabled())
          << QString::number(w->Canvas2().Visible()) << QString::number(w->_MyListForTesting() != nullptr);
        return s;
    }
};

TEST_F(BehaviourTest, RealTicksFollowPositionRowsPhraseAndOutput)
{
    class Window1* w = W();
    // Waits for real timer ticks, unlike Tick, which calls the handlers directly.
    NextReadinessTicks();  // with nothing chosen
    EXPECT_FALSE(w->GoButton1().Enabled());
    EXPECT_FALSE(w->Canvas2().Visible());
    EXPECT_FALSE(w->ExportButton1().Enabled());

    Choose(w->RadioButton1(1));
    Drop({"one", "two"});
    TypeText(w->AddField1(), "+");
    NextReadinessTicks();
    EXPECT_TRUE(w->GoButton1().Enabled());
    EXPECT_TRUE(w->Canvas2().Visible());
    // Export needs output as well as a ready action button.
    EXPECT_FALSE(w->ExportButton1().Enabled());  // nothing to export yet

    Click(w->GoButton1());
    EXPECT_EQ(w->OutputArea1().Text(), "one+\ntwo+\n");
    NextReadinessTicks();
    EXPECT_TRUE(w->ExportButton1().Enabled());

    // Emptying the phrase takes the action away, then the export, though the output stays.
    w->AddField1().SetText("");
    NextReadinessTicks();
    EXPECT_FALSE(w->GoButton1().Enabled());
    EXPECT_FALSE(w->Canvas2().Visible());
    EXPECT_FALSE(w->ExportButton1().Enabled());
    // The output is kept even though both buttons go off.
    EXPECT_EQ(w->OutputArea1().Text(), "one+\ntwo+\n");
}

TEST_F(BehaviourTest, ReadinessRules)
{
    struct Case {
        const char* what;
        int position;  // -1 none, 0 Beginning, 1 End
        int rows;
        QString phrase;
        bool deleteMode;
        bool ready;
    };
    // Every case sets all four inputs, so nothing carries over between cases. A phrase of one
    // blank is not empty, so it counts. The delete mode still needs a position, rows and a phrase.
    const Case cases[] = {
        {"nothing", -1, 0, "", false, false},
        {"no position", -1, 2, "x", false, false},
        {"no position in the delete mode", -1, 2, "x", true, false},
        {"no rows", 1, 0, "x", false, false},
        {"no phrase", 0, 2, "", false, false},
        {"one blank counts", 1, 2, " ", false, true},
        {"Beginning", 0, 1, "x", false, true},
        {"delete mode with a position", 0, 2, "x", true, true},
    };
    class Window1* w = W();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w->RadioButton1(0).SetValue(c.position == 0);
        w->RadioButton1(1).SetValue(c.position == 1);
        w->Listbox1().DeleteAllRows();
        for (int i = 0; i < c.rows; ++i)
            w->Listbox1().AddRow("row");
        w->AddField1().SetText(c.phrase);
        // The caption alone selects the mode here: "Brisquel" is what the delete tool sets and
        // "Tarlowen" what the append tool sets.
        w->GoButton1().SetCaption(c.deleteMode ? "Brisquel" : "Tarlowen");
        w->Timer1_Action();
        EXPECT_EQ(w->GoButton1().Enabled(), c.ready);
        EXPECT_EQ(w->Canvas2().Visible(), c.ready);
        // The output is made non-empty each time, so export depends only on the action button left
        // by Timer1.
        w->OutputArea1().SetText("out");
        w->Timer2_Action();
        EXPECT_EQ(w->ExportButton1().Enabled(), c.ready);
    }
}

TEST_F(BehaviourTest, ExportFollowsTheActionButtonAndTheTextTheUserTyped)
{
    class Window1* w = W();
    Drop({"a"});
    Choose(w->RadioButton1(0));
    TypeText(w->AddField1(), "p");
    Tick();
    ASSERT_TRUE(w->GoButton1().Enabled());
    EXPECT_FALSE(w->ExportButton1().Enabled());

    // Text typed into the output area counts as output, just like text the action wrote.
    TypeText(w->OutputArea1(), "typed by hand");
    NextReadinessTicks();
    EXPECT_TRUE(w->ExportButton1().Enabled());

    // Export is the action button's state as the last tick left it, not the position's.
    w->RadioButton1(0).SetValue(false);
    // The action button is still enabled from the last Timer1 run, so export stays on.
    w->Timer2_Action();
    EXPECT_TRUE(w->ExportButton1().Enabled());
    // Timer1 now disables the action button for lack of a position, and the next Timer2 follows
    // it.
    w->Timer1_Action();
    w->Timer2_Action();
    EXPECT_FALSE(w->ExportButton1().Enabled());
}

TEST_F(BehaviourTest, ClearEmptiesEverythingButKeepsTheMode)
{
    // Runs once in each mode. The second round reloads through Loaded after the first round's
    // Clear.
    for (const Ref<ToolButton>& mode : {W()->Toolbar1().ToolItemAppend, W()->Toolbar1().ToolItemDelete}) {
        SCOPED_TRACE(mode->Name().toStdString());
        class Window1* w = W();
        Loaded();
        ClickTool(mode);
        const String caption = w->GoButton1().Caption();
        ASSERT_TRUE(w->Canvas2().Visible());
        // A loaded file puts its name in the title, so the title differs from the bare name.
        ASSERT_NE(w->Title(), "Tarlowen");

        ClickTool(w->Toolbar1().ToolItemClear);
        EXPECT_EQ(w->_MyListForTesting(), nullptr);
        EXPECT_FALSE(w->RadioButton1(0).Value());
        EXPECT_FALSE(w->RadioButton1(1).Value());
        EXPECT_EQ(w->Listbox1().ListCount(), 0);
        EXPECT_EQ(w->OutputArea1().Text(), "");
        EXPECT_EQ(w->AddField1().Text(), "");
        EXPECT_EQ(w->Title(), "Tarlowen");
        EXPECT_FALSE(w->GoButton1().Enabled());
        EXPECT_FALSE(w->ExportButton1().Enabled());
        // Clear keeps the mode: the caption set by the mode tool survives.
        EXPECT_EQ(w->GoButton1().Caption(), caption);
        // The arrow goes at the next tick.
        NextReadinessTicks();
        // Clear disables the action button at once, but the arrow is only hidden by a tick.
        EXPECT_FALSE(w->Canvas2().Visible());
        EXPECT_FALSE(w->GoButton1().Enabled());

        // No file any more: the list commands are off.
        Runtime::_UpdateMenus();
        // Delete is off once no file is held, even though the list would be empty anyway.
        EXPECT_FALSE(w->ListDown1Delete()->Enabled());
    }
}

TEST_F(BehaviourTest, ModeButtonsChangeOnlyTheCaption)
{
    Loaded();
    class Window1* w = W();
    const QStringList before = State();
    const auto& tb = w->Toolbar1();
    // Each mode is clicked twice in a row to show that repeating the current mode changes nothing.
    // The flexible space goes straight to the toolbar handler instead of being clicked.
    const struct {
        Ref<ToolButton> item;
        const char* caption;
    } steps[] = {{tb.ToolItemDelete, "Brisquel"},
                 {tb.ToolItemDelete, "Brisquel"},
                 {tb.ToolItemAppend, "Tarlowen"},
                 {tb.ToolItemAppend, "Tarlowen"},
                 {tb.ToolItem1, "Tarlowen"},  // a flexible space does nothing
                 {tb.ToolItemDelete, "Brisquel"},
                 {tb.ToolItem2, "Brisquel"}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.item->Name().toStdString());
        if (s.item->Style() == ToolButton::StyleFlexibleSpace)
            w->Toolbar1_Action(s.item.get());
        else
            ClickTool(s.item);
        EXPECT_EQ(w->GoButton1().Caption(), s.caption);
        // Apart from the caption, the loaded file, output, phrase, positions and buttons are
        // unchanged after every step.
        EXPECT_EQ(State(), before);
    }
}

TEST_F(BehaviourTest, PreviewShowsUpToNinetyCharactersAndTheLength)
{
    class Window1* w = W();
    const struct {
        int n;
        QString preview;
    } cases[] = {
        {89, QString(89, 'a')},
        {90, QString(90, 'a') + "..."},
        {200, QString(90, 'a') + "..."},
        {0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        const QString phrase = QString(c.n, 'a');
        w->AddField1().SetText(phrase);
        EXPECT_EQ(w->StaticText0().Text(), c.preview);
        EXPECT_EQ(w->StaticText0().HelpTag(), "N=" + QString::number(c.n));
        EXPECT_EQ(w->AddField1().HelpTag(), phrase);
        EXPECT_EQ(w->AddField1().Text(), phrase);
    }
    // Typing refreshes it key by key.
    TypeText(w->AddField1(), "ab c");
    // Typing four keys gives a four-character preview, refreshed as each key is typed.
    EXPECT_EQ(w->StaticText0().Text(), "ab c");
    EXPECT_EQ(w->StaticText0().HelpTag(), "N=4");
    EXPECT_EQ(w->AddField1().HelpTag(), "ab c");
}

TEST_F(BehaviourTest, ListCounterFollowsTheRows)
{
    class Window1* w = W();
    Drop({"a", "b", "c"});
    EXPECT_TRUE(WaitFor([&] { return w->Listbox1().HelpTag() == "R=3"; }));
    w->Listbox1().SetListIndex(1);
    // Row 1 is selected, so Delete removes "b" and the counter drops from three to two.
    Pick(w->ListDown1Delete());
    EXPECT_EQ(w->Listbox1().HelpTag(), "R=2");
    Pick(w->ListDown1ClearList());
    EXPECT_EQ(w->Listbox1().HelpTag(), "R=0");
}

TEST_F(BehaviourTest, LinkLabelLightsUpUnderThePointerAndOpensTheSite)
{
    StaticText& link = W()->StaticText1();
    // Plain means no underline, black text and the standard pointer.
    auto plain = [&] {
        return !link.Underline() && link.TextColor() == RGB(0, 0, 0)
            && link.CurrentMouseCursor() == MouseCursor::StandardPointer;
    };
    // Lit means underlined blue text and the finger pointer.
    auto lit = [&] {
        return link.Underline() && link.TextColor() == RGB(0, 0, 255)
            && link.CurrentMouseCursor() == MouseCursor::FingerPointer;
    };
    EXPECT_TRUE(plain());
    // Enter and Leave events are sent straight to the widget, standing in for the pointer crossing
    // it.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(link._Widget(), &enter);
    EXPECT_TRUE(lit());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(link._Widget(), &leave);
    EXPECT_TRUE(plain());

    QCoreApplication::sendEvent(link._Widget(), &enter);
    // A click opens the developer site and leaves the label lit, since no Leave event followed.
    Click(link);
    EXPECT_EQ(Rec().urls, QStringList{DeveloperSiteUrl()});
    EXPECT_TRUE(lit());
    // A right click also opens the site, a second time, and brings up no context menu.
    RightClick(link);  // any press counts
    EXPECT_EQ(Rec().urls.size(), 2);
    EXPECT_TRUE(Rec().popUps.isEmpty());
}

TEST_F(BehaviourTest, ContextMenusPopOnAContextualClickOnly)
{
    class Window1* w = W();
    Drop({"a"});
    const struct {
        RectControl* control;
        const char* menu;
    } cases[] = {{&w->AddField1(), "EditMenu"},
                 {&w->OutputArea1(), "EditMenu"},
                 {&w->Listbox1(), "ListDown1Menu"},
                 {&w->Canvas1(), "ListDown2Menu"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control->Name().toStdString());
        // The recorder is emptied for each control, so popUps holds only this control's menu.
        ResetRecorder();
        Click(*c.control);
        EXPECT_TRUE(Rec().popUps.isEmpty());
        RightClick(*c.control);
        EXPECT_EQ(Rec().popUps, QStringList{c.menu});
        // A disabled control pops up nothing.
        c.control->SetEnabled(false);
        RightClick(*c.control);
        // Still one: the right click on the disabled control added nothing.
        EXPECT_EQ(Rec().popUps.size(), 1);
        c.control->SetEnabled(true);
    }
    // The file stays loaded and nothing else happened.
    EXPECT_EQ(w->Listbox1().ListCount(), 1);
    EXPECT_EQ(Rec().beeps, 0);
    EXPECT_TRUE(Rec().messages.isEmpty());
}

TEST_F(BehaviourTest, MenuEnablingWithAndWithoutAFile)
{
    class Window1* w = W();
    // These five items follow whether a file is held.
    auto listItems = [&] {
        return QList<bool>{w->ListDown1Menu()->Enabled(), w->ListDown2Menu()->Enabled(),
                           w->ListDown1Delete()->Enabled(), w->ListDown1ClearList()->Enabled(),
                           w->ListDown2DropFile()->Enabled()};
    };
    const QList<bool> on(5, true), off(5, false);
    // These items keep the same state with or without a file. Update and Download stay off, and
    // both list menus stay hidden.
    auto fixed = [&] {
        for (const MenuItemPtr& m : {MenuItemPtr(w->HelpCheckUpdate()), MenuItemPtr(w->HelpDownload()), w->FileNew(),
                                     w->FileClose(), w->FileSave(), w->FileSaveAs()})
            EXPECT_FALSE(m->Enabled()) << m->Name().toStdString();
        EXPECT_FALSE(w->ListDown1Menu()->Visible());
        EXPECT_FALSE(w->ListDown2Menu()->Visible());
        for (const MenuItemPtr& m : {MenuItemPtr(w->FileQuit()), MenuItemPtr(w->HelpAbout()),
                                     MenuItemPtr(w->HelpPrefs()), w->HelpGuide(), w->HelpSupport()})
            EXPECT_TRUE(m->Enabled()) << m->Name().toStdString();
    };

    Runtime::_UpdateMenus();
    fixed();
    EXPECT_EQ(listItems(), off);

    Drop({"a", "b"});
    Runtime::_UpdateMenus();
    fixed();
    EXPECT_EQ(listItems(), on);

    // An emptied list still belongs to a file.
    Pick(w->ListDown1ClearList());
    Runtime::_UpdateMenus();
    EXPECT_EQ(listItems(), on);

    Pick(w->ListDown2DropFile());
    Runtime::_UpdateMenus();
    fixed();
    EXPECT_EQ(listItems(), off);
}

TEST_F(BehaviourTest, ListCommands)
{
    class Window1* w = W();
    Drop({"a", "b", "c"});
    Choose(w->RadioButton1(1));
    TypeText(w->AddField1(), "z");
    w->OutputArea1().SetText("out");
    const String title = w->Title();
    // The title names the loaded file.
    ASSERT_EQ(title, "Tarlowen: lines.txt");
    auto rows = [&] {
        QStringList r;
        for (Int32 i = 0; i < w->Listbox1().ListCount(); ++i)
            r << w->Listbox1().Cell(i, 0);
        return r;
    };

    // Delete with no row selected removes nothing.
    w->Listbox1().SetListIndex(-1);
    Pick(w->ListDown1Delete());
    EXPECT_EQ(rows(), (QStringList{"a", "b", "c"}));

    w->Listbox1().SetListIndex(1);
    Pick(w->ListDown1Delete());
    EXPECT_EQ(rows(), (QStringList{"a", "c"}));
    EXPECT_EQ(Rec().beeps, 0);

    Pick(w->ListDown1ClearList());
    EXPECT_TRUE(rows().isEmpty());
    // Clearing an empty list does nothing at all. The title and the held file remain.
    Pick(w->ListDown1ClearList());  // empty: nothing, no beep
    EXPECT_EQ(Rec().beeps, 0);
    EXPECT_EQ(w->Title(), title);
    EXPECT_NE(w->_MyListForTesting(), nullptr);

    // Delete on an empty list only beeps and shows no message.
    Pick(w->ListDown1Delete());  // empty: a beep only
    EXPECT_EQ(Rec().beeps, 1);
    EXPECT_TRUE(Rec().messages.isEmpty());

    Drop({"d"}, "more.txt");
    // Drop File releases the file and empties the rows. The output, phrase, position and mode are
    // kept.
    Pick(w->ListDown2DropFile());
    EXPECT_EQ(w->_MyListForTesting(), nullptr);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(w->Title(), "Tarlowen");
    EXPECT_EQ(w->OutputArea1().Text(), "out");
    EXPECT_EQ(w->AddField1().Text(), "z");
    EXPECT_TRUE(w->RadioButton1(1).Value());
    EXPECT_EQ(w->GoButton1().Caption(), "Tarlowen");
}

TEST_F(BehaviourTest, HelpCommands)
{
    class Window1* w = W();
    Pick(w->HelpGuide());
    Pick(w->HelpSupport());
    EXPECT_EQ(Rec().urls, (QStringList{UserGuideUrl(), SupportUrl()}));

    // Download and Check Update are off in the menu; their handlers still work.
    const Int32 requests = HTTPSocket::_RequestCount();
    Pick(w->HelpDownload());
    Pick(w->HelpCheckUpdate());
    EXPECT_EQ(Rec().urls.size(), 2);
    // Both picks did nothing, because the items are disabled: no address opened and no request
    // sent.
    EXPECT_EQ(HTTPSocket::_RequestCount(), requests);
    // Called directly, Download opens the downloads address.
    EXPECT_FALSE(w->_HelpDownload_Action());
    EXPECT_EQ(Rec().urls.last(), DownloadsUrl());
    // With a local address on port 1, the check sends one request and reports its failure as a
    // message later. The unreachable address is restored before waiting for that message.
    qputenv("TARLOWEN_VERSION_CHECK_URL", "http://127.0.0.1:1/version");
    EXPECT_FALSE(w->_HelpCheckUpdate_Action());
    qputenv("TARLOWEN_VERSION_CHECK_URL", TestSupport::kUnreachableVersionUrl);
    EXPECT_EQ(HTTPSocket::_RequestCount(), requests + 1);
    EXPECT_TRUE(WaitFor([] { return !Rec().messages.isEmpty(); }));  // the failure, reported later

    // About opens over the main window; a second About shows the same window.
    Pick(w->HelpAbout());
    ProcessEvents();
    class AboutWindow* about = AboutWindow();
    EXPECT_TRUE(about->Visible());
    EXPECT_TRUE(w->Visible());
    w->_HelpAbout_Action();
    int abouts = 0;
    // Calling About again while it is open leaves a single About window among the program's
    // windows.
    for (Window* x : Runtime::Windows())
        abouts += dynamic_cast<class AboutWindow*>(x) != nullptr;
    EXPECT_EQ(abouts, 1);
}

TEST_F(BehaviourTest, PreferencesHideTheMainWindowAndKeepItsWork)
{
    // The toolbar round runs first, with a loaded file. The menu round runs in the same program,
    // on whatever the first round left behind.
    for (bool fromMenu : {false, true}) {
        SCOPED_TRACE(fromMenu ? "menu" : "toolbar");
        class Window1* w = W();
        if (!fromMenu)
            Loaded();
        const QStringList before = State();
        if (fromMenu)
            Pick(w->HelpPrefs());
        else
            ClickTool(w->Toolbar1().ToolItemPreferences);
        ProcessEvents();
        EXPECT_FALSE(w->Visible());
        EXPECT_TRUE(WindowP()->Visible());
        EXPECT_EQ(State(), before);
        // Hiding the main window for Preferences does not ask the program to quit.
        EXPECT_FALSE(_QuitRequested());
        // Back for the next round, as a restart would.
        WindowP()->Hide();
        w->Show();
        ProcessEvents();
    }
}

TEST_F(BehaviourTest, QuitAndCloseEndWithZero)
{
    Pick(W()->FileQuit());
    EXPECT_TRUE(_QuitRequested());
    EXPECT_EQ(_QuitCode(), 0);
    // The program is stopped before the second Start, so the close box is tried on a fresh
    // program.
    StopProgram();

    Start();
    EXPECT_FALSE(_QuitRequested());
    // Closing the window asks to quit with code 0, just as Quit does.
    W()->_Widget()->close();  // the close box
    ProcessEvents();
    EXPECT_TRUE(_QuitRequested());
    EXPECT_EQ(_QuitCode(), 0);
}

TEST_F(BehaviourTest, ButtonBarStaysCentred)
{
    class Window1* w = W();
    const Int32 goOffset = w->GoButton1().Left() - w->Canvas0().Left();
    // The pairs fit a bar 620 wide, centred: (700 − 620) / 2 = 40, (1920 − 620) / 2 = 650, and at
    // 620 the bar touches the left edge.
    for (const auto& [width, left] : {std::pair{700, 40}, {1920, 650}, {620, 0}}) {
        SCOPED_TRACE(width);
        w->SetSize(width, 380);
        // The resize takes effect later, so the width is polled for.
        EXPECT_TRUE(WaitFor([&] { return w->Width() == width; }));
        EXPECT_EQ(w->Canvas0().Left(), left);
        EXPECT_EQ(w->GoButton1().Left() - w->Canvas0().Left(), goOffset);  // the buttons go along
    }
}

TEST_F(BehaviourTest, OpenSetsTheTitleAndToolbarAndRecordsTheGeometry)
{
    class Window1* w = W();
    EXPECT_EQ(w->Title(), "Tarlowen");
    EXPECT_TRUE(w->Toolbar1().Visible());
    // When the window opens, the App geometry fields match it.
    EXPECT_EQ(App()->AppLeft, w->Left());
    EXPECT_EQ(App()->AppTop, w->Top());
    EXPECT_EQ(App()->AppWidth, w->Width());
    const Int32 left = App()->AppLeft, top = App()->AppTop, width = App()->AppWidth;
    w->SetLeft(left + 30);
    w->SetTop(top + 20);
    w->SetWidth(width + 100);
    ProcessEvents();
    // Moving and widening the window afterwards leaves the recorded values as they were.
    EXPECT_EQ(App()->AppLeft, left);
    EXPECT_EQ(App()->AppTop, top);
    EXPECT_EQ(App()->AppWidth, width);
}

// The start-up update check against a local server that counts the requests it gets.
class StartupCheckTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // Port 0 lets the system pick a free port, read back below with serverPort.
        ASSERT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                // One buffer per connection, shared between the read handler's calls, collects the
                // request head until the blank line arrives.
                auto head = std::make_shared<QByteArray>();
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, head] {
                    // Once the head is complete, later data is ignored, so each connection is
                    // answered and counted once.
                    if (head->contains("\r\n\r\n"))
                        return;  // answered already
                    *head += s->readAll();
                    if (!head->contains("\r\n\r\n"))
                        return;
                    ++requests_;
                    // The body is the five characters "9.9.9", so the program should report
                    // version 9.9.9 as available.
                    s->write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\n9.9.9");
                    s->disconnectFromHost();
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        // Points the program at this server. TearDown restores the unreachable address for the
        // tests that follow.
        qputenv("TARLOWEN_VERSION_CHECK_URL",
                QString("http://127.0.0.1:%1/version").arg(server_.serverPort()).toUtf8());
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        qputenv("TARLOWEN_VERSION_CHECK_URL", TestSupport::kUnreachableVersionUrl);
    }
    QTcpServer server_;
    int requests_ = 0;  // complete request heads received
};

// The third line is read as a number: any text of the number 1 asks, nothing else does.
TEST_F(StartupCheckTest, OnlyAThirdLineOfOneAsksTheServer)
{
    const struct {
        // "1", "1.0", "01" and "1e0" all read as the number 1 and ask the server. 0, 2, 1.5, an
        // empty line, text, a missing third line and a missing file do not.
        const char* what;
        const char* file;  // nullptr: no preferences file
        int requests;
    } cases[] = {
        {"1", "100\n100\n1\n", 1},
        {"1.0", "100\n100\n1.0\n", 1},
        {"01", "100\n100\n01\n", 1},
        {"1e0", "100\n100\n1e0\n", 1},
        {"0", "100\n100\n0\n", 0},
        {"2", "100\n100\n2\n", 0},
        {"1.5", "100\n100\n1.5\n", 0},
        {"empty line", "100\n100\n\n", 0},
        {"text", "100\n100\nyes\n", 0},
        {"no third line", "100\n100\n", 0},
        {"no file", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file)
            WriteFile(PrefsFile(), c.file);
        else
            QFile::remove(PrefsFile());
        // The counts and the recorder are reset for each case, since each case starts the program
        // afresh.
        requests_ = 0;
        ResetRecorder();
        const Int32 before = HTTPSocket::_RequestCount();
        Start();
        // The difference is taken right after Start, so the request counted must be sent during
        // start-up.
        EXPECT_EQ(HTTPSocket::_RequestCount() - before, c.requests);
        // Over once the answer has been handled, at once when no check was made: nothing
        // else can reach the server then.
        EXPECT_TRUE(WaitFor([] { return Window1()->UpdateCheck()._Idle(); }));
        EXPECT_EQ(requests_, c.requests);
        if (c.requests) {
            EXPECT_EQ(Rec().messages, QStringList{"Tarlowen Version 9.9.9 is available."});
        }
        StopProgram();
        // Cleared after StopProgram, as each case starts and stops its own program.
        started_ = false;
    }
}

}
