#include "TextBoundaries.h"

#include <QTextBoundaryFinder>
#include <algorithm>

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

// --- Characters: grapheme clusters, found in a window that starts where no character
// before it can change them.

// A character no character after it joins: it neither starts a pair, nor precedes what
// it joins, nor combines with a following vowel. Latin, Greek, Cyrillic, kana and CJK
// ideographs without their combining marks; other scripts are looked at further back.
bool standsAlone(char16_t c)
{
    return (c >= 0x20 && c < 0x300) || (c >= 0x370 && c < 0x483) || (c >= 0x48A && c < 0x530) ||
           (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF);
}

// A character that joins no character before it that stands alone: anything but a mark,
// a joiner or other format character, a modifier, a half of a pair of code units, or one
// of the two letters that are spacing vowels.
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
        return c != u'\u0E33' && c != u'\u0EB3';
    }
}

// A cluster boundary that nothing before it moves, so finding clusters may start there:
// a paragraph start, or a character that starts a cluster after one that stands alone,
// such as any word after a space.
bool settledCharacterStart(QStringView t, qsizetype q)
{
    return atParagraphStart(t, q) || (q < t.size() && standsAlone(t[q - 1].unicode()) && startsCluster(t[q]));
}

qsizetype settledCharacterStartAtOrBefore(QStringView t, qsizetype q)
{
    while (!settledCharacterStart(t, q))
        --q;
    return q;
}

// The next cluster boundary after pos, which is inside a paragraph.
qsizetype nextCharacterBoundary(QStringView t, qsizetype pos)
{
    const qsizetype from = settledCharacterStartAtOrBefore(t, pos);
    // Widened until the boundary found is not just the window's end.
    for (qsizetype span = 64;; span *= 2) {
        QStringView w = t.sliced(from, qMin(t.size(), pos + span) - from);
        bool toEnd = from + w.size() == t.size();
        if (const qsizetype lf = w.indexOf(u'\n', pos - from); lf >= 0) {
            w = w.first(lf);
            toEnd = true;
        }
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, w);
        finder.setPosition(pos - from);
        const qsizetype next = finder.toNextBoundary();
        if (next >= 0 && (next < w.size() || toEnd))
            return from + next;
    }
}

// The cluster boundary before pos, which is inside a paragraph or at its end.
qsizetype previousCharacterBoundary(QStringView t, qsizetype pos)
{
    const qsizetype from = settledCharacterStartAtOrBefore(t, pos - 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, t.sliced(from, pos - from));
    finder.setPosition(pos - from);
    return from + qMax<qsizetype>(0, finder.toPreviousBoundary());
}

// As Qt's text widgets answer: from pos, not from the start of its cluster, to the next
// boundary; a line feed is a character; nothing at the end.
Span characterAt(QStringView t, qsizetype pos)
{
    if (pos == t.size())
        return {pos, pos};
    if (t[pos] == u'\n')
        return {pos, pos + 1};
    return {pos, nextCharacterBoundary(t, pos)};
}

// --- Words: runs of word characters or of punctuation, between blanks, the way Qt's text
// cursor moves by words.

bool isPunctuation(QChar c)
{
    switch (c.unicode()) {
    case u'.': case u',': case u'?': case u'!': case u'@': case u'#': case u'$': case u':':
    case u';': case u'-': case u'<': case u'>': case u'[': case u']': case u'(': case u')':
    case u'{': case u'}': case u'=': case u'/': case u'+': case u'%': case u'&': case u'^':
    case u'*': case u'\'': case u'"': case u'`': case u'~': case u'|': case u'\\':
        return true;
    default:
        return false;
    }
}

// The end of the run that starts at pos (a line feed ends every run; it is blank).
qsizetype runEnd(QStringView t, qsizetype pos)
{
    if (pos < t.size() && isPunctuation(t[pos])) {
        while (pos < t.size() && isPunctuation(t[pos]))
            ++pos;
    } else {
        while (pos < t.size() && !t[pos].isSpace() && !isPunctuation(t[pos]))
            ++pos;
    }
    return pos;
}

// The start of the run that ends at pos, which follows no blank.
qsizetype runStart(QStringView t, qsizetype pos)
{
    if (pos > 0 && isPunctuation(t[pos - 1])) {
        while (pos > 0 && isPunctuation(t[pos - 1]))
            --pos;
    } else {
        while (pos > 0 && !t[pos - 1].isSpace() && !isPunctuation(t[pos - 1]))
            --pos;
    }
    return pos;
}

Span wordAt(QStringView t, qsizetype pos)
{
    qsizetype from = pos;
    const bool atEnd = atParagraphEnd(t, pos);
    if (!atParagraphStart(t, pos) && !(atEnd && (t[pos - 1].isSpace() || isPunctuation(t[pos - 1])))) {
        // The run holding pos, or the last one before the blanks pos is in.
        from = atEnd ? pos : pos + 1;
        while (from > 0 && t[from - 1] != u'\n' && t[from - 1].isSpace())
            --from;
        from = runStart(t, from);
    }
    return {from, atParagraphEnd(t, from) ? from : runEnd(t, from)};
}

// --- Sentences: found by the Unicode rules in the paragraph, or for a long paragraph
// between two boundaries nothing around them can move.

bool isIdeograph(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x3041 && u <= 0x30FA) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF);
}

// A sentence starts, whatever comes before or after, at an upper-case letter after blanks
// after a full stop, question or exclamation mark, and at an ideograph right after an
// ideographic full stop or a full-width question or exclamation mark.
bool settledSentenceStart(QStringView t, qsizetype q)
{
    if (q == 0 || q >= t.size())
        return false;
    if (isIdeograph(t[q]))
        return t[q - 1] == u'\u3002' || t[q - 1] == u'\uFF01' || t[q - 1] == u'\uFF1F';
    if (t[q] < u'A' || t[q] > u'Z' || t[q - 1] != u' ')
        return false;
    qsizetype r = q - 1;
    while (r > 0 && t[r - 1] == u' ')
        --r;
    return r > 0 && (t[r - 1] == u'.' || t[r - 1] == u'?' || t[r - 1] == u'!');
}

Span sentenceAt(QStringView t, qsizetype pos)
{
    qsizetype from = pos;
    while (!atParagraphStart(t, from) && !settledSentenceStart(t, from))
        --from;
    qsizetype to = pos;
    if (!atParagraphEnd(t, to))
        for (++to; !atParagraphEnd(t, to) && !settledSentenceStart(t, to);)
            ++to;
    // A sentence ends only at a paragraph's end or after a full stop, question or
    // exclamation mark: without any, a long paragraph is one sentence at once.
    const QStringView w = t.sliced(from, to - from);
    if (std::all_of(w.begin(), w.end(), [](QChar c) { return c < u'\x80' && c != u'.' && c != u'?' && c != u'!' && c != u'\r'; }))
        return {from, to};
    // The answer of Qt's text widgets: the boundary at or before pos and the next one; at
    // the paragraph's end, the last sentence.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, w);
    const qsizetype rel = pos - from;
    finder.setPosition(rel);
    const qsizetype previous =
        finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem ? rel : finder.toPreviousBoundary();
    const qsizetype next = finder.toNextBoundary();
    return {previous >= 0 ? from + previous : from, next >= 0 ? from + next : to};
}

Span unitAt(Unit u, QStringView t, qsizetype pos)
{
    switch (u) {
    case Unit::Character:
        return characterAt(t, pos);
    case Unit::Word:
        return wordAt(t, pos);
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
        while (q > 0 && t[q - 1].isSpace())
            --q;
    if (q == 0)
        return std::nullopt;
    switch (u) {
    case Unit::Character:
        return characterAt(t, t[q - 1] == u'\n' ? q - 1 : previousCharacterBoundary(t, q));
    case Unit::Word:
        return Span{runStart(t, q), q};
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
        while (q < t.size() && t[q].isSpace())
            ++q;
    if (q == t.size())
        return std::nullopt;
    switch (u) {
    case Unit::Character:
        return characterAt(t, q);
    case Unit::Word:
        return Span{q, runEnd(t, q)};
    case Unit::Sentence:
    case Unit::Paragraph:
        break;
    }
    // A unit that ends its paragraph is followed by the first of the next one.
    return unitAt(u, t, t[q] == u'\n' ? q + 1 : q);
}

}  // namespace TextBoundaries
