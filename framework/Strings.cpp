#include "Strings.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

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
} // namespace

Int32 InStr(const String& s, const String& find)
{
    return InStr(1, s, find);
}

Int32 InStr(Int32 start, const String& s, const String& find)
{
    if (find.isEmpty())
        return 0;
    if (start < 1)
        start = 1;
    if (start > s.size())
        return 0;
    const qsizetype at = FindFrom(s, start - 1, find);
    return at < 0 ? 0 : Int32(at + 1);
}

String Replace(const String& s, const String& find, const String& replacement)
{
    if (find.isEmpty())
        return s;
    const qsizetype at = FindFrom(s, 0, find);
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
    // QString::replace with an empty needle would insert between every character.
    if (find.isEmpty())
        return s;
    String out = s;
    out.replace(find, replacement, Qt::CaseSensitive);
    return out;
}

Int32 Len(const String& s)
{
    return Int32(s.size());
}

String Left(const String& s, Int32 count)
{
    // Qt returns the whole string for a negative count.
    if (count <= 0)
        return {};
    return s.left(count);
}

String Right(const String& s, Int32 count)
{
    if (count <= 0)
        return {};
    return s.right(count);
}

String Mid(const String& s, Int32 start, Int32 count)
{
    if (start < 1)
        start = 1;
    if (start > s.size())
        return {};
    if (count < 0)
        return s.mid(start - 1);
    return s.mid(start - 1, count);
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
