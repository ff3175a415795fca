// Start-up and shut-down: the data folder and its preferences file, File > New, the
// exit status of a quit, and the real program started as its own process.
#include "TestSupport.h"

#include "App.h"
#include "Application.h"
#include "FileType.h"
#include "FileTypes.h"
#include "MenuBars.h"
#include "Menus.h"
#include "Startup.h"
#include "Window.h"
#include "Window1.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

using namespace TestSupport;

namespace {

QStringList Listing(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

using StartupTest = ProgramTest;

TEST_F(StartupTest, FirstStartMakesTheFolderWithAnEmptyPreferencesFile)
{
    ASSERT_TRUE(Listing(DataHome()).isEmpty());
    Start();

    EXPECT_TRUE(QFileInfo(DataFolder()).isDir());
    EXPECT_EQ(Listing(DataFolder()), QStringList{"Preferences.txt"});
    EXPECT_TRUE(QFileInfo(PrefsFile()).isFile());
    EXPECT_EQ(QFileInfo(PrefsFile()).size(), 0);

    class App* app = App();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->AppTitle, "Tarlowen");
    EXPECT_TRUE(app->AutoQuit());
    EXPECT_EQ(Deref(app->dFdr).AbsolutePath(), DataFolder());
    EXPECT_EQ(Deref(app->dFdr2).AbsolutePath(), PrefsFile());
    EXPECT_TRUE(Window1()->Visible());
    EXPECT_TRUE(Rec().messages.isEmpty());
}

TEST_F(StartupTest, LaterStartsMakeNothing)
{
    struct Case {
        const char* what;
        bool prefsPresent;
        QByteArray prefs;
    };
    const Case cases[] = {
        {"preferences kept as written", true, "120\n80\n0\n"},
        {"empty preferences from the first start", true, ""},
        {"preferences removed by the user", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(DataFolder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(DataFolder()));
        if (c.prefsPresent)
            WriteFile(PrefsFile(), c.prefs);
        const QStringList before = Listing(DataFolder());

        Start();
        EXPECT_EQ(Listing(DataFolder()), before);
        EXPECT_EQ(QFileInfo::exists(PrefsFile()), c.prefsPresent);
        if (c.prefsPresent) {
            EXPECT_EQ(ReadFile(PrefsFile()), c.prefs);
        }
        // The reference is there even when the file is not, so the Preferences window can write it.
        EXPECT_EQ(Deref(App()->dFdr2).AbsolutePath(), PrefsFile());
        StopProgram();
        started_ = false;
    }
}

TEST_F(StartupTest, UnusableDataHomeLetsStartUpGoOn)
{
    EnvGuard home("HOME");
    struct Case {
        const char* what;
        std::function<void()> prepare;  // sets up the data home
        bool folderReference;           // whether App's dFdr is set
    };
    const QString plainFile = work_.path() + "/not-a-folder";
    const Case cases[] = {
        {"the data home is a regular file",
         [&] {
             WriteFile(plainFile, "x");
             qputenv("XDG_DATA_HOME", plainFile.toUtf8());
         },
         true},
        {"the program's folder is a regular file",
         [&] {
             WriteFile(DataFolder(), "mine");
             qputenv("XDG_DATA_HOME", DataHome().toUtf8());
         },
         true},
        {"no data home can be told",
         [&] {
             qputenv("XDG_DATA_HOME", "relative/share");
             qunsetenv("HOME");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        Start();
        ASSERT_NE(App(), nullptr);
        EXPECT_EQ(App()->AppTitle, "Tarlowen");
        EXPECT_EQ(App()->dFdr != nullptr, c.folderReference);
        EXPECT_EQ(App()->dFdr2 != nullptr, c.folderReference);
        EXPECT_TRUE(Window1()->Visible());
        EXPECT_FALSE(_QuitRequested());
        EXPECT_TRUE(Rec().messages.isEmpty());
        StopProgram();
        started_ = false;
    }
    EXPECT_EQ(ReadFile(plainFile), "x");
    EXPECT_EQ(ReadFile(DataFolder()), "mine");
    EXPECT_FALSE(QFileInfo::exists(QDir::current().absoluteFilePath("relative")));
}

TEST_F(StartupTest, MissingDataHomeIsMadeOnTheFirstStart)
{
    const QString nested = DataHome() + "/fresh-account/.local/share";
    qputenv("XDG_DATA_HOME", nested.toUtf8());
    Start();
    EXPECT_TRUE(QFileInfo(nested + "/Tarlowen").isDir());
    EXPECT_EQ(QFileInfo(nested + "/Tarlowen/Preferences.txt").size(), 0);
}

TEST_F(StartupTest, FileNewDoesNothingVisible)
{
    Start();
    EXPECT_FALSE(App()->_FileNew_Action());

    // With no window in front the application's own bar answers the menu.
    class Window1* main = Window1();
    main->Hide();
    ProcessEvents();
    const MenuItemPtr fileNew = Deref(App()->MenuBar())._Lookup("FileNew");
    ASSERT_NE(fileNew, nullptr);
    const QList<Window*> windows = Runtime::Windows();
    fileNew->_Action()->trigger();
    ProcessEvents();
    EXPECT_TRUE(fileNew->Enabled());
    EXPECT_EQ(Runtime::Windows(), windows);
    EXPECT_FALSE(main->Visible());
    EXPECT_FALSE(_QuitRequested());
    EXPECT_TRUE(Rec().messages.isEmpty());
    EXPECT_EQ(Rec().beeps, 0);
}

// Runs the program's real entry in this process; `how` ends it once the main window is open.
int RunMain(const std::function<void()>& how)
{
    bool fired = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QList<Window*> ws = Runtime::Windows();
        if (fired || !_ProgramRunning() || ws.isEmpty() || !ws.first()->_Opened())
            return;
        fired = true;
        how();
    });
    poll.start();
    QTimer safety;  // a quit that does not end the loop must fail the test, not hang it
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] { Quit(99); });
    safety.start(15000);

    int argc = 1;
    static char name[] = "tarlowen";
    char* argv[] = {name, nullptr};
    const int status = _Main(argc, argv);
    poll.stop();
    safety.stop();
    EXPECT_TRUE(fired);
    return status;
}

TEST_F(StartupTest, EveryWayOfQuittingEndsTheRealEntryWithZero)
{
    struct Case {
        const char* what;
        std::function<void()> how;
    };
    const Case cases[] = {
        {"File > Quit", [] { Window1()->FileQuit()->_Action()->trigger(); }},
        {"the main window's close box", [] { Window1()->_Widget()->close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int builds = MenuBar1::_BuildCount();
        EXPECT_EQ(RunMain(c.how), 0);
        // Shut-down released the windows, the file types and both bars.
        EXPECT_TRUE(Runtime::Windows().isEmpty());
        EXPECT_EQ(FileTypes::Rtf(), nullptr);
        EXPECT_TRUE(FileTypeRegistry::All().isEmpty());
        EXPECT_EQ(_RuntimeApp(), nullptr);
        EXPECT_EQ(MenuBar1::_BuildCount(), builds + 1);
        MenuBar1::Instance();
        EXPECT_EQ(MenuBar1::_BuildCount(), builds + 2);
        MenuBar1::_Release();
        _RuntimeShutdown();
    }
    EXPECT_TRUE(QFileInfo(PrefsFile()).isFile());
}

TEST(RealProgram, StaysUpAndMakesItsDataFolder)
{
    // Up for a second and a half before anything quits it, then out through the menu: a
    // program that fell over on its own, or at exit, fails here.
    RealProgram program;
    ASSERT_TRUE(program.Run({"1500 menu FileQuit"}, 30000)) << qPrintable(program.Output());
    EXPECT_EQ(program.ExitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.ExitCode(), 0) << qPrintable(program.Output());
    const QString prefs = program.DataFolder() + "/Preferences.txt";
    EXPECT_TRUE(QFileInfo(prefs).isFile());
    EXPECT_EQ(QFileInfo(prefs).size(), 0);
}

}
