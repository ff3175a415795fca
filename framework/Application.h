#pragma once
// The application object, start-up and the event loop.

#include "FolderItem.h"
#include "Types.h"

#include <QMap>
#include <exception>
#include <functional>
#include <memory>

class MenuBar;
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

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    virtual void Event_Open() {}
    virtual void Event_Close() {}
    virtual void Event_NewDocument() {}

    // Raises the NewDocument event.
    void NewDocument();

    bool AutoQuit() const { return autoQuit_; }
    void SetAutoQuit(bool on) { autoQuit_ = on; }

    ::MenuBar* MenuBar() const { return menuBar_.get(); }
    void SetMenuBar(const Ref<::MenuBar>& bar);

    void _AddMenuHandler(const String& itemName, std::function<bool()> handler);
    bool _HandleMenu(const String& itemName);

    // The application's version, five characters ("1.0.0"); TARLOWEN_LONG_VERSION in the
    // environment stands in for it (tests use it to run another version).
    String LongVersion() const;
    FolderItemPtr ExecutableFile() const { return ::ExecutableFile(); }

private:
    Ref<::MenuBar> menuBar_;
    QMap<String, std::function<bool()>> menuHandlers_;
    bool autoQuit_ = false;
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
bool _ProgramRunning();
// The last-resort handler: reports the exception and makes the exit status non-zero.
void _UnhandledException(const std::exception& e);
// Releases the windows and the application object and runs pending deletions; gives the
// process exit status.
int _RuntimeShutdown();

// Ends the program with that exit code: the event loop returns.
void Quit(Int32 code = 0);
bool _QuitRequested();
Int32 _QuitCode();

// Called once per pass of a long loop: lets the windows repaint now and then, takes no
// user input meanwhile, and shows the busy cursor while the loop lasts.
void BackgroundTask();
// A handler's long loop has yielded and has not finished yet. Whatever arrives meanwhile
// (a close, a drop) must not run into that handler.
bool _LongLoopRunning();
// Runs f once control is back in the event loop and no long loop is running.
void _WhenIdle(std::function<void()> f);

namespace Runtime {
void _WindowClosed();
// A closed window is deleted once no handler can still be running in it.
void _DisposeLater(Window* w);
// Shut-down: every window goes.
void _ReleaseWindows();
// A menu item was chosen: the front window's handler, else the application's, else the
// item kind's own action.
void _MenuChosen(MenuItem* item);
// Resets every item's Enabled from its AutoEnable, lets the framework enable the Edit
// items for the focused text control, then lets the front window have the last word.
void _UpdateMenus();
// Tests: forget every window and the application object, and the quit request.
void _ResetForTesting();
}

// The web addresses the program uses; each can be overridden at run time by the
// environment variable of the same name (TARLOWEN_VERSION_CHECK_URL, ...).
String VersionCheckUrl();
String UserGuideUrl();
String SupportUrl();
String DownloadsUrl();
String DeveloperSiteUrl();
