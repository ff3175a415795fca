#include "Strings.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

String EndOfLine()
{
    return QStringLiteral("\n");
}

namespace {
constexpr qsizetype kShareAtLeast = qsizetype(1) << 16;  // characters
}

String Trim(const String& s)
{
    // QChar::isSpace covers blanks, tabs, CR, LF and the Unicode spaces; NUL is not one.
    const QStringView kept = QStringView(s).trimmed();
    if (kept.size() == s.size())
        return s;
    if (kept.size() < kShareAtLeast)
        return kept.toString();
    // A long text's part shares its characters instead of copying them: trimming the
    // whole output before it is saved costs no second copy of it. Changing either string
    // detaches it as usual. Such a part may not end in a NUL character; it is read by
    // its size, as QString's constData() allows.
    String::DataPointer part = s.data_ptr();
    part.ptr += kept.data() - s.constData();
    part.size = kept.size();
    return String(std::move(part));
}

String Trim(String&& s)
{
    if (!s.isDetached())
        return Trim(std::as_const(s));
    return std::move(s).trimmed();
}

namespace {

bool IsAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Decides between overflow and underflow when from_chars reports the value out of range:
// the decimal magnitude of the first significant digit plus the exponent.
double OutOfRange(const std::string& mantissa, long long exponent, bool negative)
{
    long long magnitude = 0;
    const auto point = mantissa.find('.');
    const std::string intPart = mantissa.substr(0, point);
    const auto firstNonZero = intPart.find_first_not_of('0');
    if (firstNonZero != std::string::npos) {
        magnitude = static_cast<long long>(intPart.size() - firstNonZero);
    } else if (point != std::string::npos) {
        const std::string frac = mantissa.substr(point + 1);
        const auto nz = frac.find_first_not_of('0');
        if (nz == std::string::npos)
            return negative ? -0.0 : 0.0;
        magnitude = -static_cast<long long>(nz);
    } else {
        return negative ? -0.0 : 0.0;
    }
    const double v = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -v : v;
}

} // namespace

double Val(const String& s)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && s.at(i).isSpace())
        ++i;

    bool negative = false;
    if (i < n && (s.at(i) == u'+' || s.at(i) == u'-')) {
        negative = s.at(i) == u'-';
        ++i;
    }

    // from_chars takes no '+' and no locale, so the number is copied out as plain ASCII.
    std::string text;
    qsizetype digits = 0;
    while (i < n && IsAsciiDigit(s.at(i))) {
        text += char(s.at(i).unicode());
        ++i;
        ++digits;
    }
    if (i < n && s.at(i) == u'.') {
        text += '.';
        ++i;
        while (i < n && IsAsciiDigit(s.at(i))) {
            text += char(s.at(i).unicode());
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    const std::string mantissa = text;

    long long exponent = 0;
    if (i < n && (s.at(i) == u'e' || s.at(i) == u'E')) {
        qsizetype j = i + 1;
        bool expNegative = false;
        if (j < n && (s.at(j) == u'+' || s.at(j) == u'-')) {
            expNegative = s.at(j) == u'-';
            ++j;
        }
        if (j < n && IsAsciiDigit(s.at(j))) {
            text += expNegative ? "e-" : "e";
            while (j < n && IsAsciiDigit(s.at(j))) {
                text += char(s.at(j).unicode());
                // Saturates: only the sign of a huge exponent matters then.
                if (exponent < 100000000)
                    exponent = exponent * 10 + (s.at(j).unicode() - '0');
                ++j;
            }
            if (expNegative)
                exponent = -exponent;
        }
    }

    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        return OutOfRange(mantissa, exponent, negative);
    if (result.ec != std::errc())
        return 0;
    return negative ? -value : value;
}

String Str(Int32 n)
{
    return QString::number(n);
}

String Str(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Whole numbers print in full up to where the shortest form turns to an exponent anyway.
    if (d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(static_cast<long long>(d));
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, d);
    return QString::fromLatin1(buf, result.ptr - buf);
}

namespace {
// Where find first occurs in s at or after from, -1 when it does not; find is not empty.
// Looks for find's first character with the library's vector search, then compares the
// rest: a phrase in a row of thirty characters takes a few steps, not one per character.
qsizetype FindFrom(QStringView s, qsizetype from, QStringView find)
{
    const qsizetype last = s.size() - find.size();
    const QStringView rest = find.sliced(1);
    for (qsizetype at = from; at <= last; ++at) {
        at = s.indexOf(find.front(), at);
        if (at < 0 || at > last)
            return -1;
        if (s.sliced(at + 1, rest.size()) == rest)
            return at;
    }
    return -1;
}

bool IsHigh(char16_t c) { return (c & 0xFC00) == 0xD800; }
bool IsLow(char16_t c) { return (c & 0xFC00) == 0xDC00; }

const char16_t* Units(const String& s) { return reinterpret_cast<const char16_t*>(s.constData()); }

// Whether the units hold any surrogate: the test that lets texts without any (nearly all)
// be counted and cut by their units.
bool HasSurrogate(const char16_t* p, qsizetype n)
{
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i mask = _mm_set1_epi16(short(0xF800)), surrogate = _mm_set1_epi16(short(0xD800));
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, mask), surrogate)))
            return true;
    }
#endif
    for (; i < n; ++i)
        if ((p[i] & 0xF800) == 0xD800)
            return true;
    return false;
}

// The number of characters in the first n units: a high surrogate followed by a low one
// is one character, any other unit (a lone surrogate too) is one.
qsizetype CharsIn(const char16_t* p, qsizetype n)
{
    if (!HasSurrogate(p, n))
        return n;
    qsizetype chars = 0;
    for (qsizetype i = 0; i < n; ++i, ++chars)
        if (IsHigh(p[i]) && i + 1 < n && IsLow(p[i + 1]))
            ++i;
    return chars;
}

// The unit index where character `chars` (0-based) begins, counting from unit `from`;
// the text's size when it has fewer characters.
qsizetype UnitAfter(const String& s, qsizetype from, qsizetype chars)
{
    const char16_t* p = Units(s);
    const qsizetype n = s.size();
    if (chars >= n - from)
        return n;
    if (!HasSurrogate(p + from, chars + 1))
        return from + chars;
    qsizetype i = from;
    for (; i < n && chars > 0; --chars)
        i += IsHigh(p[i]) && i + 1 < n && IsLow(p[i + 1]) ? 2 : 1;
    return i;
}

// Whether the units [at, at + length) of s start or end inside a surrogate pair.
bool SplitsPair(const String& s, qsizetype at, qsizetype length)
{
    const char16_t* p = Units(s);
    const qsizetype end = at + length;
    return (at > 0 && IsLow(p[at]) && IsHigh(p[at - 1])) || (end < s.size() && IsLow(p[end]) && IsHigh(p[end - 1]));
}

// The first unit index at or after from where find occurs as whole characters; -1 when none.
qsizetype Find(const String& s, const String& find, qsizetype from)
{
    qsizetype at = FindFrom(s, from, find);
    while (at >= 0 && SplitsPair(s, at, find.size()))
        at = FindFrom(s, at + 1, find);
    return at;
}

} // namespace

Int32 InStr(const String& s, const String& find)
{
    return InStr(1, s, find);
}

Int32 InStr(Int32 start, const String& s, const String& find)
{
    if (find.isEmpty())
        return 0;
    const qsizetype from = start <= 1 ? 0 : UnitAfter(s, 0, start - 1);
    if (from >= s.size())
        return 0;
    const qsizetype at = Find(s, find, from);
    return at < 0 ? 0 : Int32(CharsIn(Units(s), at) + 1);
}

String Replace(const String& s, const String& find, const String& replacement)
{
    if (find.isEmpty())
        return s;
    const qsizetype at = Find(s, find, 0);
    if (at < 0)
        return s;
    // Built once at its final size, not copied and then shifted.
    const qsizetype rest = at + find.size();
    String out;
    out.reserve(s.size() - find.size() + replacement.size());
    out.append(s.constData(), at).append(replacement).append(s.constData() + rest, s.size() - rest);
    return out;
}

String ReplaceAll(const String& s, const String& find, const String& replacement)
{
    // An empty needle would match between every two characters.
    if (find.isEmpty())
        return s;
    qsizetype at = Find(s, find, 0);
    if (at < 0)
        return s;
    String out;
    qsizetype from = 0;
    for (; at >= 0; at = Find(s, find, from)) {
        out.append(QStringView(s).mid(from, at - from)).append(replacement);
        from = at + find.size();
    }
    out.append(QStringView(s).mid(from));
    return out;
}

Int32 Len(const String& s)
{
    return Int32(CharsIn(Units(s), s.size()));
}

String Left(const String& s, Int32 count)
{
    if (count <= 0)
        return {};
    return s.left(UnitAfter(s, 0, count));
}

String Right(const String& s, Int32 count)
{
    if (count <= 0)
        return {};
    const char16_t* p = Units(s);
    qsizetype i = s.size();
    if (count >= i)
        return s;
    if (!HasSurrogate(p + i - count - 1, count + 1))
        return s.right(count);
    for (; i > 0 && count > 0; --count)
        i -= IsLow(p[i - 1]) && i >= 2 && IsHigh(p[i - 2]) ? 2 : 1;
    return s.mid(i);
}

String Mid(const String& s, Int32 start, Int32 count)
{
    if (start < 1)
        start = 1;
    const qsizetype from = UnitAfter(s, 0, start - 1);
    if (from >= s.size())
        return {};
    if (count < 0)
        return s.mid(from);
    return s.mid(from, UnitAfter(s, from, count) - from);
}

Int32 ToInt32(double d)
{
    if (std::isnan(d))
        return 0;
    const double r = std::round(d);
    if (r <= double(std::numeric_limits<Int32>::min()))
        return std::numeric_limits<Int32>::min();
    if (r >= double(std::numeric_limits<Int32>::max()))
        return std::numeric_limits<Int32>::max();
    return Int32(r);
}

void _SeparatorsAsBlanks(QString& shown)
{
    for (QChar& c : shown)
        if (c.unicode() == 0x2028 || c.unicode() == 0x2029)
            c = u' ';
}
