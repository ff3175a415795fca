/*
 * The widget half of the long-text editor keeps top_, the first row shown, between the start of
 * the text and maxTop_, and paints only the pieces from top_ down to the bottom of the dirty rect.
 * It maps rows to a vertical scroll bar counted in buffer units, one per line or piece, and hands
 * keys, mouse, input method and commands to the TextControl. The control answers through the Host
 * callbacks (textEdited, caretMoved, selectionMoved, preeditChanged), which clamp top_, refresh
 * the scroll bars and tell the screen reader and input method. Commands call bringIn before
 * touching the text, and const getters call bringInLater.
 */
#include "PlainTextView.h"

#include "Seams.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>

namespace {

// Left padding in pixels, on both sides: wrapWidth subtracts it twice, drawing adds it to x and
// hit testing subtracts it.
constexpr int kMargin = 4;

} // namespace

bool PlainTextView::screenReaderListens() { return Seams::Current().screenReaderListens(); }
void PlainTextView::tellScreenReader(QAccessibleEvent* event) { Seams::Current().tellScreenReader(event); }

// control_ takes references to buf_ and layout_, which the header declares before it, so both are
// built first; layout_ reads the wrap width through the callback each time it lays out, so a
// resize needs no push.
PlainTextView::PlainTextView(QWidget* parent)
    : QAbstractScrollArea(parent), layout_(buf_, [this] { return wrapWidth(); }), control_(buf_, layout_, *this)
{
    // The layout's font follows the widget's; changeEvent keeps the two in step afterwards.
    layout_.setFont(font());
    _InstallPlainTextViewAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // One scroll bar unit is one line or one piece, so a single step moves by one of them.
    verticalScrollBar()->setSingleStep(1);
    // Sets maxTop_ and the bar's range for the empty buffer, so scrolling works before any text
    // arrives.
    updateScrollBars();
}

PlainTextView::~PlainTextView() = default;

// ---------------------------------------------------------------------------------------
// Edits by the user, as the control makes them

void PlainTextView::replace(qsizetype from, qsizetype to, const QString& with)
{
    // Pending appended text counts in from and to, so it must be in the buffer before the control
    // applies them.
    bringIn();
    control_.replace(from, to, with);
}

void PlainTextView::textEdited(const TextBuffer::Edit& e)
{
    if (top_.line >= buf_.lineCount())
        top_ = Row{buf_.lineCount() - 1, 0, 0};
    if (top_.piece >= buf_.pieceCount(top_.line))
        top_ = Row{top_.line, 0, 0};
    // The edited piece may have fewer rows now, so the view restarts at its first one.
    top_.row = 0;
    updateScrollBars();
    // The event type follows from which side of the edit is empty: a pure insert, a pure removal,
    // or a replacement of one by the other.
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
    // Comes after updateScrollBars so that ensureVisible clamps against the new maxTop_.
    caretMoved();
    Q_EMIT textChanged();
}

// ---------------------------------------------------------------------------------------
// Geometry and scrolling

int PlainTextView::wrapWidth() const { return qMax(1, viewport()->width() - 2 * kMargin); }

void PlainTextView::rowBounds(qsizetype pos, qsizetype* from, qsizetype* to) const
{
    // Positions count pending appended text, which is taken in here without a signal.
    bringInLater();
    layout_.rowBounds(pos, from, to);
}

// Whether the row shows, and at which y of the viewport.
bool PlainTextView::rowOnScreen(const Row& r, int* y) const
{
    // Rows before top_ never show; otherwise the walk takes at most visibleLines() + 1 rows, the
    // extra one being a row cut off at the bottom.
    if (r < top_)
        return false;
    Row at = top_;
    const int rows = visibleLines() + 1;
    for (int i = 0; i < rows; ++i) {
        if (at == r) {
            *y = i * lineHeight();
            return true;
        }
        if (!layout_.nextRow(at))
            return false;
    }
    return false;
}

// At least 1, so a viewport shorter than a line still has a page; with a height of 100 and rows of
// 16 it is 6.
int PlainTextView::visibleLines() const { return qMax(1, viewport()->height() / lineHeight()); }

void PlainTextView::updateScrollBars()
{
    layout_.trim();
    // The end of the text fills the view at the furthest scroll; found by walking back from
    // the last row, which lays out no more than a screenful.
    const qsizetype last = buf_.lineCount() - 1;
    // Starts at the last row of the last piece; an empty piece lays out no lines, hence the qMax
    // with 0.
    Row r{last, buf_.pieceCount(last) - 1, 0};
    r.row = qMax(0, layout_.layoutFor(r.line, r.piece)->lineCount() - 1);
    // Walks back visibleLines() - 1 rows, so that row shows first and the last row lands at the
    // bottom: with 6 visible lines, 5 steps back.
    for (int i = 1; i < visibleLines() && layout_.previousRow(r); ++i) {
    }
    maxTop_ = r;
    // A shrunken text or a taller view pulls top_ back so no blank space shows below the end.
    if (maxTop_ < top_)
        top_ = maxTop_;
    QScrollBar* v = verticalScrollBar();
    // Keeps scrollContentsBy from taking these programmatic moves as drags, which would reset top_
    // to row 0 of its piece.
    settingScroll_ = true;
    // QScrollBar takes ints, so a buffer with more units than INT_MAX pins the bar at its end.
    v->setRange(0, int(qMin<qsizetype>(buf_.unitOf(maxTop_.line, maxTop_.piece), INT_MAX)));
    v->setPageStep(visibleLines());
    v->setValue(int(qMin<qsizetype>(buf_.unitOf(top_.line, top_.piece), INT_MAX)));
    settingScroll_ = false;
}

void PlainTextView::setTop(const Row& r)
{
    // Row compares by line, then piece, then row, so qMin keeps the view from passing the last
    // screenful.
    top_ = qMin(r, maxTop_);
    settingScroll_ = true;
    verticalScrollBar()->setValue(int(qMin<qsizetype>(buf_.unitOf(top_.line, top_.piece), INT_MAX)));
    settingScroll_ = false;
    viewport()->update();
}

void PlainTextView::scrollRows(int rows)
{
    Row r = top_;
    // Forward stops at maxTop_, backward at the first row; any rows left over are dropped.
    for (; rows > 0 && r < maxTop_ && layout_.nextRow(r); --rows) {
    }
    for (; rows < 0 && layout_.previousRow(r); ++rows) {
    }
    setTop(r);
}

// The bar knows only lines and pieces, so a drag lands on row 0 of the piece at that unit.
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
    // Pixel deltas, when present, are used before angle deltas; the remainder is kept: with rows
    // of 16, 40 pixels scroll 2 rows and keep 8, and -40 scroll -2 and keep -8, as the division
    // truncates toward zero.
    if (const int pixels = e->pixelDelta().y(); pixels != 0) {
        if ((wheelPixels_ < 0) != (pixels < 0))
            wheelPixels_ = 0;
        wheelPixels_ += pixels;
        rows = wheelPixels_ / lineHeight();
        wheelPixels_ -= rows * lineHeight();
    } else if (const int angle = e->angleDelta().y(); angle != 0) {
        // 120 angle units make one notch: with 3 wheel scroll lines, a notch is 3 rows and a
        // 20-unit nudge is 0.5, which waits for the next one.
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
        // No vertical delta: the event goes on to the parent.
        e->ignore();
        return;
    }
    // A positive delta turns the wheel away from the user, which moves the view towards the start,
    // hence the sign change.
    if (rows != 0)
        scrollRows(-rows);
    e->accept();
}

void PlainTextView::ensureCursorVisible() { ensureVisible(control_.cursor(), true); }

void PlainTextView::ensureVisible(qsizetype pos, bool caret)
{
    bringIn();
    // pos is clamped to the text; the caret flag goes on to rowOf.
    const Row c = layout_.rowOf(qBound<qsizetype>(0, pos, buf_.size()), caret);
    // A row above the view becomes the first one shown.
    if (c < top_) {
        setTop(c);
        return;
    }
    int y = 0;
    // Already visible only when the whole row fits above the viewport's bottom edge.
    if (rowOnScreen(c, &y) && y + lineHeight() <= viewport()->height())
        return;
    Row t = c;
    // Walks back visibleLines() - 1 rows so the row becomes the last whole one shown.
    for (int i = 1; i < visibleLines() && layout_.previousRow(t); ++i) {
    }
    setTop(t);
}

qsizetype PlainTextView::posAt(const QPoint& p) const
{
    Row r = top_;
    // Above the viewport, during a drag, the row before top_ is used, so the selection grows
    // upwards and the caret scrolls in.
    if (p.y() < 0) {
        layout_.previousRow(r);
    } else {
        // Below the viewport the walk stops after one row past the last whole one.
        const int rows = qMin(p.y() / lineHeight(), visibleLines() + 1);
        for (int i = 0; i < rows && layout_.nextRow(r); ++i) {
        }
    }
    return layout_.posInRow(r, p.x() - kMargin);
}

qsizetype PlainTextView::positionAt(const QPoint& p) const
{
    bringInLater();
    // posAt answers for any point; only this public call reports points outside as -1.
    if (!viewport()->rect().contains(p))
        return -1;
    return posAt(p);
}

QRect PlainTextView::characterRect(qsizetype pos) const
{
    bringInLater();
    // Outside [0, size] there is no character: an empty rect.
    if (pos < 0 || pos > buf_.size())
        return {};
    layout_.trim();
    const Row r = layout_.rowOf(pos);
    QTextLayout* layout = layout_.layoutFor(r.line, r.piece);
    const int y = rowY(r);
    // An empty piece has no laid-out line, so its box is one pixel wide at the margin.
    if (r.row >= layout->lineCount())
        return QRect(kMargin, y, 1, lineHeight());
    const QTextLine l = layout->lineAt(r.row);
    const int lpos = layout_.toLayout(r.line, r.piece, pos);
    const qreal x1 = l.cursorToX(lpos);
    qreal x2 = x1 + 1;  // at the end, the caret's box
    // A line break has no width in the layout, so it gets the font's average character width; any
    // other character spans to the start of the next cluster.
    if (pos < buf_.size())
        x2 = buf_.at(pos) == u'\n' ? x1 + fontMetrics().averageCharWidth()
                                    : l.cursorToX(layout_.toLayout(r.line, r.piece, buf_.nextCluster(pos)));
    // In right-to-left text x2 can lie left of x1, so the box takes the smaller x and the absolute
    // width.
    return QRect(int(qMin(x1, x2)) + kMargin, y, qMax(1, int(qAbs(x2 - x1))), lineHeight());
}

int PlainTextView::rowY(const Row& r) const
{
    const int h = lineHeight();
    // Rows within four screens of top_ are found by walking exactly; further ones are estimated
    // from buffer units.
    const int reach = 4 * visibleLines();
    Row at = top_;
    if (!(r < top_)) {
        for (int i = 0; i <= reach; ++i) {
            if (at == r)
                return i * h;
            if (!layout_.nextRow(at))
                break;
        }
    } else {
        for (int i = 1; i <= reach && layout_.previousRow(at); ++i)
            if (at == r)
                return -i * h;
    }
    // Far away: the rows of the two pieces as laid out, one row for each piece between.
    const auto rowsOf = [&](const Row& x) { return qsizetype(qMax(1, layout_.layoutFor(x.line, x.piece)->lineCount())); };
    // For example, with top_ at row 2 of a 5-row piece and r at row 1 three units on: 3 rows left
    // in top_'s piece, 2 pieces between at one row each, and 1 row into r's piece make 6.
    const qsizetype between = buf_.unitOf(r.line, r.piece) - buf_.unitOf(top_.line, top_.piece);
    qsizetype rows = r.row - top_.row;
    if (between > 0)
        rows = rowsOf(top_) - top_.row + between - 1 + r.row;
    else if (between < 0)
        rows = -(top_.row + (-between - 1) + rowsOf(r) - r.row);
    // Bounded to a quarter of the int range so adding a height or y to it cannot overflow.
    return int(qBound(qsizetype(INT_MIN / 4), rows * h, qsizetype(INT_MAX / 4)));
}

QRect PlainTextView::cursorRect() const
{
    const qsizetype cursor = control_.cursor();
    const Row r = layout_.rowOf(cursor, true);
    int y = 0;
    // Empty when the caret's row is off screen, which inputMethodQuery replaces with a box at the
    // top.
    const QTextLine l = shownLine(r, &y);
    if (!l.isValid())
        return {};
    int lpos = layout_.toLayout(r.line, r.piece, cursor);
    // While an input method composes in this piece, its own caret within the composed text moves
    // the caret.
    if (layout_.preeditIn(r.line, r.piece))
        lpos += layout_.preeditCursor();
    return QRect(int(l.cursorToX(lpos)) + kMargin, y, 1, lineHeight());
}

QTextLine PlainTextView::shownLine(const Row& r, int* y) const
{
    if (!rowOnScreen(r, y))
        return {};
    QTextLayout* layout = layout_.layoutFor(r.line, r.piece);
    if (r.row >= layout->lineCount())
        return {};
    return layout->lineAt(r.row);
}

// ---------------------------------------------------------------------------------------
// Painting

void PlainTextView::paintEvent(QPaintEvent* e)
{
    layout_.trim();
    QPainter p(viewport());
    const int h = lineHeight();
    const int bottom = e->rect().bottom();
    const qsizetype cursor = control_.cursor();
    const qsizetype selFrom = qMin(cursor, control_.anchor()), selTo = qMax(cursor, control_.anchor());
    const QPalette& pal = palette();
    p.setPen(pal.color(QPalette::Text));
    QTextCharFormat selected;
    selected.setBackground(pal.brush(QPalette::Highlight));
    selected.setForeground(pal.brush(QPalette::HighlightedText));
    // The caret is drawn only in the blink's on phase, when editable and focused.
    const bool caret = cursorOn_ && !control_.isReadOnly() && hasFocus();

    // Piece by piece from the first row shown; each piece draws only its rows in the rect.
    qsizetype line = top_.line, piece = top_.piece;
    // Rows of the first piece above top_ start above the viewport and are clipped.
    int y = -top_.row * h;
    while (y <= bottom && line < buf_.lineCount()) {
        QTextLayout* layout = layout_.layoutFor(line, piece);
        const QPointF at(kMargin, y);
        const qsizetype start = buf_.pieceStart(line, piece), end = buf_.pieceEnd(line, piece);
        const bool lastPiece = piece + 1 >= buf_.pieceCount(line);
        QList<QTextLayout::FormatRange> ranges;
        // Only a selection that overlaps this piece is drawn into it, in the layout's own
        // positions.
        if (selFrom < selTo && selFrom <= end && selTo > start) {
            const int a = layout_.toLayout(line, piece, qMax(selFrom, start)), b = layout_.toLayout(line, piece, qMin(selTo, end));
            if (b > a)
                ranges.append({a, b - a, selected});
            // The line ending is selected too: show it as a small block.
            if (lastPiece && selTo > end && layout->lineCount() > 0) {
                const QTextLine l = layout->lineAt(layout->lineCount() - 1);
                const qreal x = l.cursorToX(layout_.toLayout(line, piece, end));
                p.fillRect(QRectF(at.x() + x, at.y() + l.y(), fontMetrics().averageCharWidth() / 2.0 + 1, h),
                           pal.brush(QPalette::Highlight));
            }
        }
        layout->draw(&p, at, ranges, QRectF(e->rect()));
        // A cursor at a piece's end belongs to the next piece, except at the end of a line's last
        // piece.
        if (caret && cursor >= start && (cursor < end || (cursor == end && lastPiece))) {
            int lpos = layout_.toLayout(line, piece, cursor);
            if (layout_.preeditIn(line, piece))
                lpos += layout_.preeditCursor();
            layout->drawCursor(&p, at, lpos, 1);
        }
        // An empty piece still takes one row, as rowY counts it.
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
    layout_.trim();
    // The rows of the first piece shown change with the width: keep its first character.
    top_.row = 0;
    updateScrollBars();
    viewport()->update();
}

void PlainTextView::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        layout_.setFont(font());
        updateScrollBars();
        viewport()->update();
    }
}

// ---------------------------------------------------------------------------------------
// Caret and selection

void PlainTextView::setReadOnly(bool on)
{
    control_.setReadOnly(on);
    // A read-only view takes no input method text.
    setAttribute(Qt::WA_InputMethodEnabled, !on);
    viewport()->update();
}

void PlainTextView::setCursorPosition(qsizetype pos, bool keepAnchor)
{
    bringIn();
    control_.setCursorPosition(pos, keepAnchor);
}

void PlainTextView::selectionMoved()
{
    if (screenReaderListens()) {
        const qsizetype cursor = control_.cursor(), anchor = control_.anchor();
        // The screen reader gets the selection as a sorted range, with the cursor at either end.
        QAccessibleTextSelectionEvent ev(this, accessibleOffset(qMin(cursor, anchor)), accessibleOffset(qMax(cursor, anchor)));
        ev.setCursorPosition(accessibleOffset(cursor));
        tellScreenReader(&ev);
    }
}

void PlainTextView::caretMoved()
{
    // Scrolls first, so the cursor rectangle sent to the input method afterwards is on screen.
    ensureCursorVisible();
    restartBlink();
    viewport()->update();
    notifyCursor();
}

void PlainTextView::notifyCursor()
{
    if (screenReaderListens()) {
        QAccessibleTextCursorEvent ev(this, accessibleOffset(control_.cursor()));
        tellScreenReader(&ev);
    }
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImCursorPosition | Qt::ImSurroundingText |
                                               Qt::ImCurrentSelection | Qt::ImAnchorPosition);
}

void PlainTextView::restartBlink()
{
    cursorOn_ = true;
    // The caret toggles twice per flash time: 1000 ms gives a change every 500 ms; 0 or less stops
    // blinking and leaves the caret shown.
    const int interval = QApplication::cursorFlashTime() / 2;
    if (hasFocus() && interval > 0)
        blink_.start(interval, this);
    else
        blink_.stop();
}

void PlainTextView::timerEvent(QTimerEvent* e)
{
    // The triple-click window has ended; nothing to draw.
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
    // Only the band of the caret's row is repainted, across the full width.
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
    // Without focus no caret is drawn until focus returns.
    cursorOn_ = false;
    viewport()->update();
}

// ---------------------------------------------------------------------------------------
// Commands, handed to the control with the whole text

QString PlainTextView::selectedText() const
{
    bringInLater();
    return control_.selectedText();
}

void PlainTextView::insertText(const QString& t)
{
    bringIn();
    control_.insertText(t);
}

void PlainTextView::removeSelectedText()
{
    bringIn();
    control_.removeSelectedText();
}

void PlainTextView::copy()
{
    bringIn();
    control_.copy();
}

void PlainTextView::cut()
{
    bringIn();
    control_.cut();
}

void PlainTextView::paste()
{
    bringIn();
    control_.paste();
}

void PlainTextView::selectAll()
{
    bringIn();
    control_.selectAll();
}

void PlainTextView::undo()
{
    bringIn();
    control_.undo();
}

void PlainTextView::redo()
{
    bringIn();
    control_.redo();
}

// ---------------------------------------------------------------------------------------
// Keyboard and mouse

void PlainTextView::keyPressEvent(QKeyEvent* e)
{
    layout_.trim();
    control_.keyPress(e);
}

void PlainTextView::mousePressEvent(QMouseEvent* e)
{
    // Where the clipboard has a selection, the press is taken and the paste happens on release.
    if (e->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        e->accept();  // pastes on release
        return;
    }
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    // Text being composed is committed before the caret moves away from it.
    control_.commitPreedit();
    const QPoint at = e->position().toPoint();
    // Near the double click in the text, not on the screen: the view may have scrolled.
    if (tripleClick_.isActive() && top_ == tripleClickTop_ &&
        (at - tripleClickAt_).manhattanLength() < QApplication::startDragDistance()) {
        // A third press within the window selects the line holding the caret.
        tripleClick_.stop();
        control_.selectLineAtCaret();
        return;
    }
    // Shift extends the selection from the anchor.
    control_.press(posAt(at), e->modifiers() & Qt::ShiftModifier);
}

void PlainTextView::mouseMoveEvent(QMouseEvent* e)
{
    // Moves with no left button held do nothing.
    if (!(e->buttons() & Qt::LeftButton))
        return;
    control_.drag(posAt(e->position().toPoint()));
}

void PlainTextView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        // After a left release the selection goes to the primary selection clipboard.
        control_.setPrimarySelection();
        return;
    }
    if (e->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        e->accept();
        control_.pasteSelectionAt(posAt(e->position().toPoint()));
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(e);
}

void PlainTextView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    control_.selectWordAt(posAt(e->position().toPoint()));
    // The point and top_ are kept so the third click is matched in text coordinates.
    tripleClickAt_ = e->position().toPoint();
    tripleClickTop_ = top_;
    tripleClick_.start(QApplication::doubleClickInterval(), this);
}

// ---------------------------------------------------------------------------------------
// Input method

void PlainTextView::inputMethodEvent(QInputMethodEvent* e) { control_.inputMethodEvent(e); }

void PlainTextView::preeditChanged()
{
    ensureCursorVisible();
    viewport()->update();
}

QVariant PlainTextView::inputMethodQuery(Qt::InputMethodQuery q) const
{
    bringInLater();
    switch (q) {
    case Qt::ImCursorRectangle: {
        const QRect r = cursorRect();
        // With the caret off screen, the input method gets a box at the top left of the view
        // instead of an empty one.
        return r.isEmpty() ? QRect(kMargin, 0, 1, lineHeight()) : r;
    }
    case Qt::ImEnabled:
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
    case Qt::ImMaximumTextLength: return control_.inputMethodQuery(q);
    default: return QAbstractScrollArea::inputMethodQuery(q);
    }
}
