#include "TextBuffer.h"

#include "TextSegments.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Whether a cluster starts at q whatever comes before it, read from the two characters
// either side.
bool settledStart(const TextStore& chars, qsizetype q)
{
    if (q <= 0 || q >= chars.size())
        return false;
    const QChar pair[2] = {chars.at(q - 1), chars.at(q)};
    return TextSegments::settledClusterStart(QStringView(pair, 2), 1);
}

// How far a word question reads either side of its position at first; the stretch grows
// only while the answer reaches its edge, so a word costs its own length, not its line's.
constexpr qsizetype kWordReach = 256;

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
    directions_.clear();
    undo_.clear();
    redo_.clear();
    resetIds();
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
    updateDirections(from, from, t);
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
    resetIds();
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

TextBuffer::Edit TextBuffer::replace(qsizetype from, qsizetype to, const QString& withRaw, Record how)
{
    from = qBound<qsizetype>(0, from, chars_.size());
    to = qBound<qsizetype>(from, to, chars_.size());
    Edit done{from, chars_.mid(from, to - from), normalized(withRaw)};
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
    indexLongLines();
    const qsizetype firstLine = lineOf(from), lastLine = lineOf(to);
    updateDirections(from, to, with);
    replaceIds(from, to, with.size(), ids);
    chars_.replace(from, to, with);
    lines_.replace(from, to, with);
    reindexLongLines(firstLine, lastLine, lineOf(from + with.size()));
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
    nextId_ = chars_.size() + lineCount() - 1;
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
    std::vector<IdRun> rest = idsOf(to, chars_.size());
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
        // Read in stretches: the first strong character is most often near the start.
        Direction d;
        QString scratch;
        for (qsizetype from = start, end = lineEnd(line), reach = 256; from < end && d.firstStrong < 0; reach *= 4) {
            qsizetype to = qMin(end, from + reach);
            if (to < end && chars_.at(to - 1).isHighSurrogate())
                ++to;  // a pair whole
            if (const qsizetype i = firstStrong(chars_.window(from, to, scratch), &d.rightToLeft); i >= 0)
                d.firstStrong = from + i;
            from = to;
        }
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
    QString scratch;
    const bool splits = breaks(with) || breaks(chars_.window(from, to, scratch));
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
    QString scratch;
    const QStringView w = chars_.window(known, end, scratch);
    QTextBoundaryFinder f = TextSegments::finder(QTextBoundaryFinder::Grapheme, w, 0, w.size());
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
        if (settledStart(chars_, q))
            known = q;
    if (known < 0)
        known = pieceStart(line, piece - 1);
    const std::vector<qsizetype> starts = clusterStarts(known, known, nominal + 1);
    // A word's start near the nominal start, so the forced break looks like any other wrap.
    for (auto it = starts.rbegin(); it != starts.rend() && *it > floor; ++it)
        if (TextSegments::isBlank(chars_.at(*it - 1)) && !TextSegments::isBlank(chars_.at(*it)))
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
            if (settledStart(chars_, q))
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

// Found in the piece, which starts a cluster, so no question looks further back than it:
// each reads that window of the characters, shifted to start at the piece, and no further
// than the question needs.

qsizetype TextBuffer::nextCluster(qsizetype pos) const
{
    if (pos >= chars_.size())
        return chars_.size();
    const Place p = placeOf(pos);
    if (pos == lineEnd(p.line))
        return pos + 1;
    const qsizetype floor = pieceStart(p.line, p.piece);
    QString scratch;
    const QStringView w = chars_.window(floor, pieceEnd(p.line, p.piece), scratch);
    return floor + TextSegments::nextClusterBoundary(w, 0, pos - floor, w.size());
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
    const qsizetype floor = pieceStart(p.line, p.piece);
    QString scratch;
    const QStringView w = chars_.window(floor, pos, scratch);
    return floor + TextSegments::previousClusterBoundary(w, 0, pos - floor);
}

bool TextBuffer::isClusterStart(qsizetype pos) const
{
    if (pos <= 0 || pos >= chars_.size())
        return true;
    const Place p = placeOf(pos);
    // The character at pos whole is all it reads after pos.
    const qsizetype floor = pieceStart(p.line, p.piece), ceiling = qMin(pieceEnd(p.line, p.piece), pos + 2);
    QString scratch;
    const QStringView w = chars_.window(floor, ceiling, scratch);
    return TextSegments::isClusterBoundary(w, 0, pos - floor, w.size());
}

// ---------------------------------------------------------------------------------------
// Words

qsizetype TextBuffer::nextWordStop(qsizetype pos) const
{
    pos = qBound<qsizetype>(0, pos, chars_.size());
    const qsizetype end = lineEnd(lineOf(pos));
    QString scratch;
    for (qsizetype reach = kWordReach;; reach *= 4) {
        const qsizetype to = qMin(end, pos + reach);
        const qsizetype stop = pos + TextSegments::nextWordStop(chars_.window(pos, to, scratch), 0);
        if (stop < to || to == end)
            return stop;
    }
}

qsizetype TextBuffer::previousWordStop(qsizetype pos) const
{
    pos = qBound<qsizetype>(0, pos, chars_.size());
    const qsizetype start = lineStart(lineOf(pos));
    QString scratch;
    for (qsizetype reach = kWordReach;; reach *= 4) {
        const qsizetype from = qMax(start, pos - reach);
        const qsizetype stop = from + TextSegments::previousWordStop(chars_.window(from, pos, scratch), pos - from);
        if (stop > from || from == start)
            return stop;
    }
}

TextSegments::Span TextBuffer::wordAt(qsizetype pos) const
{
    pos = qBound<qsizetype>(0, pos, chars_.size());
    const qsizetype line = lineOf(pos), start = lineStart(line), end = lineEnd(line);
    QString scratch;
    for (qsizetype reach = kWordReach;; reach *= 4) {
        const qsizetype from = qMax(start, pos - reach), to = qMin(end, pos + reach);
        const TextSegments::Span w = TextSegments::wordAt(chars_.window(from, to, scratch), pos - from);
        if ((w.from > 0 || from == start) && (w.to < to - from || to == end))
            return {from + w.from, from + w.to};
    }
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
