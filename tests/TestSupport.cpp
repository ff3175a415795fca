#include "TestSupport.h"

#include "Application.h"
#include "Control.h"
#include "Menus.h"
#include "Seams.h"
#include "Startup.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace TestSupport {

Recorder& Rec()
{
    static Recorder r;
    return r;
}

void ResetRecorder() { Rec() = Recorder(); }

void InstallRecorders()
{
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
    h.popUp = [](MenuItem* m) -> Ref<MenuItem> {
        Rec().popUps << m->Name();
        return nullptr;
    };
}

void PrepareHeadless(const QTemporaryDir& home)
{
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
    static char name[] = "tarlowen";
    char* argv[] = {name, nullptr};
    _RunFrameworkInitialization(argc, argv, _Startup);
    _RuntimeOpen();
    QCoreApplication::processEvents();
}

void StopProgram()
{
    _ReleaseProgram();
    Runtime::_ResetForTesting();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void ProgramTest::SetUp()
{
    ResetRecorder();
    ASSERT_TRUE(dataHome_.isValid());
    qputenv("XDG_DATA_HOME", dataHome_.path().toUtf8());
}

void ProgramTest::TearDown()
{
    if (started_)
        StopProgram();
    started_ = false;
}

void ProgramTest::Start()
{
    StartProgram();
    started_ = true;
}

void Click(RectControl& c) { QTest::mouseClick(c._Widget(), Qt::LeftButton); }

void RightClick(RectControl& c) { QTest::mouseClick(c._Widget(), Qt::RightButton); }

void TypeText(RectControl& c, const QString& text)
{
    c._Widget()->setFocus();
    QTest::keyClicks(c._Widget(), text);
}

bool DropFiles(RectControl& c, const QStringList& paths)
{
    QWidget* w = c._Widget();
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    QDragEnterEvent enter(pos.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drop);
    return drop.isAccepted();
}

bool WaitFor(const std::function<bool()>& cond, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!cond()) {
        if (deadline.hasExpired())
            return cond();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

void ProcessEvents(int ms)
{
    if (ms > 0)
        QTest::qWait(ms);
    QCoreApplication::processEvents();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

}
