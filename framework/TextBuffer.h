#pragma once
// The text of a plain-text view, without the widget: its characters (TextStore), the index
// of its line starts (LineIndex), the pieces a long line is laid out in, each line's
// direction, and the undo history. An edit costs what it changes and how far it is from
// the edit before, not the size of the text.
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

namespace TextSegments {
struct Span;
}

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
    // How an edit is recorded for Undo. Steps are grouped as Qt's text document groups
    // them: a key's typed text (`Key`, no selection) joins the step before it when that
    // ends with text typed, pasted or composed just before, right there; a key's delete
    // joins a delete step before it that took the characters next to these, where they
    // came into the text together. Everything else (`Command`: a paste, a cut, Enter, a
    // selection replaced, a word deleted) is a step of its own, which typing may extend.
    enum class Record { No, Key, Command };
    // Replaces [from, to) (clamped to the text) and returns the step as done, with the
    // line endings of `with` made LF.
    Edit replace(qsizetype from, qsizetype to, const QString& with, Record how = Record::No);
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // Undoes or redoes one step and returns it as it was recorded.
    std::optional<Edit> undo();
    std::optional<Edit> redo();

    // Whether the line is a right-to-left paragraph, as a Qt text block decides: by its
    // first character of strong direction (none: left to right). Kept per line as edits
    // come, so a long line is looked through once, not on every question.
    bool isRightToLeft(qsizetype line) const;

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

    // Grapheme clusters as QTextBoundaryFinder finds them in the piece; a line ending is one.
    qsizetype nextCluster(qsizetype pos) const;
    qsizetype previousCluster(qsizetype pos) const;
    bool isClusterStart(qsizetype pos) const;

    // Word moves and the word under a double click, as TextSegments finds them in the
    // line, read in a stretch around pos.
    qsizetype nextWordStop(qsizetype pos) const;
    qsizetype previousWordStop(qsizetype pos) const;
    TextSegments::Span wordAt(qsizetype pos) const;

    // Scroll units: one per piece of every line, in order.
    qsizetype unitOf(qsizetype line, qsizetype piece) const;
    void fromUnit(qsizetype unit, qsizetype* line, qsizetype* piece) const;

    static QString normalized(const QString& t);

private:
    // Where characters came from: those inserted together have consecutive ids, and keep
    // them through Undo and Redo. From `pos` on, ids count up from `id`.
    struct IdRun {
        qsizetype pos, id;
    };
    struct Step {
        Edit edit;
        std::vector<IdRun> removedIds, insertedIds;  // from edit.pos
        // The last thing the step did, which a key's edit may extend: text inserted, or a
        // key's delete (never a line break).
        enum class Last { Other, Inserted, Removed } last = Last::Other;
        qsizetype lastPos = 0, lastId = 0, lastLength = 0;
    };
    // The paragraph direction of a line: where its first strong character is (-1: none).
    struct Direction {
        qsizetype firstStrong = -1;
        bool rightToLeft = false;
    };

    // Replaces the text and its index, giving the new text the ids given.
    void replaceText(qsizetype from, qsizetype to, const QString& with, const std::vector<IdRun>& ids);
    std::vector<IdRun> idsOf(qsizetype from, qsizetype to) const;
    void replaceIds(qsizetype from, qsizetype to, qsizetype length, const std::vector<IdRun>& with);
    void resetIds();
    void recordKeyRemoval(const Edit& done, const std::vector<IdRun>& ids);
    bool mergeRemoval(qsizetype pos, qsizetype id, const QString& removed);
    void updateDirections(qsizetype from, qsizetype to, const QString& with);
    // Indexes the lines from there on; false when that text still holds a CR.
    bool indexAppended(qsizetype from);
    void forgetPiecesFrom(qsizetype pos);
    qsizetype findPieceStart(qsizetype line, qsizetype piece) const;
    // Cluster starts in [from, to) of a line, found from a known cluster start `known`.
    std::vector<qsizetype> clusterStarts(qsizetype known, qsizetype from, qsizetype to) const;
    void indexLongLines() const;
    // Lines [first, last] were replaced by lines [first, newLast].
    void reindexLongLines(qsizetype first, qsizetype last, qsizetype newLast);

    TextStore chars_;
    LineIndex lines_;
    std::vector<Step> undo_, redo_;
    std::vector<IdRun> ids_{{0, 0}};
    qsizetype nextId_ = 0;
    // Directions found so far, by line start.
    mutable std::map<qsizetype, Direction> directions_;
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
