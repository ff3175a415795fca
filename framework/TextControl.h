#pragma once
// What the user does to a plain text, without the widget: the caret and the selection,
// the editing commands and the clipboard, the keys, what a click, a drag, a double or
// triple click select, and the input method. It edits a TextBuffer, asks a TextLayout
// where rows are, and tells its Host (the view) what to scroll to, repaint and announce.
//
// The view turns points into text positions before it hands mouse events on; the text a
// program sets or appends goes to the buffer through the view.

#include "TextBuffer.h"

#include <QKeySequence>
#include <QString>
#include <QVariant>

class QInputMethodEvent;
class QKeyEvent;
class TextLayout;

class TextControl {
public:
    class Host {
    public:
        // The caret or the selection moved: show the caret, repaint, tell who listens.
        virtual void caretMoved() = 0;
        // A screen reader hears of the selection as it is now.
        virtual void selectionMoved() = 0;
        // The buffer was edited and the caret put after the new text: scroll bars, screen
        // readers, the caret shown, the text's change announced.
        virtual void textEdited(const TextBuffer::Edit& e) = 0;
        // The text being composed changed: show it at the caret.
        virtual void preeditChanged() = 0;
        // Rows that show at once.
        virtual int visibleRows() const = 0;

    protected:
        ~Host() = default;
    };

    TextControl(TextBuffer& buffer, TextLayout& layout, Host& host);

    // Cursor and selection, as character positions in the buffer's text.
    qsizetype cursor() const { return cursor_; }
    qsizetype anchor() const { return anchor_; }
    bool hasSelection() const { return cursor_ != anchor_; }
    QString selectedText() const;
    void setCursorPosition(qsizetype pos, bool keepAnchor = false);
    // After the program set the whole text: the caret at the start, nothing composed.
    void reset();

    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }

    bool canPaste() const;
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void selectAll();
    void removeSelectedText();
    void insertText(const QString& t);  // as typed: replaces the selection, can be undone
    void replace(qsizetype from, qsizetype to, const QString& with);  // as typed, can be undone
    // The selection as the X11 primary selection, where there is one.
    void setPrimarySelection();

    // Keys and the input method; an event not taken is ignored.
    void keyPress(QKeyEvent* e);
    void inputMethodEvent(QInputMethodEvent* e);
    // ImEnabled, the caret's and the anchor's place in the surrounding text, that text and
    // the selection.
    QVariant inputMethodQuery(Qt::InputMethodQuery q) const;

    // The mouse, at text positions. A press first ends any composing (commitPreedit), which
    // may change the text under the point.
    void commitPreedit();
    void press(qsizetype pos, bool extend);
    void selectWordAt(qsizetype pos);  // a double click
    void selectLineAtCaret();          // a third click
    void drag(qsizetype pos);
    void pasteSelectionAt(qsizetype pos);  // the middle button

private:
    void replaceRange(qsizetype from, qsizetype to, const QString& with,
                      TextBuffer::Record how = TextBuffer::Record::Command);
    // What follows an edit of the buffer: caret after the inserted text, then the view.
    void edited(const TextBuffer::Edit& e);
    void cursorMoved();
    void moveVertically(qsizetype rows, bool keepAnchor);
    QKeySequence::StandardKey inLineDirection(QKeySequence::StandardKey k) const;
    qsizetype nextPosition(qsizetype pos, bool words) const;
    qsizetype previousPosition(qsizetype pos, bool words) const;
    void selectUnitsAt(qsizetype pos);

    TextBuffer& buf_;
    TextLayout& layout_;
    Host& host_;
    qsizetype cursor_ = 0;
    qsizetype anchor_ = 0;
    qreal wantedX_ = -1;  // kept while moving up and down
    bool readOnly_ = false;
    QChar pendingHigh_;  // the first half of a character typed in two key events
    // A drag after a double or triple click extends by words or lines from the unit first
    // selected.
    enum class Unit { Character, Word, Line };
    Unit dragUnit_ = Unit::Character;
    qsizetype unitFrom_ = 0, unitTo_ = 0;
};
