// The About window: its texts, where it opens, its link label, its menus, and its life.
#include "TestSupport.h"

#include "AboutWindow.h"
#include "App.h"
#include "Application.h"
#include "Controls.h"
#include "Menus.h"
#include "Pictures.h"
#include "Settings.h"
#include "Strings.h"
#include "Window1.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTest>

using namespace TestSupport;

namespace {

// Each test starts the program with a fixed long version, so the About window's version line is
// known in advance.
class AboutTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // Set before Start so the started program sees it; the text check expects "Version 2.3.4".
        qputenv("TARLOWEN_LONG_VERSION", "2.3.4");
        Start();
    }
    void TearDown() override
    {
        // Unset only after the program has stopped, so it stays set for the program's whole run.
        ProgramTest::TearDown();
        qunsetenv("TARLOWEN_LONG_VERSION");
    }
    static void PlaceMain(Int32 left, Int32 top, Int32 width)
    {
        // Width first, then position; ProcessEvents lets the changes settle before the About
        // window is placed from them.
        Window1()->SetWidth(width);
        Window1()->SetLeft(left);
        Window1()->SetTop(top);
        ProcessEvents();
    }
    static int AboutWindows()
    {
        int n = 0;
        // Counts by dynamic type over every runtime window, so a count of 0 means no About window
        // is left in that list.
        for (Window* w : Runtime::Windows())
            n += dynamic_cast<class AboutWindow*>(w) != nullptr;
        return n;
    }
    static void CloseIt()
    {
        // Closes through the window's own Close button; ProcessEvents lets the close finish before
        // the next check.
        Click(AboutWindow()->CloseAbout());
        ProcessEvents();
    }
};

TEST_F(AboutTest, ShowsNameVersionMakerAndLink)
{
    // The first AboutWindow() call in a test opens the window, which the next check expects
    // visible.
    class AboutWindow* about = AboutWindow();
    EXPECT_TRUE(about->Visible());
    EXPECT_EQ(about->Title(), "About Tarlowen");
    EXPECT_EQ(about->StaticText0().Text(), "About Tarlowen" + EndOfLine() + EndOfLine() + "Version 2.3.4");
    EXPECT_EQ(about->StaticText1().Text(), "Tarlowen is programmed and distributed by");
    EXPECT_EQ(about->StaticText2().Text(), "Quorvane");
    EXPECT_TRUE(about->StaticText2().Bold());
    EXPECT_FALSE(about->StaticText1().Bold());
    EXPECT_EQ(about->StaticText3().Text(), DeveloperSiteUrl());
    EXPECT_TRUE(about->StaticText3().Underline());
    EXPECT_EQ(about->StaticText3().TextColor(), RGB(0, 0, 255));
    EXPECT_EQ(about->StaticText1().TextColor(), RGB(0, 0, 0));
    EXPECT_EQ(about->CloseAbout().Caption(), "Close");
    ASSERT_NE(Icon_128(), nullptr);
    EXPECT_EQ(about->Canvas1().Backdrop(), Icon_128());
    EXPECT_EQ(about->Width(), 456);
    EXPECT_EQ(about->Height(), 500);
    EXPECT_FALSE(about->Resizeable());
    EXPECT_FALSE(about->CloseButton());
}

TEST_F(AboutTest, EscapePressesOnlyACancelButton)
{
    class AboutWindow* about = AboutWindow();
    QWidget* window = about->_Widget();
    window->activateWindow();
    // Key clicks reach the window only once it is active; without this wait Escape could be lost
    // and the count check would pass for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Escape);  // Close is not the window's Cancel button
    ProcessEvents();
    EXPECT_EQ(AboutWindows(), 1);
    // With Close marked as the Cancel button, the same Escape now closes the window.
    about->CloseAbout().SetCancel(true);
    QTest::keyClick(window, Qt::Key_Escape);
    ProcessEvents();
    EXPECT_EQ(AboutWindows(), 0);
}

TEST_F(AboutTest, OpensOverTheMainWindowAsItStandsNow)
{
    struct Case {
        Int32 left, top, width;
        Int32 aboutLeft, aboutTop;
    };
    // The last one has the main window near the top: the About window goes above the screen.
    const Case cases[] = {{100, 200, 620, 182, 144}, {100, 200, 700, 222, 144}, {300, 90, 640, 392, 34}, {100, 30, 620, 182, -26}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "," << c.width);
        PlaceMain(c.left, c.top, c.width);
        // Guards against the main window refusing the width, which would make the expected left
        // wrong.
        ASSERT_EQ(Window1()->Width(), c.width);
        class AboutWindow* about = AboutWindow();
        EXPECT_EQ(about->Left(), c.aboutLeft);
        EXPECT_EQ(about->Top(), c.aboutTop);
        // Closed each time, so the next case gets a new window placed anew.
        CloseIt();
    }
    // Not the geometry the main window recorded when it opened.
    EXPECT_NE(App()->AppWidth, 640);
}

TEST_F(AboutTest, OneWindowAtATimeAndANewOneAfterClose)
{
    PlaceMain(100, 200, 620);
    class AboutWindow* about = AboutWindow();
    EXPECT_EQ(AboutWindows(), 1);

    // While it exists it is the same window, not placed again.
    PlaceMain(150, 300, 620);
    // Moving the main window leaves the open About window where it was, at 182, 144.
    EXPECT_EQ(AboutWindow(), about);
    EXPECT_EQ(AboutWindows(), 1);
    EXPECT_EQ(about->Left(), 182);
    EXPECT_EQ(about->Top(), 144);
    EXPECT_EQ(Runtime::FrontWindow(), about);

    // After closing, the main window is in front again and no message box was asked for.
    CloseIt();
    EXPECT_EQ(AboutWindows(), 0);
    EXPECT_EQ(Runtime::FrontWindow(), Window1());
    EXPECT_TRUE(Window1()->Visible());
    EXPECT_TRUE(Rec().messages.isEmpty());

    // A new one, placed from where the main window is now.
    about = AboutWindow();
    EXPECT_EQ(AboutWindows(), 1);
    // 150 + (620 − 456) / 2 = 232 and 300 − 56 = 244.
    EXPECT_EQ(about->Left(), 232);
    EXPECT_EQ(about->Top(), 244);
    EXPECT_EQ(about->Title(), "About Tarlowen");
    EXPECT_TRUE(about->StaticText3().Underline());
}

TEST_F(AboutTest, LinkLabelChangesOnlyTheCursorAndOpensTheSiteOnAnyPress)
{
    StaticText& link = AboutWindow()->StaticText3();
    EXPECT_EQ(link.HelpTag(), "Click to go to the website");
    // Enter and Leave are sent straight to the widget, with no real pointer, and both the
    // control's cursor value and the widget's cursor shape are checked.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(link._Widget(), &enter);
    EXPECT_EQ(link.CurrentMouseCursor(), MouseCursor::FingerPointer);
    EXPECT_EQ(link._Widget()->cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(link._Widget(), &leave);
    EXPECT_EQ(link.CurrentMouseCursor(), MouseCursor::StandardPointer);
    EXPECT_EQ(link._Widget()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(link.Underline());
    EXPECT_EQ(link.TextColor(), RGB(0, 0, 255));

    // The left click and the right click each open the site once, and the window stays open.
    Click(link);
    RightClick(link);
    EXPECT_EQ(Rec().urls, QStringList({DeveloperSiteUrl(), DeveloperSiteUrl()}));
    EXPECT_EQ(AboutWindows(), 1);
    EXPECT_TRUE(AboutWindow()->Visible());
}

TEST_F(AboutTest, InFrontItDisablesHelpAndTheFileItemsAndHidesTheContextMenus)
{
    class AboutWindow* about = AboutWindow();
    ASSERT_EQ(Runtime::FrontWindow(), about);
    // The enabled states are set by this update, so the checks read them after it, with About in
    // front.
    Runtime::_UpdateMenus();
    for (const Ref<MenuItem>& item : {Ref<MenuItem>(about->HelpMenu()), about->FileNew(), about->FileClose(),
                                      about->FileSave(), about->FileSaveAs()}) {
        SCOPED_TRACE(item->Name().toStdString());
        EXPECT_FALSE(item->Enabled());
    }
    // Quit stays enabled with About in front.
    EXPECT_TRUE(about->FileQuit()->Enabled());
    EXPECT_FALSE(about->ListDown1Menu()->Visible());
    EXPECT_FALSE(about->ListDown2Menu()->Visible());
}

}  // namespace
