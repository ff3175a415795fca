/*
 * Tool items keep their properties in fields and copy them to a QAction through _Sync once
 * Toolbar::Append has made that action. Append adds an expanding spacer widget for a
 * flexible-space button, or otherwise a plain action whose trigger raises Toolbar::Action with the
 * item. The toolbar holds each item in items_.
 */
#include "Toolbar.h"

#include "ProgramCall.h"
#include "Window.h"

#include <QAction>
#include <QPixmap>
#include <QSizePolicy>
#include <QToolBar>
#include <QWidgetAction>

ToolItem::~ToolItem() = default;

void ToolItem::SetName(const String& n) { name_ = n; _Sync(); }
void ToolItem::SetEnabled(bool on) { enabled_ = on; _Sync(); }
void ToolItem::SetHelpTag(const String& t) { helpTag_ = t; _Sync(); }

void ToolItem::_SetAction(QAction* a)
{
    action_ = a;
    _Sync();
}

void ToolItem::_Sync()
{
    // Before Append, setters only store values, and _SetAction later applies them all at once.
    if (!action_)
        return;
    action_->setObjectName(name_);
    action_->setEnabled(enabled_);
    action_->setToolTip(helpTag_);
}

void ToolButton::SetStyle(Int32 s) { style_ = s; _Sync(); }
void ToolButton::SetCaption(const String& c) { caption_ = c; _Sync(); }
void ToolButton::SetIcon(const PicturePtr& p) { icon_ = p; _Sync(); }

void ToolButton::_Sync()
{
    ToolItem::_Sync();
    // A spacer's action shows no text or icon.
    if (!action_ || style_ == StyleFlexibleSpace)
        return;
    action_->setText(caption_);
    QIcon icon;
    if (icon_) {
        icon.addPixmap(QPixmap::fromImage(icon_->_Image()));
        // A second pixmap at twice the size gives QIcon a sharper choice on screens scaled by 2.
        if (icon_->_HasDoubleSize())
            icon.addPixmap(QPixmap::fromImage(icon_->_ImageFor(2.0)));
    }
    action_->setIcon(icon);
    // The caption serves as the tooltip when no help tag is set, replacing the empty one the base
    // set.
    if (helpTag_.isEmpty())
        action_->setToolTip(caption_);
}

Toolbar::Toolbar()
{
    auto* tb = new QToolBar;
    tb->setMovable(false);
    tb->setFloatable(false);
    tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tb->setIconSize(QSize(32, 32));
    tb->setContextMenuPolicy(Qt::PreventContextMenu);
    _SetWidget(tb);
}

Toolbar::~Toolbar() = default;

QToolBar* Toolbar::_ToolBar() const { return static_cast<QToolBar*>(_Widget()); }

void Toolbar::Append(const Ref<ToolItem>& item)
{
    if (!item)
        throw NilObjectException("Append of nil tool item");
    QToolBar* tb = _ToolBar();
    auto* button = dynamic_cast<ToolButton*>(item.get());
    QAction* a = nullptr;
    // The choice between spacer and action is made from the style at the time of Append.
    if (button && button->Style() == ToolButton::StyleFlexibleSpace) {
        // Flexible spaces share the free width between them.
        auto* spacer = new QWidget(tb);
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        a = tb->addWidget(spacer);
    } else {
        a = tb->addAction(QString());
        // items_ keeps the item alive, so the raw pointer stays valid while the toolbar holds it.
        ToolItem* raw = item.get();
        QObject::connect(a, &QAction::triggered, [this, raw] {
            if (Action)
                _CallProgram([&] { Action(raw); });
        });
    }
    item->_SetAction(a);
    if (auto* w = tb->widgetForAction(a))
        w->setObjectName(item->Name());
    items_.push_back(item);
}

Ref<ToolItem> Toolbar::Item(Int32 i) const
{
    // An index out of range gives nil rather than an exception.
    if (i < 0 || i >= Count())
        return nullptr;
    return items_[size_t(i)];
}

void Toolbar::_Attached()
{
    if (OwnerWindow())
        OwnerWindow()->_AttachToolbar(this);
}
