#pragma once
// Where the characters, words, sentences and paragraphs of a plain text begin and end, as
// Qt's own text widgets tell a screen reader. Every answer reads only the text near the
// position, so it costs the same in a short text and in a million lines; only a unit that
// is itself long (a paragraph, a sentence or word without end) costs its length, and the
// boundary finder never sees more than a few hundred characters. Characters and words are
// those of TextSegments, as the caret's.
//
// Paragraphs are the runs between line feeds, which belong to none of them. A position is
// 0..size; positions are not snapped to character starts.

#include "TextSegments.h"

#include <QStringView>
#include <optional>

namespace TextBoundaries {

enum class Unit { Character, Word, Sentence, Paragraph };

using Span = TextSegments::Span;

// The unit at pos. As in Qt's text widgets: a character runs from pos to the next grapheme
// boundary; a word is a run of word characters or of punctuation, and a position in the
// blanks after one answers that one; the end of a paragraph answers the last word or
// sentence before it, or nothing.
Span at(Unit u, QStringView text, qsizetype pos);
// The unit before and after the one at pos, so that reading unit by unit goes through the
// whole text without repeating one: words skip blanks and line feeds, sentences and
// paragraphs go on in the next paragraph (an empty paragraph is a unit of its own).
// Nothing before the first or after the last.
std::optional<Span> before(Unit u, QStringView text, qsizetype pos);
std::optional<Span> after(Unit u, QStringView text, qsizetype pos);

}  // namespace TextBoundaries
