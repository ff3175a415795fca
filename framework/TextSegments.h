#pragma once
// Grapheme clusters and words of a plain text: the one rule for the caret, the view's word
// moves and word selection, and a screen reader's questions about characters and words.
//
// A cluster question hands QTextBoundaryFinder only the text between a cluster start the
// caller vouches for (its floor: a line or piece start, or the edge of a fixed window) and
// a little past the position; it starts nearer, at a cluster start that nothing before it
// can move, when there is one close by. So every question costs the same in every script,
// however long the line. Positions are 0..size; a line feed ends every cluster and word.

#include <QStringView>
#include <QTextBoundaryFinder>

namespace TextSegments {

struct Span {
    qsizetype from = 0, to = 0;
    bool operator==(const Span&) const = default;
};

// --- Grapheme clusters

// Whether a cluster starts at q (0 < q < size) whatever comes before q - 1: the character
// before it joins nothing after it and lets no rule look back past it, and the one at q
// joins nothing before it.
bool settledClusterStart(QStringView t, qsizetype q);

// The cluster boundary after pos, or the one before it, or whether pos is one. `floor` is
// a cluster start at or before pos, `ceiling` an end no cluster crosses (a line or piece
// end, or the text's end): the answer lies between them.
qsizetype nextClusterBoundary(QStringView t, qsizetype floor, qsizetype pos, qsizetype ceiling);
qsizetype previousClusterBoundary(QStringView t, qsizetype floor, qsizetype pos);
bool isClusterBoundary(QStringView t, qsizetype floor, qsizetype pos, qsizetype ceiling);

// For a text without pieces: questions near pos treat this as a cluster start, so a cluster
// (or a run of flags) longer than a few hundred characters is cut there; one floor is
// shared by every position of a stretch, so the cuts agree with each other. Never inside
// a pair of code units.
constexpr qsizetype kWindow = 256;
qsizetype windowFloor(QStringView t, qsizetype pos);

// --- Words: runs of word characters or of punctuation, between blanks, as Qt's text cursor
// moves by words and selects the word under a double click.

bool isBlank(QChar c);
bool isWordPunctuation(QChar c);
// The end of the run that starts at pos, or the start of the one that ends there.
qsizetype runEnd(QStringView t, qsizetype pos);
qsizetype runStart(QStringView t, qsizetype pos);
// The run holding pos, or the last one before the blanks pos is in; empty at the start of
// a line and in blanks at its end.
Span wordAt(QStringView t, qsizetype pos);
// Where a word move from pos, inside a line, stops: the end of the run at pos and the
// blanks after it, or the start of the run before pos and its blanks; never past the line.
qsizetype nextWordStop(QStringView t, qsizetype pos);
qsizetype previousWordStop(QStringView t, qsizetype pos);

// Whether a sentence boundary may follow the character at i: a full stop, question or
// exclamation mark of any script (above the plane of code units: any such punctuation), or
// a separator of lines or paragraphs. Sentences break nowhere else inside a paragraph.
bool mayEndSentence(QStringView t, qsizetype i);
// The first position in [from, to) holding such a character, or to; the last one in
// [from, to), or -1.
qsizetype nextSentenceEnd(QStringView t, qsizetype from, qsizetype to);
qsizetype lastSentenceEnd(QStringView t, qsizetype from, qsizetype to);

// --- The boundary finder, over text[from, to). Every finder of the text code is made
// here, so that tests can see the longest text one was handed.
QTextBoundaryFinder finder(QTextBoundaryFinder::BoundaryType type, QStringView t, qsizetype from, qsizetype to);
// The longest text handed to a finder since the last call.
qsizetype takeLongestFinderText();

}  // namespace TextSegments
