#include "PlainTextView.h"

#include "Strings.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <unordered_map>

namespace {

constexpr int kMargin = 4;
constexpr size_t kCachedLayouts = 512;
// A line longer than this is laid out piece by piece; a piece ends at a space near this
// length when there is one, so the forced break looks like any other wrap.
constexpr qsizetype kPiece = 4096;
constexpr qsizetype kPieceLookBack = 512;

// CRLF and CR as LF: the line index knows only LF. U+2028 and U+2029 are characters of
// their line, not line endings.
QString normalized(const QString& t)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(t.constData());
    const char16_t* end = p + t.size();
    bool clean = true;
    for (const char16_t* q = p; q < end; ++q)
        if (*q == u'\r') {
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
        } else {
            out += QChar(*q);
        }
    }
    return out;
}

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// A character that may not start a piece: it belongs to the one before it.
bool continuesCluster(QChar c)
{
    return c.isLowSurrogate() || c.isMark() || c.unicode() == 0x200D || (c.unicode() >= 0xFE00 && c.unicode() <= 0xFE0F);
}

// The first code point of a typed text.
char32_t firstCodePoint(const QString& t)
{
    if (t.size() >= 2 && t.at(0).isHighSurrogate() && t.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(t.at(0), t.at(1));
    return t.isEmpty() ? 0 : t.at(0).unicode();
}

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
    const QString old = text_;
    text_ = normalized(t);
    starts_.assign(1, 0);
    indexAppended(0);
    longLines_.clear();
    longFrom_ = 0;
    cursor_ = anchor_ = 0;
    wantedX_ = -1;
    top_ = Row();
    preedit_.clear();
    undo_.clear();
    redo_.clear();
    typing_ = false;
    cache_->clear();
    updateScrollBars();
    settingScroll_ = true;
    verticalScrollBar()->setValue(0);
    settingScroll_ = false;
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent ev(this, 0, old, text_);
        QAccessible::updateAccessibility(&ev);
    }
    Q_EMIT textChanged();
}

void PlainTextView::appendText(const QString& t)
{
    if (t.isEmpty())
        return;
    const qsizetype from = text_.size();
    const size_t lines = starts_.size();
    longFrom_ = qMin(longFrom_, lineOf(from));
    text_ += t;
    // Appended as it comes, indexed in the same pass that looks for CRs to convert; only
    // text that holds one is converted, then indexed again.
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
    if (lineOf(from) < top_.line + visibleLines() + 1)
        viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextInsertEvent ev(this, accessibleOffset(from), text_.mid(from));
        QAccessible::updateAccessibility(&ev);
    }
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
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(v, cr)))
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
        else if (p[i] == u'\r')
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

void PlainTextView::replace(qsizetype from, qsizetype to, const QString& with)
{
    if (readOnly_)
        return;
    from = qBound<qsizetype>(0, from, text_.size());
    to = qBound<qsizetype>(from, to, text_.size());
    replaceRange(from, to, with, true);
}

void PlainTextView::replaceRange(qsizetype from, qsizetype to, const QString& withRaw, bool record, bool mergeTyping)
{
    const QString with = normalized(withRaw);
    if (from == to && with.isEmpty())
        return;
    const QString removed = text_.mid(from, to - from);
    if (record) {
        const bool merge = mergeTyping && typing_ && !undo_.empty() && from == to &&
                           undo_.back().pos + undo_.back().inserted.size() == from && !with.contains(u'\n');
        if (merge) {
            undo_.back().inserted += with;
        } else {
            undo_.push_back({from, removed, with, cursor_, anchor_});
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
    longFrom_ = qMin(longFrom_, firstLine);
    cache_->clear();
    cursor_ = anchor_ = from + with.size();
    if (top_.line >= lineCount())
        top_ = Row{lineCount() - 1, 0, 0};
    if (top_.piece >= pieceCount(top_.line))
        top_ = Row{top_.line, 0, 0};
    updateScrollBars();
    if (QAccessible::isActive()) {
        if (removed.isEmpty()) {
            QAccessibleTextInsertEvent ev(this, accessibleOffset(from), with);
            QAccessible::updateAccessibility(&ev);
        } else if (with.isEmpty()) {
            QAccessibleTextRemoveEvent ev(this, accessibleOffset(from), removed);
            QAccessible::updateAccessibility(&ev);
        } else {
            QAccessibleTextUpdateEvent ev(this, accessibleOffset(from), removed, with);
            QAccessible::updateAccessibility(&ev);
        }
    }
    cursorMoved();
    Q_EMIT textChanged();
}

// ---------------------------------------------------------------------------------------
// Pieces and layouts

qsizetype PlainTextView::pieceCount(qsizetype line) const
{
    const qsizetype len = lineLength(line);
    return len == 0 ? 1 : (len - 1) / kPiece + 1;
}

qsizetype PlainTextView::pieceStart(qsizetype line, qsizetype piece) const
{
    const qsizetype start = lineStart(line);
    if (piece == 0)
        return start;
    // Found from the text around the nominal start alone, so any piece is found at once.
    const qsizetype nominal = start + piece * kPiece;
    const qsizetype floor = nominal - kPieceLookBack;
    for (qsizetype p = nominal; p > floor; --p)
        if (text_.at(p - 1).isSpace() && !text_.at(p).isSpace())
            return p;
    qsizetype p = nominal;
    while (p > floor && continuesCluster(text_.at(p)))
        --p;
    return p;
}

qsizetype PlainTextView::pieceEnd(qsizetype line, qsizetype piece) const
{
    return piece + 1 < pieceCount(line) ? pieceStart(line, piece + 1) : lineEnd(line);
}

void PlainTextView::pieceOf(qsizetype pos, qsizetype* line, qsizetype* piece) const
{
    *line = lineOf(pos);
    const qsizetype offset = pos - lineStart(*line);
    qsizetype k = qMin(offset / kPiece, pieceCount(*line) - 1);
    while (k > 0 && pos < pieceStart(*line, k))
        --k;
    *piece = k;
}

int PlainTextView::wrapWidth() const { return qMax(1, viewport()->width() - 2 * kMargin); }

bool PlainTextView::preeditIn(qsizetype line, qsizetype piece) const
{
    if (preedit_.isEmpty())
        return false;
    qsizetype l = 0, k = 0;
    pieceOf(cursor_, &l, &k);
    return l == line && k == piece;
}

int PlainTextView::toLayout(qsizetype line, qsizetype piece, qsizetype pos) const
{
    const qsizetype start = pieceStart(line, piece);
    qsizetype p = pos - start;
    if (preeditIn(line, piece) && pos > cursor_)
        p += preedit_.size();
    return int(p);
}

qsizetype PlainTextView::fromLayout(qsizetype line, qsizetype piece, int lpos) const
{
    const qsizetype start = pieceStart(line, piece);
    qsizetype p = start + lpos;
    if (preeditIn(line, piece) && p > cursor_)
        p = qMax(cursor_, p - preedit_.size());
    return qBound(start, p, pieceEnd(line, piece));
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
    const qsizetype start = pieceStart(line, piece), length = pieceEnd(line, piece) - start;
    const bool preedit = preeditIn(line, piece);
    auto it = cache_->byStart.find(start);
    if (it != cache_->byStart.end() && it->second.length == length)
        return it->second.layout.get();
    QString shown = text_.mid(start, length);
    _SeparatorsAsBlanks(shown);
    auto layout = std::make_unique<QTextLayout>(shown, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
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
    for (qsizetype k = 0; k < pieceCount(line); ++k)
        rows += qMax(1, layoutFor(line, k)->lineCount());
    return rows;
}

void PlainTextView::indexLongLines() const
{
    if (longFrom_ >= lineCount())
        return;
    while (!longLines_.empty() && longLines_.back().line >= longFrom_)
        longLines_.pop_back();
    qsizetype extra = longLines_.empty() ? 0 : longLines_.back().extraBefore + longLines_.back().pieces - 1;
    for (qsizetype line = longFrom_; line < lineCount(); ++line) {
        if (lineLength(line) <= kPiece)
            continue;
        const qsizetype pieces = pieceCount(line);
        longLines_.push_back({line, extra, pieces});
        extra += pieces - 1;
    }
    longFrom_ = lineCount();
}

qsizetype PlainTextView::unitOf(qsizetype line, qsizetype piece) const
{
    indexLongLines();
    auto it = std::lower_bound(longLines_.begin(), longLines_.end(), line,
                               [](const LongLine& l, qsizetype v) { return l.line < v; });
    const qsizetype extraBefore = it == longLines_.begin() ? 0 : std::prev(it)->extraBefore + std::prev(it)->pieces - 1;
    return line + extraBefore + piece;
}

void PlainTextView::fromUnit(qsizetype unit, qsizetype* line, qsizetype* piece) const
{
    indexLongLines();
    auto it = std::upper_bound(longLines_.begin(), longLines_.end(), unit,
                               [](qsizetype v, const LongLine& l) { return v < l.line + l.extraBefore; });
    *piece = 0;
    if (it == longLines_.begin()) {
        *line = unit;
    } else {
        const LongLine& l = *std::prev(it);
        if (unit < l.line + l.extraBefore + l.pieces) {
            *line = l.line;
            *piece = unit - l.line - l.extraBefore;
        } else {
            *line = unit - l.extraBefore - l.pieces + 1;
        }
    }
    if (*line >= lineCount()) {
        *line = lineCount() - 1;
        *piece = 0;
    }
}

// ---------------------------------------------------------------------------------------
// Rows

PlainTextView::Row PlainTextView::rowOf(qsizetype pos, bool caret) const
{
    Row r;
    pieceOf(pos, &r.line, &r.piece);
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
    if (r.piece + 1 < pieceCount(r.line)) {
        r = Row{r.line, r.piece + 1, 0};
        return true;
    }
    if (r.line + 1 < lineCount()) {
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
        r.piece = pieceCount(r.line) - 1;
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
        return pieceStart(r.line, r.piece);
    return fromLayout(r.line, r.piece, layout->lineAt(r.row).textStart());
}

qsizetype PlainTextView::rowEndPos(const Row& r) const
{
    QTextLayout* layout = layoutFor(r.line, r.piece);
    const bool lastOfLine = r.row >= layout->lineCount() - 1 && r.piece == pieceCount(r.line) - 1;
    if (r.row >= layout->lineCount() || lastOfLine)
        return pieceEnd(r.line, r.piece);
    const QTextLine l = layout->lineAt(r.row);
    qsizetype end = fromLayout(r.line, r.piece, l.textStart() + l.textLength());
    // The caret stays on a wrapped row: before the space the row was broken at.
    if (end > rowStartPos(r) && text_.at(end - 1).isSpace())
        --end;
    return end;
}

qsizetype PlainTextView::posInRow(const Row& r, qreal x) const
{
    QTextLayout* layout = layoutFor(r.line, r.piece);
    if (r.row >= layout->lineCount())
        return pieceStart(r.line, r.piece);
    const qsizetype pos = fromLayout(r.line, r.piece, layout->lineAt(r.row).xToCursor(x));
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
    const Row r = rowOf(pos);
    *from = rowStartPos(r);
    QTextLayout* layout = layoutFor(r.line, r.piece);
    if (r.row + 1 < layout->lineCount())
        *to = fromLayout(r.line, r.piece, layout->lineAt(r.row + 1).textStart());
    else
        *to = pieceEnd(r.line, r.piece);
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
    const qsizetype last = lineCount() - 1;
    Row r{last, pieceCount(last) - 1, 0};
    r.row = qMax(0, layoutFor(r.line, r.piece)->lineCount() - 1);
    for (int i = 1; i < visibleLines() && previousRow(r); ++i) {
    }
    maxTop_ = r;
    if (maxTop_ < top_)
        top_ = maxTop_;
    QScrollBar* v = verticalScrollBar();
    settingScroll_ = true;
    v->setRange(0, int(qMin<qsizetype>(unitOf(maxTop_.line, maxTop_.piece), INT_MAX)));
    v->setPageStep(visibleLines());
    v->setValue(int(qMin<qsizetype>(unitOf(top_.line, top_.piece), INT_MAX)));
    settingScroll_ = false;
}

void PlainTextView::setTop(const Row& r)
{
    top_ = qMin(r, maxTop_);
    settingScroll_ = true;
    verticalScrollBar()->setValue(int(qMin<qsizetype>(unitOf(top_.line, top_.piece), INT_MAX)));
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
        fromUnit(verticalScrollBar()->value(), &r.line, &r.piece);
        // At the end of the bar the end of the text shows, also inside a tall piece.
        top_ = verticalScrollBar()->value() >= verticalScrollBar()->maximum() ? maxTop_ : qMin(r, maxTop_);
        viewport()->update();
    }
}

void PlainTextView::wheelEvent(QWheelEvent* e)
{
    const int steps = e->angleDelta().y() / 40;  // three rows a notch
    if (steps == 0) {
        e->ignore();
        return;
    }
    scrollRows(-steps);
    e->accept();
}

void PlainTextView::ensureCursorVisible() { ensureVisible(cursor_, true); }

void PlainTextView::ensureVisible(qsizetype pos, bool caret)
{
    const Row c = rowOf(qBound<qsizetype>(0, pos, text_.size()), caret);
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
    if (!viewport()->rect().contains(p))
        return -1;
    return posAt(p);
}

QRect PlainTextView::characterRect(qsizetype pos) const
{
    if (pos < 0 || pos >= text_.size())
        return {};
    const Row r = rowOf(pos);
    int y = 0;
    const QTextLine l = shownLine(r, &y);
    if (!l.isValid())
        return {};
    const int lpos = toLayout(r.line, r.piece, pos);
    const qreal x1 = l.cursorToX(lpos);
    const qreal x2 = text_.at(pos) == u'\n' ? x1 + fontMetrics().averageCharWidth() : l.cursorToX(lpos + 1);
    return QRect(int(qMin(x1, x2)) + kMargin, y, qMax(1, int(qAbs(x2 - x1))), lineHeight());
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
    while (y <= bottom && line < lineCount()) {
        QTextLayout* layout = layoutFor(line, piece);
        const QPointF at(kMargin, y);
        const qsizetype start = pieceStart(line, piece), end = pieceEnd(line, piece);
        const bool lastPiece = piece + 1 >= pieceCount(line);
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
    const bool hadSelection = hasSelection();
    cursor_ = qBound<qsizetype>(0, pos, text_.size());
    if (!keepAnchor)
        anchor_ = cursor_;
    typing_ = false;
    cursorMoved();
    if (QAccessible::isActive() && (hadSelection || hasSelection())) {
        QAccessibleTextSelectionEvent ev(this, accessibleOffset(qMin(cursor_, anchor_)), accessibleOffset(qMax(cursor_, anchor_)));
        ev.setCursorPosition(accessibleOffset(cursor_));
        QAccessible::updateAccessibility(&ev);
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
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent ev(this, accessibleOffset(cursor_));
        QAccessible::updateAccessibility(&ev);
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
    const qsizetype from = qMin(cursor_, anchor_), to = qMax(cursor_, anchor_);
    return text_.mid(from, to - from);
}

// The next or previous place for the caret: by grapheme, or to the start of a word as the
// one-line field does. A line ending is one step.
qsizetype PlainTextView::nextPosition(qsizetype pos, bool words) const
{
    if (pos >= text_.size())
        return text_.size();
    qsizetype line = 0, piece = 0;
    pieceOf(pos, &line, &piece);
    if (pos == lineEnd(line))
        return pos + 1;
    const int lpos = toLayout(line, piece, pos);
    const int next = layoutFor(line, piece)->nextCursorPosition(lpos, words ? QTextLayout::SkipWords
                                                                             : QTextLayout::SkipCharacters);
    return next > lpos ? fromLayout(line, piece, next) : pieceEnd(line, piece);
}

qsizetype PlainTextView::previousPosition(qsizetype pos, bool words) const
{
    if (pos <= 0)
        return 0;
    qsizetype line = 0, piece = 0;
    pieceOf(pos, &line, &piece);
    if (pos == lineStart(line))
        return pos - 1;
    if (pos == pieceStart(line, piece))
        --piece;
    const int lpos = toLayout(line, piece, pos);
    const int prev = layoutFor(line, piece)->previousCursorPosition(lpos, words ? QTextLayout::SkipWords
                                                                                 : QTextLayout::SkipCharacters);
    return prev < lpos ? fromLayout(line, piece, prev) : pieceStart(line, piece);
}

void PlainTextView::moveVertically(qsizetype rows, bool keepAnchor)
{
    if (wantedX_ < 0)
        wantedX_ = xOf(cursor_);
    Row r = rowOf(cursor_);
    for (; rows > 0 && nextRow(r); --rows) {
    }
    for (; rows < 0 && previousRow(r); ++rows) {
    }
    const qreal keep = wantedX_;
    setCursorPosition(posInRow(r, wantedX_), keepAnchor);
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
        case QKeySequence::MoveToStartOfBlock: return lineStart(lineOf(cursor_));
        case QKeySequence::MoveToEndOfBlock: return lineEnd(lineOf(cursor_));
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
        // Backspace takes one character back, so an accent can be typed again; Delete
        // takes the whole character the caret stands before.
        qsizetype from = cursor_, to = cursor_;
        if (back) {
            from = cursor_ - 1;
            if (from > 0 && text_.at(from).isLowSurrogate() && text_.at(from - 1).isHighSurrogate())
                --from;
        } else {
            to = nextPosition(cursor_, false);
        }
        replaceRange(from, to, QString(), true);
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        replaceRange(qMin(cursor_, anchor_), qMax(cursor_, anchor_), QStringLiteral("\n"), true);
        return;
    }
    QString typed = e->text();
    if (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        e->ignore();
        return;
    }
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
    if (!typed.isEmpty() && QChar::isPrint(firstCodePoint(typed))) {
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
    if (!preedit_.isEmpty())
        QGuiApplication::inputMethod()->commit();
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
    if (readOnly_) {
        e->ignore();
        return;
    }
    const bool hadPreedit = !preedit_.isEmpty();
    preedit_.clear();
    preeditCursor_ = 0;
    cache_->clear();
    if (!e->commitString().isEmpty() || e->replacementLength() > 0) {
        qsizetype from = qMin(cursor_, anchor_), to = qMax(cursor_, anchor_);
        if (e->replacementLength() > 0 || e->replacementStart() != 0) {
            from = qBound<qsizetype>(0, cursor_ + e->replacementStart(), text_.size());
            to = qBound<qsizetype>(from, from + e->replacementLength(), text_.size());
        }
        replaceRange(from, to, e->commitString(), true, from == to);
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
    const qsizetype line = lineOf(cursor_);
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
        const qsizetype from = qMax(lineStart(line), cursor_ - 1000);
        const qsizetype to = qMin(lineEnd(line), cursor_ + 1000);
        if (q == Qt::ImSurroundingText)
            return text_.mid(from, to - from);
        const qsizetype at = q == Qt::ImCursorPosition ? cursor_ : qBound(from, anchor_, to);
        return int(at - from);
    }
    case Qt::ImCurrentSelection: return selectedText();
    case Qt::ImMaximumTextLength: return QVariant();
    default: return QAbstractScrollArea::inputMethodQuery(q);
    }
}
