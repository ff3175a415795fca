#include "WholeFrame.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFocusFrame>
#include <QFrame>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cmath>

namespace {
bool fractional(qreal dpr) { return std::abs(dpr - std::round(dpr)) > 1e-6; }

// At a fractional scale a frame is drawn at fractional device pixels: where it lands
// outside the widget's whole pixels it is clipped, and a scroll area's viewport and scroll
// bars, placed at whole logical pixels, cover what is left of the right and bottom lines.
// This draws the frame on top of them instead, on the whole device pixels inside the
// control's box, and fills the sliver a scroll area's children leave inside it.
//
// A QFocusFrame only by type: Qt's accessibility leaves focus frames out of a widget's
// children, and this overlay is drawing, not something a screen reader should find.
class WholeFrame : public QFocusFrame {
public:
    explicit WholeFrame(QFrame* frame) : QFocusFrame(frame), frame_(frame)
    {
        setObjectName(QStringLiteral("qt_whole_frame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_AcceptDrops, false);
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

void _KeepFrameWhole(QFrame* frame) { new WholeFrameKeeper(frame); }
