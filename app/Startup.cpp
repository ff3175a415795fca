/*
 * Runs the program's start-up steps in a fixed order inside the framework's initialization, and
 * then the event loop. After the loop it releases the windows, the file types and the menu bars.
 */
#include "Startup.h"

#include "App.h"
#include "Desktop.h"
#include "FileTypes.h"
#include "MenuBars.h"
#include "Window1.h"

#include <exception>
#include <stdexcept>

// The desktop entry's id and the icon files in Resources, set by the build.
void _SetDesktopIdentity() { SetDesktopIdentity(TARLOWEN_DESKTOP_ID, "AppIcon"); }

void _InitFileTypes() { FileTypes::_Initialize(); }

void _NewAppInstance()
{
    auto* app = new class App();
    // The application's menu bar is built here, before any window exists.
    app->SetMenuBar(MenuBar0::Instance());
    _RuntimeRegisterAppObject(app);
}

void _ApplicationAddMenuHandlers()
{
    class App* app = App();
    app->_AddMenuHandler("FileNew", [app] { return app->_FileNew_Action(); });
}

void _MakeDefaultView() { Window1(); }

void _Startup()
{
    _SetDesktopIdentity();
    _InitFileTypes();
    _NewAppInstance();
    _ApplicationAddMenuHandlers();
    _MakeDefaultView();
}

void _ReleaseProgram()
{
    Runtime::_ReleaseWindows();
    FileTypes::_Release();
    MenuBar0::_Release();
    MenuBar1::_Release();
}

int _Main(int argc, char** argv)
{
    try {
        _RunFrameworkInitialization(argc, argv, _Startup);
        _RuntimeRun();
    } catch (const std::exception& e) {
        _UnhandledException(e);
    } catch (...) {
        _UnhandledException(std::runtime_error("unknown exception"));
    }
    // This is reached after a caught exception too, so the program's objects are released before
    // the runtime shuts down.
    _ReleaseProgram();
    return _RuntimeShutdown();
}
