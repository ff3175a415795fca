/*
 * Lets gtest cases run the program inside the test process or as a separate process.
 * InstallRecorders replaces the Seams hooks with lambdas that log into one shared Recorder and a
 * picture-read log, in place of showing dialogs, beeping or opening URLs, and ResetRecorder
 * empties that Recorder between tests. ProgramTest points XDG_DATA_HOME at a per-test temporary
 * folder, the test calls Start, and TearDown stops the program only if it was started. Input
 * helpers drive a control's QWidget, and WaitFor and ProcessEvents spin the event loop.
 * RealProgram builds a private install tree, runs it with a written input script and keeps its
 * output.
 */
#include "TestSupport.h"

#include "Application.h"
#include "Control.h"
#include "Menus.h"
#include "PlainTextView.h"
#include "Seams.h"
#include "Startup.h"
#include "TextArea.h"
#include "Timer.h"
#include "Window1.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// A function-local static, so the log exists on first use and lasts for the whole test program;
// only _ClearPictureReadLog empties it, not ResetRecorder.
QStringList& pictureReads()
{
    static QStringList log;
    return log;
}
}

const QStringList& _PictureReadLog() { return pictureReads(); }
void _ClearPictureReadLog() { pictureReads().clear(); }

void _SetExecutableFileForTesting(const String& path)
{
    // An empty path puts the real hook back; any other path is captured by value, so later changes
    // to the caller's string do not reach the hook.
    Seams::Current().executablePath = path.isEmpty() ? Seams::Real().executablePath : [path] { return path; };
}

namespace TestSupport {

Recorder& Rec()
{
    static Recorder r;
    return r;
}

// Assigning a fresh Recorder zeroes the counters, empties every list and sets nextSaveAnswer back
// to empty.
void ResetRecorder() { Rec() = Recorder(); }

void InstallRecorders()
{
    // The hooks are replaced in place on the current set, so they stay until something reassigns
    // them; calling this again installs the same lambdas once more.
    Seams::Hooks& h = Seams::Current();
    h.msgBox = [](const String& t) {
        Rec().messages << t;
        Rec().events << "msg:" + t;
    };
    h.beep = [] {
        ++Rec().beeps;
        Rec().events << "beep";
    };
    h.showURL = [](const String& u) { Rec().urls << u; };
    h.launch = [](const String& p, bool) { Rec().launches << p; };
    h.saveDialog = [](Window*, const String&, const String&) {
        ++Rec().saveDialogs;
        return Rec().nextSaveAnswer;
    };
    // Records the menu's name and returns no item, so no menu appears and no choice comes back to
    // the caller.
    h.popUp = [](MenuItem* m) -> Ref<MenuItem> {
        Rec().popUps << m->Name();
        return nullptr;
    };
    // The real reader is captured when this runs, so the wrapper still reaches the disk after the
    // current hook is swapped; only the file name, not its folder, goes into the log.
    h.readPicture = [read = Seams::Real().readPicture](const String& path) {
        pictureReads() << QFileInfo(path).fileName();
        return read(path);
    };
}

void PrepareHeadless(const QTemporaryDir& home)
{
    // A platform the caller already chose is kept; otherwise offscreen lets the tests run with no
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    // A start-up update check in a test must not leave the machine: nothing listens there.
    if (qEnvironmentVariableIsEmpty("TARLOWEN_VERSION_CHECK_URL"))
        qputenv("TARLOWEN_VERSION_CHECK_URL", kUnreachableVersionUrl);
}

void StartProgram()
{
    int argc = 1;
    // Writable storage for argv[0], which must be char* and not a string literal; static keeps it
    // valid after this returns.
    static char name[] = "tarlowen";
    char* argv[] = {name, nullptr};
    // Framework set-up comes before _RuntimeOpen, and the final processEvents delivers what
    // start-up posted, so the main window is ready when the test goes on.
    _RunFrameworkInitialization(argc, argv, _Startup);
    _RuntimeOpen();
    QCoreApplication::processEvents();
}

void StopProgram()
{
    _ReleaseProgram();
    _RuntimeShutdown();
    // Objects released with deleteLater are destroyed here; processEvents alone, called outside a
    // running loop, leaves deferred deletes pending, and they would outlive the program into the
    // next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void ProgramTest::SetUp()
{
    ResetRecorder();
    // A temporary folder that could not be made would send the program's data elsewhere, so the
    // test stops instead.
    ASSERT_TRUE(dataHome_.isValid());
    qputenv("XDG_DATA_HOME", dataHome_.path().toUtf8());
}

void ProgramTest::TearDown()
{
    // A test that never called Start has nothing to stop.
    if (started_)
        StopProgram();
    started_ = false;
}

void ProgramTest::Start()
{
    StartProgram();
    started_ = true;
}

void OutputAreaTest::SetUp()
{
    ProgramTest::SetUp();
    Start();
    area = &Window1()->OutputArea1();
    // qobject_cast gives null when the editor is some other widget; the assertion ends the test
    // before view is used.
    view = qobject_cast<PlainTextView*>(area->_Editor());
    ASSERT_NE(view, nullptr);
}

void Click(RectControl& c) { QTest::mouseClick(c._Widget(), Qt::LeftButton); }

void RightClick(RectControl& c) { QTest::mouseClick(c._Widget(), Qt::RightButton); }

void TypeText(RectControl& c, const QString& text)
{
    // Focus first, as a user's typing would have it, so focus-dependent handling sees the keys.
    c._Widget()->setFocus();
    QTest::keyClicks(c._Widget(), text);
}

bool DropFiles(RectControl& c, const QStringList& paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    return DropMimeData(c, mime);
}

bool DropMimeData(RectControl& c, const QMimeData& mime)
{
    QWidget* w = c._Widget();
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    QDragEnterEvent enter(pos.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    // As in a real drag, a refused drag-enter means no drop follows.
    if (!enter.isAccepted())
        return false;
    // Both events only borrow mime, so the caller's object must outlive this call.
    QDropEvent drop(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drop);
    return drop.isAccepted();
}

bool WaitFor(const std::function<bool()>& cond, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!cond()) {
        // On time-out cond is asked once more, so a condition that came true during the last pass
        // still counts.
        if (deadline.hasExpired())
            return cond();
        // At most 20 ms of events per pass, then a 5 ms wait that also lets timers fire.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

void NextReadinessTicks()
{
    // The spy hears the tick after the timer's own handler has run.
    QSignalSpy first(Window1()->Timer1()._Timer(), &QTimer::timeout);
    ASSERT_TRUE(first.wait(10000));
    // Made only after Timer1 has ticked, so it waits for a Timer2 tick that comes later; each wait
    // gives up after 10 seconds and fails the test.
    QSignalSpy second(Window1()->Timer2()._Timer(), &QTimer::timeout);
    ASSERT_TRUE(second.wait(10000));
}

void ProcessEvents(int ms)
{
    // qWait runs the event loop for ms; the final processEvents picks up what was posted during
    // it.
    if (ms > 0)
        QTest::qWait(ms);
    QCoreApplication::processEvents();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // qFatal ends the whole test program, since a test cannot go on without its file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

RealProgram::RealProgram()
{
    const QString built = QCoreApplication::applicationDirPath() + "/..";
    // The program built with the input-script player, which the installed one lacks.
    const QString scripted = built + "/tests/tarlowen_scripted";
    EXPECT_TRUE(QFileInfo(scripted).isExecutable()) << qPrintable(built);
    QDir().mkpath(root_.path() + "/bin");
    QDir().mkpath(root_.path() + "/Resources");
    // A copy, not a link: the program finds its Resources beside its resolved executable.
    QFile::copy(scripted, root_.path() + "/bin/tarlowen");
    // Owner read, write and execute, whatever mode the copy came with.
    QFile::setPermissions(root_.path() + "/bin/tarlowen", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const QFileInfo& f : QDir(built + "/Resources").entryInfoList(QDir::Files))
        if (f.fileName() != "Relaunch.app")
            QFile::copy(f.filePath(), root_.path() + "/Resources/" + f.fileName());
    // The script's line starts with its argument count, then one value per reported variable,
    // "unset" when it is not set: run with no arguments and neither variable set, it appends "0
    // unset unset" to root/relaunches, one folder up from Resources.
    QString report = "#!/bin/sh\nline=\"$#\"\n";
    for (const QString& v : ReportedVariables())
        report += QString("line=\"$line ${%1-unset}\"\n").arg(v);
    report += "echo \"$line\" >> \"$(dirname \"$0\")/../relaunches\"\n";
    const QString helper = root_.path() + "/Resources/Relaunch.app";
    WriteFile(helper, report.toUtf8());
    QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool RealProgram::Run(const QStringList& steps, int ms)
{
    const QString script = scratch_.path() + "/input-script";
    // One step per line, with a closing newline after the last.
    WriteFile(script, steps.join('\n').toUtf8() + '\n');
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_DATA_HOME", dataHome_.path());
    env.insert("XDG_RUNTIME_DIR", scratch_.path());
    env.insert("TARLOWEN_VERSION_CHECK_URL", kUnreachableVersionUrl);
    env.insert("TEST_INPUT_SCRIPT", script);
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(root_.path() + "/bin/tarlowen", {});
    if (!program.waitForStarted(10000))
        return false;
    // Looked at once start-up is under way, while the script's first step is still ahead.
    bool ended = program.waitForFinished(200);
    // If the program ended within those 200 ms, processName_ stays empty.
    if (!ended)
        processName_ = QString::fromUtf8(ReadFile(QString("/proc/%1/comm").arg(program.processId()))).trimmed();
    // The full wait starts after the 200 ms one, so the total wait is up to ms + 200.
    ended = ended || program.waitForFinished(ms);
    if (!ended) {
        // Not hidden: the test fails on it; only then is the process stopped.
        program.kill();
        program.waitForFinished(10000);
    }
    output_ = QString::fromUtf8(program.readAll());
    // A process that had to be killed is reported as a crash with exit code -1, whatever it
    // returned on being stopped.
    exitStatus_ = ended ? program.exitStatus() : QProcess::CrashExit;
    exitCode_ = ended ? program.exitCode() : -1;
    return ended;
}

QStringList RealProgram::Relaunches() const
{
    const auto lines = [this] {
        return QString::fromUtf8(ReadFile(root_.path() + "/relaunches")).split('\n', Qt::SkipEmptyParts);
    };
    // Each launch the script reports should leave one helper line; the helper may still be
    // running, so this waits up to 10 seconds for that many lines, then returns whatever is there,
    // fewer if they never came.
    const qsizetype launched = output_.count("input script: launch\n");
    WaitFor([&] { return lines().size() >= launched; }, 10000);
    return lines();
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

}
