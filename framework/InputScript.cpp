#include "InputScript.h"

#include "Application.h"
#include "BackgroundTask.h"
#include "Seams.h"
#include "Menus.h"
#include "Window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeySequence>
#include <QMainWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

struct Step {
    int delay = 0;
    QString verb;
    QStringList args;  // the last argument of "drop" is the rest of the line
};

QList<Step> readScript(const QString& path)
{
    QList<Step> steps;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "input script: cannot read %s\n", qPrintable(path));
        return steps;
    }
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        QStringList words = line.split(' ', Qt::SkipEmptyParts);
        Step s;
        s.delay = words.takeFirst().toInt();
        s.verb = words.isEmpty() ? QString() : words.takeFirst();
        if (s.verb == "drop" && words.size() > 3)
            words = words.mid(0, 2) << words.mid(2).join(' ');
        s.args = words;
        steps << s;
    }
    return steps;
}

QWidget* windowNamed(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

QWidget* controlNamed(QWidget* window, const QString& name)
{
    return window ? window->findChild<QWidget*>(name) : nullptr;
}

// A long loop takes no clicks or keys from the window system until it ends; neither does
// it take the script's.
void deliverAsInput(std::function<void()> post)
{
    if (!_LongLoopRunning()) {
        post();
        return;
    }
    _WhenIdle([post = std::move(post)] {
        post();
        std::fprintf(stderr, "input script: held input delivered\n");
    });
}

QPointF centreInWindow(QWidget* window, QWidget* control)
{
    return QPointF(control->mapTo(window, control->rect().center()));
}

// Each returns what went wrong, or nothing.
QString chooseMenu(const QString& item)
{
    Window* front = Runtime::FrontWindow();
    ::MenuBar* bar = front ? front->MenuBar() : (_RuntimeApp() ? _RuntimeApp()->MenuBar() : nullptr);
    const MenuItemPtr found = bar ? bar->_Lookup(item) : nullptr;
    if (!found)
        return "no menu item " + item;
    found->_Action()->trigger();
    return {};
}

QString pressKey(const QString& sequence)
{
    const QKeySequence seq(sequence);
    QWidget* target = QApplication::focusWidget();
    if (!target && Runtime::FrontWindow())
        target = Runtime::FrontWindow()->_Widget();
    if (seq.isEmpty() || !target)
        return "cannot press " + sequence;
    const QKeyCombination k = seq[0];
    // Posted as input arrives: a key press not from the window system is offered to the
    // shortcuts first.
    deliverAsInput([target = QPointer<QWidget>(target), k] {
        if (!target)
            return;
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, k.key(), k.keyboardModifiers()));
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, k.key(), k.keyboardModifiers()));
    });
    return {};
}

QString closeWindow(const QString& name)
{
    QWidget* w = windowNamed(name);
    if (!w || !w->windowHandle())
        return "no window " + name;
    // What the window system sends when the close box is pressed.
    QCloseEvent close;
    QCoreApplication::sendEvent(w->windowHandle(), &close);
    return {};
}

QString click(const QString& windowName, const QString& controlName, int times)
{
    QWidget* w = windowNamed(windowName);
    QWidget* c = controlNamed(w, controlName);
    if (!c || !w->windowHandle())
        return "no control " + controlName + " in " + windowName;
    const QPointF at = centreInWindow(w, c);
    const QPointF global = QPointF(w->mapToGlobal(at.toPoint()));
    // All queued before any is handled: they arrive in one turn of the event loop.
    deliverAsInput([window = QPointer<QWindow>(w->windowHandle()), at, global, times] {
        for (int i = 0; window && i < times; ++i) {
            QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonPress, at, at, global,
                                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonRelease, at, at, global,
                                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        }
    });
    return {};
}

QString drop(const QString& windowName, const QString& controlName, const QString& file)
{
    QWidget* w = windowNamed(windowName);
    QWidget* c = controlNamed(w, controlName);
    if (!c || !w->windowHandle())
        return "no control " + controlName + " in " + windowName;
    const QPointF at = centreInWindow(w, c);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    // The window finds the widget under the point that takes drops, as for a real drag.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->windowHandle(), &enter);
    if (!enter.isAccepted())
        return "drag refused";
    QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->windowHandle(), &dropped);
    return dropped.isAccepted() ? QString() : "drop refused";
}

// The program's code meets a failure it does not catch, where it calls the seam.
QString failSeam(const QString& seam)
{
    if (seam == "beep")
        Seams::Current().beep = [] { throw std::runtime_error("the beep failed"); };
    else if (seam == "url")
        Seams::Current().showURL = [](const String&) { throw std::runtime_error("the browser failed"); };
    else if (seam == "launch")
        Seams::Current().launch = [](const String&, bool) { throw std::runtime_error("the launch failed"); };
    else
        return "no seam " + seam;
    return {};
}

QString perform(const Step& s)
{
    const QStringList& a = s.args;
    if (s.verb == "fail" && a.size() == 1)
        return failSeam(a[0]);
    if (s.verb == "menu" && a.size() == 1)
        return chooseMenu(a[0]);
    if (s.verb == "key" && a.size() == 1)
        return pressKey(a[0]);
    if (s.verb == "close" && a.size() == 1)
        return closeWindow(a[0]);
    if (s.verb == "click" && (a.size() == 2 || a.size() == 3))
        return click(a[0], a[1], a.size() == 3 ? a[2].toInt() : 1);
    if (s.verb == "drop" && a.size() == 3)
        return drop(a[0], a[1], a[2]);
    return "unknown step";
}

void play(QList<Step> steps, int index)
{
    if (index >= steps.size())
        return;
    if (index + 1 < steps.size())
        QTimer::singleShot(steps[index + 1].delay, qApp, [steps, index] { play(steps, index + 1); });
    const QString failure = perform(steps[index]);
    const QString text = steps[index].verb + " " + steps[index].args.join(' ');
    std::fprintf(stderr, "input script: %s: %s\n", qPrintable(text),
                 failure.isEmpty() ? "done" : qPrintable(failure));
}

// Says so when the platform's application goes, after the framework's shut-down.
class PlatformWatch : public QObject {
public:
    using QObject::QObject;
    ~PlatformWatch() override { std::fprintf(stderr, "input script: platform closed\n"); }
};

void start(const QString& path)
{
    new PlatformWatch(qApp);
    // Each launch is told, so a test knows how many restart helpers to wait for.
    Seams::Current().launch = [real = Seams::Current().launch](const String& file, bool activate) {
        std::fprintf(stderr, "input script: launch\n");
        real(file, activate);
    };
    const QList<Step> steps = readScript(path);
    if (!steps.isEmpty())
        QTimer::singleShot(steps.first().delay, qApp, [steps] { play(steps, 0); });
}

// Read while static objects are made, before anything can start another process.
[[maybe_unused]] const bool g_registered = [] {
    const QString path = qEnvironmentVariable("TEST_INPUT_SCRIPT");
    qunsetenv("TEST_INPUT_SCRIPT");
    if (!path.isEmpty())
        _AfterRunOpened([path] { start(path); });
    return true;
}();

}
