/*
 * Subclasses override the Event_ hooks, which do nothing by default; NewDocument only forwards to
 * Event_NewDocument. The menu bar and the name-to-handler map are filled from outside and
 * consulted by _HandleMenu.
 */
#pragma once
// The application object: its events, its menu bar and its menu handlers.

#include "BackgroundTask.h"
#include "FolderItem.h"
#include "Runtime.h"
#include "Types.h"

#include <QMap>
#include <functional>

class MenuBar;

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

    FolderItemPtr ExecutableFile() const { return ::ExecutableFile(); }

private:
    Ref<::MenuBar> menuBar_;
    // One handler per item name, each returning whether it handled the item; _AddMenuHandler
    // overwrites an existing entry.
    QMap<String, std::function<bool()>> menuHandlers_;
    bool autoQuit_ = false;
};
