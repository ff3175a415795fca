// How the program ends and what a long loop lets in: every way of quitting the real
// executable, an exception a handler lets escape, closes, clicks and drops that arrive
// while a file loads, the Preferences window's Close pressed twice, and a message box that
// opens during a loop. The installed program carries no input-script player.
#include "TestSupport.h"

#include "App.h"
#include "Application.h"
#include "Controls.h"
#include "Listbox.h"
#include "Seams.h"
#include "Window1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDirIterator>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>

#include <ctime>
#include <functional>

using namespace TestSupport;

namespace {

// One line per row: "row 1" to "row N".
void WriteLines(const QString& path, int count, const char* prefix = "row")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray block;
    for (int i = 1; i <= count; ++i) {
        block += prefix;
        block += ' ';
        block += QByteArray::number(i);
        block += '\n';
        if (block.size() > (1 << 20)) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block);
}

QString StepDone(const QString& step) { return "input script: " + step + ": done"; }

// The program ended by itself, normally, with status 0, and said nothing a sanitizer says.
void ExpectCleanExit(const RealProgram& p, bool ended)
{
    EXPECT_TRUE(ended) << "still running; output:\n" << qPrintable(p.Output());
    EXPECT_EQ(p.ExitStatus(), QProcess::NormalExit) << qPrintable(p.Output());
    EXPECT_EQ(p.ExitCode(), 0) << qPrintable(p.Output());
    EXPECT_FALSE(p.Output().contains("Sanitizer")) << qPrintable(p.Output());
    EXPECT_FALSE(p.Output().contains("runtime error")) << qPrintable(p.Output());
}

QString Unreported()
{
    QStringList values;
    for (const QString& v : RealProgram::ReportedVariables())
        values << (qEnvironmentVariableIsSet(qPrintable(v)) ? qEnvironmentVariable(qPrintable(v)) : "unset");
    return values.join(' ');
}

TEST(RealProgramLifecycle, EveryWayOfQuittingEndsWithZero)
{
    struct Case {
        const char* what;
        QStringList steps;
        int relaunches;
    };
    const Case cases[] = {
        {"File > Quit", {"300 menu FileQuit"}, 0},
        {"the Quit shortcut", {"300 key Ctrl+Q"}, 0},
        {"the main window's close box", {"300 close Window1"}, 0},
        {"the Preferences window's Close", {"300 menu HelpPrefs", "300 click WindowP CloseButton1"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RealProgram p;
        const bool ended = p.Run(c.steps);
        ExpectCleanExit(p, ended);
        for (const QString& step : c.steps)
            EXPECT_TRUE(p.Output().contains(StepDone(step.section(' ', 1)))) << qPrintable(p.Output());
        EXPECT_EQ(p.ProcessName(), "tarlowen");
        // The restart helper starts with no arguments and the environment the program got,
        // less the input script, which the restarted program must not play again.
        EXPECT_EQ(p.Relaunches(), QStringList(c.relaunches, "0 " + Unreported()));
        // Close saved the settings first; no other way of quitting saves anything.
        EXPECT_EQ(ReadFile(p.DataFolder() + "/Preferences.txt").count('\n'), c.relaunches ? 3 : 0);
    }
}

TEST(RealProgramLifecycle, AnExceptionAHandlerLetsEscapeEndsTheRunAsAtTheTop)
{
    // A seam raises, as a failing call into the system would, reached from a push
    // button's action, a menu item, a mouse press on a control and a drop.
    struct Case {
        const char* what;
        QStringList steps;
        const char* failure;
    };
    const QTemporaryDir scratch;
    const QString folder = scratch.path() + "/a folder.txt";  // taken, but unreadable as text
    ASSERT_TRUE(QDir().mkpath(folder));
    const Case cases[] = {
        {"a push button", {"300 menu HelpPrefs", "300 fail launch", "0 click WindowP CloseButton1"}, "the launch failed"},
        {"a menu item", {"300 fail url", "0 menu HelpSupport"}, "the browser failed"},
        {"a mouse press", {"300 fail url", "0 click Window1 StaticText1"}, "the browser failed"},
        {"a drop", {"300 fail beep", "0 drop Window1 Canvas1 " + folder}, "the beep failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RealProgram p;
        ASSERT_TRUE(p.Run(c.steps, 60000)) << qPrintable(p.Output());
        // The status an exception escaping the event loop gives, after the shut-down ran
        // and the platform's application went.
        EXPECT_EQ(p.ExitStatus(), QProcess::NormalExit) << qPrintable(p.Output());
        EXPECT_EQ(p.ExitCode(), 1) << qPrintable(p.Output());
        const QString reported = QString("Unhandled exception: ") + c.failure;
        EXPECT_EQ(p.Output().count(reported), 1) << qPrintable(p.Output());
        EXPECT_GT(p.Output().indexOf("input script: platform closed"), p.Output().indexOf(reported))
            << qPrintable(p.Output());
        // Nothing else speaks of an exception: Qt never saw one go through it.
        for (const QString& line : p.Output().split('\n'))
            if (line.contains("exception", Qt::CaseInsensitive)) {
                EXPECT_EQ(line, reported);
            }
        EXPECT_FALSE(p.Output().contains("Sanitizer")) << qPrintable(p.Output());
    }
}

TEST(RealProgramLifecycle, CloseDuringALongLoadWaitsForTheLoad)
{
    RealProgram p;
    const QString file = p.Scratch() + "/two-million.txt";
    WriteLines(file, 2000000);
    const QString drop = "drop Window1 Canvas1 " + file;
    const bool ended = p.Run({"300 " + drop, "0 close Window1"});
    ExpectCleanExit(p, ended);
    // The close came while the load ran, and the load went on to its end.
    const qsizetype closed = p.Output().indexOf(StepDone("close Window1"));
    const qsizetype loaded = p.Output().indexOf(StepDone(drop));
    ASSERT_GE(closed, 0) << qPrintable(p.Output());
    EXPECT_GT(loaded, closed) << qPrintable(p.Output());
}

TEST(RealProgramLifecycle, AClickDuringALongLoadWaitsForTheLoad)
{
    // The window system holds clicks while a loop runs; a script's clicks wait as well.
    RealProgram p;
    const QString file = p.Scratch() + "/two-million.txt";
    WriteLines(file, 2000000);
    const QString drop = "drop Window1 Canvas1 " + file;
    const bool ended = p.Run({"300 " + drop, "0 click Window1 Listbox1", "0 close Window1"});
    ExpectCleanExit(p, ended);
    const qsizetype clicked = p.Output().indexOf(StepDone("click Window1 Listbox1"));
    const qsizetype loaded = p.Output().indexOf(StepDone(drop));
    const qsizetype delivered = p.Output().indexOf("input script: held input delivered");
    ASSERT_GE(clicked, 0) << qPrintable(p.Output());
    EXPECT_GT(loaded, clicked) << "the click did not come during the load:\n" << qPrintable(p.Output());
    EXPECT_GT(delivered, loaded) << qPrintable(p.Output());
}

TEST(RealProgramLifecycle, TwoClosePressesInOneTurnRestartOnce)
{
    RealProgram p;
    const bool ended = p.Run({"300 menu HelpPrefs", "300 click WindowP CloseButton1 2"});
    ExpectCleanExit(p, ended);
    EXPECT_EQ(p.Relaunches().size(), 1);
    EXPECT_EQ(ReadFile(p.DataFolder() + "/Preferences.txt").count('\n'), 3);
}

// What `cmake --install` puts in place is the program alone: the input-script player is
// only in the test build.
TEST(Installed, HoldsNoInputScriptPlayer)
{
    const QString tree = QCoreApplication::applicationDirPath() + "/../..";
    ASSERT_TRUE(QFileInfo::exists(tree + "/CMakeCache.txt")) << qPrintable(tree);
    QTemporaryDir prefix;
    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DESTDIR");
    install.setProcessEnvironment(env);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start("cmake", {"--install", tree, "--prefix", prefix.path()});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    const QByteArray installed = ReadFile(prefix.path() + "/lib/tarlowen/bin/tarlowen");
    ASSERT_FALSE(installed.isEmpty());
    const QByteArray scripted = ReadFile(QCoreApplication::applicationDirPath() + "/tarlowen_scripted");
    for (const QByteArray& mark : {QByteArray("TEST_INPUT_SCRIPT"), QByteArray("input script:")}) {
        EXPECT_TRUE(scripted.contains(mark)) << mark.constData();  // the check can see it
        EXPECT_FALSE(installed.contains(mark)) << mark.constData();
    }
    for (QDirIterator it(prefix.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        EXPECT_FALSE(it.next().contains("scripted")) << qPrintable(it.filePath());
}

class LoopTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Start();
    }
    static class Window1* W() { return Window1(); }
    QString Path(const QString& name) const { return work_.path() + "/" + name; }
};

// Runs `f` at the next turn of the event loop, which is the long loop's first yield when a
// load starts right after: no guess at how long the load takes. Declared after what `f`
// uses, it goes first, so a failed assertion can't leave it to fire into a finished test.
class AtTheNextYield {
public:
    explicit AtTheNextYield(std::function<void()> f)
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, std::move(f));
        timer_.start(0);
    }

private:
    QTimer timer_;
};

TEST_F(LoopTest, ADropDuringALoadIsRefused)
{
    const QString first = Path("first.txt");
    const QString second = Path("second.txt");
    WriteLines(first, 2000000);
    WriteLines(second, 3, "second");

    bool loading = true;
    bool cameDuringLoad = false;
    bool accepted = true;
    const AtTheNextYield secondDrop([&] {
        cameDuringLoad = loading && _LongLoopRunning();
        accepted = DropFiles(W()->Canvas1(), {second});
    });
    ASSERT_TRUE(DropFiles(W()->Canvas1(), {first}));
    loading = false;
    ASSERT_TRUE(cameDuringLoad);

    // Refused, so the rows are the first file's, whole and in order.
    EXPECT_FALSE(accepted);
    Listbox& list = W()->Listbox1();
    ASSERT_EQ(list.ListCount(), 2000000);
    for (Int32 row : {0, 856510, 1999999})
        EXPECT_EQ(list.Cell(row, 0), "row " + QString::number(row + 1));
    EXPECT_EQ(W()->Title(), "Tarlowen: first.txt");

    // Once the load is over the same drop is taken and its rows go after.
    EXPECT_TRUE(DropFiles(W()->Canvas1(), {second}));
    ASSERT_EQ(list.ListCount(), 2000003);
    EXPECT_EQ(list.Cell(1999999, 0), "row 2000000");
    EXPECT_EQ(list.Cell(2000000, 0), "second 1");
    EXPECT_EQ(list.Cell(2000002, 0), "second 3");
}

TEST_F(LoopTest, TheCloseBoxDuringALoadClosesAfterIt)
{
    const QString file = Path("lines.txt");
    WriteLines(file, 2000000);
    class Window1* main = W();
    QMainWindow* widget = main->_Widget();
    bool closedAtOnce = true;
    bool came = false;
    const AtTheNextYield closeBox([&] {
        came = _LongLoopRunning();
        QCloseEvent close;  // as the window system sends it
        QCoreApplication::sendEvent(widget->windowHandle(), &close);
        closedAtOnce = main->_Closed() || _QuitRequested() || !widget->isVisible();
    });
    ASSERT_TRUE(DropFiles(main->Canvas1(), {file}));
    ASSERT_TRUE(came);
    EXPECT_FALSE(closedAtOnce);
    EXPECT_EQ(main->Listbox1().ListCount(), 2000000);
    // Carried out once the load is over: the window closes and the program quits with 0.
    EXPECT_TRUE(WaitFor([] { return _QuitRequested(); }));
    EXPECT_EQ(_QuitCode(), 0);
    EXPECT_FALSE(Runtime::Windows().contains(main));
}

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

TEST_F(LoopTest, AMessageBoxDuringALoopCostsNoCpu)
{
    const QString file = Path("lines.txt");
    WriteLines(file, 200000);

    // A real modal message box, opened in the load's first yield and left open a second.
    bool duringLoop = false;
    double cpu = -1;
    double wall = -1;
    Seams::Current().msgBox = [&](const String& text) {
        duringLoop = _LongLoopRunning();
        QTimer::singleShot(1000, [] {
            if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                box->accept();
        });
        QElapsedTimer open;
        open.start();
        const double before = CpuSeconds();
        Seams::Real().msgBox(text);
        cpu = CpuSeconds() - before;
        wall = open.elapsed() / 1000.0;
    };
    QTimer::singleShot(0, [] { MsgBox("A newer version is available."); });
    ASSERT_TRUE(DropFiles(W()->Canvas1(), {file}));
    InstallRecorders();

    EXPECT_TRUE(duringLoop);
    EXPECT_GE(wall, 0.9);
    EXPECT_LT(cpu, 0.2) << "CPU seconds while the box was open for " << wall << " s";
    EXPECT_EQ(W()->Listbox1().ListCount(), 200000);
}

}
