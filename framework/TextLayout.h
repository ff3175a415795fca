#pragma once
// The rows of a plain text at a width, without the widget: every line of a TextBuffer is
// cut into its pieces, and a piece is laid out by a QTextLayout only when asked for, then
// kept in a small cache. It also holds the text an input method is composing, which shows
// at the caret inside the piece there.
//
// The view gives it the font and the width to wrap at; the width is asked for each time,
// as the view may be resized before it hears of it.

#include "TextBuffer.h"

#include <QFont>
#include <QString>
#include <compare>
#include <functional>
#include <memory>

class QTextLayout;

class TextLayout {
public:
    // One visual row: a line, a piece of it, a row of that piece's layout.
    struct Row {
        qsizetype line = 0, piece = 0;
        int row = 0;
        auto operator<=>(const Row&) const = default;
    };

    TextLayout(const TextBuffer& buffer, std::function<int()> width);
    ~TextLayout();

    const QFont& font() const { return font_; }
    void setFont(const QFont& f);
    int lineHeight() const { return lineHeight_; }

    // Forgets every layout: after any edit but an append, or an append that settles a
    // line's direction.
    void clear();
    // Before a round of questions: a new width lays everything out again, and a full
    // cache starts afresh.
    void trim() const;
    // Characters laid out and kept right now.
    qsizetype laidOutCharacters() const;

    // The text being composed by an input method, with its own caret that many characters
    // in; it shows at the caret.
    const QString& preeditText() const { return preedit_; }
    int preeditCursor() const { return preeditCursor_; }
    void setPreedit(const QString& text, int cursor);
    // The caret moved (or stayed): composed text goes with it, laid out afresh.
    void setCaret(qsizetype pos);
    bool preeditIn(qsizetype line, qsizetype piece) const;
    // Positions in a piece's layout, which holds the preedit text at the caret.
    int toLayout(qsizetype line, qsizetype piece, qsizetype pos) const;
    qsizetype fromLayout(qsizetype line, qsizetype piece, int lpos) const;

    // The piece laid out at the current width; owned by the cache, valid until the next
    // question.
    QTextLayout* layoutFor(qsizetype line, qsizetype piece) const;

    // The row holding pos; with `caret`, the row the caret shows on inside composed text.
    Row rowOf(qsizetype pos, bool caret = false) const;
    bool nextRow(Row& r) const;
    bool previousRow(Row& r) const;
    // Where the caret may stand on a row: from its start to its end, which on a wrapped
    // row is before the space it was broken at.
    qsizetype rowStartPos(const Row& r) const;
    qsizetype rowEndPos(const Row& r) const;
    // The caret place on the row nearest x.
    qsizetype posInRow(const Row& r, qreal x) const;
    qreal xOf(qsizetype pos) const;
    // The visual row holding pos, as [from, to).
    void rowBounds(qsizetype pos, qsizetype* from, qsizetype* to) const;

private:
    struct Cache;
    void fitWidth() const;

    const TextBuffer& buf_;
    std::function<int()> width_;
    QFont font_;
    int lineHeight_ = 1;
    QString preedit_;
    int preeditCursor_ = 0;
    qsizetype caret_ = 0;
    std::unique_ptr<Cache> cache_;
};
