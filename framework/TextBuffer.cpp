#include "TextBuffer.h"

#include "TextSegments.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif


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
    text_ = normalized(t);
    starts_.assign(1, 0);
    indexAppended(0);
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
    const qsizetype from = text_.size();
    const size_t lines = starts_.size();
    longFrom_ = qMin(longFrom_, lineOf(from));
    forgetPiecesFrom(from);
    text_ += t;
    // Appended as it comes, indexed in the same pass that looks for CRs to convert; only
    // text that holds one is converted, then indexed again.
    if (!indexAppended(from)) {
        starts_.resize(lines);
        text_.truncate(from);
        text_ += normalized(t);
        indexAppended(from);
    }
    undo_.clear();
    redo_.clear();
    typing_ = false;
}

bool TextBuffer::indexAppended(qsizetype from)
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

qsizetype TextBuffer::lineOf(qsizetype pos) const
{
    return qsizetype(std::upper_bound(starts_.begin(), starts_.end(), pos) - starts_.begin()) - 1;
}

qsizetype TextBuffer::lineLength(qsizetype line) const
{
    const qsizetype end = size_t(line + 1) < starts_.size() ? starts_[size_t(line + 1)] - 1 : text_.size();
    return end - lineStart(line);
}

TextBuffer::Edit TextBuffer::replace(qsizetype from, qsizetype to, const QString& withRaw, bool record, bool typing)
{
    from = qBound<qsizetype>(0, from, text_.size());
    to = qBound<qsizetype>(from, to, text_.size());
    Edit done{from, text_.mid(from, to - from), normalized(withRaw)};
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
    const qsizetype firstLine = lineOf(from);
    text_.replace(from, to - from, done.inserted);
    // Lines from the edited one on are re-indexed; those before it keep their starts.
    const qsizetype delta = done.inserted.size() - (to - from);
    auto tail = std::upper_bound(starts_.begin(), starts_.end(), to);
    std::vector<qsizetype> rest(tail, starts_.end());
    starts_.erase(starts_.begin() + firstLine + 1, starts_.end());
    for (qsizetype i = 0; i < done.inserted.size(); ++i)
        if (done.inserted.at(i) == u'\n')
            starts_.push_back(from + i + 1);
    for (qsizetype s : rest)
        starts_.push_back(s + delta);
    longFrom_ = qMin(longFrom_, firstLine);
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
    QTextBoundaryFinder f = TextSegments::finder(QTextBoundaryFinder::Grapheme, text_, known, end);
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
    // A cluster start to find the others from: a settled one, or else the previous piece's
    // start.
    qsizetype known = -1;
    for (qsizetype q = floor; q > low && known < 0; --q)
        if (TextSegments::settledClusterStart(text_, q))
            known = q;
    if (known < 0)
        known = pieceStart(line, piece - 1);
    const std::vector<qsizetype> starts = clusterStarts(known, known, nominal + 1);
    // A word's start near the nominal start, so the forced break looks like any other wrap.
    for (auto it = starts.rbegin(); it != starts.rend() && *it > floor; ++it)
        if (TextSegments::isBlank(text_.at(*it - 1)) && !TextSegments::isBlank(text_.at(*it)))
            return *it;
    if (!starts.empty() && starts.back() > low)
        return starts.back();
    // One cluster longer than a piece: cut it, but not inside a character.
    return text_.at(nominal).isLowSurrogate() && text_.at(nominal - 1).isHighSurrogate() ? nominal - 1 : nominal;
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
            if (TextSegments::settledClusterStart(text_, q))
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
    pos = qBound<qsizetype>(0, pos, text_.size());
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

// Found in the piece, which starts a cluster, so no question looks further back than it.

qsizetype TextBuffer::nextCluster(qsizetype pos) const
{
    if (pos >= text_.size())
        return text_.size();
    const Place p = placeOf(pos);
    if (pos == lineEnd(p.line))
        return pos + 1;
    return TextSegments::nextClusterBoundary(text_, pieceStart(p.line, p.piece), pos, pieceEnd(p.line, p.piece));
}

qsizetype TextBuffer::previousCluster(qsizetype pos) const
{
    if (pos <= 0)
        return 0;
    pos = qMin(pos, text_.size());
    Place p = placeOf(pos);
    if (pos == lineStart(p.line))
        return pos - 1;
    if (p.column == 0)
        --p.piece;
    return TextSegments::previousClusterBoundary(text_, pieceStart(p.line, p.piece), pos);
}

bool TextBuffer::isClusterStart(qsizetype pos) const
{
    if (pos <= 0 || pos >= text_.size())
        return true;
    const Place p = placeOf(pos);
    return TextSegments::isClusterBoundary(text_, pieceStart(p.line, p.piece), pos, pieceEnd(p.line, p.piece));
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
