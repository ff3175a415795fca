/*
 * Builds platform menu objects on demand from a tree of MenuItem nodes. An item with no children
 * gets a QAction on first request, and an item with children gets a QMenu whose entries are its
 * children's actions or submenus. Each setter stores its value and also pushes it onto whichever
 * action or menu already exists, so anything set before building is applied when the object is
 * made. Choosing an action goes to Runtime::_MenuChosen, and opening a menu first refreshes
 * enabled states. A bar installed with _BuildInto remembers each QMenuBar and keeps its menus in
 * step as children are appended or change visibility.
 */
#include "Menus.h"

#include "Application.h"
#include "ProgramCall.h"
#include "Seams.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

MenuItem::MenuItem() = default;

MenuItem::~MenuItem()
{
    // Children are shared pointers and can outlive their parent, so clearing parent_ stops a
    // surviving child's SetVisible from calling _FillBars on a destroyed parent.
    for (auto& c : children_)
        c->parent_ = nullptr;
}

QAction* MenuItem::_Action() const
{
    // The action is made lazily even through this const method; the triggered lambda captures a
    // raw pointer, which is safe to hold because the action is owned by the item and is destroyed
    // with it.
    if (!action_) {
        auto* self = const_cast<MenuItem*>(this);
        self->action_ = std::make_unique<QAction>();
        QAction* a = self->action_.get();
        a->setObjectName(name_);
        // A separator's "-" would show as a section title in some styles.
        a->setText(IsSeparator() ? QString() : text_);
        a->setSeparator(IsSeparator());
        a->setEnabled(enabled_);
        a->setVisible(visible_);
        if (!shortcut_.isEmpty())
            a->setShortcut(QKeySequence(QString(shortcut_).replace("Cmd", "Ctrl"), QKeySequence::PortableText));
        self->_ApplyRole();
        QObject::connect(a, &QAction::triggered, [self] { Runtime::_MenuChosen(self); });
    }
    return action_.get();
}

void MenuItem::_ApplyRole()
{
    // No role: Qt must not move items around by their text.
    _Action()->setMenuRole(QAction::NoRole);
}
void AppleMenuItem::_ApplyRole() { _Action()->setMenuRole(QAction::ApplicationSpecificRole); }
void PrefsMenuItem::_ApplyRole() { _Action()->setMenuRole(QAction::PreferencesRole); }
void QuitMenuItem::_ApplyRole() { _Action()->setMenuRole(QAction::QuitRole); }

void MenuItem::_EnsureMenu()
{
    if (menu_)
        return;
    menu_ = std::make_unique<QMenu>();
    menu_->setObjectName(name_);
    menu_->setTitle(text_);
    QAction* ma = menu_->menuAction();
    ma->setEnabled(enabled_);
    ma->setVisible(visible_);
    // Refreshing before each opening makes the items' enabled states follow the current front
    // window.
    QObject::connect(menu_.get(), &QMenu::aboutToShow, [] { Runtime::_UpdateMenus(); });
    for (auto& c : children_)
        menu_->addAction(c->children_.empty() ? c->_Action() : (c->_EnsureMenu(), c->menu_->menuAction()));
}

QMenu* MenuItem::_Menu() const
{
    const_cast<MenuItem*>(this)->_EnsureMenu();
    return menu_.get();
}

void MenuItem::SetText(const String& t)
{
    text_ = t;
    if (action_) {
        action_->setText(IsSeparator() ? QString() : t);
        action_->setSeparator(IsSeparator());
    }
    if (menu_)
        menu_->setTitle(t);
}

void MenuItem::SetKeyboardShortcut(const String& s)
{
    shortcut_ = s;
    if (action_)
        action_->setShortcut(QKeySequence(QString(s).replace("Cmd", "Ctrl"), QKeySequence::PortableText));
}

void MenuItem::SetEnabled(bool on)
{
    enabled_ = on;
    if (action_)
        action_->setEnabled(on);
    if (menu_)
        menu_->menuAction()->setEnabled(on);
}

void MenuItem::SetVisible(bool on)
{
    // The change is checked first so that repeated calls with the same value do not re-fill the
    // parent's bars.
    const bool changed = visible_ != on;
    visible_ = on;
    if (action_)
        action_->setVisible(on);
    if (menu_)
        menu_->menuAction()->setVisible(on);
    // This does work only when the parent is a bar installed in windows; otherwise its bars_ is
    // empty and the loop does nothing.
    if (changed && parent_)
        parent_->_FillBars();
}

void MenuItem::Append(const MenuItemPtr& child)
{
    if (!child)
        throw NilObjectException("Append of nil menu item");
    child->parent_ = this;
    children_.push_back(child);
    if (menu_)
        menu_->addAction(child->children_.empty() ? child->_Action() : child->_Menu()->menuAction());
    // Appending to an installed bar shows the new menu in every window at once.
    if (!bars_.empty())
        _FillBars();
}

MenuItemPtr MenuItem::Item(Int32 i) const
{
    if (i < 0 || i >= Count())
        return nullptr;
    return children_[size_t(i)];
}

MenuItemPtr MenuItem::Child(const String& name) const
{
    for (const auto& c : children_)
        if (c->name_ == name)
            return c;
    return nullptr;
}

MenuItemPtr MenuItem::_Lookup(const String& name) const
{
    for (const auto& c : children_) {
        if (c->name_ == name)
            return c;
        if (MenuItemPtr found = c->_Lookup(name))
            return found;
    }
    return nullptr;
}

MenuItemPtr MenuItem::PopUp()
{
    Runtime::_UpdateMenus();
    MenuItemPtr chosen;
    // The seam chooses inside a nested event loop; chosen stays nil if it returns nothing.
    _RunNestedLoop([&] { chosen = Seams::Current().popUp(this); });
    return chosen;
}

void MenuItem::_BuildInto(QMenuBar* bar)
{
    bars_.emplace_back(bar);
    _FillBars();
}

// A hidden menu (a context menu kept in the bar for its items) is left out of the bar
// itself: assistive tools list every action a bar holds, shown or not. Only the menu that
// changed moves; the others stay, one of them perhaps open.
void MenuItem::_FillBars()
{
    // Bars whose windows are gone are dropped before syncing.
    std::erase_if(bars_, [](const QPointer<QMenuBar>& b) { return b.isNull(); });
    for (const QPointer<QMenuBar>& bar : bars_) {
        const QList<QAction*> present = bar->actions();
        QAction* next = nullptr;  // the shown menu after this one, nil at the end
        // Walks from the last child so each insert has a known successor. For example, with File,
        // Edit and Help where Edit was just shown: Help is present and becomes next, Edit is
        // inserted before Help, and File is already present; a nil next appends at the end.
        for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
            QAction* a = (*it)->_Menu()->menuAction();
            if (!(*it)->visible_) {
                if (present.contains(a))
                    bar->removeAction(a);
                continue;
            }
            if (!present.contains(a))
                bar->insertAction(next, a);
            next = a;
        }
    }
}
