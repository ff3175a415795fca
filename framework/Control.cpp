#include "Control.h"

#include "Application.h"
#include "FileType.h"
#include "Window.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QUrl>
#include <QWidget>

#include <cmath>

namespace {
bool g_contextualClick = false;

QStringList localFiles(const QMimeData* mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl& u : mime->urls())
        if (u.isLocalFile())
            files << u.toLocalFile();
    return files;
}
}

bool IsContextualClick() { return g_contextualClick; }

namespace {
bool fractional(qreal dpr) { return std::abs(dpr - std::round(dpr)) > 1e-6; }

// At a fractional scale a frame is drawn at fractional device pixels: where it lands
// outside the widget's whole pixels it is clipped, and a scroll area's viewport and scroll
// bars, placed at whole logical pixels, cover what is left of the right and bottom lines.
// This draws the frame on top of them instead, on the whole device pixels inside the
// control's box, and fills the sliver a scroll area's children leave inside it.
class WholeFrame : public QWidget {
public:
    explicit WholeFrame(QFrame* frame) : QWidget(frame), frame_(frame)
    {
        setObjectName(QStringLiteral("qt_whole_frame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(frame->rect());
        show();
    }

    void Follow()
    {
        if (geometry() != frame_->rect())
            setGeometry(frame_->rect());
        raise();
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        const qreal dpr = devicePixelRatioF();
        if (!fractional(dpr) || frame_->frameWidth() <= 0)
            return;
        QPainter p(this);
        const QTransform toDevice = p.deviceTransform();
        const QRectF box = toDevice.mapRect(QRectF(rect()));
        constexpr double eps = 1e-6;
        const QRect whole(QPoint(int(std::ceil(box.left() - eps)), int(std::ceil(box.top() - eps))),
                          QPoint(int(std::floor(box.right() + eps)) - 1, int(std::floor(box.bottom() + eps)) - 1));
        if (whole.width() < 3 || whole.height() < 3)
            return;

        // From here on one unit is one device pixel, with whole.topLeft() at the origin.
        QTransform pixels;
        pixels.translate((whole.left() - toDevice.dx()) / dpr, (whole.top() - toDevice.dy()) / dpr);
        pixels.scale(1 / dpr, 1 / dpr);
        p.setWorldTransform(pixels);
        p.setRenderHint(QPainter::Antialiasing, false);

        if (qobject_cast<QAbstractScrollArea*>(frame_)) {
            // The children cover their rounded device rectangles.
            const QRectF inner = toDevice.mapRect(QRectF(frame_->contentsRect()));
            const QRect covered(QPoint(qRound(inner.left()), qRound(inner.top())),
                                QPoint(qRound(inner.right()) - 1, qRound(inner.bottom()) - 1));
            QRegion sliver(whole.adjusted(1, 1, -1, -1));
            sliver -= covered;
            for (const QRect& r : sliver.translated(-whole.topLeft()))
                p.fillRect(r, frame_->palette().color(QPalette::Base));
            for (QScrollBar* bar : frame_->findChildren<QScrollBar*>())
                DrawLostEdge(p, bar, toDevice, whole.topLeft(), e->region());
        }

        QStyleOptionFrame opt;
        opt.initFrom(frame_);
        opt.rect = QRect(QPoint(0, 0), whole.size());
        opt.lineWidth = 1;
        opt.midLineWidth = 0;
        opt.frameShape = frame_->frameShape();
        if (frame_->frameShadow() == QFrame::Sunken)
            opt.state |= QStyle::State_Sunken;
        else if (frame_->frameShadow() == QFrame::Raised)
            opt.state |= QStyle::State_Raised;
        frame_->style()->drawPrimitive(QStyle::PE_Frame, &opt, &p, frame_);
    }

private:
    // A scroll bar at a fractional device position loses its first column (or row) to
    // clipping, where the style draws its edge against the text: that one line is drawn
    // here, from the scroll bar as it draws itself at a whole position.
    void DrawLostEdge(QPainter& p, QScrollBar* bar, const QTransform& toDevice, QPoint origin, const QRegion& dirty)
    {
        if (!bar->isVisibleTo(frame_) || bar->width() <= 0 || bar->height() <= 0)
            return;
        const QRect logical(bar->mapTo(frame_, QPoint(0, 0)), bar->size());
        if (!dirty.intersects(logical.adjusted(-1, -1, 1, 1)))
            return;
        const bool vertical = bar->orientation() == Qt::Vertical;
        const QRectF box = toDevice.mapRect(QRectF(logical));
        const qreal edge = vertical ? box.left() : box.top();
        if (!fractional(edge))
            return;
        const qreal dpr = devicePixelRatioF();
        QImage drawn(QSize(int(std::ceil(bar->width() * dpr)), int(std::ceil(bar->height() * dpr))),
                     QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(dpr);
        drawn.fill(Qt::transparent);
        bar->render(&drawn, QPoint(), QRegion(vertical ? QRect(0, 0, 1, bar->height()) : QRect(0, 0, bar->width(), 1)));
        drawn.setDevicePixelRatio(1);
        const int lost = int(std::floor(edge));
        if (vertical)
            p.drawImage(QPoint(lost - origin.x(), qRound(box.top()) - origin.y()), drawn,
                        QRect(0, 0, 1, drawn.height()));
        else
            p.drawImage(QPoint(qRound(box.left()) - origin.x(), lost - origin.y()), drawn,
                        QRect(0, 0, drawn.width(), 1));
    }

    QFrame* frame_;
};

// Made for a frame once it is painted at a fractional scale; keeps it on top. A plain
// frame paints nothing but its frame, which then is left to the one on top alone.
class WholeFrameKeeper : public QObject {
public:
    explicit WholeFrameKeeper(QFrame* frame) : QObject(frame), frame_(frame) { frame->installEventFilter(this); }

    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (obj != frame_)
            return false;
        switch (ev->type()) {
        case QEvent::Paint:
            if (!fractional(frame_->devicePixelRatioF()))
                return false;
            if (!overlay_)
                overlay_ = new WholeFrame(frame_);
            overlay_->Follow();
            return frame_->metaObject() == &QFrame::staticMetaObject && frame_->frameShape() == QFrame::StyledPanel;
        case QEvent::Resize:
        case QEvent::ChildAdded:
            if (overlay_)
                overlay_->Follow();
            return false;
        default:
            return false;
        }
    }

private:
    QFrame* frame_;
    QPointer<WholeFrame> overlay_;
};
}  // namespace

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
            // The press focuses the control first, so a menu it pops up acts on it.
            if (QWidget* w = c_->_Widget(); w && (w->focusPolicy() & Qt::ClickFocus) && w->isEnabled())
                w->setFocus(Qt::MouseFocusReason);
            QPoint p = me->position().toPoint();
            if (auto* w = qobject_cast<QWidget*>(obj); w && w != c_->_Widget())
                p = w->mapTo(c_->_Widget(), p);
            const bool saved = g_contextualClick;
            g_contextualClick = contextual;
            bool handled = false;
            try {
                handled = c_->MouseDown(p.x(), p.y());
            } catch (...) {
                g_contextualClick = saved;
                throw;
            }
            g_contextualClick = saved;
            return handled;
        }
        case QEvent::ContextMenu:
            // The program pops up its own menus on a contextual press; Qt's built-in
            // context menus would show a second one.
            return bool(c_->MouseDown);
        case QEvent::Enter:
            if (c_->MouseEnter)
                c_->MouseEnter();
            return false;
        case QEvent::Leave:
            if (c_->MouseExit)
                c_->MouseExit();
            return false;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* de = static_cast<QDropEvent*>(ev);
            const QStringList files = localFiles(de->mimeData());
            // While a long loop runs a drop would run its handler inside that loop's
            // handler (a load inside a load): the drag is refused until it has finished.
            if (!_LongLoopRunning() && !c_->_AcceptedTypes().isEmpty() && !files.isEmpty()
                && FileTypeRegistry::MatchesAny(c_->_AcceptedTypes(), files.first())) {
                de->acceptProposedAction();
            } else {
                de->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* de = static_cast<QDropEvent*>(ev);
            const QStringList files = localFiles(de->mimeData());
            if (_LongLoopRunning() || files.isEmpty()
                || !FileTypeRegistry::MatchesAny(c_->_AcceptedTypes(), files.first())) {
                de->ignore();
                return true;
            }
            de->acceptProposedAction();
            c_->_DropFiles(files);
            return true;
        }
        default:
            return false;
        }
    }

private:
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

void _KeepFrameWhole(QFrame* frame) { new WholeFrameKeeper(frame); }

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
    // names; escaped inside a preformatted paragraph, the text shows as it is.
    widget_->setToolTip(tip.isEmpty() ? String() : "<p style='white-space:pre'>" + tip.toHtmlEscaped() + "</p>");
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

void RectControl::_DropFiles(const QStringList&) {}

void _SetPaletteColor(QWidget* w, std::initializer_list<QPalette::ColorRole> roles, Color c)
{
    const QColor color((c >> 16) & 255, (c >> 8) & 255, c & 255);
    QPalette p = w->palette();
    for (QPalette::ColorRole role : roles)
        p.setColor(role, color);
    w->setPalette(p);
}
