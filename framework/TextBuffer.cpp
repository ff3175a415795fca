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
    directions_.clear();
    undo_.clear();
    redo_.clear();
    resetIds();
}

void TextBuffer::append(const QString& t)
{
    if (t.isEmpty())
        return;
    const qsizetype from = text_.size();
    const size_t lines = starts_.size();
    longFrom_ = qMin(longFrom_, lineOf(from));
    forgetPiecesFrom(from);
    updateDirections(from, from, t);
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
    resetIds();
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

TextBuffer::Edit TextBuffer::replace(qsizetype from, qsizetype to, const QString& withRaw, Record how)
{
    from = qBound<qsizetype>(0, from, text_.size());
    to = qBound<qsizetype>(from, to, text_.size());
    Edit done{from, text_.mid(from, to - from), normalized(withRaw)};
    if (from == to && done.inserted.isEmpty())
        return done;
    const qsizetype n = done.inserted.size();
    std::vector<IdRun> insertedIds;
    if (n > 0)
        insertedIds.push_back({0, nextId_});
    if (how != Record::No) {
        redo_.clear();
        const std::vector<IdRun> removedIds = idsOf(from, to);
        Step* last = undo_.empty() ? nullptr : &undo_.back();
        if (how == Record::Key && n == 0) {
            recordKeyRemoval(done, removedIds);
        } else if (how == Record::Key && done.removed.isEmpty() && !done.inserted.contains(u'\n') && last &&
                   last->last == Step::Last::Inserted && last->lastPos + last->lastLength == from &&
                   last->lastId + last->lastLength == nextId_) {
            // Typed right after text typed, pasted or composed just before.
            last->insertedIds.push_back({last->edit.inserted.size(), nextId_});
            last->edit.inserted += done.inserted;
            last->lastLength += n;
        } else {
            Step s{done, removedIds, insertedIds};
            // A key may extend the text inserted after the step's last line break.
            if (n > 0 && !done.inserted.endsWith(u'\n')) {
                const qsizetype tail = n - (done.inserted.lastIndexOf(u'\n') + 1);
                s.last = Step::Last::Inserted;
                s.lastPos = from + n - tail;
                s.lastId = nextId_ + n - tail;
                s.lastLength = tail;
            }
            undo_.push_back(std::move(s));
        }
    }
    nextId_ += n;
    replaceText(from, to, done.inserted, insertedIds);
    return done;
}

// A key's delete takes its characters in runs that came into the text together, and a
// line break on its own; each run joins the delete step before it when that took the
// characters next to them in the same run, else is a step of its own.
void TextBuffer::recordKeyRemoval(const Edit& done, const std::vector<IdRun>& ids)
{
    const QString& removed = done.removed;
    std::vector<qsizetype> id(size_t(removed.size()));
    for (size_t r = 0; r < ids.size(); ++r) {
        const qsizetype end = r + 1 < ids.size() ? ids[r + 1].pos : removed.size();
        for (qsizetype i = ids[r].pos; i < end; ++i)
            id[size_t(i)] = ids[r].id + (i - ids[r].pos);
    }
    for (qsizetype i = 0; i < removed.size();) {
        qsizetype j = i + 1;
        if (removed.at(i) != u'\n')
            while (j < removed.size() && removed.at(j) != u'\n' && id[size_t(j)] == id[size_t(i)] + (j - i))
                ++j;
        const QString part = removed.mid(i, j - i);
        if (part == u"\n") {
            undo_.push_back({{done.pos, part, {}}, {{0, id[size_t(i)]}}, {}});
        } else if (!mergeRemoval(done.pos, id[size_t(i)], part)) {
            Step s{{done.pos, part, {}}, {{0, id[size_t(i)]}}, {}};
            s.last = Step::Last::Removed;
            s.lastPos = done.pos;
            s.lastId = id[size_t(i)];
            s.lastLength = part.size();
            undo_.push_back(std::move(s));
        }
        i = j;
    }
}

// Deleting on after a Delete, or back before a Backspace, with the characters next to
// those in the same run.
bool TextBuffer::mergeRemoval(qsizetype pos, qsizetype id, const QString& removed)
{
    if (undo_.empty() || undo_.back().last != Step::Last::Removed)
        return false;
    Step& l = undo_.back();
    const qsizetype n = removed.size();
    if (l.lastPos == pos && l.lastId + l.lastLength == id) {
        l.removedIds.push_back({l.lastLength, id});
        l.edit.removed += removed;
    } else if (pos + n == l.lastPos && id + n == l.lastId) {
        for (IdRun& r : l.removedIds)
            r.pos += n;
        l.removedIds.insert(l.removedIds.begin(), {0, id});
        l.edit.removed.prepend(removed);
        l.edit.pos = l.lastPos = pos;
        l.lastId = id;
    } else {
        return false;
    }
    l.lastLength += n;
    return true;
}

void TextBuffer::replaceText(qsizetype from, qsizetype to, const QString& with, const std::vector<IdRun>& ids)
{
    const qsizetype firstLine = lineOf(from);
    updateDirections(from, to, with);
    replaceIds(from, to, with.size(), ids);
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
    forgetPiecesFrom(from);
}

std::optional<TextBuffer::Edit> TextBuffer::undo()
{
    if (undo_.empty())
        return std::nullopt;
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
    const Step& s = redo_.back();
    replaceText(s.edit.pos, s.edit.pos + s.edit.inserted.size(), s.edit.removed, s.removedIds);
    return s.edit;
}

std::optional<TextBuffer::Edit> TextBuffer::redo()
{
    if (redo_.empty())
        return std::nullopt;
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
    const Step& s = undo_.back();
    replaceText(s.edit.pos, s.edit.pos + s.edit.removed.size(), s.edit.inserted, s.insertedIds);
    return s.edit;
}

// ---------------------------------------------------------------------------------------
// Where characters came from

void TextBuffer::resetIds()
{
    // As Qt's document holds a text set at once: its characters in order, then a line
    // break's own character for each line break. Text typed next follows on from the
    // last character only in a text of one line.
    ids_.assign(1, {0, 0});
    nextId_ = text_.size() + lineCount() - 1;
}

std::vector<TextBuffer::IdRun> TextBuffer::idsOf(qsizetype from, qsizetype to) const
{
    std::vector<IdRun> out;
    if (from >= to)
        return out;
    auto it = std::upper_bound(ids_.begin(), ids_.end(), from, [](qsizetype p, const IdRun& r) { return p < r.pos; });
    for (--it; it != ids_.end() && it->pos < to; ++it) {
        const qsizetype at = qMax(it->pos, from);
        out.push_back({at - from, it->id + (at - it->pos)});
    }
    return out;
}

void TextBuffer::replaceIds(qsizetype from, qsizetype to, qsizetype length, const std::vector<IdRun>& with)
{
    const qsizetype delta = length - (to - from);
    std::vector<IdRun> rest = idsOf(to, text_.size());
    for (IdRun& r : rest)
        r.pos += to + delta;
    ids_.erase(std::lower_bound(ids_.begin(), ids_.end(), from, [](const IdRun& r, qsizetype p) { return r.pos < p; }),
               ids_.end());
    // A run that goes on where the one before ends is the same run.
    const auto add = [&](const IdRun& at) {
        if (ids_.empty() || ids_.back().id + (at.pos - ids_.back().pos) != at.id)
            ids_.push_back(at);
    };
    for (const IdRun& r : with)
        add({from + r.pos, r.id});
    for (const IdRun& r : rest)
        add(r);
    if (ids_.empty())
        ids_.push_back({0, nextId_});
}

// ---------------------------------------------------------------------------------------
// Directions

namespace {

// The first character of strong direction in t: its index, and whether it is right to
// left; -1 when there is none.
qsizetype firstStrong(QStringView t, bool* rightToLeft)
{
    for (qsizetype i = 0; i < t.size(); ++i) {
        char32_t c = t.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < t.size() && t.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), t.at(i + 1).unicode());
        switch (QChar::direction(c)) {
        case QChar::DirL: *rightToLeft = false; return i;
        case QChar::DirR:
        case QChar::DirAL: *rightToLeft = true; return i;
        default: break;
        }
        if (c > 0xFFFF)
            ++i;
    }
    return -1;
}

} // namespace

bool TextBuffer::isRightToLeft(qsizetype line) const
{
    const qsizetype start = lineStart(line);
    auto it = directions_.find(start);
    if (it == directions_.end()) {
        if (directions_.size() >= 4096)
            directions_.clear();
        Direction d;
        d.firstStrong = firstStrong(QStringView(text_).mid(start, lineLength(line)), &d.rightToLeft);
        if (d.firstStrong >= 0)
            d.firstStrong += start;
        it = directions_.emplace(start, d).first;
    }
    return it->second.rightToLeft;
}

// Keeps the directions known through an edit of [from, to): lines after it move, the
// edited line's stays while its first strong character does, lines it joins are asked
// again.
void TextBuffer::updateDirections(qsizetype from, qsizetype to, const QString& with)
{
    if (directions_.empty())
        return;
    const qsizetype start = lineStart(lineOf(from));
    const qsizetype delta = with.size() - (to - from);
    const auto breaks = [](QStringView t) { return t.contains(u'\n') || t.contains(u'\r'); };
    const bool splits = breaks(with) || breaks(QStringView(text_).mid(from, to - from));
    std::map<qsizetype, Direction> kept;
    for (const auto& [s, d] : directions_) {
        if (s < start) {
            kept.emplace(s, d);
        } else if (s > to) {
            kept.emplace(s + delta, Direction{d.firstStrong < 0 ? -1 : d.firstStrong + delta, d.rightToLeft});
        } else if (s == start) {
            if (d.firstStrong >= 0 && d.firstStrong < from) {
                kept.emplace(s, d);
                continue;
            }
            if (splits)
                continue;
            Direction e;
            if (const qsizetype i = firstStrong(with, &e.rightToLeft); i >= 0)
                kept.emplace(s, Direction{from + i, e.rightToLeft});
            else if (d.firstStrong < 0)
                kept.emplace(s, d);
            else if (d.firstStrong >= to)
                kept.emplace(s, Direction{d.firstStrong + delta, d.rightToLeft});
        }
    }
    directions_ = std::move(kept);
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
