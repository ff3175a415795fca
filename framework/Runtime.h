#pragma once
// The run of the process: the platform's application, start-up, the event loop and quit,
// and the list of windows.

#include "Types.h"

#include <QList>
#include <exception>
#include <functional>
#include <memory>

class Application;
class MenuItem;
class QApplication;
class Window;

// The platform's application. The program's entry keeps it on its stack for the life of
// the process: it is made before the framework starts and goes before the entry returns,
// after the windows, the application object and pending deletions, while the platform
// they use still exists.
class PlatformApplication {
public:
    PlatformApplication(int& argc, char** argv);
    ~PlatformApplication();
    PlatformApplication(const PlatformApplication&) = delete;
    PlatformApplication& operator=(const PlatformApplication&) = delete;

private:
    std::unique_ptr<QApplication> app_;
};

// Sets the framework up in the platform's application, which must exist, then calls
// startup once.
void _RunFrameworkInitialization(int& argc, char** argv, const std::function<void()>& startup);
// Registers the application object; the framework owns it from now on.
void _RuntimeRegisterAppObject(Application* app);
Application* _RuntimeApp();
// Raises the Open events (the application's, then every visible window's) and runs the
// event loop until Quit. Returns the exit code given to Quit.
int _RuntimeRun();
// The Open events of _RuntimeRun without the event loop (tests drive the loop themselves).
void _RuntimeOpen();
// Runs hook once the Open events have been raised and the windows show (a build that
// plays recorded input starts it here).
void _AfterRunOpened(std::function<void()> hook);
bool _ProgramRunning();
// The last-resort handler: reports the exception and makes the exit status non-zero.
void _UnhandledException(const std::exception& e);
// Releases the windows and the application object and runs pending deletions; gives the
// process exit status. A later _RunFrameworkInitialization starts afresh.
int _RuntimeShutdown();

// Ends the program with that exit code: the event loop returns.
void Quit(Int32 code = 0);
bool _QuitRequested();
Int32 _QuitCode();

namespace Runtime {
// Every window that exists and has not been closed, front-most first.
QList<Window*> Windows();
// The front-most visible window (nil when none shows).
Window* FrontWindow();
// A new window joins the list at the back.
void _Add(Window* w);
void _BringToFront(Window* w);
void _Forget(Window* w);
void _AfterConstruct(Window* w);
void _WindowClosed();
// A closed window is deleted once no handler can still be running in it.
void _DisposeLater(Window* w);
// Shut-down: every window goes.
void _ReleaseWindows();

// Menu routing (MenuRouting.cpp). A menu item was chosen: the front window's handler,
// else the application's, else the item kind's own action.
void _MenuChosen(MenuItem* item);
// Resets every item's Enabled from its AutoEnable, lets the framework enable the Edit
// items for the focused text control, then lets the front window have the last word.
void _UpdateMenus();
// Keyboard shortcuts fire without a menu opening: bring the menus up to date first.
void _UpdateMenusBeforeShortcuts();

// Creates a window of class T, builds it and, when it is visible and the program is
// running, opens and shows it.
template <class T>
T* MakeWindow()
{
    T* w = new T();
    w->_Construct();
    _AfterConstruct(w);
    return w;
}

// The single-instance accessor: the existing window of class T, or a new one.
template <class T>
T* WindowInstance()
{
    for (Window* w : Windows())
        if (auto* t = dynamic_cast<T*>(w))
            return t;
    return MakeWindow<T>();
}
}
