#include "TextSegments.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace TextSegments {
namespace {

// What the rules below need to know of a code unit, looked up in one table: the scans
// over a long run of letters cost a load per character.
enum : uint8_t {
    kBlank = 1,           // QChar::isSpace
    kPunctuation = 2,     // a word of its own for Qt's word moves
    kStandsAlone = 4,     // as the character before a settled cluster start
    kStartsCluster = 8,   // as the character at a settled cluster start
    kHighSurrogate = 16,
    kEndsSentence = 32,   // see mayEndSentence
};

bool inRanges(char16_t c, std::initializer_list<std::pair<char16_t, char16_t>> ranges)
{
    for (const auto& [from, to] : ranges)
        if (c >= from && c <= to)
            return true;
    return false;
}

// Letters, digits, punctuation and symbols of scripts whose clusters no character after
// them joins and whose rules never look back past them: no prepended character, no Hangul
// jamo, no joiner, no half of a pair. Thai and Lao vowels written first are left out,
// since older rules joined them to what follows.
bool standsAlone(char16_t c)
{
    return c == u'\t' ||
           inRanges(c, {{0x20, 0x2FF}, {0x370, 0x482}, {0x48A, 0x58A}, {0x5D0, 0x5EA}, {0x620, 0x64A},
                        {0x904, 0x939}, {0x950, 0x950}, {0x958, 0x961}, {0x964, 0x97F}, {0xE01, 0xE30},
                        {0xE32, 0xE32}, {0xE3F, 0xE3F}, {0xE45, 0xE46}, {0xE4F, 0xE5B}, {0xE81, 0xEB0},
                        {0xEB2, 0xEB2}, {0x1000, 0x102A}, {0x1780, 0x17B3}, {0x2010, 0x2027}, {0x2030, 0x205E},
                        {0x3000, 0x3029}, {0x3030, 0x303F}, {0x3041, 0x3096}, {0x30A1, 0x30FA}, {0x3400, 0x4DBF},
                        {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}, {0xFF01, 0xFF5E}});
}

// Joins nothing before it that stands alone: no mark, joiner or other format character,
// modifier, half of a pair, unassigned code, spacing vowel written as a letter, or Hangul
// vowel or final jamo (which join a syllable before them).
bool startsCluster(QChar c)
{
    switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Letter_Modifier:
    case QChar::Symbol_Modifier:
        return false;
    default:
        return c != u'\u0E33' && c != u'\u0EB3' && !inRanges(c.unicode(), {{0x1160, 0x11FF}, {0xD7B0, 0xD7FF}});
    }
}

// The code units after which QTextBoundaryFinder may end a sentence: full stops, question
// and exclamation marks of every script, line and paragraph separators (the tests ask the
// finder for every code unit).
bool endsSentence(char16_t c)
{
    return inRanges(c, {{0xA, 0xA},       {0xD, 0xD},       {0x21, 0x21},     {0x2E, 0x2E},     {0x3F, 0x3F},
                        {0x85, 0x85},     {0x589, 0x589},   {0x61D, 0x61F},   {0x6D4, 0x6D4},   {0x700, 0x702},
                        {0x7F9, 0x7F9},   {0x837, 0x837},   {0x839, 0x839},   {0x83D, 0x83E},   {0x964, 0x965},
                        {0x104A, 0x104B}, {0x1362, 0x1362}, {0x1367, 0x1368}, {0x166E, 0x166E}, {0x1735, 0x1736},
                        {0x1803, 0x1803}, {0x1809, 0x1809}, {0x1944, 0x1945}, {0x1AA8, 0x1AAB}, {0x1B5A, 0x1B5B},
                        {0x1B5E, 0x1B5F}, {0x1B7D, 0x1B7E}, {0x1C3B, 0x1C3C}, {0x1C7E, 0x1C7F}, {0x2024, 0x2024},
                        {0x2028, 0x2029}, {0x203C, 0x203D}, {0x2047, 0x2049}, {0x2E2E, 0x2E2E}, {0x2E3C, 0x2E3C},
                        {0x2E53, 0x2E54}, {0x3002, 0x3002}, {0xA4FF, 0xA4FF}, {0xA60E, 0xA60F}, {0xA6F3, 0xA6F3},
                        {0xA6F7, 0xA6F7}, {0xA876, 0xA877}, {0xA8CE, 0xA8CF}, {0xA92F, 0xA92F}, {0xA9C8, 0xA9C9},
                        {0xAA5D, 0xAA5F}, {0xAAF0, 0xAAF1}, {0xABEB, 0xABEB}, {0xFE52, 0xFE52}, {0xFE56, 0xFE57},
                        {0xFF01, 0xFF01}, {0xFF0E, 0xFF0E}, {0xFF1F, 0xFF1F}, {0xFF61, 0xFF61}});
}

bool isQtWordSeparator(char16_t c) { return QStringView(u".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\").contains(QChar(c)); }

const uint8_t* classes()
{
    static const std::array<uint8_t, 0x10000> table = [] {
        std::array<uint8_t, 0x10000> t{};
        for (uint32_t u = 0; u < 0x10000; ++u) {
            const QChar c{char16_t(u)};
            uint8_t bits = 0;
            if (c.isSpace())
                bits |= kBlank;
            if (isQtWordSeparator(char16_t(u)))
                bits |= kPunctuation;
            const bool assigned = c.category() != QChar::Other_NotAssigned && !c.isMark() &&
                                  c.category() != QChar::Other_Format && !c.isSurrogate();
            if (assigned && standsAlone(char16_t(u)))
                bits |= kStandsAlone;
            if (startsCluster(c))
                bits |= kStartsCluster;
            if (c.isHighSurrogate())
                bits |= kHighSurrogate;
            if (endsSentence(char16_t(u)))
                bits |= kEndsSentence;
            t[u] = bits;
        }
        return t;
    }();
    return table.data();
}

uint8_t classOf(QChar c) { return classes()[c.unicode()]; }

// The first i in [from, to) whose class has any of the bits, or to; the last one, or
// from - 1. Four loads at a time: a long run of letters is read at memory speed.
qsizetype firstWith(const char16_t* p, qsizetype from, qsizetype to, uint8_t bits)
{
    const uint8_t* cls = classes();
    qsizetype i = from;
    for (; i + 4 <= to; i += 4)
        if ((cls[p[i]] | cls[p[i + 1]] | cls[p[i + 2]] | cls[p[i + 3]]) & bits)
            break;
    while (i < to && !(cls[p[i]] & bits))
        ++i;
    return i;
}

qsizetype lastWith(const char16_t* p, qsizetype from, qsizetype to, uint8_t bits)
{
    const uint8_t* cls = classes();
    qsizetype i = to;
    for (; i - 4 >= from; i -= 4)
        if ((cls[p[i - 1]] | cls[p[i - 2]] | cls[p[i - 3]] | cls[p[i - 4]]) & bits)
            break;
    while (i > from && !(cls[p[i - 1]] & bits))
        --i;
    return i - 1;
}

// The cluster start nearest before or at pos, not before floor: a line's start or a
// settled start, else the floor itself.
qsizetype settledAtOrBefore(QStringView t, qsizetype pos, qsizetype floor)
{
    const uint8_t* cls = classes();
    const char16_t* p = t.utf16();
    for (qsizetype q = pos; q > floor; --q) {
        if (p[q - 1] == u'\n')
            return q;
        if (q < t.size() && (cls[p[q - 1]] & kStandsAlone) && (cls[p[q]] & kStartsCluster))
            return q;
    }
    return floor;
}

// A window's end that leaves no pair of code units cut in two.
qsizetype wholeCharacterEnd(QStringView t, qsizetype end)
{
    return end > 0 && end < t.size() && t[end - 1].isHighSurrogate() && t[end].isLowSurrogate() ? end + 1 : end;
}

std::atomic<qsizetype> longestFinderText{0};

}  // namespace

// --- Grapheme clusters

bool settledClusterStart(QStringView t, qsizetype q)
{
    return q > 0 && q < t.size() && (classOf(t[q - 1]) & kStandsAlone) && (classOf(t[q]) & kStartsCluster);
}

qsizetype nextClusterBoundary(QStringView t, qsizetype floor, qsizetype pos, qsizetype ceiling)
{
    ceiling = qMin(ceiling, t.size());
    if (pos >= ceiling)
        return ceiling;
    if (t[pos] == u'\n')
        return pos + 1;
    const qsizetype from = settledAtOrBefore(t, pos, floor);
    // Most clusters are short: look a little way first. The finder reports its window's
    // end as a boundary, so that answer only counts where the window ends the line.
    for (qsizetype span = 32;; span *= 4) {
        qsizetype end = wholeCharacterEnd(t, qMin(ceiling, pos + span));
        bool last = end >= ceiling;
        if (const qsizetype lf = t.sliced(pos, end - pos).indexOf(u'\n'); lf >= 0) {
            end = pos + lf;
            last = true;
        }
        QTextBoundaryFinder f = finder(QTextBoundaryFinder::Grapheme, t, from, end);
        f.setPosition(pos - from);
        const qsizetype next = f.toNextBoundary();
        if (next >= 0 && (from + next < end || last))
            return from + next;
    }
}

qsizetype previousClusterBoundary(QStringView t, qsizetype floor, qsizetype pos)
{
    if (pos <= floor)
        return floor;
    if (t[pos - 1] == u'\n')
        return pos - 1;
    const qsizetype from = settledAtOrBefore(t, pos - 1, floor);
    QTextBoundaryFinder f = finder(QTextBoundaryFinder::Grapheme, t, from, pos);
    f.setPosition(pos - from);
    return from + qMax<qsizetype>(0, f.toPreviousBoundary());
}

bool isClusterBoundary(QStringView t, qsizetype floor, qsizetype pos, qsizetype ceiling)
{
    ceiling = qMin(ceiling, t.size());
    if (pos <= floor || pos >= ceiling || t[pos - 1] == u'\n' || t[pos] == u'\n')
        return true;
    const qsizetype from = settledAtOrBefore(t, pos, floor);
    if (from == pos)
        return true;
    // The character at pos whole, surrogate pair included.
    QTextBoundaryFinder f = finder(QTextBoundaryFinder::Grapheme, t, from, qMin(ceiling, pos + 2));
    f.setPosition(pos - from);
    return f.isAtBoundary();
}

qsizetype windowFloor(QStringView t, qsizetype pos)
{
    if (pos < 2 * kWindow)
        return 0;
    qsizetype f = (pos / kWindow - 1) * kWindow;
    if (t[f].isLowSurrogate() && t[f - 1].isHighSurrogate())
        --f;
    return f;
}

// --- Words

bool isBlank(QChar c) { return classOf(c) & kBlank; }
bool isWordPunctuation(QChar c) { return classOf(c) & kPunctuation; }

qsizetype runEnd(QStringView t, qsizetype pos)
{
    const uint8_t* cls = classes();
    const char16_t* p = t.utf16();
    const qsizetype n = t.size();
    if (pos < n && (cls[p[pos]] & kPunctuation)) {
        while (pos < n && (cls[p[pos]] & kPunctuation))
            ++pos;
    } else {
        pos = firstWith(p, pos, n, kBlank | kPunctuation);
    }
    return pos;
}

qsizetype runStart(QStringView t, qsizetype pos)
{
    const uint8_t* cls = classes();
    const char16_t* p = t.utf16();
    if (pos > 0 && (cls[p[pos - 1]] & kPunctuation)) {
        while (pos > 0 && (cls[p[pos - 1]] & kPunctuation))
            --pos;
    } else {
        pos = lastWith(p, 0, pos, kBlank | kPunctuation) + 1;
    }
    return pos;
}

Span wordAt(QStringView t, qsizetype pos)
{
    const auto lineStart = [&](qsizetype q) { return q == 0 || t[q - 1] == u'\n'; };
    const auto lineEnd = [&](qsizetype q) { return q == t.size() || t[q] == u'\n'; };
    qsizetype from = pos;
    const bool atEnd = lineEnd(pos);
    if (!lineStart(pos) && !(atEnd && (isBlank(t[pos - 1]) || isWordPunctuation(t[pos - 1])))) {
        // The run holding pos, or the last one before the blanks pos is in.
        from = atEnd ? pos : pos + 1;
        while (from > 0 && t[from - 1] != u'\n' && isBlank(t[from - 1]))
            --from;
        from = runStart(t, from);
    }
    return {from, lineEnd(from) ? from : runEnd(t, from)};
}

qsizetype nextWordStop(QStringView t, qsizetype pos)
{
    pos = runEnd(t, pos);
    while (pos < t.size() && t[pos] != u'\n' && isBlank(t[pos]))
        ++pos;
    return pos;
}

qsizetype previousWordStop(QStringView t, qsizetype pos)
{
    while (pos > 0 && t[pos - 1] != u'\n' && isBlank(t[pos - 1]))
        --pos;
    return runStart(t, pos);
}

// --- Sentences

bool mayEndSentence(QStringView t, qsizetype i)
{
    if (classOf(t[i]) & kEndsSentence)
        return true;
    // Above the plane of code units, any punctuation of that kind may.
    if (!t[i].isHighSurrogate() || i + 1 >= t.size() || !t[i + 1].isLowSurrogate())
        return false;
    return QChar::category(QChar::surrogateToUcs4(t[i], t[i + 1])) == QChar::Punctuation_Other;
}

qsizetype nextSentenceEnd(QStringView t, qsizetype from, qsizetype to)
{
    for (qsizetype i = from;; ++i) {
        i = firstWith(t.utf16(), i, to, kEndsSentence | kHighSurrogate);
        if (i == to || mayEndSentence(t, i))
            return i;
    }
}

qsizetype lastSentenceEnd(QStringView t, qsizetype from, qsizetype to)
{
    // Each round looks before the last unit it found.
    for (qsizetype i = to;;) {
        i = lastWith(t.utf16(), from, i, kEndsSentence | kHighSurrogate);
        if (i < from || mayEndSentence(t, i))
            return i;
    }
}

// --- The boundary finder

QTextBoundaryFinder finder(QTextBoundaryFinder::BoundaryType type, QStringView t, qsizetype from, qsizetype to)
{
    const qsizetype length = to - from;
    qsizetype seen = longestFinderText.load(std::memory_order_relaxed);
    while (length > seen && !longestFinderText.compare_exchange_weak(seen, length, std::memory_order_relaxed)) {
    }
    return QTextBoundaryFinder(type, reinterpret_cast<const QChar*>(t.utf16()) + from, length);
}

qsizetype takeLongestFinderText() { return longestFinderText.exchange(0, std::memory_order_relaxed); }

}  // namespace TextSegments
