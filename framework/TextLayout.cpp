/*
 * Lays out each piece of a TextBuffer's lines with QTextLayout only when asked, at the width the
 * callback reports, and caches each layout by the piece's start position. Every question goes
 * through layoutFor, which reuses a cached entry only while the width and the piece's length are
 * unchanged. The composed text lives only in the layout of the piece holding the caret, so
 * toLayout and fromLayout shift positions past it, and setCaret and setPreedit clear the cache so
 * that piece is laid out again. Row moves step through rows in a piece, then pieces, then lines.
 */
#include "TextLayout.h"

#include "Strings.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <unordered_map>

namespace {

// Once the map holds this many pieces, trim drops them all at once rather than evicting one at a
// time.
constexpr size_t kCachedLayouts = 512;

} // namespace

// Layouts of recently shown pieces, keyed by where the piece starts and how long it is;
// any edit but an append and any change of width clears it.
struct TextLayout::Cache {
    struct Entry {
        // The piece's length when it was laid out: an append that lengthens a piece keeps its
        // start but changes this, so the piece is laid out again.
        qsizetype length;
        std::unique_ptr<QTextLayout> layout;
    };
    std::unordered_map<qsizetype, Entry> byStart;
    // -1 so that the first fitWidth sees a change and records the view's width.
    int width = -1;
    // The sum of the cached entries' lengths, kept up to date by layoutFor and reset to zero by
    // clear.
    qsizetype characters = 0;
    void clear()
    {
        byStart.clear();
        characters = 0;
    }
};

TextLayout::TextLayout(const TextBuffer& buffer, std::function<int()> width)
    : buf_(buffer), width_(std::move(width)), cache_(std::make_unique<Cache>())
{
    // Computes lineHeight_ for the default font and starts with an empty cache.
    setFont(font_);
}

TextLayout::~TextLayout() = default;

void TextLayout::setFont(const QFont& f)
{
    font_ = f;
    // At least one pixel, so that row n sits at n * lineHeight and no two rows share a y.
    lineHeight_ = qMax(1, QFontMetrics(font_).lineSpacing());
    clear();
}

void TextLayout::clear() { cache_->clear(); }

void TextLayout::fitWidth() const
{
    // A new width makes every kept layout wrong, so all of them go before the new width is stored.
    if (cache_->width != width_()) {
        cache_->clear();
        cache_->width = width_();
    }
}

void TextLayout::trim() const
{
    fitWidth();
    if (cache_->byStart.size() >= kCachedLayouts)
        cache_->clear();
}

qsizetype TextLayout::laidOutCharacters() const { return cache_->characters; }

// ---------------------------------------------------------------------------------------
// The composed text

void TextLayout::setPreedit(const QString& text, int cursor)
{
    preedit_ = text;
    preeditCursor_ = cursor;
    clear();
}

void TextLayout::setCaret(qsizetype pos)
{
    caret_ = pos;
    if (!preedit_.isEmpty())
        clear();  // the preedit text shows in the piece with the caret
}

bool TextLayout::preeditIn(qsizetype line, qsizetype piece) const
{
    if (preedit_.isEmpty())
        return false;
    // The preedit belongs to the piece that placeOf reports for the caret, so it moves with the
    // caret.
    const TextBuffer::Place p = buf_.placeOf(caret_);
    return p.line == line && p.piece == piece;
}

int TextLayout::toLayout(qsizetype line, qsizetype piece, qsizetype pos) const
{
    const qsizetype start = buf_.pieceStart(line, piece);
    qsizetype p = pos - start;
    // Buffer positions after the caret sit after the preedit in the layout: with the piece
    // starting at 10, the caret at 15 and preedit "ab", position 17 becomes 7 + 2 = 9.
    if (preeditIn(line, piece) && pos > caret_)
        p += preedit_.size();
    return int(p);
}

qsizetype TextLayout::fromLayout(qsizetype line, qsizetype piece, int lpos) const
{
    const qsizetype start = buf_.pieceStart(line, piece);
    qsizetype p = start + lpos;
    // Layout positions inside the preedit fall back to the caret. In the same case, lpos 6 gives
    // 16, which becomes max(15, 14) = 15, and lpos 9 gives 19 - 2 = 17.
    if (preeditIn(line, piece) && p > caret_)
        p = qMax(caret_, p - preedit_.size());
    return qBound(start, p, buf_.pieceEnd(line, piece));
}

// ---------------------------------------------------------------------------------------
// Pieces

QTextLayout* TextLayout::layoutFor(qsizetype line, qsizetype piece) const
{
    fitWidth();
    const qsizetype start = buf_.pieceStart(line, piece), length = buf_.pieceEnd(line, piece) - start;
    const bool preedit = preeditIn(line, piece);
    auto it = cache_->byStart.find(start);
    // Reused only if the length matches; otherwise the entry at this start is replaced below.
    if (it != cache_->byStart.end() && it->second.length == length)
        return it->second.layout.get();
    QString shown = buf_.mid(start, length);
    _SeparatorsAsBlanks(shown);
    auto layout = std::make_unique<QTextLayout>(shown, font_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Every piece takes its line's direction, which only the line's start may decide.
    option.setTextDirection(buf_.isRightToLeft(line) ? Qt::RightToLeft : Qt::LeftToRight);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    if (preedit) {
        // The composed text is inserted at the caret's offset in the piece and underlined there.
        layout->setPreeditArea(int(caret_ - start), preedit_);
        QTextCharFormat underlined;
        underlined.setFontUnderline(true);
        layout->setFormats({{int(caret_ - start), int(preedit_.size()), underlined}});
    }
    const int h = lineHeight();
    const qreal width = cache_->width;
    layout->beginLayout();
    // Lines are created until the text runs out; each is as wide as the view and one lineHeight
    // below the one before it.
    for (int row = 0;; ++row) {
        QTextLine l = layout->createLine();
        if (!l.isValid())
            break;
        l.setLineWidth(width);
        l.setPosition(QPointF(0, qreal(row) * h));
    }
    layout->endLayout();
    QTextLayout* result = layout.get();
    // The replaced entry's length is taken off first, so characters counts each cached piece once.
    if (it != cache_->byStart.end())
        cache_->characters -= it->second.length;
    cache_->characters += length;
    // Assigning destroys any earlier layout for this start, so pointers handed out for it before
    // are no longer valid.
    cache_->byStart[start] = {length, std::move(layout)};
    return result;
}

// ---------------------------------------------------------------------------------------
// Rows

TextLayout::Row TextLayout::rowOf(qsizetype pos, bool caret) const
{
    const TextBuffer::Place p = buf_.placeOf(pos);
    Row r{p.line, p.piece, 0};
    QTextLayout* layout = layoutFor(r.line, r.piece);
    int lpos = toLayout(r.line, r.piece, pos);
    // Inside composed text the caret stands preeditCursor_ characters into the preedit, which may
    // wrap onto a later row.
    if (caret && preeditIn(r.line, r.piece))
        lpos += preeditCursor_;
    const QTextLine l = layout->lineForTextPosition(lpos);
    // If no line holds the position, the piece's last row is used, or row 0 when it has no rows.
    r.row = l.isValid() ? l.lineNumber() : qMax(0, layout->lineCount() - 1);
    return r;
}

bool TextLayout::nextRow(Row& r) const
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

bool TextLayout::previousRow(Row& r) const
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
    // Lands on the last row of the piece before, or row 0 if that piece has no rows.
    r.row = qMax(0, layoutFor(r.line, r.piece)->lineCount() - 1);
    return true;
}

qsizetype TextLayout::rowStartPos(const Row& r) const
{
    QTextLayout* layout = layoutFor(r.line, r.piece);
    if (r.row >= layout->lineCount())
        return buf_.pieceStart(r.line, r.piece);
    return fromLayout(r.line, r.piece, layout->lineAt(r.row).textStart());
}

qsizetype TextLayout::rowEndPos(const Row& r) const
{
    QTextLayout* layout = layoutFor(r.line, r.piece);
    // The last row of a line's last piece ends at the piece's end; only a row that wraps keeps the
    // caret off its trailing space.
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

qsizetype TextLayout::posInRow(const Row& r, qreal x) const
{
    QTextLayout* layout = layoutFor(r.line, r.piece);
    if (r.row >= layout->lineCount())
        return buf_.pieceStart(r.line, r.piece);
    qsizetype pos = fromLayout(r.line, r.piece, layout->lineAt(r.row).xToCursor(x));
    // The end of a piece is the start of the next one, on the next row: as on any wrapped
    // row, the caret stays before the last character.
    const qsizetype end = buf_.pieceEnd(r.line, r.piece);
    // On a piece that is not the line's last, for example one ending at 50, a click at or past 50
    // yields the cluster before 50, so the caret does not jump onto the next row.
    if (pos >= end && r.piece + 1 < buf_.pieceCount(r.line))
        pos = qMax(rowStartPos(r), buf_.previousCluster(end));
    return qBound(rowStartPos(r), pos, rowEndPos(r));
}

qreal TextLayout::xOf(qsizetype pos) const
{
    const Row r = rowOf(pos);
    QTextLayout* layout = layoutFor(r.line, r.piece);
    // A row past the layout's last has no x; it reads as 0.
    if (r.row >= layout->lineCount())
        return 0;
    return layout->lineAt(r.row).cursorToX(toLayout(r.line, r.piece, pos));
}

void TextLayout::rowBounds(qsizetype pos, qsizetype* from, qsizetype* to) const
{
    const Row r = rowOf(pos);
    *from = rowStartPos(r);
    QTextLayout* layout = layoutFor(r.line, r.piece);
    // The row ends where the next row of the same piece starts, or else at the piece's end.
    if (r.row + 1 < layout->lineCount())
        *to = fromLayout(r.line, r.piece, layout->lineAt(r.row + 1).textStart());
    else
        *to = buf_.pieceEnd(r.line, r.piece);
}

