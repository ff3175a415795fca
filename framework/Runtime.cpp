#include "Runtime.h"

#include "Application.h"
#include "BackgroundTask.h"
#include "Desktop.h"
#include "ProgramCall.h"
#include "Window.h"

#include <QApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace {
std::unique_ptr<Application> g_app;
bool g_running = false;
bool g_quitRequested = false;
Int32 g_quitCode = 0;
int g_exitStatus = 0;
bool g_appClosed = false;
QList<Window*> g_closedWindows;  // closed, not deleted yet

// Hooks may be added while static objects are made, so the list is made on first use.
QList<std::function<void()>>& openHooks()
{
    static QList<std::function<void()>> hooks;
    return hooks;
}

QList<Window*>& windowList()
{
    static QList<Window*> list;
    return list;
}
}

PlatformApplication::PlatformApplication(int& argc, char** argv) : app_(std::make_unique<QApplication>(argc, argv)) {}

PlatformApplication::~PlatformApplication()
{
    _RuntimeShutdown();
    app_.reset();
}

void _RunFrameworkInitialization(int&, char**, const std::function<void()>& startup)
{
    if (!qApp)
        throw std::logic_error("the platform application must exist before the framework starts");
    QApplication::setQuitOnLastWindowClosed(false);  // the application object decides
    Runtime::_UpdateMenusBeforeShortcuts();
    g_quitRequested = false;
    g_quitCode = 0;
    g_exitStatus = 0;
    g_appClosed = false;
    _TakePendingException();
    startup();
    // Raised in a handler Qt called while the start-up ran.
    if (std::exception_ptr e = _TakePendingException())
        std::rethrow_exception(e);
}

void _AfterRunOpened(std::function<void()> hook) { openHooks() << std::move(hook); }

void _RuntimeRegisterAppObject(Application* app) { g_app.reset(app); }
Application* _RuntimeApp() { return g_app.get(); }

void _RuntimeOpen()
{
    if (g_running)
        return;
    g_running = true;
    if (g_app)
        g_app->Event_Open();
    // Windows made during start-up show only now, placed by the application's Open.
    for (Window* w : Runtime::Windows())
        if (w->Visible() && !w->_Opened() && !w->_Closed())
            w->Show();
    for (const auto& hook : openHooks())
        hook();
}

bool _ProgramRunning() { return g_running; }

int _RuntimeRun()
{
    QTimer::singleShot(0, [] {
        _CallProgram([] {
            _RuntimeOpen();
            _SelfCheckIfAsked();
        });
    });
    if (g_quitRequested)
        return g_quitCode;
    const int code = QApplication::exec();
    // What escaped a handler leaves the loop here, as if it had come through it.
    if (std::exception_ptr e = _TakePendingException())
        std::rethrow_exception(e);
    return g_quitRequested ? g_quitCode : code;
}

void _UnhandledException(const std::exception& e)
{
    std::fprintf(stderr, "Unhandled exception: %s\n", e.what());
    g_exitStatus = 1;
}

int _RuntimeShutdown()
{
    Runtime::_ReleaseWindows();
    g_app.reset();
    g_running = false;
    _DropIdleWork();
    // Widgets handed to deleteLater go now, while the platform they belong to still exists.
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int status = g_exitStatus ? g_exitStatus : g_quitCode;
    return status;
}

void Quit(Int32 code)
{
    if (!g_quitRequested) {
        g_quitRequested = true;
        g_quitCode = code;
    }
    // With no event loop running yet, _RuntimeRun sees the request and never starts one;
    // telling the platform now would also end every later loop at once, message boxes
    // included.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(code);
}

bool _QuitRequested() { return g_quitRequested; }
Int32 _QuitCode() { return g_quitCode; }

namespace Runtime {
QList<Window*> Windows() { return windowList(); }

Window* FrontWindow()
{
    for (Window* w : windowList())
        if (w->Visible())
            return w;
    return nullptr;
}

void _Add(Window* w) { windowList().append(w); }

void _BringToFront(Window* w)
{
    if (windowList().removeOne(w))
        windowList().prepend(w);
}

void _Forget(Window* w) { windowList().removeOne(w); }

void _AfterConstruct(Window* w)
{
    if (_ProgramRunning() && w->Visible())
        w->Show();
}

void _ReleaseWindows()
{
    for (Window* w : Windows())
        delete w;
    for (Window* w : std::exchange(g_closedWindows, {}))
        delete w;
}

void _DisposeLater(Window* w)
{
    g_closedWindows << w;
    _WhenIdle([w] {
        if (g_closedWindows.removeOne(w))
            delete w;
    });
}

void _WindowClosed()
{
    if (!g_app || g_appClosed || !g_app->AutoQuit())
        return;
    for (Window* w : Windows())
        if (!w->_Closed())
            return;
    g_appClosed = true;
    g_app->Event_Close();
}

}
