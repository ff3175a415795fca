#include "PlainTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <unordered_map>

namespace {

constexpr int kMargin = 4;
constexpr size_t kCachedLayouts = 512;

// CRLF, CR, U+2028 and U+2029 as LF: the line index knows only LF.
QString normalized(const QString& t)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(t.constData());
    const char16_t* end = p + t.size();
    bool clean = true;
    for (const char16_t* q = p; q < end; ++q)
        if (*q == u'\r' || *q == 0x2028 || *q == 0x2029) {
            clean = false;
            break;
        }
    if (clean)
        return t;
    QString out;
    out.reserve(t.size());
    for (const char16_t* q = p; q < end; ++q) {
        if (*q == u'\r') {
            out += u'\n';
            if (q + 1 < end && q[1] == u'\n')
                ++q;
        } else if (*q == 0x2028 || *q == 0x2029) {
            out += u'\n';
        } else {
            out += QChar(*q);
        }
    }
    return out;
}

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

} // namespace

// Layouts of recently painted lines, keyed by where the line starts and how long it is;
// any edit but an append clears it.
struct PlainTextView::LayoutCache {
    struct Entry {
        qsizetype length;
        std::unique_ptr<QTextLayout> layout;
    };
    std::unordered_map<qsizetype, Entry> byStart;
};

PlainTextView::PlainTextView(QWidget* parent) : QAbstractScrollArea(parent), cache_(std::make_unique<LayoutCache>())
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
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
    text_ = normalized(t);
    starts_.assign(1, 0);
    indexAppended(0);
    cursor_ = anchor_ = 0;
    wantedX_ = -1;
    hOffset_ = 0;
    undo_.clear();
    redo_.clear();
    typing_ = false;
    cache_->byStart.clear();
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    Q_EMIT textChanged();
}

void PlainTextView::appendText(const QString& t)
{
    if (t.isEmpty())
        return;
    const qsizetype from = text_.size();
    const size_t lines = starts_.size();
    text_ += t;
    // Appended as it comes, indexed in the same pass that looks for line endings to
    // convert; only text that holds one is converted, then indexed again.
    if (!indexAppended(from)) {
        starts_.resize(lines);
        text_.truncate(from);
        text_ += normalized(t);
        indexAppended(from);
    }
    // The program's output is not the user's to undo piece by piece.
    undo_.clear();
    redo_.clear();
    typing_ = false;
    updateScrollBars();
    // Only the last line shown may have changed; new lines below it show when scrolled to.
    const qsizetype first = verticalScrollBar()->value();
    if (lineOf(from) < first + visibleLines() + 1)
        viewport()->update();
    Q_EMIT textChanged();
}

bool PlainTextView::indexAppended(qsizetype from)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text_.constData());
    const qsizetype n = text_.size();
    qsizetype i = from;
#ifdef __SSE2__
    // Eight characters at a time: most hold no line ending at all.
    const __m128i lf = _mm_set1_epi16('\n'), cr = _mm_set1_epi16('\r');
    const __m128i one = _mm_set1_epi16(1), separator = _mm_set1_epi16(short(0x2029));
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i odd = _mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(_mm_or_si128(v, one), separator));
        if (_mm_movemask_epi8(odd))
            return false;
        unsigned ends = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(v, lf)));
        while (ends) {
            const int bit = __builtin_ctz(ends);
            starts_.push_back(i + bit / 2 + 1);
            ends &= ~(3u << bit);
        }
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == u'\n')
            starts_.push_back(i + 1);
        else if (p[i] == u'\r' || p[i] == 0x2028 || p[i] == 0x2029)
            return false;
    }
    return true;
}

qsizetype PlainTextView::lineOf(qsizetype pos) const
{
    return qsizetype(std::upper_bound(starts_.begin(), starts_.end(), pos) - starts_.begin()) - 1;
}

qsizetype PlainTextView::lineLength(qsizetype line) const
{
    const qsizetype end = size_t(line + 1) < starts_.size() ? starts_[size_t(line + 1)] - 1 : text_.size();
    return end - lineStart(line);
}

QString PlainTextView::lineText(qsizetype line) const
{
    return text_.mid(lineStart(line), lineLength(line));
}

void PlainTextView::replaceRange(qsizetype from, qsizetype to, const QString& withRaw, bool record, bool mergeTyping)
{
    const QString with = normalized(withRaw);
    if (from == to && with.isEmpty())
        return;
    if (record) {
        const bool merge = mergeTyping && typing_ && !undo_.empty() && from == to &&
                           undo_.back().pos + undo_.back().inserted.size() == from && !with.contains(u'\n');
        if (merge) {
            undo_.back().inserted += with;
        } else {
            undo_.push_back({from, text_.mid(from, to - from), with, cursor_, anchor_});
        }
        typing_ = mergeTyping;
        redo_.clear();
    }
    const qsizetype firstLine = lineOf(from);
    text_.replace(from, to - from, with);
    // Lines from the edited one on are re-indexed; those before it keep their starts.
    const qsizetype delta = with.size() - (to - from);
    auto tail = std::upper_bound(starts_.begin(), starts_.end(), to);
    std::vector<qsizetype> rest(tail, starts_.end());
    starts_.erase(starts_.begin() + firstLine + 1, starts_.end());
    for (qsizetype i = 0; i < with.size(); ++i)
        if (with.at(i) == u'\n')
            starts_.push_back(from + i + 1);
    for (qsizetype s : rest)
        starts_.push_back(s + delta);
    cache_->byStart.clear();
    cursor_ = anchor_ = from + with.size();
    updateScrollBars();
    cursorMoved();
    Q_EMIT textChanged();
}

// ---------------------------------------------------------------------------------------
// Geometry

int PlainTextView::lineHeight() const { return qMax(1, fontMetrics().lineSpacing()); }

int PlainTextView::visibleLines() const { return qMax(1, viewport()->height() / lineHeight()); }

void PlainTextView::updateScrollBars()
{
    QScrollBar* v = verticalScrollBar();
    const qsizetype max = qMax<qsizetype>(0, lineCount() - visibleLines());
    v->setRange(0, int(qMin<qsizetype>(max, INT_MAX)));
    v->setPageStep(visibleLines());
}

QTextLayout* PlainTextView::layoutFor(qsizetype line) const
{
    const qsizetype start = lineStart(line), length = lineLength(line);
    auto it = cache_->byStart.find(start);
    if (it != cache_->byStart.end() && it->second.length == length)
        return it->second.layout.get();
    if (cache_->byStart.size() >= kCachedLayouts)
        cache_->byStart.clear();
    auto layout = std::make_unique<QTextLayout>(text_.mid(start, length), font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine l = layout->createLine();
    if (l.isValid()) {
        l.setLineWidth(0);
        l.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    QTextLayout* result = layout.get();
    cache_->byStart[start] = {length, std::move(layout)};
    return result;
}

qreal PlainTextView::xOf(qsizetype pos) const
{
    const qsizetype line = lineOf(pos);
    QTextLayout* layout = layoutFor(line);
    if (layout->lineCount() == 0)
        return 0;
    return layout->lineAt(0).cursorToX(int(pos - lineStart(line)));
}

qsizetype PlainTextView::posAt(const QPoint& p) const
{
    qsizetype line = verticalScrollBar()->value() + qMax(0, p.y()) / lineHeight();
    if (p.y() < 0)
        line = verticalScrollBar()->value() - 1;
    line = qBound<qsizetype>(0, line, lineCount() - 1);
    QTextLayout* layout = layoutFor(line);
    if (layout->lineCount() == 0)
        return lineStart(line);
    const int col = layout->lineAt(0).xToCursor(p.x() + hOffset_ - kMargin);
    return lineStart(line) + qBound<qsizetype>(0, qsizetype(col), lineLength(line));
}

void PlainTextView::ensureCursorVisible()
{
    QScrollBar* v = verticalScrollBar();
    const qsizetype line = lineOf(cursor_);
    if (line < v->value())
        v->setValue(int(line));
    else if (line >= v->value() + visibleLines())
        v->setValue(int(line - visibleLines() + 1));
    const int x = int(xOf(cursor_));
    const int width = viewport()->width() - 2 * kMargin;
    if (x < hOffset_)
        hOffset_ = qMax(0, x - width / 3);
    else if (x > hOffset_ + width)
        hOffset_ = x - width + width / 3;
}

// ---------------------------------------------------------------------------------------
// Painting

void PlainTextView::paintEvent(QPaintEvent* e)
{
    QPainter p(viewport());
    const int h = lineHeight();
    const qsizetype first = verticalScrollBar()->value();
    const qsizetype last = qMin(lineCount() - 1, first + e->rect().bottom() / h + 1);
    const qsizetype selFrom = qMin(cursor_, anchor_), selTo = qMax(cursor_, anchor_);
    const QPalette& pal = palette();
    p.setPen(pal.color(QPalette::Text));
    QTextCharFormat selected;
    selected.setBackground(pal.brush(QPalette::Highlight));
    selected.setForeground(pal.brush(QPalette::HighlightedText));
    for (qsizetype line = first + qMax(0, e->rect().top() / h); line <= last; ++line) {
        const QPointF at(kMargin - hOffset_, (line - first) * h);
        const qsizetype start = lineStart(line), length = lineLength(line);
        QTextLayout* layout = layoutFor(line);
        QList<QTextLayout::FormatRange> ranges;
        if (selFrom < selTo && selFrom <= start + length && selTo > start) {
            const qsizetype a = qMax(selFrom, start) - start, b = qMin(selTo, start + length) - start;
            if (b > a)
                ranges.append({int(a), int(b - a), selected});
            // The line ending is selected too: show it as a small block.
            if (selTo > start + length) {
                const qreal x = layout->lineCount() ? layout->lineAt(0).cursorToX(int(length)) : 0;
                p.fillRect(QRectF(at.x() + x, at.y(), fontMetrics().averageCharWidth() / 2.0 + 1, h),
                           pal.brush(QPalette::Highlight));
            }
        }
        layout->draw(&p, at, ranges);
        if (cursorOn_ && !readOnly_ && hasFocus() && cursor_ >= start && cursor_ <= start + length)
            layout->drawCursor(&p, at, int(cursor_ - start), 1);
    }
}

void PlainTextView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
}

void PlainTextView::scrollContentsBy(int, int) { viewport()->update(); }

void PlainTextView::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        cache_->byStart.clear();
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
    cursor_ = qBound<qsizetype>(0, pos, text_.size());
    if (!keepAnchor)
        anchor_ = cursor_;
    typing_ = false;
    cursorMoved();
}

void PlainTextView::cursorMoved()
{
    ensureCursorVisible();
    restartBlink();
    viewport()->update();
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
    if (e->timerId() != blink_.timerId()) {
        QAbstractScrollArea::timerEvent(e);
        return;
    }
    cursorOn_ = !cursorOn_;
    const qsizetype line = lineOf(cursor_) - verticalScrollBar()->value();
    if (line >= 0 && line <= visibleLines())
        viewport()->update(0, int(line) * lineHeight(), viewport()->width(), lineHeight());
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
    const qsizetype from = qMin(cursor_, anchor_), to = qMax(cursor_, anchor_);
    return text_.mid(from, to - from);
}

qsizetype PlainTextView::wordStart(qsizetype pos) const
{
    while (pos > 0 && !isWordChar(text_.at(pos - 1)))
        --pos;
    while (pos > 0 && isWordChar(text_.at(pos - 1)))
        --pos;
    return pos;
}

qsizetype PlainTextView::wordEnd(qsizetype pos) const
{
    const qsizetype n = text_.size();
    while (pos < n && !isWordChar(text_.at(pos)))
        ++pos;
    while (pos < n && isWordChar(text_.at(pos)))
        ++pos;
    return pos;
}

void PlainTextView::moveVertically(qsizetype lines, bool keepAnchor)
{
    if (wantedX_ < 0)
        wantedX_ = xOf(cursor_);
    const qsizetype target = qBound<qsizetype>(0, lineOf(cursor_) + lines, lineCount() - 1);
    QTextLayout* layout = layoutFor(target);
    const int col = layout->lineCount() ? layout->lineAt(0).xToCursor(wantedX_) : 0;
    const qreal keep = wantedX_;
    setCursorPosition(lineStart(target) + qBound<qsizetype>(0, qsizetype(col), lineLength(target)), keepAnchor);
    wantedX_ = keep;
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
    if (readOnly_)
        return;
    replaceRange(qMin(cursor_, anchor_), qMax(cursor_, anchor_), t, true);
}

void PlainTextView::removeSelectedText()
{
    if (readOnly_ || !hasSelection())
        return;
    replaceRange(qMin(cursor_, anchor_), qMax(cursor_, anchor_), QString(), true);
}

void PlainTextView::copy()
{
    if (hasSelection())
        QApplication::clipboard()->setText(selectedText());
}

void PlainTextView::cut()
{
    if (readOnly_ || !hasSelection())
        return;
    copy();
    removeSelectedText();
}

void PlainTextView::paste()
{
    if (canPaste())
        insertText(QApplication::clipboard()->text());
}

void PlainTextView::selectAll()
{
    anchor_ = 0;
    cursor_ = text_.size();
    typing_ = false;
    cursorMoved();
}

void PlainTextView::undo()
{
    if (readOnly_ || undo_.empty())
        return;
    Edit e = std::move(undo_.back());
    undo_.pop_back();
    replaceRange(e.pos, e.pos + e.inserted.size(), e.removed, false);
    cursor_ = e.cursorBefore;
    anchor_ = e.anchorBefore;
    cursorMoved();
    redo_.push_back(std::move(e));
}

void PlainTextView::redo()
{
    if (readOnly_ || redo_.empty())
        return;
    Edit e = std::move(redo_.back());
    redo_.pop_back();
    replaceRange(e.pos, e.pos + e.removed.size(), e.inserted, false);
    undo_.push_back(std::move(e));
}

// ---------------------------------------------------------------------------------------
// Keyboard and mouse

void PlainTextView::keyPressEvent(QKeyEvent* e)
{
    struct Move {
        QKeySequence::StandardKey move, select;
    };
    const qsizetype line = lineOf(cursor_);
    auto target = [&](QKeySequence::StandardKey k) -> qsizetype {
        switch (k) {
        case QKeySequence::MoveToNextChar: return cursor_ + 1;
        case QKeySequence::MoveToPreviousChar: return cursor_ - 1;
        case QKeySequence::MoveToNextWord: return wordEnd(cursor_);
        case QKeySequence::MoveToPreviousWord: return wordStart(cursor_);
        case QKeySequence::MoveToStartOfLine:
        case QKeySequence::MoveToStartOfBlock: return lineStart(line);
        case QKeySequence::MoveToEndOfLine:
        case QKeySequence::MoveToEndOfBlock: return lineStart(line) + lineLength(line);
        case QKeySequence::MoveToStartOfDocument: return 0;
        case QKeySequence::MoveToEndOfDocument: return text_.size();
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
            // Left and right without Shift collapse a selection to its edge.
            if (!select && hasSelection() &&
                (m.move == QKeySequence::MoveToNextChar || m.move == QKeySequence::MoveToPreviousChar)) {
                setCursorPosition(m.move == QKeySequence::MoveToNextChar ? qMax(cursor_, anchor_)
                                                                         : qMin(cursor_, anchor_));
            } else {
                setCursorPosition(target(m.move), select);
            }
            wantedX_ = -1;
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
    if (e->matches(QKeySequence::Delete) || e->key() == Qt::Key_Backspace) {
        if (hasSelection())
            return removeSelectedText();
        const bool back = e->key() == Qt::Key_Backspace;
        if (back ? cursor_ == 0 : cursor_ == text_.size())
            return;
        qsizetype from = back ? cursor_ - 1 : cursor_, to = from + 1;
        // A surrogate pair goes as one character.
        if (back && from > 0 && text_.at(from).isLowSurrogate() && text_.at(from - 1).isHighSurrogate())
            --from;
        if (!back && to < text_.size() && text_.at(from).isHighSurrogate() && text_.at(to).isLowSurrogate())
            ++to;
        replaceRange(from, to, QString(), true);
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        replaceRange(qMin(cursor_, anchor_), qMax(cursor_, anchor_), QStringLiteral("\n"), true);
        return;
    }
    const QString typed = e->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        replaceRange(qMin(cursor_, anchor_), qMax(cursor_, anchor_), typed, true, !hasSelection());
        return;
    }
    e->ignore();
}

void PlainTextView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    wantedX_ = -1;
    setCursorPosition(posAt(e->position().toPoint()), e->modifiers() & Qt::ShiftModifier);
}

void PlainTextView::mouseMoveEvent(QMouseEvent* e)
{
    if (!(e->buttons() & Qt::LeftButton))
        return;
    wantedX_ = -1;
    setCursorPosition(posAt(e->position().toPoint()), true);
}

void PlainTextView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const qsizetype pos = posAt(e->position().toPoint());
    qsizetype from = pos, to = pos;
    while (from > 0 && isWordChar(text_.at(from - 1)))
        --from;
    while (to < text_.size() && isWordChar(text_.at(to)))
        ++to;
    anchor_ = from;
    cursor_ = to;
    typing_ = false;
    cursorMoved();
}

void PlainTextView::inputMethodEvent(QInputMethodEvent* e)
{
    if (!readOnly_ && !e->commitString().isEmpty())
        insertText(e->commitString());
    e->accept();
}

QVariant PlainTextView::inputMethodQuery(Qt::InputMethodQuery q) const
{
    switch (q) {
    case Qt::ImCursorRectangle: {
        const int y = int(lineOf(cursor_) - verticalScrollBar()->value()) * lineHeight();
        return QRect(int(xOf(cursor_)) + kMargin - hOffset_, y, 1, lineHeight());
    }
    case Qt::ImCursorPosition: return int(cursor_ - lineStart(lineOf(cursor_)));
    case Qt::ImSurroundingText: return lineText(lineOf(cursor_));
    case Qt::ImCurrentSelection: return selectedText();
    default: return QAbstractScrollArea::inputMethodQuery(q);
    }
}
