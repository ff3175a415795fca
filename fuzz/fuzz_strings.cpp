// The string functions on arbitrary texts and counts, checked against plain
// character-by-character readings of what each promises.
#include "Strings.h"

#include <QList>

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// Aborting makes the fuzzer record a crash, with the broken rule printed just before.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

void Check(bool ok, const char* what)
{
    if (!ok)
        Fail(what);
}

// Mostly characters that matter to the functions (digits, signs, points, exponents,
// white space of several kinds, the halves of a surrogate pair), so that matches, pairs
// and numbers come up often; the rest any UTF-16 code unit.
String TakeText(FuzzedDataProvider& in)
{
    // A pick below 220 indexes this table modulo its 27 entries, so a surrogate pair forms only
    // when its halves are picked in a row. Larger picks take any 16-bit unit. The text holds at
    // most 40 units and stops early when the input runs out.
    static const char16_t common[] = {u'a', u'b', u'a', u' ', u'\t', u'\n', u'\r', u'0', u'1', u'9', u'.', u'e',
                                      u'E', u'+', u'-', 0x00A0, 0x2028, 0x3000, 0x0000, 0x00E9, 0xFEFF, 0x000B,
                                      0xD83D, 0xDE00, 0xD83D, 0xDE00, 0x0301};
    const size_t length = in.ConsumeIntegralInRange<size_t>(0, 40);
    String s;
    for (size_t i = 0; i < length && in.remaining_bytes() > 0; ++i) {
        const uint8_t pick = in.ConsumeIntegral<uint8_t>();
        if (pick < 220)
            s += QChar(common[pick % (sizeof common / sizeof common[0])]);
        else
            s += QChar(in.ConsumeIntegral<uint16_t>());
    }
    return s;
}

// The text as characters: a high surrogate followed by a low one is one character, every
// other code unit (a lone surrogate too) is one.
QList<String> Chars(const String& s)
{
    QList<String> chars;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // D83D followed by DE00 is one character; DE00 alone, or D83D at the end, is one character
        // too.
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            chars << s.mid(i, 2);
            ++i;
        } else {
            chars << String(s.at(i));
        }
    }
    return chars;
}

String Join(const QList<String>& chars, qsizetype from, qsizetype count)
{
    String s;
    // Stops at the end of the list, so a count past the end gives what remains.
    for (qsizetype i = from; i < from + count && i < chars.size(); ++i)
        s += chars[i];
    return s;
}

// First 0-based character index of find in s at or after from, comparing characters;
// -1 when none.
qsizetype Find(const QList<String>& s, const QList<String>& find, qsizetype from)
{
    // An empty find matches at from, so callers handle an empty find themselves.
    for (qsizetype i = from; i + find.size() <= s.size(); ++i) {
        qsizetype k = 0;
        while (k < find.size() && s[i + k] == find[k])
            ++k;
        if (k == find.size())
            return i;
    }
    return -1;
}

bool IsBlank(QChar c)
{
    return c.isSpace();
}

void CheckTrim(const String& s)
{
    const String t = Trim(s);
    qsizetype a = 0, b = s.size();
    while (a < b && IsBlank(s.at(a)))
        ++a;
    while (b > a && IsBlank(s.at(b - 1)))
        --b;
    Check(t == s.mid(a, b - a), "Trim removes exactly the outer white space");
    Check(Trim(t) == t, "Trim is idempotent");
    // Wrapping the text in one blank or line-ending character on each side must trim to the same
    // result.
    for (QChar c : {QChar(u' '), QChar(u'\t'), QChar(u'\r'), QChar(u'\n')})
        Check(Trim(c + s + c) == t, "Trim takes line endings and blanks around the text");
}

void CheckSearch(const String& s, const String& find, const String& repl, Int32 start)
{
    const QList<String> sc = Chars(s), fc = Chars(find);
    const Int32 p = InStr(s, find);
    // An empty find is expected to give 0.
    const qsizetype expected = find.isEmpty() ? -1 : Find(sc, fc, 0);
    Check(p == Int32(expected + 1), "InStr gives the first occurrence in characters, 1-based, 0 when none");
    Check(p >= 0 && p <= Len(s), "InStr within bounds");

    const Int32 q = InStr(start, s, find);
    if (q != 0) {
        // A hit must lie at or after start and end within the text.
        Check(q >= 1 && q >= start && q + Len(find) - 1 <= Len(s), "InStr(start) within bounds");
        Check(Mid(s, q, Len(find)) == find, "InStr(start) points at the text");
    }
    // A start below 1 searches from the beginning; start 3 searches from character index 2, and a
    // start beyond the text finds nothing.
    const qsizetype from = start < 1 ? 0 : start - 1;
    const qsizetype at = find.isEmpty() || from > sc.size() ? -1 : Find(sc, fc, from);
    Check(q == Int32(at + 1), "InStr(start) gives the first occurrence from start");

    const String r = Replace(s, find, repl);
    if (p == 0) {
        Check(r == s, "Replace without a match changes nothing");
    } else {
        // Sizes here are in UTF-16 units, so the length changes by exactly one find replaced by
        // one repl.
        Check(r.size() == s.size() - find.size() + repl.size(), "Replace changes one occurrence's length");
        // p is 1-based: the characters before p - 1 are kept, then repl, then everything after the
        // matched characters.
        Check(r == Join(sc, 0, p - 1) + repl + Join(sc, p - 1 + fc.size(), sc.size()),
              "Replace swaps exactly the first occurrence");
    }

    String all;
    if (find.isEmpty()) {
        all = s;
    } else {
        qsizetype i = 0;
        // Each search resumes after the last hit, so "aa" is found once in "aaa" and twice in
        // "aaaa".
        for (qsizetype hit; (hit = Find(sc, fc, i)) >= 0; i = hit + fc.size())
            all += Join(sc, i, hit - i) + repl;
        all += Join(sc, i, sc.size());
    }
    Check(ReplaceAll(s, find, repl) == all, "ReplaceAll swaps every occurrence, left to right, without overlap");
}

void CheckSlices(const String& s, Int32 count, Int32 start)
{
    const QList<String> chars = Chars(s);
    const qsizetype n = chars.size();
    Check(Len(s) == n, "Len counts characters");
    // The count is clamped to 0..n: with 5 characters, 9 gives 5 and -2 gives 0.
    const qsizetype c = count < 0 ? 0 : (count > n ? n : count);
    Check(Left(s, count) == Join(chars, 0, c), "Left is the first count characters, clamped");
    Check(Right(s, count) == Join(chars, n - c, c), "Right is the last count characters, clamped");
    const qsizetype from = start < 1 ? 0 : start - 1;
    // A negative count means the rest of the text; Join clamps any count past the end.
    const qsizetype length = count < 0 ? n : count;
    Check(Mid(s, start, count) == Join(chars, from, length), "Mid is exactly the characters from start, count of them");
}

void CheckNumbers(const String& s, double any, Int32 whole)
{
    const double v = Val(s);
    Check(!std::isnan(v), "Val never gives NaN");
    if (Trim(s).isEmpty())
        Check(v == 0, "Val of white space is 0");
    Check(Val(Str(whole)) == whole, "Val reads back Str of an Int32");
    Check(ToInt32(Val(Str(whole))) == whole, "ToInt32 keeps an Int32");
    // NaN, infinities and subnormal values are left out of the round trip.
    if (std::isfinite(any) && std::fpclassify(any) != FP_SUBNORMAL)
        Check(Val(Str(any)) == any, "Val reads back Str of a double");

    for (double d : {v, any}) {
        const Int32 i = ToInt32(d);
        // Any value at or above 2147483647.0 maps to the maximum; in between, the result is within
        // 0.5.
        if (std::isnan(d))
            Check(i == 0, "ToInt32 of NaN is 0");
        else if (d >= 2147483647.0)
            Check(i == std::numeric_limits<Int32>::max(), "ToInt32 clamps at the top");
        else if (d <= -2147483648.0)
            Check(i == std::numeric_limits<Int32>::min(), "ToInt32 clamps at the bottom");
        else
            Check(std::fabs(double(i) - d) <= 0.5, "ToInt32 rounds to the nearest");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // Values are taken in a fixed order, so one input always gives the same cases, negatives
    // included.
    const Int32 start = in.ConsumeIntegral<Int32>();
    const Int32 count = in.ConsumeIntegral<Int32>();
    const Int32 whole = in.ConsumeIntegral<Int32>();
    const double any = std::bit_cast<double>(in.ConsumeIntegral<uint64_t>());  // NaN and infinities too
    const String s = TakeText(in);
    const String find = TakeText(in);
    const String repl = TakeText(in);

    CheckTrim(s);
    CheckSearch(s, find, repl, start);
    // The slice Mid takes from start lies at or after start, so InStr from start must find it; an
    // empty slice exercises the no-match path.
    CheckSearch(s, Mid(s, start, count), repl, start);  // a text that occurs for sure
    CheckSlices(s, count, start);
    CheckNumbers(s, any, whole);
    return 0;
}
