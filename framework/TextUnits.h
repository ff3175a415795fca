#pragma once
// Units of a text for assistive tools, found from the text alone: a character as it shows
// (a whole grapheme), a word, a sentence, a paragraph (up to a line break), or all of it.
// Every answer holds its offset, the end of the text included, and each is found by a
// bounded walk, so no question can keep the program from answering.

#include <QAccessible>
#include <QString>

// The unit of that type at offset: [*start, *end) and its text. At the end of the text it
// is the empty unit there; an offset outside the text gives -1, -1 and "". A LineBoundary
// is answered as a paragraph: a view that lays out lines answers those itself.
QString _TextAtOffset(const QString& text, int offset, QAccessible::TextBoundaryType type, int* start, int* end);
// The unit before, or after, the one at offset; -1, -1 and "" when there is none.
QString _TextBeforeOffset(const QString& text, int offset, QAccessible::TextBoundaryType type, int* start, int* end);
QString _TextAfterOffset(const QString& text, int offset, QAccessible::TextBoundaryType type, int* start, int* end);
