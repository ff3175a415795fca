#include "TextBuffer.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// A character that neither joins the one before it into a cluster nor lets the rules for
// the characters after it look back past it: between two of them is always a cluster
// start, whatever came before. Plain letters, digits and punctuation of common scripts.
bool simple(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u >= 0x20 ? u < 0x7F : u == u'\t';
    return (u >= 0xC0 && u <= 0x24F) || (u >= 0x391 && u <= 0x3C9) || (u >= 0x400 && u <= 0x481) ||
           (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xAC00 && u <= 0xD7A3);
}

} // namespace

QString TextBuffer::normalized(const QString& t)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(t.constData());
    const char16_t* end = p + t.size();
    if (std::find(p, end, u'\r') == end)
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

// ---------------------------------------------------------------------------------------
// Text and line index

void TextBuffer::setText(const QString& t)
{
    chars_.assign(normalized(t));
    lines_.clear();
    indexAppended(0);
    lines_.setTextSize(chars_.size());
    longLines_.clear();
    longFrom_ = 0;
    pieceStarts_.clear();
    undo_.clear();
    redo_.clear();
    typing_ = false;
}

void TextBuffer::append(const QString& t)
{
    if (t.isEmpty())
        return;
    const qsizetype from = chars_.size();
    lines_.openEnd();
    const qsizetype lines = lines_.count();
    longFrom_ = qMin(longFrom_, lineOf(from));
    forgetPiecesFrom(from);
    chars_.append(t);
    // Appended as it comes, indexed in the same pass that looks for CRs to convert; only
    // text that holds one is converted, then indexed again.
    if (!indexAppended(from)) {
        lines_.truncate(lines);
        chars_.truncate(from);
        chars_.append(normalized(t));
        indexAppended(from);
    }
    lines_.setTextSize(chars_.size());
    undo_.clear();
    redo_.clear();
    typing_ = false;
}

bool TextBuffer::indexAppended(qsizetype from)
{
    const QString& text = chars_.whole();
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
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
            lines_.push(i + bit / 2 + 1);
            ends &= ~(3u << bit);
        }
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == u'\n')
            lines_.push(i + 1);
        else if (p[i] == u'\r')
            return false;
    }
    return true;
}

qsizetype TextBuffer::lineLength(qsizetype line) const
{
    const qsizetype end = line + 1 < lineCount() ? lineStart(line + 1) - 1 : chars_.size();
    return end - lineStart(line);
}

TextBuffer::Edit TextBuffer::replace(qsizetype from, qsizetype to, const QString& withRaw, bool record, bool typing)
{
    from = qBound<qsizetype>(0, from, chars_.size());
    to = qBound<qsizetype>(from, to, chars_.size());
    Edit done{from, chars_.mid(from, to - from), normalized(withRaw)};
    if (from == to && done.inserted.isEmpty())
        return done;
    if (record) {
        // As in Qt's text views: characters typed one after another are one step, and so
        // are characters deleted one after another; a line break is a step of its own.
        Edit* last = typing && typing_ && !undo_.empty() ? &undo_.back() : nullptr;
        const bool lineBreak = done.inserted.contains(u'\n') || done.removed.contains(u'\n') ||
                               (last && (last->inserted.contains(u'\n') || last->removed.contains(u'\n')));
        if (last && !lineBreak && done.removed.isEmpty() && last->pos + last->inserted.size() == from) {
            last->inserted += done.inserted;
        } else if (last && !lineBreak && done.inserted.isEmpty() && last->inserted.isEmpty() && to == last->pos) {
            last->removed.prepend(done.removed);
            last->pos = from;
        } else if (last && !lineBreak && done.inserted.isEmpty() && last->inserted.isEmpty() && from == last->pos) {
            last->removed += done.removed;
        } else {
            undo_.push_back(done);
        }
        typing_ = typing;
        redo_.clear();
    }
    indexLongLines();
    const qsizetype firstLine = lineOf(from), lastLine = lineOf(to);
    chars_.replace(from, to, done.inserted);
    lines_.replace(from, to, done.inserted);
    reindexLongLines(firstLine, lastLine, lineOf(from + done.inserted.size()));
    forgetPiecesFrom(from);
    return done;
}

std::optional<TextBuffer::Edit> TextBuffer::undo()
{
    if (undo_.empty())
        return std::nullopt;
    Edit e = std::move(undo_.back());
    undo_.pop_back();
    replace(e.pos, e.pos + e.inserted.size(), e.removed);
    redo_.push_back(e);
    typing_ = false;
    return e;
}

std::optional<TextBuffer::Edit> TextBuffer::redo()
{
    if (redo_.empty())
        return std::nullopt;
    Edit e = std::move(redo_.back());
    redo_.pop_back();
    replace(e.pos, e.pos + e.removed.size(), e.inserted);
    undo_.push_back(e);
    typing_ = false;
    return e;
}

// ---------------------------------------------------------------------------------------
// Pieces

qsizetype TextBuffer::pieceCount(qsizetype line) const
{
    const qsizetype len = lineLength(line);
    return len == 0 ? 1 : (len - 1) / kPiece + 1;
}

void TextBuffer::forgetPiecesFrom(qsizetype pos)
{
    // A piece's start depends on the text up to one character past its nominal start.
    pieceStarts_.erase(pieceStarts_.lower_bound(pos - 1), pieceStarts_.end());
}

std::vector<qsizetype> TextBuffer::clusterStarts(qsizetype known, qsizetype from, qsizetype to) const
{
    std::vector<qsizetype> out;
    // The finder needs the character at `to - 1` whole, and may end there.
    const qsizetype end = qMin(lineEnd(lineOf(known)), to + 1);
    QString scratch;
    const QStringView w = chars_.window(known, end, scratch);
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, w.data(), w.size());
    for (qsizetype b = 0; b >= 0; b = f.toNextBoundary()) {
        const qsizetype at = known + b;
        if (at >= to)
            break;
        if (at >= from)
            out.push_back(at);
    }
    return out;
}

qsizetype TextBuffer::findPieceStart(qsizetype line, qsizetype piece) const
{
    const qsizetype nominal = lineStart(line) + piece * kPiece;
    const qsizetype floor = nominal - kPieceLookBack;
    const qsizetype low = nominal - kPiece;  // the start stays beyond the previous piece's nominal start
    // A cluster start to find the others from: between two simple characters, or else the
    // previous piece's start.
    qsizetype known = -1;
    for (qsizetype q = floor; q > low && known < 0; --q)
        if (simple(chars_.at(q - 1)) && simple(chars_.at(q)))
            known = q;
    if (known < 0)
        known = pieceStart(line, piece - 1);
    const std::vector<qsizetype> starts = clusterStarts(known, known, nominal + 1);
    // A word's start near the nominal start, so the forced break looks like any other wrap.
    for (auto it = starts.rbegin(); it != starts.rend() && *it > floor; ++it)
        if (chars_.at(*it - 1).isSpace() && !chars_.at(*it).isSpace())
            return *it;
    if (!starts.empty() && starts.back() > low)
        return starts.back();
    // One cluster longer than a piece: cut it, but not inside a character.
    return chars_.at(nominal).isLowSurrogate() && chars_.at(nominal - 1).isHighSurrogate() ? nominal - 1 : nominal;
}

qsizetype TextBuffer::pieceStart(qsizetype line, qsizetype piece) const
{
    const qsizetype start = lineStart(line);
    if (piece == 0)
        return start;
    const auto nominal = [&](qsizetype k) { return start + k * kPiece; };
    if (auto it = pieceStarts_.find(nominal(piece)); it != pieceStarts_.end())
        return it->second;
    // Pieces that can't be found on their own need the one before: found in order, so
    // nothing recurses deeply on a long line of flags.
    const auto standalone = [&](qsizetype k) {
        for (qsizetype q = nominal(k) - kPieceLookBack; q > nominal(k) - kPiece; --q)
            if (simple(chars_.at(q - 1)) && simple(chars_.at(q)))
                return true;
        return false;
    };
    qsizetype k = piece;
    while (k > 1 && !standalone(k) && !pieceStarts_.count(nominal(k - 1)))
        --k;
    for (; k <= piece; ++k)
        pieceStarts_[nominal(k)] = findPieceStart(line, k);
    return pieceStarts_[nominal(piece)];
}

qsizetype TextBuffer::pieceEnd(qsizetype line, qsizetype piece) const
{
    return piece + 1 < pieceCount(line) ? pieceStart(line, piece + 1) : lineEnd(line);
}

TextBuffer::Place TextBuffer::placeOf(qsizetype pos) const
{
    pos = qBound<qsizetype>(0, pos, chars_.size());
    Place p;
    p.line = lineOf(pos);
    const qsizetype count = pieceCount(p.line);
    // A piece starts at or before its nominal start and after the one before it: the
    // nominal guess is one piece too far at most, or one too near.
    qsizetype k = qMin((pos - lineStart(p.line)) / kPiece, count - 1);
    while (k > 0 && pos < pieceStart(p.line, k))
        --k;
    while (k + 1 < count && pos >= pieceStart(p.line, k + 1))
        ++k;
    p.piece = k;
    p.column = pos - pieceStart(p.line, k);
    return p;
}

// ---------------------------------------------------------------------------------------
// Clusters

// A cluster start at or before pos in its piece, near it when there is a pair of simple
// characters there: the finder then needs only the text from there.
qsizetype TextBuffer::knownClusterStart(const Place& p, qsizetype pos) const
{
    const qsizetype start = pieceStart(p.line, p.piece);
    for (qsizetype q = pos, stop = qMax(start, pos - 64); q > stop; --q)
        if (simple(chars_.at(q - 1)) && q < chars_.size() && simple(chars_.at(q)))
            return q;
    return start;
}

qsizetype TextBuffer::nextCluster(qsizetype pos) const
{
    if (pos >= chars_.size())
        return chars_.size();
    const Place p = placeOf(pos);
    if (pos == lineEnd(p.line))
        return pos + 1;
    const qsizetype from = knownClusterStart(p, pos), to = pieceEnd(p.line, p.piece);
    // Most clusters are short: look a little way first. The finder reports its window's
    // end as a boundary, so that answer only counts where the window ends the piece.
    for (qsizetype end : {qMin(to, pos + 32), to}) {
        QString scratch;
        const QStringView w = chars_.window(from, end, scratch);
        QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, w.data(), w.size());
        f.setPosition(pos - from);
        const qsizetype next = f.toNextBoundary();
        if (next >= 0 && (from + next < end || end == to))
            return from + next;
    }
    return to;
}

qsizetype TextBuffer::previousCluster(qsizetype pos) const
{
    if (pos <= 0)
        return 0;
    pos = qMin(pos, chars_.size());
    Place p = placeOf(pos);
    if (pos == lineStart(p.line))
        return pos - 1;
    if (p.column == 0)
        --p.piece;
    const qsizetype from = knownClusterStart(p, pos - 1);
    const qsizetype to = qMin(pieceEnd(p.line, p.piece), pos + 2);
    QString scratch;
    const QStringView w = chars_.window(from, to, scratch);
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, w.data(), w.size());
    f.setPosition(pos - from);
    const qsizetype prev = f.toPreviousBoundary();
    return prev < 0 ? from : from + prev;
}

bool TextBuffer::isClusterStart(qsizetype pos) const
{
    if (pos <= 0 || pos >= chars_.size())
        return true;
    const Place p = placeOf(pos);
    if (p.column == 0 || pos == lineEnd(p.line))
        return true;
    const qsizetype from = pieceStart(p.line, p.piece), to = pieceEnd(p.line, p.piece);
    QString scratch;
    const QStringView w = chars_.window(from, to, scratch);
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, w.data(), w.size());
    f.setPosition(pos - from);
    return f.isAtBoundary();
}

// ---------------------------------------------------------------------------------------
// Scroll units

void TextBuffer::indexLongLines() const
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

void TextBuffer::reindexLongLines(qsizetype first, qsizetype last, qsizetype newLast)
{
    const auto byLine = [](const LongLine& l, qsizetype v) { return l.line < v; };
    const auto from = std::lower_bound(longLines_.begin(), longLines_.end(), first, byLine);
    const auto to = std::lower_bound(from, longLines_.end(), last + 1, byLine);
    std::vector<LongLine> now;
    for (qsizetype line = first; line <= newLast; ++line)
        if (lineLength(line) > kPiece)
            now.push_back({line, 0, pieceCount(line)});
    const size_t at = size_t(from - longLines_.begin());
    longLines_.insert(longLines_.erase(from, to), now.begin(), now.end());
    // The long lines after the edit moved by the lines it added or took; the extra pieces
    // before them are counted again from the edit on.
    qsizetype extra = at == 0 ? 0 : longLines_[at - 1].extraBefore + longLines_[at - 1].pieces - 1;
    for (size_t i = at; i < longLines_.size(); ++i) {
        LongLine& l = longLines_[i];
        if (i >= at + now.size())
            l.line += newLast - last;
        l.extraBefore = extra;
        extra += l.pieces - 1;
    }
    longFrom_ = lineCount();
}

qsizetype TextBuffer::unitOf(qsizetype line, qsizetype piece) const
{
    indexLongLines();
    auto it = std::lower_bound(longLines_.begin(), longLines_.end(), line,
                               [](const LongLine& l, qsizetype v) { return l.line < v; });
    const qsizetype extraBefore = it == longLines_.begin() ? 0 : std::prev(it)->extraBefore + std::prev(it)->pieces - 1;
    return line + extraBefore + piece;
}

void TextBuffer::fromUnit(qsizetype unit, qsizetype* line, qsizetype* piece) const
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
