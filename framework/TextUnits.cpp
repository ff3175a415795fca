/*
 * Answers a screen reader's text-unit questions. Each entry point first rejects a position outside
 * 0..size. It then takes a span in one of three ways: the whole text for NoBoundary, the control's
 * own rows for a line when a row callback is given, or TextBoundaries for every other unit.
 * answer() turns that span into offsets and its text.
 */
#include "TextUnits.h"

#include "TextBoundaries.h"

#include <optional>

namespace {

using TextBoundaries::Span;

// Accessible positions are ints; past the last one, a text reports the last.
int clamped(qsizetype v) { return int(qBound<qsizetype>(0, v, qsizetype(INT_MAX))); }

// With no span, both offsets are -1 and the result is empty. Otherwise the offsets are clamped to
// int, while the substring still uses the full qsizetype span.
QString answer(const QString& text, std::optional<Span> span, int* start, int* end)
{
    if (!span) {
        *start = *end = -1;
        return QString();
    }
    *start = clamped(span->from);
    *end = clamped(span->to);
    return text.mid(span->from, span->to - span->from);
}

// Only line questions without rows reach the default, so such a control's line is its paragraph.
TextBoundaries::Unit unitOf(QAccessible::TextBoundaryType type)
{
    switch (type) {
    case QAccessible::CharBoundary: return TextBoundaries::Unit::Character;
    case QAccessible::WordBoundary: return TextBoundaries::Unit::Word;
    case QAccessible::SentenceBoundary: return TextBoundaries::Unit::Sentence;
    default: return TextBoundaries::Unit::Paragraph;
    }
}

// Rows are used only for line questions, and only when the control supplied a callback.
bool byRows(QAccessible::TextBoundaryType type, const _RowAt& rowAt)
{
    return type == QAccessible::LineBoundary && rowAt;
}

Span rowSpan(const _RowAt& rowAt, qsizetype pos)
{
    Span s;
    rowAt(pos, &s.from, &s.to);
    return s;
}

} // namespace

QString _TextAtOffset(const QString& text, qsizetype pos, QAccessible::TextBoundaryType type, int* start, int* end,
                      const _RowAt& rowAt)
{
    // A position equal to size is allowed, so a question asked at the very end still gets an
    // answer.
    if (pos < 0 || pos > text.size())
        return answer(text, std::nullopt, start, end);
    // NoBoundary answers with the whole text as span 0..size.
    if (type == QAccessible::NoBoundary)
        return answer(text, Span{0, text.size()}, start, end);
    if (byRows(type, rowAt))
        return answer(text, rowSpan(rowAt, pos), start, end);
    return answer(text, TextBoundaries::at(unitOf(type), text, pos), start, end);
}

QString _TextBeforeOffset(const QString& text, qsizetype pos, QAccessible::TextBoundaryType type, int* start, int* end,
                          const _RowAt& rowAt)
{
    if (pos < 0 || pos > text.size() || type == QAccessible::NoBoundary)
        return answer(text, std::nullopt, start, end);
    if (byRows(type, rowAt)) {
        const Span row = rowSpan(rowAt, pos);
        // The previous row is the one holding the character just before this row's start. For
        // example, with rows [0,6) and [6,10), a position of 8 gives row [6,10), and position 5
        // gives [0,6).
        return answer(text, row.from == 0 ? std::nullopt : std::optional(rowSpan(rowAt, row.from - 1)), start, end);
    }
    return answer(text, TextBoundaries::before(unitOf(type), text, pos), start, end);
}

QString _TextAfterOffset(const QString& text, qsizetype pos, QAccessible::TextBoundaryType type, int* start, int* end,
                         const _RowAt& rowAt)
{
    if (pos < 0 || pos > text.size() || type == QAccessible::NoBoundary)
        return answer(text, std::nullopt, start, end);
    if (byRows(type, rowAt)) {
        const Span row = rowSpan(rowAt, pos);
        // A row that reaches the end of the text has no row after it.
        if (row.to >= text.size())
            return answer(text, std::nullopt, start, end);
        // The next row starts after the line feed that ends this one, if any.
        return answer(text, rowSpan(rowAt, text.at(row.to) == u'\n' ? row.to + 1 : row.to), start, end);
    }
    return answer(text, TextBoundaries::after(unitOf(type), text, pos), start, end);
}
