#include "Application.h"
#include "EditCommands.h"
#include "Menus.h"
#include "ProgramCall.h"
#include "Runtime.h"
#include "Window.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>

namespace {
class ShortcutFilter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::ShortcutOverride)
            Runtime::_UpdateMenus();
        return false;
    }
};

void resetFromAutoEnable(MenuItem* m)
{
    for (Int32 i = 0; i < m->Count(); ++i) {
        MenuItemPtr c = m->Item(i);
        // A menu opens whenever it is shown; its items follow their own flags.
        c->SetEnabled(c->Count() > 0 ? true : c->AutoEnable());
        resetFromAutoEnable(c.get());
    }
}
}

namespace Runtime {
void _UpdateMenusBeforeShortcuts()
{
    // Owned by the platform's application, so it never outlives it.
    static QPointer<ShortcutFilter> filter;
    if (!filter) {
        filter = new ShortcutFilter;
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    }
}

// Reached from a menu item's action only, never from the program's code.
void _MenuChosen(MenuItem* item)
{
    _CallProgram([item] {
        _UpdateMenus();
        if (!item->Enabled())
            return;
        const String name = item->Name();
        if (Window* front = FrontWindow(); front && front->_HandleMenu(name))
            return;
        if (Application* app = _RuntimeApp(); app && app->_HandleMenu(name))
            return;
        if (dynamic_cast<QuitMenuItem*>(item))
            Quit(0);
        else
            _DoEditCommand(name);
    });
}

void _UpdateMenus()
{
    Window* front = FrontWindow();
    Application* app = _RuntimeApp();
    ::MenuBar* bar = front ? front->MenuBar() : (app ? app->MenuBar() : nullptr);
    if (!bar)
        return;
    resetFromAutoEnable(bar);
    _EnableEditItems(bar);
    // Also reached from a menu opening, where Qt calls it.
    if (front)
        _CallProgram([front] { front->Event_EnableMenuItems(); });
}
}
