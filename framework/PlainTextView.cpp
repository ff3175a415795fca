#include "PlainTextView.h"

#include "Seams.h"
#include "Strings.h"
#include "TextSegments.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

constexpr int kMargin = 4;
constexpr size_t kCachedLayouts = 512;
// Appended text waits in a buffer of this many characters until the program yields.
constexpr qsizetype kLaterSize = 1 << 18;

bool screenReaderListens() { return Seams::Current().screenReaderListens(); }
void tellScreenReader(QAccessibleEvent* event) { Seams::Current().tellScreenReader(event); }

} // namespace

// Layouts of recently shown pieces, keyed by where the piece starts and how long it is;
// any edit but an append and any change of width clears it.
struct PlainTextView::LayoutCache {
    struct Entry {
        qsizetype length;
        std::unique_ptr<QTextLayout> layout;
    };
    std::unordered_map<qsizetype, Entry> byStart;
    int width = -1;
    qsizetype characters = 0;
    void clear()
    {
        byStart.clear();
        characters = 0;
    }
};

PlainTextView::PlainTextView(QWidget* parent) : QAbstractScrollArea(parent), cache_(std::make_unique<LayoutCache>())
{
    _InstallPlainTextViewAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
    updateScrollBars();
}

PlainTextView::~PlainTextView() = default;

// ---------------------------------------------------------------------------------------
// Text and line index

void PlainTextView::setText(const QString& t)
{
    pending_.clear();
    pendingUsed_ = 0;
    // A screen reader knows the text up to what was last announced.
    const QString old = unannouncedFrom_ < 0 ? buf_.text() : buf_.text().left(unannouncedFrom_);
    unannouncedFrom_ = -1;
    buf_.setText(t);
    cursor_ = anchor_ = 0;
    wantedX_ = -1;
    top_ = Row();
    preedit_.clear();
    cache_->clear();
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
        cache_->clear();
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

void PlainTextView::replace(qsizetype from, qsizetype to, const QString& with)
{
    bringIn();
    if (readOnly_)
        return;
    from = qBound<qsizetype>(0, from, buf_.size());
    to = qBound<qsizetype>(from, to, buf_.size());
    replaceRange(from, to, with);
}

void PlainTextView::replaceRange(qsizetype from, qsizetype to, const QString& with, TextBuffer::Record how)
{
    const TextBuffer::Edit e = buf_.replace(from, to, with, how);
    if (e.removed.isEmpty() && e.inserted.isEmpty())
        return;
    edited(e);
}

void PlainTextView::edited(const TextBuffer::Edit& e)
{
    cache_->clear();
    cursor_ = anchor_ = e.pos + e.inserted.size();
    if (top_.line >= buf_.lineCount())
        top_ = Row{buf_.lineCount() - 1, 0, 0};
    if (top_.piece >= buf_.pieceCount(top_.line))
        top_ = Row{top_.line, 0, 0};
    top_.row = 0;
    updateScrollBars();
    if (screenReaderListens()) {
        const int at = accessibleOffset(e.pos);
        if (e.removed.isEmpty()) {
            QAccessibleTextInsertEvent ev(this, at, e.inserted);
            tellScreenReader(&ev);
        } else if (e.inserted.isEmpty()) {
            QAccessibleTextRemoveEvent ev(this, at, e.removed);
            tellScreenReader(&ev);
        } else {
            QAccessibleTextUpdateEvent ev(this, at, e.removed, e.inserted);
            tellScreenReader(&ev);
        }
    }
    cursorMoved();
    Q_EMIT textChanged();
}

// ---------------------------------------------------------------------------------------
// Pieces and layouts

int PlainTextView::wrapWidth() const { return qMax(1, viewport()->width() - 2 * kMargin); }

bool PlainTextView::preeditIn(qsizetype line, qsizetype piece) const
{
    if (preedit_.isEmpty())
        return false;
    const TextBuffer::Place p = buf_.placeOf(cursor_);
    return p.line == line && p.piece == piece;
}

int PlainTextView::toLayout(qsizetype line, qsizetype piece, qsizetype pos) const
{
    const qsizetype start = buf_.pieceStart(line, piece);
    qsizetype p = pos - start;
    if (preeditIn(line, piece) && pos > cursor_)
        p += preedit_.size();
    return int(p);
}

qsizetype PlainTextView::fromLayout(qsizetype line, qsizetype piece, int lpos) const
{
    const qsizetype start = buf_.pieceStart(line, piece);
    qsizetype p = start + lpos;
    if (preeditIn(line, piece) && p > cursor_)
        p = qMax(cursor_, p - preedit_.size());
    return qBound(start, p, buf_.pieceEnd(line, piece));
}

void PlainTextView::trimCache() const
{
    if (cache_->width != wrapWidth()) {
        cache_->clear();
        cache_->width = wrapWidth();
    }
    if (cache_->byStart.size() >= kCachedLayouts)
        cache_->clear();
}

QTextLayout* PlainTextView::layoutFor(qsizetype line, qsizetype piece) const
{
    if (cache_->width != wrapWidth()) {
        cache_->clear();
        cache_->width = wrapWidth();
    }
    const qsizetype start = buf_.pieceStart(line, piece), length = buf_.pieceEnd(line, piece) - start;
    const bool preedit = preeditIn(line, piece);
    auto it = cache_->byStart.find(start);
    if (it != cache_->byStart.end() && it->second.length == length)
        return it->second.layout.get();
    QString shown = buf_.mid(start, length);
    _SeparatorsAsBlanks(shown);
    auto layout = std::make_unique<QTextLayout>(shown, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Every piece takes its line's direction, which only the line's start may decide.
    option.setTextDirection(buf_.isRightToLeft(line) ? Qt::RightToLeft : Qt::LeftToRight);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    if (preedit) {
        layout->setPreeditArea(int(cursor_ - start), preedit_);
        QTextCharFormat underlined;
        underlined.setFontUnderline(true);
        layout->setFormats({{int(cursor_ - start), int(preedit_.size()), underlined}});
    }
    const int h = lineHeight();
    const qreal width = wrapWidth();
    layout->beginLayout();
    for (int row = 0;; ++row) {
        QTextLine l = layout->createLine();
        if (!l.isValid())
            break;
        l.setLineWidth(width);
        l.setPosition(QPointF(0, qreal(row) * h));
    }
    layout->endLayout();
    QTextLayout* result = layout.get();
    if (it != cache_->byStart.end())
        cache_->characters -= it->second.length;
    cache_->characters += length;
    cache_->byStart[start] = {length, std::move(layout)};
    return result;
}

qsizetype PlainTextView::laidOutCharacters() const { return cache_->characters; }

int PlainTextView::visualRowCount(qsizetype line) const
{
    int rows = 0;
    for (qsizetype k = 0; k < buf_.pieceCount(line); ++k)
        rows += qMax(1, layoutFor(line, k)->lineCount());
    return rows;
}

// ---------------------------------------------------------------------------------------
// Rows

PlainTextView::Row PlainTextView::rowOf(qsizetype pos, bool caret) const
{
    const TextBuffer::Place p = buf_.placeOf(pos);
    Row r{p.line, p.piece, 0};
    QTextLayout* layout = layoutFor(r.line, r.piece);
    int lpos = toLayout(r.line, r.piece, pos);
    if (caret && preeditIn(r.line, r.piece))
        lpos += preeditCursor_;
    const QTextLine l = layout->lineForTextPosition(lpos);
    r.row = l.isValid() ? l.lineNumber() : qMax(0, layout->lineCount() - 1);
    return r;
}

bool PlainTextView::nextRow(Row& r) const
{
    if (r.row + 1 < layoutFor(r.line, r.piece)->lineCount()) {
        ++r.row;
        return true;
    }
    if (r.piece + 1 < buf_.pieceCount(r.line)) {
        r = Row{r.line, r.piece + 1, 0};
        return true;
    }
    if (r.line + 1 < buf_.lineCount()) {
        r = Row{r.line + 1, 0, 0};
        return true;
    }
    return false;
}

bool PlainTextView::previousRow(Row& r) const
{
    if (r.row > 0) {
        --r.row;
        return true;
    }
    if (r.piece > 0) {
        --r.piece;
    } else if (r.line > 0) {
        --r.line;
        r.piece = buf_.pieceCount(r.line) - 1;
    } else {
        return false;
    }
    r.row = qMax(0, layoutFor(r.line, r.piece)->lineCount() - 1);
    return true;
}

qsizetype PlainTextView::rowStartPos(const Row& r) const
{
    QTextLayout* layout = layoutFor(r.line, r.piece);
    if (r.row >= layout->lineCount())
        return buf_.pieceStart(r.line, r.piece);
    return fromLayout(r.line, r.piece, layout->lineAt(r.row).textStart());
}

qsizetype PlainTextView::rowEndPos(const Row& r) const
{
    QTextLayout* layout = layoutFor(r.line, r.piece);
    const bool lastOfLine = r.row >= layout->lineCount() - 1 && r.piece == buf_.pieceCount(r.line) - 1;
    if (r.row >= layout->lineCount() || lastOfLine)
        return buf_.pieceEnd(r.line, r.piece);
    const QTextLine l = layout->lineAt(r.row);
    qsizetype end = fromLayout(r.line, r.piece, l.textStart() + l.textLength());
    // The caret stays on a wrapped row: before the space the row was broken at.
    if (end > rowStartPos(r) && buf_.at(end - 1).isSpace())
        --end;
    return end;
}

qsizetype PlainTextView::posInRow(const Row& r, qreal x) const
{
    QTextLayout* layout = layoutFor(r.line, r.piece);
    if (r.row >= layout->lineCount())
        return buf_.pieceStart(r.line, r.piece);
    qsizetype pos = fromLayout(r.line, r.piece, layout->lineAt(r.row).xToCursor(x));
    // The end of a piece is the start of the next one, on the next row: as on any wrapped
    // row, the caret stays before the last character.
    const qsizetype end = buf_.pieceEnd(r.line, r.piece);
    if (pos >= end && r.piece + 1 < buf_.pieceCount(r.line))
        pos = qMax(rowStartPos(r), buf_.previousCluster(end));
    return qBound(rowStartPos(r), pos, rowEndPos(r));
}

qreal PlainTextView::xOf(qsizetype pos) const
{
    const Row r = rowOf(pos);
    QTextLayout* layout = layoutFor(r.line, r.piece);
    if (r.row >= layout->lineCount())
        return 0;
    return layout->lineAt(r.row).cursorToX(toLayout(r.line, r.piece, pos));
}

void PlainTextView::rowBounds(qsizetype pos, qsizetype* from, qsizetype* to) const
{
    bringInLater();
    const Row r = rowOf(pos);
    *from = rowStartPos(r);
    QTextLayout* layout = layoutFor(r.line, r.piece);
    if (r.row + 1 < layout->lineCount())
        *to = fromLayout(r.line, r.piece, layout->lineAt(r.row + 1).textStart());
    else
        *to = buf_.pieceEnd(r.line, r.piece);
}

// Whether the row shows, and at which y of the viewport.
bool PlainTextView::rowOnScreen(const Row& r, int* y) const
{
    if (r < top_)
        return false;
    Row at = top_;
    const int rows = visibleLines() + 1;
    for (int i = 0; i < rows; ++i) {
        if (at == r) {
            *y = i * lineHeight();
            return true;
        }
        if (!nextRow(at))
            return false;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Geometry and scrolling

int PlainTextView::lineHeight() const { return qMax(1, fontMetrics().lineSpacing()); }

int PlainTextView::visibleLines() const { return qMax(1, viewport()->height() / lineHeight()); }

void PlainTextView::updateScrollBars()
{
    trimCache();
    // The end of the text fills the view at the furthest scroll; found by walking back from
    // the last row, which lays out no more than a screenful.
    const qsizetype last = buf_.lineCount() - 1;
    Row r{last, buf_.pieceCount(last) - 1, 0};
    r.row = qMax(0, layoutFor(r.line, r.piece)->lineCount() - 1);
    for (int i = 1; i < visibleLines() && previousRow(r); ++i) {
    }
    maxTop_ = r;
    if (maxTop_ < top_)
        top_ = maxTop_;
    QScrollBar* v = verticalScrollBar();
    settingScroll_ = true;
    v->setRange(0, int(qMin<qsizetype>(buf_.unitOf(maxTop_.line, maxTop_.piece), INT_MAX)));
    v->setPageStep(visibleLines());
    v->setValue(int(qMin<qsizetype>(buf_.unitOf(top_.line, top_.piece), INT_MAX)));
    settingScroll_ = false;
}

void PlainTextView::setTop(const Row& r)
{
    top_ = qMin(r, maxTop_);
    settingScroll_ = true;
    verticalScrollBar()->setValue(int(qMin<qsizetype>(buf_.unitOf(top_.line, top_.piece), INT_MAX)));
    settingScroll_ = false;
    viewport()->update();
}

void PlainTextView::scrollRows(int rows)
{
    Row r = top_;
    for (; rows > 0 && r < maxTop_ && nextRow(r); --rows) {
    }
    for (; rows < 0 && previousRow(r); ++rows) {
    }
    setTop(r);
}

void PlainTextView::scrollContentsBy(int, int)
{
    // The scroll bar moves by lines and pieces; rows inside a piece are reached by the
    // wheel and the keys.
    if (!settingScroll_) {
        Row r;
        buf_.fromUnit(verticalScrollBar()->value(), &r.line, &r.piece);
        // At the end of the bar the end of the text shows, also inside a tall piece.
        top_ = verticalScrollBar()->value() >= verticalScrollBar()->maximum() ? maxTop_ : qMin(r, maxTop_);
        viewport()->update();
    }
}

void PlainTextView::wheelEvent(QWheelEvent* e)
{
    // Partial notches and pixels add up until they make a row, as in Qt's own views; a
    // turn the other way starts afresh.
    int rows = 0;
    if (const int pixels = e->pixelDelta().y(); pixels != 0) {
        if ((wheelPixels_ < 0) != (pixels < 0))
            wheelPixels_ = 0;
        wheelPixels_ += pixels;
        rows = wheelPixels_ / lineHeight();
        wheelPixels_ -= rows * lineHeight();
    } else if (const int angle = e->angleDelta().y(); angle != 0) {
        const qreal step = qreal(angle) / 120 * QApplication::wheelScrollLines();
        if (wheelRows_ != 0 && (wheelRows_ < 0) != (step < 0))
            wheelRows_ = 0;
        wheelRows_ += step;
        rows = int(wheelRows_);
        wheelRows_ -= rows;
        // Less than a row towards an end already reached is forgotten.
        if (rows == 0 && (wheelRows_ > 0 ? top_ == Row() : !(top_ < maxTop_)))
            wheelRows_ = 0;
        // Never more than a page at once.
        rows = qBound(-visibleLines(), rows, visibleLines());
    } else {
        e->ignore();
        return;
    }
    if (rows != 0)
        scrollRows(-rows);
    e->accept();
}

void PlainTextView::ensureCursorVisible() { ensureVisible(cursor_, true); }

void PlainTextView::ensureVisible(qsizetype pos, bool caret)
{
    bringIn();
    const Row c = rowOf(qBound<qsizetype>(0, pos, buf_.size()), caret);
    if (c < top_) {
        setTop(c);
        return;
    }
    int y = 0;
    if (rowOnScreen(c, &y) && y + lineHeight() <= viewport()->height())
        return;
    Row t = c;
    for (int i = 1; i < visibleLines() && previousRow(t); ++i) {
    }
    setTop(t);
}

qsizetype PlainTextView::posAt(const QPoint& p) const
{
    Row r = top_;
    if (p.y() < 0) {
        previousRow(r);
    } else {
        const int rows = qMin(p.y() / lineHeight(), visibleLines() + 1);
        for (int i = 0; i < rows && nextRow(r); ++i) {
        }
    }
    return posInRow(r, p.x() - kMargin);
}

qsizetype PlainTextView::positionAt(const QPoint& p) const
{
    bringInLater();
    if (!viewport()->rect().contains(p))
        return -1;
    return posAt(p);
}

QRect PlainTextView::characterRect(qsizetype pos) const
{
    bringInLater();
    if (pos < 0 || pos > buf_.size())
        return {};
    trimCache();
    const Row r = rowOf(pos);
    QTextLayout* layout = layoutFor(r.line, r.piece);
    const int y = rowY(r);
    if (r.row >= layout->lineCount())
        return QRect(kMargin, y, 1, lineHeight());
    const QTextLine l = layout->lineAt(r.row);
    const int lpos = toLayout(r.line, r.piece, pos);
    const qreal x1 = l.cursorToX(lpos);
    qreal x2 = x1 + 1;  // at the end, the caret's box
    if (pos < buf_.size())
        x2 = buf_.at(pos) == u'\n' ? x1 + fontMetrics().averageCharWidth()
                                    : l.cursorToX(toLayout(r.line, r.piece, buf_.nextCluster(pos)));
    return QRect(int(qMin(x1, x2)) + kMargin, y, qMax(1, int(qAbs(x2 - x1))), lineHeight());
}

int PlainTextView::rowY(const Row& r) const
{
    const int h = lineHeight();
    const int reach = 4 * visibleLines();
    Row at = top_;
    if (!(r < top_)) {
        for (int i = 0; i <= reach; ++i) {
            if (at == r)
                return i * h;
            if (!nextRow(at))
                break;
        }
    } else {
        for (int i = 1; i <= reach && previousRow(at); ++i)
            if (at == r)
                return -i * h;
    }
    // Far away: the rows of the two pieces as laid out, one row for each piece between.
    const auto rowsOf = [&](const Row& x) { return qsizetype(qMax(1, layoutFor(x.line, x.piece)->lineCount())); };
    const qsizetype between = buf_.unitOf(r.line, r.piece) - buf_.unitOf(top_.line, top_.piece);
    qsizetype rows = r.row - top_.row;
    if (between > 0)
        rows = rowsOf(top_) - top_.row + between - 1 + r.row;
    else if (between < 0)
        rows = -(top_.row + (-between - 1) + rowsOf(r) - r.row);
    return int(qBound(qsizetype(INT_MIN / 4), rows * h, qsizetype(INT_MAX / 4)));
}

QRect PlainTextView::cursorRect() const
{
    const Row r = rowOf(cursor_, true);
    int y = 0;
    const QTextLine l = shownLine(r, &y);
    if (!l.isValid())
        return {};
    int lpos = toLayout(r.line, r.piece, cursor_);
    if (preeditIn(r.line, r.piece))
        lpos += preeditCursor_;
    return QRect(int(l.cursorToX(lpos)) + kMargin, y, 1, lineHeight());
}

QTextLine PlainTextView::shownLine(const Row& r, int* y) const
{
    if (!rowOnScreen(r, y))
        return {};
    QTextLayout* layout = layoutFor(r.line, r.piece);
    if (r.row >= layout->lineCount())
        return {};
    return layout->lineAt(r.row);
}

// ---------------------------------------------------------------------------------------
// Painting

void PlainTextView::paintEvent(QPaintEvent* e)
{
    trimCache();
    QPainter p(viewport());
    const int h = lineHeight();
    const int bottom = e->rect().bottom();
    const qsizetype selFrom = qMin(cursor_, anchor_), selTo = qMax(cursor_, anchor_);
    const QPalette& pal = palette();
    p.setPen(pal.color(QPalette::Text));
    QTextCharFormat selected;
    selected.setBackground(pal.brush(QPalette::Highlight));
    selected.setForeground(pal.brush(QPalette::HighlightedText));
    const bool caret = cursorOn_ && !readOnly_ && hasFocus();

    // Piece by piece from the first row shown; each piece draws only its rows in the rect.
    qsizetype line = top_.line, piece = top_.piece;
    int y = -top_.row * h;
    while (y <= bottom && line < buf_.lineCount()) {
        QTextLayout* layout = layoutFor(line, piece);
        const QPointF at(kMargin, y);
        const qsizetype start = buf_.pieceStart(line, piece), end = buf_.pieceEnd(line, piece);
        const bool lastPiece = piece + 1 >= buf_.pieceCount(line);
        QList<QTextLayout::FormatRange> ranges;
        if (selFrom < selTo && selFrom <= end && selTo > start) {
            const int a = toLayout(line, piece, qMax(selFrom, start)), b = toLayout(line, piece, qMin(selTo, end));
            if (b > a)
                ranges.append({a, b - a, selected});
            // The line ending is selected too: show it as a small block.
            if (lastPiece && selTo > end && layout->lineCount() > 0) {
                const QTextLine l = layout->lineAt(layout->lineCount() - 1);
                const qreal x = l.cursorToX(toLayout(line, piece, end));
                p.fillRect(QRectF(at.x() + x, at.y() + l.y(), fontMetrics().averageCharWidth() / 2.0 + 1, h),
                           pal.brush(QPalette::Highlight));
            }
        }
        layout->draw(&p, at, ranges, QRectF(e->rect()));
        if (caret && cursor_ >= start && (cursor_ < end || (cursor_ == end && lastPiece))) {
            int lpos = toLayout(line, piece, cursor_);
            if (preeditIn(line, piece))
                lpos += preeditCursor_;
            layout->drawCursor(&p, at, lpos, 1);
        }
        y += qMax(1, layout->lineCount()) * h;
        if (!lastPiece) {
            ++piece;
        } else {
            ++line;
            piece = 0;
        }
    }
}

void PlainTextView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    trimCache();
    // The rows of the first piece shown change with the width: keep its first character.
    top_.row = 0;
    updateScrollBars();
    viewport()->update();
}

void PlainTextView::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        cache_->clear();
        updateScrollBars();
        viewport()->update();
    }
}

void PlainTextView::setReadOnly(bool on)
{
    readOnly_ = on;
    setAttribute(Qt::WA_InputMethodEnabled, !on);
    viewport()->update();
}

// ---------------------------------------------------------------------------------------
// Cursor and selection

void PlainTextView::setCursorPosition(qsizetype pos, bool keepAnchor)
{
    bringIn();
    const bool hadSelection = hasSelection();
    cursor_ = qBound<qsizetype>(0, pos, buf_.size());
    if (!keepAnchor)
        anchor_ = cursor_;
    cursorMoved();
    if (screenReaderListens() && (hadSelection || hasSelection())) {
        QAccessibleTextSelectionEvent ev(this, accessibleOffset(qMin(cursor_, anchor_)), accessibleOffset(qMax(cursor_, anchor_)));
        ev.setCursorPosition(accessibleOffset(cursor_));
        tellScreenReader(&ev);
    }
}

void PlainTextView::cursorMoved()
{
    if (!preedit_.isEmpty())
        cache_->clear();  // the preedit text shows in the piece with the caret
    ensureCursorVisible();
    restartBlink();
    viewport()->update();
    notifyCursor();
}

void PlainTextView::notifyCursor()
{
    if (screenReaderListens()) {
        QAccessibleTextCursorEvent ev(this, accessibleOffset(cursor_));
        tellScreenReader(&ev);
    }
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImCursorPosition | Qt::ImSurroundingText |
                                               Qt::ImCurrentSelection | Qt::ImAnchorPosition);
}

void PlainTextView::restartBlink()
{
    cursorOn_ = true;
    const int interval = QApplication::cursorFlashTime() / 2;
    if (hasFocus() && interval > 0)
        blink_.start(interval, this);
    else
        blink_.stop();
}

void PlainTextView::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == tripleClick_.timerId()) {
        tripleClick_.stop();
        return;
    }
    if (e->timerId() != blink_.timerId()) {
        QAbstractScrollArea::timerEvent(e);
        return;
    }
    cursorOn_ = !cursorOn_;
    const QRect r = cursorRect();
    if (!r.isEmpty())
        viewport()->update(0, r.y(), viewport()->width(), r.height());
}

void PlainTextView::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    restartBlink();
    viewport()->update();
}

void PlainTextView::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    blink_.stop();
    cursorOn_ = false;
    viewport()->update();
}

QString PlainTextView::selectedText() const
{
    bringInLater();
    const qsizetype from = qMin(cursor_, anchor_), to = qMax(cursor_, anchor_);
    return buf_.mid(from, to - from);
}

// The next or previous place for the caret: by grapheme cluster, or by word as Qt's text
// views move. A line ending is one step.
qsizetype PlainTextView::nextPosition(qsizetype pos, bool words) const
{
    if (!words)
        return buf_.nextCluster(pos);
    if (pos >= buf_.size())
        return buf_.size();
    if (buf_.at(pos) == u'\n')
        return pos + 1;
    return buf_.nextWordStop(pos);
}

qsizetype PlainTextView::previousPosition(qsizetype pos, bool words) const
{
    if (!words)
        return buf_.previousCluster(pos);
    if (pos <= 0)
        return 0;
    if (buf_.at(pos - 1) == u'\n')
        return pos - 1;
    return buf_.previousWordStop(pos);
}

// The arrows move through the text in its reading order: in a right-to-left line, Left goes
// on to the next character or word and Right back, as in Qt's text views at their default
// (logical) move style. The caret's line decides.
QKeySequence::StandardKey PlainTextView::inLineDirection(QKeySequence::StandardKey k) const
{
    if (!buf_.isRightToLeft(buf_.lineOf(cursor_)))
        return k;
    switch (k) {
    case QKeySequence::MoveToNextChar: return QKeySequence::MoveToPreviousChar;
    case QKeySequence::MoveToPreviousChar: return QKeySequence::MoveToNextChar;
    case QKeySequence::MoveToNextWord: return QKeySequence::MoveToPreviousWord;
    case QKeySequence::MoveToPreviousWord: return QKeySequence::MoveToNextWord;
    default: return k;
    }
}

void PlainTextView::moveVertically(qsizetype rows, bool keepAnchor)
{
    if (wantedX_ < 0)
        wantedX_ = xOf(cursor_);
    Row r = rowOf(cursor_);
    const Row from = r;
    for (; rows > 0 && nextRow(r); --rows) {
    }
    for (; rows < 0 && previousRow(r); ++rows) {
    }
    const qreal keep = wantedX_;
    if (r == from) {
        // Up on the first row and Down on the last move only while selecting, to the end.
        if (keepAnchor && (rows == 1 || rows == -1))
            setCursorPosition(rows > 0 ? buf_.size() : 0, true);
    } else {
        setCursorPosition(posInRow(r, wantedX_), keepAnchor);
    }
    wantedX_ = keep;
    if (keepAnchor)
        setPrimarySelection();
}

void PlainTextView::setPrimarySelection()
{
    QClipboard* c = QApplication::clipboard();
    if (c->supportsSelection() && hasSelection())
        c->setText(selectedText(), QClipboard::Selection);
}

// ---------------------------------------------------------------------------------------
// Editing commands

bool PlainTextView::canPaste() const
{
    if (readOnly_)
        return false;
    const QMimeData* m = QApplication::clipboard()->mimeData();
    return m && m->hasText();
}

void PlainTextView::insertText(const QString& t)
{
    bringIn();
    if (readOnly_)
        return;
    replaceRange(qMin(cursor_, anchor_), qMax(cursor_, anchor_), t);
}

void PlainTextView::removeSelectedText()
{
    bringIn();
    if (readOnly_ || !hasSelection())
        return;
    replaceRange(qMin(cursor_, anchor_), qMax(cursor_, anchor_), QString());
}

void PlainTextView::copy()
{
    bringIn();
    if (hasSelection())
        QApplication::clipboard()->setText(selectedText());
}

void PlainTextView::cut()
{
    bringIn();
    if (readOnly_ || !hasSelection())
        return;
    copy();
    removeSelectedText();
}

void PlainTextView::paste()
{
    bringIn();
    // An empty clipboard text leaves the selection alone, as in Qt's text views.
    const QString text = canPaste() ? QApplication::clipboard()->text() : QString();
    if (!text.isEmpty())
        insertText(text);
}

void PlainTextView::selectAll()
{
    bringIn();
    anchor_ = 0;
    cursor_ = buf_.size();
    cursorMoved();
    setPrimarySelection();
}

void PlainTextView::undo()
{
    bringIn();
    if (readOnly_)
        return;
    const std::optional<TextBuffer::Edit> e = buf_.undo();
    if (!e)
        return;
    // As in Qt's text views, the caret ends after the text brought back.
    edited({e->pos, e->inserted, e->removed});
}

void PlainTextView::redo()
{
    bringIn();
    if (readOnly_)
        return;
    if (const std::optional<TextBuffer::Edit> e = buf_.redo())
        edited(*e);
}

// ---------------------------------------------------------------------------------------
// Keyboard and mouse

void PlainTextView::keyPressEvent(QKeyEvent* e)
{
    trimCache();
    struct Move {
        QKeySequence::StandardKey move, select;
    };
    auto target = [&](QKeySequence::StandardKey k) -> qsizetype {
        switch (k) {
        case QKeySequence::MoveToNextChar: return nextPosition(cursor_, false);
        case QKeySequence::MoveToPreviousChar: return previousPosition(cursor_, false);
        case QKeySequence::MoveToNextWord: return nextPosition(cursor_, true);
        case QKeySequence::MoveToPreviousWord: return previousPosition(cursor_, true);
        case QKeySequence::MoveToStartOfLine: return rowStartPos(rowOf(cursor_));
        case QKeySequence::MoveToEndOfLine: return rowEndPos(rowOf(cursor_));
        case QKeySequence::MoveToStartOfBlock: return buf_.lineStart(buf_.lineOf(cursor_));
        case QKeySequence::MoveToEndOfBlock: return buf_.lineEnd(buf_.lineOf(cursor_));
        case QKeySequence::MoveToStartOfDocument: return 0;
        case QKeySequence::MoveToEndOfDocument: return buf_.size();
        default: return -1;
        }
    };
    static const Move moves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine},
        {QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock},
        {QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument},
    };
    for (const Move& m : moves) {
        const bool select = e->matches(m.select);
        if (select || e->matches(m.move)) {
            const QKeySequence::StandardKey move = inLineDirection(m.move);
            // Left and right without Shift collapse a selection to its edge.
            if (!select && hasSelection() &&
                (move == QKeySequence::MoveToNextChar || move == QKeySequence::MoveToPreviousChar)) {
                setCursorPosition(move == QKeySequence::MoveToNextChar ? qMax(cursor_, anchor_) : qMin(cursor_, anchor_));
            } else {
                setCursorPosition(target(move), select);
            }
            wantedX_ = -1;
            if (select)
                setPrimarySelection();
            return;
        }
    }
    const qsizetype page = qMax(1, visibleLines() - 1);
    if (e->matches(QKeySequence::MoveToNextLine) || e->matches(QKeySequence::SelectNextLine))
        return moveVertically(1, e->matches(QKeySequence::SelectNextLine));
    if (e->matches(QKeySequence::MoveToPreviousLine) || e->matches(QKeySequence::SelectPreviousLine))
        return moveVertically(-1, e->matches(QKeySequence::SelectPreviousLine));
    if (e->matches(QKeySequence::MoveToNextPage) || e->matches(QKeySequence::SelectNextPage))
        return moveVertically(page, e->matches(QKeySequence::SelectNextPage));
    if (e->matches(QKeySequence::MoveToPreviousPage) || e->matches(QKeySequence::SelectPreviousPage))
        return moveVertically(-page, e->matches(QKeySequence::SelectPreviousPage));
    if (e->matches(QKeySequence::SelectAll))
        return selectAll();
    if (e->matches(QKeySequence::Copy))
        return copy();
    if (readOnly_) {
        e->ignore();
        return;
    }
    if (e->matches(QKeySequence::Cut))
        return cut();
    if (e->matches(QKeySequence::Paste))
        return paste();
    if (e->matches(QKeySequence::Undo))
        return undo();
    if (e->matches(QKeySequence::Redo))
        return redo();
    // Ctrl+Backspace and Ctrl+Delete take the selection, or else to the word's start or end.
    if (e->matches(QKeySequence::DeleteStartOfWord) || e->matches(QKeySequence::DeleteEndOfWord)) {
        if (hasSelection())
            return removeSelectedText();
        const qsizetype to = e->matches(QKeySequence::DeleteStartOfWord) ? previousPosition(cursor_, true)
                                                                         : nextPosition(cursor_, true);
        replaceRange(qMin(cursor_, to), qMax(cursor_, to), QString());
        return;
    }
    if (e->matches(QKeySequence::Delete) || e->key() == Qt::Key_Backspace) {
        if (hasSelection())
            return removeSelectedText();
        const bool back = e->key() == Qt::Key_Backspace;
        if (back ? cursor_ == 0 : cursor_ == buf_.size())
            return;
        // Backspace takes one character back, so an accent can be typed again; Delete
        // takes the whole character the caret stands before.
        qsizetype from = cursor_, to = cursor_;
        if (back) {
            from = cursor_ - 1;
            if (from > 0 && buf_.at(from).isLowSurrogate() && buf_.at(from - 1).isHighSurrogate())
                --from;
        } else {
            to = buf_.nextCluster(cursor_);
        }
        replaceRange(from, to, QString(), TextBuffer::Record::Key);
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        replaceRange(qMin(cursor_, anchor_), qMax(cursor_, anchor_), QStringLiteral("\n"));
        return;
    }
    QString typed = e->text();
    // A character beyond the first plane may come as two key events, one half each.
    if (typed.size() == 1 && typed.at(0).isHighSurrogate()) {
        pendingHigh_ = typed.at(0);
        return;
    }
    if (typed.size() == 1 && typed.at(0).isLowSurrogate()) {
        if (pendingHigh_.isNull()) {
            e->ignore();
            return;
        }
        typed.prepend(pendingHigh_);
    }
    pendingHigh_ = QChar();
    // What Qt's text views take as typed: format characters such as ZWJ whatever the
    // modifiers, else printable or private-use characters unless Control is held alone
    // (with Alt it is AltGr).
    const auto acceptable = [&] {
        if (typed.isEmpty())
            return false;
        const QChar c = typed.at(0);
        if (c.category() == QChar::Other_Format)
            return true;
        const Qt::KeyboardModifiers m = e->modifiers();
        if (m == Qt::ControlModifier || m == (Qt::ShiftModifier | Qt::ControlModifier))
            return false;
        if (c.isPrint() || c.category() == QChar::Other_PrivateUse)
            return true;
        return c.isHighSurrogate() && typed.size() > 1 && typed.at(1).isLowSurrogate();
    };
    if (acceptable()) {
        // Typed over a selection, the text is a command of its own, which typing extends.
        replaceRange(qMin(cursor_, anchor_), qMax(cursor_, anchor_), typed,
                     hasSelection() ? TextBuffer::Record::Command : TextBuffer::Record::Key);
        return;
    }
    e->ignore();
}

void PlainTextView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        e->accept();  // pastes on release
        return;
    }
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    if (!preedit_.isEmpty())
        QGuiApplication::inputMethod()->commit();
    wantedX_ = -1;
    const QPoint at = e->position().toPoint();
    // Near the double click in the text, not on the screen: the view may have scrolled.
    if (tripleClick_.isActive() && top_ == tripleClickTop_ &&
        (at - tripleClickAt_).manhattanLength() < QApplication::startDragDistance()) {
        tripleClick_.stop();
        dragUnit_ = Unit::Line;
        const qsizetype line = buf_.lineOf(cursor_);
        // The line and its line ending, as Qt's text views select a block.
        unitFrom_ = buf_.lineStart(line);
        unitTo_ = line + 1 < buf_.lineCount() ? buf_.lineStart(line + 1) : buf_.lineEnd(line);
        anchor_ = unitFrom_;
        cursor_ = unitTo_;
            cursorMoved();
        return;
    }
    dragUnit_ = Unit::Character;
    setCursorPosition(posAt(at), e->modifiers() & Qt::ShiftModifier);
}

void PlainTextView::mouseMoveEvent(QMouseEvent* e)
{
    if (!(e->buttons() & Qt::LeftButton))
        return;
    wantedX_ = -1;
    const qsizetype pos = posAt(e->position().toPoint());
    if (dragUnit_ == Unit::Character)
        setCursorPosition(pos, true);
    else
        selectUnitsAt(pos);
}

void PlainTextView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        setPrimarySelection();
        return;
    }
    QClipboard* c = QApplication::clipboard();
    if (e->button() == Qt::MiddleButton && c->supportsSelection()) {
        e->accept();
        if (readOnly_)
            return;
        const QString text = c->text(QClipboard::Selection);
        setCursorPosition(posAt(e->position().toPoint()));
        if (!text.isEmpty())
            insertText(text);
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(e);
}

// Extends the selection from the word or line first selected to the one at pos.
void PlainTextView::selectUnitsAt(qsizetype pos)
{
    qsizetype from = pos, to = pos;
    if (dragUnit_ == Unit::Line) {
        const qsizetype line = buf_.lineOf(pos);
        from = buf_.lineStart(line);
        to = line + 1 < buf_.lineCount() ? buf_.lineStart(line + 1) : buf_.lineEnd(line);
    } else {
        const TextSegments::Span w = buf_.wordAt(pos);
        from = w.from;
        to = w.to;
    }
    if (from < unitFrom_) {
        anchor_ = unitTo_;
        cursor_ = from;
    } else {
        anchor_ = unitFrom_;
        cursor_ = qMax(to, unitTo_);
    }
    cursorMoved();
}

void PlainTextView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const qsizetype pos = posAt(e->position().toPoint());
    // As Qt's text views find it: the run of letters (or of punctuation) at or before pos.
    const TextSegments::Span w = buf_.wordAt(pos);
    unitFrom_ = w.from;
    unitTo_ = w.to;
    dragUnit_ = Unit::Word;
    anchor_ = unitFrom_;
    cursor_ = unitTo_;
    cursorMoved();
    setPrimarySelection();
    tripleClickAt_ = e->position().toPoint();
    tripleClickTop_ = top_;
    tripleClick_.start(QApplication::doubleClickInterval(), this);
}

void PlainTextView::inputMethodEvent(QInputMethodEvent* e)
{
    if (readOnly_) {
        e->ignore();
        return;
    }
    const bool hadPreedit = !preedit_.isEmpty();
    const bool commits = !e->commitString().isEmpty() || e->replacementLength() > 0;
    // Composing over a selection takes the selection away at once, a step of its own as
    // in Qt's text views; a commit in the same event replaces it.
    const bool removesSelection = !commits && hasSelection() && e->preeditString() != preedit_;
    preedit_.clear();
    preeditCursor_ = 0;
    cache_->clear();
    if (removesSelection)
        replaceRange(qMin(cursor_, anchor_), qMax(cursor_, anchor_), QString());
    if (commits) {
        qsizetype from = qMin(cursor_, anchor_), to = qMax(cursor_, anchor_);
        if (e->replacementLength() > 0 || e->replacementStart() != 0) {
            from = qBound<qsizetype>(0, cursor_ + e->replacementStart(), buf_.size());
            to = qBound<qsizetype>(from, from + e->replacementLength(), buf_.size());
        }
        replaceRange(from, to, e->commitString());
    }
    preedit_ = e->preeditString();
    preeditCursor_ = int(preedit_.size());
    for (const QInputMethodEvent::Attribute& a : e->attributes())
        if (a.type == QInputMethodEvent::Cursor)
            preeditCursor_ = qBound(0, a.start, int(preedit_.size()));
    if (hadPreedit || !preedit_.isEmpty()) {
        cache_->clear();
        ensureCursorVisible();
        viewport()->update();
    }
    e->accept();
}

QVariant PlainTextView::inputMethodQuery(Qt::InputMethodQuery q) const
{
    bringInLater();
    const qsizetype line = buf_.lineOf(cursor_);
    switch (q) {
    case Qt::ImEnabled: return !readOnly_;
    case Qt::ImCursorRectangle: {
        const QRect r = cursorRect();
        return r.isEmpty() ? QRect(kMargin, 0, 1, lineHeight()) : r;
    }
    // The surrounding text is the caret's line, cut to a few thousand characters around it.
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
    case Qt::ImSurroundingText: {
        const qsizetype from = qMax(buf_.lineStart(line), cursor_ - 1000);
        const qsizetype to = qMin(buf_.lineEnd(line), cursor_ + 1000);
        if (q == Qt::ImSurroundingText)
            return buf_.mid(from, to - from);
        const qsizetype at = q == Qt::ImCursorPosition ? cursor_ : qBound(from, anchor_, to);
        return int(at - from);
    }
    case Qt::ImCurrentSelection: return selectedText();
    case Qt::ImMaximumTextLength: return QVariant();
    default: return QAbstractScrollArea::inputMethodQuery(q);
    }
}
