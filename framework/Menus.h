#pragma once
// Menus and menu items. One menu tree can be installed in several windows: each window
// shows the same items, so their enabled and visible states are shared.

#include "Types.h"

#include <QPointer>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class MenuItem;
using MenuItemPtr = Ref<MenuItem>;

class MenuItem : public std::enable_shared_from_this<MenuItem> {
public:
    MenuItem();
    virtual ~MenuItem();
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    String Name() const { return name_; }
    void SetName(const String& n) { name_ = n; }
    bool AutoEnable() const { return autoEnable_; }
    void SetAutoEnable(bool on) { autoEnable_ = on; }
    String Text() const { return text_; }
    // The text "-" makes the item a separator.
    void SetText(const String& t);
    // Modifier names and the key joined by "+", as in "Cmd+Shift+S"; "Cmd" is the
    // platform's command modifier (Ctrl outside the Mac).
    String KeyboardShortcut() const { return shortcut_; }
    void SetKeyboardShortcut(const String& s);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool Visible() const { return visible_; }
    void SetVisible(bool on);

    // Adds a menu or item as the last child.
    void Append(const MenuItemPtr& child);
    Int32 Count() const { return Int32(children_.size()); }
    MenuItemPtr Item(Int32 i) const;
    // The direct child of that name (nil when none).
    MenuItemPtr Child(const String& name) const;
    // The menu or item of that name anywhere below (nil when none).
    MenuItemPtr _Lookup(const String& name) const;
    MenuItem* Parent() const { return parent_; }
    bool IsSeparator() const { return text_ == "-"; }

    // Shows this menu as a pop-up at the mouse pointer and returns the chosen item
    // (nil when none). Goes through the pop-up seam.
    MenuItemPtr PopUp();

    virtual const char* _Kind() const { return "MenuItem"; }
    QAction* _Action() const;
    QMenu* _Menu() const;  // this item's menu (made for items that have children)
    // Shows this bar's visible menus in a window's menu bar, and keeps them in step.
    void _BuildInto(QMenuBar* bar);

protected:
    virtual void _ApplyRole();

private:
    void _EnsureMenu();
    void _FillBars();
    std::vector<QPointer<QMenuBar>> bars_;
    String name_, text_, shortcut_;
    bool autoEnable_ = true, enabled_ = true, visible_ = true;
    std::vector<MenuItemPtr> children_;
    MenuItem* parent_ = nullptr;
    std::unique_ptr<QAction> action_;
    std::unique_ptr<QMenu> menu_;
};

// The item kind of the application menu.
class AppleMenuItem : public MenuItem {
public:
    const char* _Kind() const override { return "AppleMenuItem"; }

protected:
    void _ApplyRole() override;
};

// The Preferences item.
class PrefsMenuItem : public MenuItem {
public:
    const char* _Kind() const override { return "PrefsMenuItem"; }

protected:
    void _ApplyRole() override;
};

// The Quit item: when no handler takes it, the framework quits.
class QuitMenuItem : public MenuItem {
public:
    const char* _Kind() const override { return "QuitMenuItem"; }

protected:
    void _ApplyRole() override;
};

// A menu bar: its children are the menus.
class MenuBar : public MenuItem {
public:
    const char* _Kind() const override { return "MenuBar"; }
};

// Looks the name up below the bar and returns it as kind T; raises when there is no bar
// or the item is of another kind. Nil when no item has that name.
template <class T>
Ref<T> _MenuItemAs(const MenuBar* bar, const String& name)
{
    if (!bar)
        throw NilObjectException("no menu bar");
    MenuItemPtr item = bar->_Lookup(name);
    if (!item)
        return nullptr;
    Ref<T> typed = std::dynamic_pointer_cast<T>(item);
    if (!typed)
        throw RuntimeException("menu item " + name.toStdString() + " is not a " + typeid(T).name());
    return typed;
}
