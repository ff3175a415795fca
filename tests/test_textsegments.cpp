// The one table behind clusters and sentences, checked against QTextBoundaryFinder itself
// for every code unit: where the table promises a cluster start whatever came before, the
// finder sees one after any context; where it says a sentence may end, the finder ends one
// there, and nowhere else.
#include "TextSegments.h"

#include <QString>
#include <QTextBoundaryFinder>
#include <vector>
#include <gtest/gtest.h>

namespace {

// Contexts that make the finder look back: a joiner, a leading jamo, a prepended sign, half
// a flag, a pictograph with its joiner.
const QString kContexts[] = {QString::fromUtf16(u"\u200D"), QString::fromUtf16(u"\u1100"),
                             QString::fromUtf16(u"\u0600"), QString::fromUtf16(u"\U0001F1E9"),
                             QString::fromUtf16(u"\U0001F468\u200D")};

std::vector<bool> GraphemeBoundaries(const QString& s)
{
    std::vector<bool> at(size_t(s.size()) + 1, false);
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, s);
    for (qsizetype b = 0; b >= 0; b = f.toNextBoundary())
        at[size_t(b)] = true;
    return at;
}

// Entries context + before + after + " ", each checked where the table settles the start
// of `after`.
void ExpectSettledStartsAreBoundaries(const std::vector<std::pair<QChar, QChar>>& pairs)
{
    for (const QString& context : kContexts) {
        QString s;
        std::vector<qsizetype> settled;
        for (const auto& [before, after] : pairs) {
            s += context;
            s += before;
            const qsizetype q = s.size();
            s += after;
            if (TextSegments::settledClusterStart(s, q))
                settled.push_back(q);
            s += u' ';
        }
        const std::vector<bool> at = GraphemeBoundaries(s);
        for (qsizetype q : settled)
            ASSERT_TRUE(at[size_t(q)]) << "U+" << std::hex << unsigned(s[q - 1].unicode()) << " then U+" << unsigned(s[q].unicode())
                                       << " after " << context.toStdString();
    }
}

}  // namespace

TEST(TextSegments, ASettledClusterStartIsABoundaryAfterAnyContext)
{
    // Every code unit before the representatives of the scripts the table names, and every
    // code unit after them.
    const char16_t representatives[] = {u'a', u'\u0E01', u'\uAC00', u'\u4E00', u'\u1780', u'\u0915'};
    std::vector<std::pair<QChar, QChar>> before, after;
    for (uint32_t u = 0; u < 0x10000; ++u) {
        if (QChar::isSurrogate(u) || u == u'\n' || u == u'\r')
            continue;
        for (char16_t r : representatives) {
            before.emplace_back(QChar(char16_t(u)), QChar(r));
            after.emplace_back(QChar(r), QChar(char16_t(u)));
        }
    }
    ExpectSettledStartsAreBoundaries(before);
    ExpectSettledStartsAreBoundaries(after);
    // And it settles where long lines need it: in Thai, Hangul syllables and Latin
    // Extended-B, which the caret and a screen reader once told apart.
    for (const char16_t* pair : {u"\u0E01\u0E01", u"\uAC00\uAC01", u"\u0180\u0181", u"a\u4E00"})
        EXPECT_TRUE(TextSegments::settledClusterStart(QStringView(pair), 1)) << std::hex << unsigned(pair[0]);
    for (const char16_t* pair : {u"\uAC00\u11A8", u"\u1100\u1161", u"e\u0301", u"\u0E01\u0E33", u"a\u200D"})
        EXPECT_FALSE(TextSegments::settledClusterStart(QStringView(pair), 1)) << std::hex << unsigned(pair[0]);
}

TEST(TextSegments, SentencesMayEndExactlyWhereTheFinderEndsThem)
{
    // Each unit between a word and a capital: only a sentence's end makes a boundary there.
    QString probe;
    for (uint32_t u = 0; u < 0x10000; ++u) {
        probe += u'x';
        probe += QChar(char16_t(QChar::isSurrogate(u) ? u'x' : u));
        probe += QStringView(u" Y ");
    }
    std::vector<bool> ends(0x10000, false);
    QTextBoundaryFinder f(QTextBoundaryFinder::Sentence, probe);
    for (qsizetype b = f.toNextBoundary(); b >= 0 && b < probe.size(); b = f.toNextBoundary())
        if (b % 5 == 2 || b % 5 == 3)
            ends[size_t(b / 5)] = true;
    for (uint32_t u = 0; u < 0x10000; ++u) {
        if (QChar::isSurrogate(u))
            continue;
        const QChar c{char16_t(u)};
        EXPECT_EQ(TextSegments::mayEndSentence(QStringView(&c, 1), 0), ends[u]) << "U+" << std::hex << u;
    }
}
