// The text the program sets and appends. A long loop appends in many small parts: they
// wait in a small buffer and come into the text together when the program yields, or
// before anything reads or edits the text.

#include "PlainTextView.h"

#include <QAccessible>
#include <QScrollBar>
#include <QTimer>
#include <cstring>

namespace {

// Appended text waits in a buffer of this many characters until the program yields.
constexpr qsizetype kLaterSize = 1 << 18;

} // namespace

void PlainTextView::setText(const QString& t)
{
    pending_.clear();
    pendingUsed_ = 0;
    // A screen reader knows the text up to what was last announced.
    const QString old = unannouncedFrom_ < 0 ? buf_.text() : buf_.text().left(unannouncedFrom_);
    unannouncedFrom_ = -1;
    buf_.setText(t);
    control_.reset();
    top_ = Row();
    layout_.clear();
    updateScrollBars();
    settingScroll_ = true;
    verticalScrollBar()->setValue(0);
    settingScroll_ = false;
    viewport()->update();
    if (screenReaderListens()) {
        QAccessibleTextUpdateEvent ev(this, 0, old, buf_.text());
        tellScreenReader(&ev);
    }
    Q_EMIT textChanged();
}

void PlainTextView::appendText(const QString& t)
{
    bringIn();
    if (t.isEmpty())
        return;
    const qsizetype from = buf_.size();
    appendToBuffer(t);
    announceAppended(from);
}

void PlainTextView::appendToBuffer(const QString& t)
{
    const qsizetype lastLine = buf_.lineCount() - 1;
    const bool rightToLeft = buf_.isRightToLeft(lastLine);
    buf_.append(t);
    // A line with no strong character yet takes the direction of the first that comes.
    if (buf_.isRightToLeft(lastLine) != rightToLeft)
        layout_.clear();
}

void PlainTextView::announceAppended(qsizetype from)
{
    updateScrollBars();
    // Only the last line shown may have changed; new lines below it show when scrolled to.
    if (buf_.lineOf(from) < top_.line + visibleLines() + 1)
        viewport()->update();
    if (screenReaderListens()) {
        QAccessibleTextInsertEvent ev(this, accessibleOffset(from), buf_.mid(from, buf_.size() - from));
        tellScreenReader(&ev);
    }
    Q_EMIT textChanged();
}

void PlainTextView::appendLater(const QString& t)
{
    const qsizetype n = t.size();
    if (pendingUsed_ + n > kLaterSize) {
        bringIn();
        if (n > kLaterSize) {
            appendText(t);
            return;
        }
    }
    // Copied in place: a long loop appends several parts per row.
    if (pending_.size() != kLaterSize)
        pending_.resize(kLaterSize);
    std::memcpy(pending_.data() + pendingUsed_, t.constData(), size_t(n) * sizeof(QChar));
    pendingUsed_ += n;
    if (!bringInQueued_) {
        bringInQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            bringInQueued_ = false;
            bringIn();
        });
    }
}

void PlainTextView::bringIn()
{
    takeInPending();
    if (unannouncedFrom_ < 0)
        return;
    const qsizetype from = unannouncedFrom_;
    unannouncedFrom_ = -1;  // before the signals, which may append again
    announceAppended(from);
}

void PlainTextView::takeInPending()
{
    if (pendingUsed_ == 0)
        return;
    if (unannouncedFrom_ < 0)
        unannouncedFrom_ = buf_.size();
    pending_.truncate(pendingUsed_);
    pendingUsed_ = 0;
    appendToBuffer(pending_);
}

bool PlainTextView::event(QEvent* e)
{
    // Whatever the user does acts on the whole text.
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::InputMethodQuery:
    case QEvent::ContextMenu:
    case QEvent::FocusIn:
        bringIn();
        break;
    default: break;
    }
    return QAbstractScrollArea::event(e);
}

bool PlainTextView::viewportEvent(QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        bringIn();
        break;
    default: break;
    }
    return QAbstractScrollArea::viewportEvent(e);
}
