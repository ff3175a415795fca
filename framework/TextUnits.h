#pragma once
// A screen reader's questions about the units of a text (character, word, sentence,
// paragraph, line, all of it), answered for every text control from the text near the
// position by TextBoundaries, never by Qt's default answers, which copy the whole text per
// question and never return at its end.

#include <QAccessible>
#include <QString>
#include <functional>

// The row shown at a position, as [*from, *to). A control without rows of its own passes
// none: its line is its paragraph.
using _RowAt = std::function<void(qsizetype pos, qsizetype* from, qsizetype* to)>;

// The unit of that type at pos (0..size; the caller turns an offset outside the text into
// the caret): [*start, *end) and its text. Nothing is the empty text at -1, -1.
QString _TextAtOffset(const QString& text, qsizetype pos, QAccessible::TextBoundaryType type, int* start, int* end,
                      const _RowAt& rowAt = {});
// The unit before, or after, the one at pos, so that reading unit by unit goes through the
// whole text without repeating one; nothing before the first or after the last.
QString _TextBeforeOffset(const QString& text, qsizetype pos, QAccessible::TextBoundaryType type, int* start, int* end,
                          const _RowAt& rowAt = {});
QString _TextAfterOffset(const QString& text, qsizetype pos, QAccessible::TextBoundaryType type, int* start, int* end,
                         const _RowAt& rowAt = {});
