/*
 * Checks the string helpers against tables of inputs and expected results, each test standing
 * alone. Positions and counts are one-based and go by characters, so a surrogate pair is one
 * character, while a combining mark is a character of its own. Str is also checked together with
 * Val: every text Str prints must read back through Val as the same double.
 */
#include "Strings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Strings, TrimRemovesOnlyOuterWhiteSpace)
{
    // Unicode spaces such as no-break, em and ideographic space, and the line separator, are
    // trimmed like ASCII white space; NUL is not, so the last case stays unchanged.
    const struct {
        String in, out;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"  a b  ", "a b"},
        {"\t\r\n x\ty \r\n", "x\ty"},
        {QString::fromUtf8("\u00A0\u2003\u3000word\u2028"), "word"},
        {QString(QChar(0)) + "a" + QChar(0), QString(QChar(0)) + "a" + QChar(0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Trim(c.in), c.out) << qPrintable(c.in);
}

TEST(Strings, TrimmedTextAndItsSourceChangeIndependently)
{
    // After trimming, writing into the source and growing it must leave the trimmed result as it
    // was, so the two cannot share visible characters.
    String text = "  " + QString(100000, u'x') + "\n\n";
    const String trimmed = Trim(text);
    EXPECT_EQ(trimmed, QString(100000, u'x'));
    text[2] = u'y';
    text.append("more");
    EXPECT_EQ(trimmed, QString(100000, u'x'));
    EXPECT_EQ(text.mid(2, 3), "yxx");

    // A trimmed part outliving its source grows after its own end.
    for (const qsizetype n : {3, 70000}) {
        // One short and one long text; the source is emptied before the trimmed part grows, so
        // appending must not run into characters the source once held.
        String source = " " + QString(n, u'a') + " \t";
        String part = Trim(source);
        source = String();
        part += "c";
        EXPECT_EQ(part, QString(n, u'a') + "c");
    }
    // The same from a text shared with another (the output area's, for instance).
    for (const qsizetype n : {4, 70000}) {
        const String shared = "\n " + QString(n, u'l') + " \n";
        String copy = shared;
        // Trim is given an rvalue that still shares its characters with shared, and shared must
        // come through unchanged.
        EXPECT_EQ(Trim(std::move(copy)), QString(n, u'l'));
        EXPECT_EQ(shared, "\n " + QString(n, u'l') + " \n");
    }
}

TEST(Strings, ValReadsTheLeadingNumber)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Leading white space is skipped and reading stops at the first character that can't extend
    // the number. An exponent with no digits is dropped, as in 2e+ giving 2, the comma is no
    // decimal point, overflow gives plus or minus infinity and underflow gives 0.
    const struct {
        const char* in;
        double out;
    } cases[] = {
        {"12abc", 12},      {"abc", 0},         {"1.0", 1},          {"01", 1},
        {"  -3.5e2x", -350}, {".5", 0.5},        {"5.", 5},           {"+7", 7},
        {"-", 0},           {".", 0},           {"-.e5", 0},         {"", 0},
        {"2e", 2},          {"2e+", 2},         {"2E-1", 0.2},       {"1e400", inf},
        {"-1e400", -inf},   {"1e-400", 0},      {"1e99999999999999999999", inf},
        {"0e99999", 0},     {"1,5", 1},         {"\t\n 42", 42},     {"0.1", 0.1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Val(QString::fromUtf8(c.in)), c.out) << c.in;

    // Digits beyond the double's range, before and after the point.
    EXPECT_EQ(Val(QString(400, u'9')), inf);
    // A 1 after 400 zeros lies below the smallest double, so the result is 0.
    EXPECT_EQ(Val("0." + QString(400, u'0') + "1"), 0);
    // Four hundred ones times 1e-399 make 1 followed by 399 fractional ones, which must round to
    // the same double as sixteen fractional ones.
    EXPECT_EQ(Val(QString(400, u'1') + "e-399"), Val("1.1111111111111111"));
    // Arabic-Indic and full-width digits are not numbers here.
    EXPECT_EQ(Val(QString::fromUtf8("\u0661\u0662")), 0);
    // Only ASCII digits count, so the full-width five reads as 0.
    EXPECT_EQ(Val(QString::fromUtf8("\uFF15")), 0);
}

TEST(Strings, StrPrintsWholeNumbersWithoutFraction)
{
    EXPECT_EQ(Str(Int32(-12)), "-12");
    EXPECT_EQ(Str(123.0), "123");
    // Negative zero prints with no minus sign.
    EXPECT_EQ(Str(-0.0), "0");
    EXPECT_EQ(Str(-4.0), "-4");
    EXPECT_EQ(Str(0.1), "0.1");
    EXPECT_EQ(Str(2.5), "2.5");
    // The shortest text that reads back as the same double.
    for (double d : {1.0 / 3, 0.1 + 0.2, 1e-7, 123456.789, 1e300, 5e-324})
        EXPECT_EQ(Val(Str(d)), d) << qPrintable(Str(d));
}

TEST(Strings, InStrIsOneBasedAndCaseSensitive)
{
    // A start of 0 or below searches from 1, a start past the end gives 0, and an empty search
    // text gives 0.
    const struct {
        Int32 start;
        String s, find;
        Int32 out;
    } cases[] = {
        {1, "hello", "l", 3},  {1, "hello", "L", 0},   {1, "hello", "", 0},  {1, "", "a", 0},
        {4, "hello", "l", 4},  {5, "hello", "l", 0},   {0, "hello", "h", 1}, {-3, "hello", "o", 5},
        {6, "hello", "o", 0},  {1, "hello", "hello!", 0}, {1, "aXbX", "X", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InStr(c.start, c.s, c.find), c.out) << qPrintable(c.s) << " " << qPrintable(c.find) << " " << c.start;
    // The two-argument form starts at position 1.
    EXPECT_EQ(InStr("re-re", "re"), 1);
}

TEST(Strings, ReplaceFirstAndAll)
{
    // An empty search text leaves the input unchanged, and inserted text is not searched again, so
    // each of the three a's becomes aa in the all case.
    const struct {
        String s, find, with, first, all;
    } cases[] = {
        {"re-read", "re", "", "-read", "-ad"},
        {"abc", "", "X", "abc", "abc"},
        {"abc", "B", "X", "abc", "abc"},
        {"aaa", "a", "aa", "aaaa", "aaaaaa"},
        {"", "a", "b", "", ""},
        {"x.y.z", ".", "--", "x--y.z", "x--y--z"},
        {"re", "re", "", "", ""},
        {"rerun", "re", "", "run", "run"},
        {"dore", "re", "", "do", "do"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Replace(c.s, c.find, c.with), c.first) << qPrintable(c.s);
        EXPECT_EQ(ReplaceAll(c.s, c.find, c.with), c.all) << qPrintable(c.s);
    }
}

// Negative counts give an empty result, and counts past the end are cut to the text's length.
TEST(Strings, LeftRightMidClampOutOfRangeCounts)
{
    EXPECT_EQ(Len("abc"), 3);
    EXPECT_EQ(Left("abc", 2), "ab");
    EXPECT_EQ(Left("abc", -1), "");
    EXPECT_EQ(Left("abc", 9), "abc");
    EXPECT_EQ(Right("abc", 2), "bc");
    EXPECT_EQ(Right("abc", -1), "");
    EXPECT_EQ(Mid("abcdef", 2), "bcdef");
    EXPECT_EQ(Mid("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Mid("abcdef", 7), "");
    EXPECT_EQ(Mid("abcdef", 6, 0), "");
}

TEST(Strings, CountAndCutByCharactersNotCodeUnits)
{
    const QString smile = QString::fromUtf8("\U0001F600");  // two UTF-16 units, one character
    const QString lone = QString(QChar(0xD800));             // a lone surrogate is one character
    const QString s = "a" + smile + "b" + smile + lone + "e" + QString(QChar(0x0301));
    EXPECT_EQ(s.size(), 9);
    // The 9 units make 7 characters: a, smile, b, smile, the lone surrogate, e and the combining
    // acute.
    EXPECT_EQ(Len(s), 7);
    EXPECT_EQ(Len(smile.repeated(45)), 45);
    EXPECT_EQ(Left(s, 2), "a" + smile);
    EXPECT_EQ(Left(s, 3), "a" + smile + "b");
    EXPECT_EQ(Right(s, 4), smile + lone + "e" + QChar(0x0301));
    EXPECT_EQ(Right(smile + smile, 1), smile);
    EXPECT_EQ(Mid(s, 2, 1), smile);
    EXPECT_EQ(Mid(s, 4, 2), smile + lone);
    EXPECT_EQ(Mid(s, 5), lone + "e" + QChar(0x0301));
    EXPECT_EQ(Mid(s, 8), "");

    // Positions count characters, and a half of a pair never matches inside the pair.
    EXPECT_EQ(InStr(s, "b"), 3);
    EXPECT_EQ(InStr(s, smile), 2);
    EXPECT_EQ(InStr(3, s, smile), 4);
    EXPECT_EQ(InStr(s, lone), 5);
    EXPECT_EQ(InStr(smile, QString(smile.at(0))), 0);
    EXPECT_EQ(InStr(smile, QString(smile.at(1))), 0);
    // A lone high surrogate ahead of a full pair is a character of its own and matches at 1.
    EXPECT_EQ(InStr(QString(smile.at(0)) + smile, QString(smile.at(0))), 1);
    // Only the trailing low surrogate after x is unpaired, so only it is replaced.
    EXPECT_EQ(Replace(smile + "x" + smile.at(1), QString(smile.at(1)), "-"), smile + "x-");
    EXPECT_EQ(ReplaceAll(smile + smile.at(0) + "x", QString(smile.at(0)), "-"), smile + "-x");
}

TEST(Strings, ToInt32RoundsHalfAwayAndClamps)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Halves round away from zero, NaN gives 0, and values beyond Int32 clamp to its bounds.
    // 2147483646.6 rounds to 2147483647, the maximum itself, and -2147483648.4 rounds to the
    // minimum.
    const struct {
        double in;
        Int32 out;
    } cases[] = {
        {0.5, 1},           {-0.5, -1},        {1.49, 1},          {2.5, 3},
        {-2.5, -3},         {nan, 0},          {inf, 2147483647},  {-inf, -2147483647 - 1},
        {3e9, 2147483647},  {-3e9, -2147483647 - 1}, {2147483646.6, 2147483647}, {-2147483648.4, -2147483647 - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToInt32(c.in), c.out) << c.in;
}

TEST(Strings, EndOfLineIsLF)
{
    EXPECT_EQ(EndOfLine(), "\n");
}
