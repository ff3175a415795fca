#pragma once
// The text of a plain-text view, without the widget: its characters (TextStore), the index
// of its line starts (LineIndex), the pieces a long line is laid out in, and the undo
// history. An edit costs what it changes and how far it is from the edit before, not the
// size of the text.
//
// A line longer than kPiece characters is cut into pieces of about that length. A piece
// starts at a word's start near its nominal start (k * kPiece into the line) when there is
// one, else at a grapheme cluster's start: never inside a cluster. Every position belongs
// to exactly one piece; placeOf and positionOf are the one mapping between the two.
//
// Line endings are LF inside: CRLF and CR become LF as text comes in.

#include "LineIndex.h"
#include "TextStore.h"

#include <QString>
#include <map>
#include <optional>
#include <vector>

class TextBuffer {
public:
    static constexpr qsizetype kPiece = 4096;
    // How far a piece's start may be pulled back to a word's start.
    static constexpr qsizetype kPieceLookBack = 512;

    // A position as line, piece of that line and column in that piece.
    struct Place {
        qsizetype line = 0, piece = 0, column = 0;
        bool operator==(const Place&) const = default;
    };
    // One undoable step: at pos, removed was replaced by inserted.
    struct Edit {
        qsizetype pos = 0;
        QString removed, inserted;
    };

    // The whole text, put together in place when an edit left a gap in it: for whole-text
    // readers (export, copy all); what runs per key or per paint reads ranges below.
    const QString& text() const { return chars_.whole(); }
    qsizetype size() const { return chars_.size(); }
    QChar at(qsizetype pos) const { return chars_.at(pos); }
    QString mid(qsizetype from, qsizetype n) const { return chars_.mid(from, n); }
    // [from, to) as one run of characters, copied into scratch only when it must be.
    QStringView window(qsizetype from, qsizetype to, QString& scratch) const { return chars_.window(from, to, scratch); }
    // Both clear the undo history: the program's text is not the user's to undo.
    void setText(const QString& t);
    void append(const QString& t);
    // Replaces [from, to) (clamped to the text) and returns the step as done, with the
    // line endings of `with` made LF. Recorded for undo when `record`; `typing` (a key's
    // insert or delete) merges into the previous step while that was the same kind.
    Edit replace(qsizetype from, qsizetype to, const QString& with, bool record = false, bool typing = false);
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // Undoes or redoes one step and returns it as it was recorded.
    std::optional<Edit> undo();
    std::optional<Edit> redo();
    // The next typing starts a step of its own.
    void endTyping() { typing_ = false; }

    qsizetype lineCount() const { return lines_.count(); }
    qsizetype lineOf(qsizetype pos) const { return lines_.lineOf(pos); }
    qsizetype lineStart(qsizetype line) const { return lines_.start(line); }
    qsizetype lineLength(qsizetype line) const;
    qsizetype lineEnd(qsizetype line) const { return lineStart(line) + lineLength(line); }

    qsizetype pieceCount(qsizetype line) const;
    qsizetype pieceStart(qsizetype line, qsizetype piece) const;
    qsizetype pieceEnd(qsizetype line, qsizetype piece) const;
    Place placeOf(qsizetype pos) const;
    qsizetype positionOf(const Place& p) const { return pieceStart(p.line, p.piece) + p.column; }

    // Grapheme clusters as QTextBoundaryFinder finds them; a line ending is one.
    qsizetype nextCluster(qsizetype pos) const;
    qsizetype previousCluster(qsizetype pos) const;
    bool isClusterStart(qsizetype pos) const;

    // Scroll units: one per piece of every line, in order.
    qsizetype unitOf(qsizetype line, qsizetype piece) const;
    void fromUnit(qsizetype unit, qsizetype* line, qsizetype* piece) const;

    static QString normalized(const QString& t);

private:
    // Indexes the lines from there on; false when that text still holds a CR.
    bool indexAppended(qsizetype from);
    void forgetPiecesFrom(qsizetype pos);
    qsizetype findPieceStart(qsizetype line, qsizetype piece) const;
    // Cluster starts in [from, to) of a line, found from a known cluster start `known`.
    std::vector<qsizetype> clusterStarts(qsizetype known, qsizetype from, qsizetype to) const;
    void indexLongLines() const;
    // Lines [first, last] were replaced by lines [first, newLast].
    void reindexLongLines(qsizetype first, qsizetype last, qsizetype newLast);
    qsizetype knownClusterStart(const Place& p, qsizetype pos) const;

    TextStore chars_;
    LineIndex lines_;
    std::vector<Edit> undo_, redo_;
    bool typing_ = false;
    // Piece starts found so far, by nominal start; they depend on the text up to just
    // past the nominal start only.
    mutable std::map<qsizetype, qsizetype> pieceStarts_;
    // Lines longer than one piece, with the extra pieces of those before them.
    struct LongLine {
        qsizetype line, extraBefore, pieces;
    };
    mutable std::vector<LongLine> longLines_;
    mutable qsizetype longFrom_ = 0;  // lines from here on are not indexed yet
};
