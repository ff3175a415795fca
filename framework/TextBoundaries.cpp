#include "TextBoundaries.h"

namespace TextBoundaries {
namespace {

bool atParagraphStart(QStringView t, qsizetype pos) { return pos == 0 || t[pos - 1] == u'\n'; }
bool atParagraphEnd(QStringView t, qsizetype pos) { return pos == t.size() || t[pos] == u'\n'; }

Span paragraphAt(QStringView t, qsizetype pos)
{
    const qsizetype lf = t.first(pos).lastIndexOf(u'\n');
    const qsizetype end = t.indexOf(u'\n', pos);
    return {lf + 1, end < 0 ? t.size() : end};
}

// --- Characters: the text has no pieces, so clusters are found from a floor a fixed
// window back, and a question costs the same in every script.

qsizetype nextCharacterBoundary(QStringView t, qsizetype pos)
{
    return TextSegments::nextClusterBoundary(t, TextSegments::windowFloor(t, pos), pos,
                                             pos + 2 * TextSegments::kWindow);
}

qsizetype previousCharacterBoundary(QStringView t, qsizetype pos)
{
    return TextSegments::previousClusterBoundary(t, TextSegments::windowFloor(t, pos - 1), pos);
}

// As Qt's text widgets answer: from pos, not from the start of its cluster, to the next
// boundary; a line feed is a character; nothing at the end.
Span characterAt(QStringView t, qsizetype pos)
{
    return {pos, pos == t.size() ? pos : nextCharacterBoundary(t, pos)};
}

// --- Sentences, as the Unicode rules find them in a paragraph. They break a paragraph
// only after a full stop, question or exclamation mark (with what closes it and the blanks
// after it) or a separator of lines, so the finder only sees a stretch around such a mark,
// with enough text either side that its answers there are those of the whole paragraph.
// Only a mark followed by more than kSentenceContext closing marks and blanks may end a
// sentence elsewhere than the whole paragraph's finder would. Marks that end nothing (file
// names, version numbers) are gone through a stretch at a time: all of them lie in the
// sentence answered, so that costs the answer's length.

constexpr qsizetype kSentenceContext = 128;
constexpr qsizetype kSentenceStretch = 512;

// The boundaries in [from, to] (inside one paragraph), in order, until found returns true.
template <typename Found>
void sentenceBoundaries(QStringView t, qsizetype from, qsizetype to, Found found)
{
    // Context either side, not past the paragraph: its edges are boundaries anyway.
    qsizetype wFrom = qMax<qsizetype>(0, from - kSentenceContext), wTo = qMin(t.size(), to + kSentenceContext);
    if (const qsizetype lf = t.sliced(wFrom, from - wFrom).lastIndexOf(u'\n'); lf >= 0)
        wFrom += lf + 1;
    if (const qsizetype lf = t.sliced(to, wTo - to).indexOf(u'\n'); lf >= 0)
        wTo = to + lf;
    QTextBoundaryFinder f = TextSegments::finder(QTextBoundaryFinder::Sentence, t, wFrom, wTo);
    for (qsizetype b = 0; b >= 0 && wFrom + b <= to; b = f.toNextBoundary())
        if (wFrom + b >= from && found(wFrom + b))
            return;
}

// Where the last sentence that starts at or before pos starts (before pos, at the end of
// a paragraph: the last sentence there).
qsizetype sentenceStart(QStringView t, qsizetype pos)
{
    if (atParagraphStart(t, pos))
        return pos;
    qsizetype hi = atParagraphEnd(t, pos) ? pos - 1 : pos;
    for (;;) {
        // A boundary in (mark, hi] follows the last mark before hi.
        const qsizetype mark = TextSegments::lastSentenceEnd(t, 0, hi);
        if (mark < 0 || t[mark] == u'\n')
            return mark + 1;
        qsizetype lo = qMax<qsizetype>(0, mark - kSentenceStretch);
        if (const qsizetype lf = t.sliced(lo, mark - lo).lastIndexOf(u'\n'); lf >= 0)
            lo += lf + 1;
        qsizetype last = -1;
        sentenceBoundaries(t, lo, qMin(hi, mark + kSentenceContext), [&](qsizetype b) {
            last = b;
            return false;
        });
        if (last >= 0)
            return last;
        hi = lo - 1;
    }
}

// Where the sentence holding pos ends: the next boundary, or the paragraph's end.
qsizetype sentenceEnd(QStringView t, qsizetype pos)
{
    if (atParagraphEnd(t, pos))
        return pos;
    qsizetype lo = pos + 1;
    for (;;) {
        // A mark shortly before lo may end a sentence after lo; a line feed before pos
        // starts its paragraph.
        qsizetype from = qMax<qsizetype>(0, lo - 1 - kSentenceContext);
        if (const qsizetype lf = t.sliced(from, lo - 1 - from).lastIndexOf(u'\n'); lf >= 0)
            from += lf + 1;
        const qsizetype mark = TextSegments::nextSentenceEnd(t, from, t.size());
        if (mark == t.size() || t[mark] == u'\n')
            return mark;
        qsizetype to = qMin(t.size(), mark + kSentenceStretch);
        if (const qsizetype lf = t.sliced(mark, to - mark).indexOf(u'\n'); lf >= 0)
            to = mark + lf;
        // Boundaries before the mark would follow an earlier mark, of which there is none.
        qsizetype next = -1;
        sentenceBoundaries(t, qMax(lo, mark + 1), to, [&](qsizetype b) {
            next = b;
            return true;
        });
        if (next >= 0)
            return next;
        lo = to + 1;
    }
}

Span sentenceAt(QStringView t, qsizetype pos)
{
    const qsizetype from = sentenceStart(t, pos);
    return {from, sentenceEnd(t, atParagraphEnd(t, pos) ? pos : qMax(from, pos))};
}

Span unitAt(Unit u, QStringView t, qsizetype pos)
{
    switch (u) {
    case Unit::Character:
        return characterAt(t, pos);
    case Unit::Word:
        return TextSegments::wordAt(t, pos);
    case Unit::Sentence:
        return sentenceAt(t, pos);
    case Unit::Paragraph:
        break;
    }
    return paragraphAt(t, pos);
}

}  // namespace

Span at(Unit u, QStringView text, qsizetype pos)
{
    return unitAt(u, text, qBound<qsizetype>(0, pos, text.size()));
}

std::optional<Span> before(Unit u, QStringView t, qsizetype pos)
{
    qsizetype q = at(u, t, pos).from;
    if (u == Unit::Word)
        while (q > 0 && TextSegments::isBlank(t[q - 1]))
            --q;
    if (q == 0)
        return std::nullopt;
    switch (u) {
    case Unit::Character:
        return characterAt(t, previousCharacterBoundary(t, q));
    case Unit::Word:
        return Span{TextSegments::runStart(t, q), q};
    case Unit::Sentence:
    case Unit::Paragraph:
        break;
    }
    // The line feed before a paragraph answers the paragraph it ends.
    return unitAt(u, t, q - 1);
}

std::optional<Span> after(Unit u, QStringView t, qsizetype pos)
{
    qsizetype q = at(u, t, pos).to;
    if (u == Unit::Word)
        while (q < t.size() && TextSegments::isBlank(t[q]))
            ++q;
    if (q == t.size())
        return std::nullopt;
    switch (u) {
    case Unit::Character:
        return characterAt(t, q);
    case Unit::Word:
        return Span{q, TextSegments::runEnd(t, q)};
    case Unit::Sentence:
    case Unit::Paragraph:
        break;
    }
    // A unit that ends its paragraph is followed by the first of the next one.
    return unitAt(u, t, t[q] == u'\n' ? q + 1 : q);
}

}  // namespace TextBoundaries
