#include "Control.h"

#include "Application.h"
#include "FileType.h"
#include "ProgramCall.h"
#include "Window.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>

#include <utility>

namespace {
bool g_contextualClick = false;
std::optional<QPoint> g_keyboardMenuAt;

// The paths as the file system has them: the URL's percent-decoded bytes. A QString
// would turn bytes that are not UTF-8 into U+FFFD, and no file has that name.
QList<QByteArray> localFiles(const QMimeData* mime)
{
    QList<QByteArray> files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl& u : mime->urls()) {
        if (!u.isLocalFile())
            continue;
        const QByteArray path = QByteArray::fromPercentEncoding(u.path(QUrl::FullyEncoded).toLatin1());
        if (!path.isEmpty())
            files << path;
    }
    return files;
}

// File types go by the name's extension, which reads the same decoded or not.
bool acceptable(const RectControl& c, const QList<QByteArray>& files)
{
    return !files.isEmpty() && !c._AcceptedTypes().isEmpty()
           && FileTypeRegistry::MatchesAny(c._AcceptedTypes(), QFile::decodeName(files.first()));
}
}

bool IsContextualClick() { return g_contextualClick; }
std::optional<QPoint> _ContextualMenuPoint() { return g_keyboardMenuAt; }


// Turns Qt's widget events into the control's events.
class ControlEventFilter : public QObject {
public:
    explicit ControlEventFilter(RectControl* c) : c_(c) {}

    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        switch (ev->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            if (!c_->MouseDown)
                return false;
            auto* me = static_cast<QMouseEvent*>(ev);
            const bool contextual = me->button() == Qt::RightButton
                || (me->button() == Qt::LeftButton && (me->modifiers() & Qt::MetaModifier));
            return press(obj, me->position().toPoint(), contextual, std::nullopt);
        }
        case QEvent::ContextMenu: {
            // The program pops up its own menus; Qt's built-in ones would show a second.
            if (!c_->MouseDown)
                return false;
            // The mouse's contextual press has already been reported; the Menu key is
            // reported as a contextual press where the control shows its focus.
            auto* ce = static_cast<QContextMenuEvent*>(ev);
            if (ce->reason() == QContextMenuEvent::Keyboard)
                press(obj, ce->pos(), true, ce->globalPos());
            return true;
        }
        case QEvent::Enter:
            _CallProgram(c_->MouseEnter);
            return false;
        case QEvent::Leave:
            _CallProgram(c_->MouseExit);
            return false;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* de = static_cast<QDropEvent*>(ev);
            // While a long loop runs a drop would run its handler inside that loop's
            // handler (a load inside a load): the drag is refused until it has finished.
            if (!_LongLoopRunning() && acceptable(*c_, localFiles(de->mimeData())))
                de->acceptProposedAction();
            else
                de->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* de = static_cast<QDropEvent*>(ev);
            const QList<QByteArray> files = localFiles(de->mimeData());
            if (_LongLoopRunning() || !acceptable(*c_, files)) {
                de->ignore();
                return true;
            }
            de->acceptProposedAction();
            _CallProgram([&] { c_->_DropFiles(files); });
            return true;
        }
        default:
            return false;
        }
    }

private:
    bool press(QObject* obj, QPoint at, bool contextual, std::optional<QPoint> menuAt)
    {
        // The press focuses the control first, so a menu it pops up acts on it.
        if (QWidget* w = c_->_Widget(); w && (w->focusPolicy() & Qt::ClickFocus) && w->isEnabled())
            w->setFocus(Qt::MouseFocusReason);
        if (auto* w = qobject_cast<QWidget*>(obj); w && w != c_->_Widget())
            at = w->mapTo(c_->_Widget(), at);
        const bool savedContextual = std::exchange(g_contextualClick, contextual);
        const std::optional<QPoint> savedAt = std::exchange(g_keyboardMenuAt, menuAt);
        bool handled = false;
        _CallProgram([&] { handled = c_->MouseDown(at.x(), at.y()); });
        g_contextualClick = savedContextual;
        g_keyboardMenuAt = savedAt;
        return handled;
    }

    RectControl* c_;
};

Control::Control() = default;
Control::~Control() = default;

void Control::_SetName(const String& n) { name_ = n; }

RectControl::RectControl() = default;

RectControl::~RectControl()
{
    delete widget_.data();
}

void RectControl::_SetWidget(QWidget* w)
{
    widget_ = w;
    filter_ = new ControlEventFilter(this);
    filter_->setParent(w);
    for (QWidget* t : _MouseTargets())
        t->installEventFilter(filter_);
    w->setFocusPolicy(Qt::ClickFocus);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
        _KeepFrameWhole(area);
}

QList<QWidget*> RectControl::_MouseTargets() const { return {widget_.data()}; }

void RectControl::SetParentControl(RectControl* parent, Int32 page)
{
    parent_ = parent;
    page_ = page;
    if (widget_ && parent)
        widget_->setParent(parent->_ChildHost(page));
    _ApplyGeometry();
}

QWidget* RectControl::_ChildHost(Int32) const { return widget_; }
QPoint RectControl::_ChildOrigin() const { return QPoint(Left(), Top()); }

Int32 RectControl::Left() const { return parent_ ? parent_->_ChildOrigin().x() + left_ : left_; }
Int32 RectControl::Top() const { return parent_ ? parent_->_ChildOrigin().y() + top_ : top_; }
Int32 RectControl::Width() const { return width_; }
Int32 RectControl::Height() const { return height_; }

void RectControl::SetLeft(Int32 v) { SetBounds(v, Top(), width_, height_); }
void RectControl::SetTop(Int32 v) { SetBounds(Left(), v, width_, height_); }
void RectControl::SetWidth(Int32 v) { SetBounds(Left(), Top(), v, height_); }
void RectControl::SetHeight(Int32 v) { SetBounds(Left(), Top(), width_, v); }

void RectControl::SetBounds(Int32 left, Int32 top, Int32 width, Int32 height)
{
    // Children keep their offset inside the parent, so a moving parent carries them.
    const QPoint origin = parent_ ? parent_->_ChildOrigin() : QPoint(0, 0);
    left_ = left - origin.x();
    top_ = top - origin.y();
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    if (!OwnerWindow() || !OwnerWindow()->_Opened()) {
        designLeft_ = left_;
        designTop_ = top_;
        designWidth_ = width_;
        designHeight_ = height_;
    }
    _ApplyGeometry();
}

void RectControl::_ApplyGeometry()
{
    if (widget_)
        widget_->setGeometry(left_, top_, width_, height_);
}

void RectControl::SetLocks(bool l, bool t, bool r, bool b)
{
    lockL_ = l;
    lockT_ = t;
    lockR_ = r;
    lockB_ = b;
}

void RectControl::_FollowLocks(int dw, int dh)
{
    if (parent_)
        return;
    int l = designLeft_, w = designWidth_, t = designTop_, h = designHeight_;
    if (lockR_) {
        if (lockL_)
            w += dw;
        else
            l += dw;
    }
    if (lockB_) {
        if (lockT_)
            h += dh;
        else
            t += dh;
    }
    left_ = l;
    top_ = t;
    width_ = std::max(0, w);
    height_ = std::max(0, h);
    _ApplyGeometry();
}

bool RectControl::Enabled() const { return widget_ && widget_->isEnabled(); }
void RectControl::SetEnabled(bool on)
{
    if (widget_)
        widget_->setEnabled(on);
}

void RectControl::SetVisible(bool on)
{
    visible_ = on;
    _UpdateShown();
}

void RectControl::_SetPageShown(bool shown)
{
    pageShown_ = shown;
    _UpdateShown();
}

void RectControl::_UpdateShown()
{
    if (widget_)
        widget_->setVisible(visible_ && pageShown_);
}

void RectControl::SetHelpTag(const String& tip)
{
    helpTag_ = tip;
    if (!widget_)
        return;
    // Qt takes a tooltip that looks like markup for rich text and loads the images it
    // names: such a tag goes escaped inside a preformatted paragraph, so it shows as it is;
    // any other shows as plain text already. Assistive tools would read a tooltip's
    // markup, so the description is the tag itself.
    const bool markup = Qt::mightBeRichText(tip);
    widget_->setToolTip(markup ? "<p style='white-space:pre'>" + tip.toHtmlEscaped() + "</p>" : tip);
    widget_->setAccessibleDescription(tip);
    if (nameFromHelpTag_ && !namedOnPurpose_)
        widget_->setAccessibleName(tip);
}

void RectControl::SetAccessibleName(const String& name)
{
    namedOnPurpose_ = true;
    if (widget_)
        widget_->setAccessibleName(name);
}

namespace {
template <class Change>
void changeFont(QWidget* w, Change change)
{
    if (!w)
        return;
    QFont f = w->font();
    change(f);
    w->setFont(f);
}
}

void RectControl::SetTextFont(const String& family)
{
    changeFont(widget_, [&](QFont& f) { f.setFamily(family == "System" ? QApplication::font().family() : family); });
}

// Sizes are the framework's pixel unit, so a control's text fits the box it was designed for
// on any screen resolution.
Int32 RectControl::TextSize() const { return widget_ ? widget_->font().pixelSize() : 0; }
void RectControl::SetTextSize(Int32 size)
{
    if (size > 0)
        changeFont(widget_, [&](QFont& f) { f.setPixelSize(size); });
}

bool RectControl::Bold() const { return widget_ && widget_->font().bold(); }
void RectControl::SetBold(bool on)
{
    changeFont(widget_, [&](QFont& f) { f.setBold(on); });
}
bool RectControl::Italic() const { return widget_ && widget_->font().italic(); }
void RectControl::SetItalic(bool on)
{
    changeFont(widget_, [&](QFont& f) { f.setItalic(on); });
}
bool RectControl::Underline() const { return widget_ && widget_->font().underline(); }
void RectControl::SetUnderline(bool on)
{
    changeFont(widget_, [&](QFont& f) { f.setUnderline(on); });
}

void RectControl::SetTabStop(bool on)
{
    if (widget_)
        widget_->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
}
bool RectControl::TabStop() const { return widget_ && (widget_->focusPolicy() & Qt::TabFocus); }

void RectControl::SetMouseCursor(MouseCursor c)
{
    cursor_ = c;
    if (!widget_)
        return;
    switch (c) {
    case MouseCursor::FingerPointer: widget_->setCursor(Qt::PointingHandCursor); break;
    case MouseCursor::Wait: widget_->setCursor(Qt::WaitCursor); break;
    case MouseCursor::StandardPointer: widget_->setCursor(Qt::ArrowCursor); break;
    }
}

void RectControl::AcceptFileDrop(const String& typeName)
{
    if (!acceptedTypes_.contains(typeName))
        acceptedTypes_ << typeName;
    if (widget_)
        widget_->setAcceptDrops(true);
}

void RectControl::_DropFiles(const QList<QByteArray>&) {}

void _SetPaletteColor(QWidget* w, std::initializer_list<QPalette::ColorRole> roles, Color c)
{
    const QColor color((c >> 16) & 255, (c >> 8) & 255, c & 255);
    QPalette p = w->palette();
    for (QPalette::ColorRole role : roles)
        p.setColor(role, color);
    w->setPalette(p);
}
