#pragma once
// An editable plain-text view for very long texts. The text is kept with a gap at the
// last edit and an index of line starts; only the visible lines are laid out and painted,
// so a million lines cost little more than their characters. Lines wrap at the view's
// width and the view scrolls by lines; a very long line is laid out in pieces, only those
// that show.
//
// The text, its lines and pieces and the undo history live in a TextBuffer; this is the
// widget: layout, painting and input. Text set or appended by the program clears the undo
// history, so it never holds a copy of a long output.

#include "TextBuffer.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QKeySequence>
#include <QPoint>
#include <QString>
#include <memory>

class QTextLayout;
class QTextLine;

// Accessible positions are ints; past the last one, a text reports the last.
inline int accessibleOffset(qsizetype v) { return int(qBound<qsizetype>(0, v, qsizetype(INT_MAX))); }
// Lets screen readers read every PlainTextView as an editable text; once is enough.
void _InstallPlainTextViewAccessibility();

class PlainTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PlainTextView(QWidget* parent = nullptr);
    ~PlainTextView() override;

    // The whole text, what is appended but not yet shown included.
    const QString& text() const
    {
        bringInLater();
        return buf_.text();
    }
    void setText(const QString& t);
    void appendText(const QString& t);
    // Appends without showing it yet: a long loop appends in many small parts, shown
    // together when the program yields. Anything that reads or edits the text first
    // brings them in; reading sends no signal (see bringInLater).
    void appendLater(const QString& t);
    void bringIn();

    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool on);
    bool isEmpty() const
    {
        bringInLater();
        return buf_.size() == 0;
    }
    qsizetype lineCount() const
    {
        bringInLater();
        return buf_.lineCount();
    }

    // Cursor and selection, as character positions in text().
    qsizetype cursorPosition() const { return cursor_; }
    void setCursorPosition(qsizetype pos, bool keepAnchor = false);
    qsizetype anchorPosition() const { return anchor_; }
    bool hasSelection() const { return cursor_ != anchor_; }
    QString selectedText() const;
    // Where the caret is drawn, in viewport coordinates (empty when it is not on screen).
    QRect cursorRect() const;
    // How many rows the given line takes at the current width. Lays the whole line out:
    // meant for ordinary lines.
    int visualRowCount(qsizetype line) const;
    // Characters laid out and kept for painting right now.
    qsizetype laidOutCharacters() const;
    // The text being composed by an input method, shown at the caret.
    const QString& preeditText() const { return preedit_; }

    bool isUndoAvailable() const { return buf_.canUndo(); }
    bool isRedoAvailable() const { return buf_.canRedo(); }
    bool canPaste() const;

    // For the accessibility interface: the character at a viewport point (-1 outside the
    // text) and the box of any character in viewport coordinates, above or below the view
    // too (there its y may be estimated line by line); at the end, the caret's box.
    qsizetype positionAt(const QPoint& viewportPoint) const;
    QRect characterRect(qsizetype pos) const;
    // The visual row holding pos, as [from, to).
    void rowBounds(qsizetype pos, qsizetype* from, qsizetype* to) const;
    void replace(qsizetype from, qsizetype to, const QString& with);  // as typed, can be undone
    // Scrolls so the character at pos shows; the caret stays.
    void ensureVisible(qsizetype pos, bool caret = false);

public Q_SLOTS:
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void selectAll();
    void removeSelectedText();
    void insertText(const QString& t);  // as typed: replaces the selection, can be undone

Q_SIGNALS:
    void textChanged();

protected:
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery q) const override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void changeEvent(QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct LayoutCache;
    // One visual row: a line, a piece of it, a row of that piece's layout.
    struct Row {
        qsizetype line = 0, piece = 0;
        int row = 0;
        auto operator<=>(const Row&) const = default;
    };

    // What a getter reads first: the pending text, taken into the buffer without a signal.
    // Its signals and accessibility events go out from the event loop (the queued bringIn),
    // or before the next edit, as Qt's own views send theirs: a question never runs program
    // code.
    void bringInLater() const
    {
        if (pendingUsed_ > 0)
            const_cast<PlainTextView*>(this)->takeInPending();
    }
    void takeInPending();
    // Into the buffer, without a word to anyone: the layouts of a line whose direction the
    // new text settles are dropped.
    void appendToBuffer(const QString& t);
    // Repaint, scroll bars, accessibility event and textChanged for the text appended from
    // `from` on.
    void announceAppended(qsizetype from);
    void replaceRange(qsizetype from, qsizetype to, const QString& with,
                      TextBuffer::Record how = TextBuffer::Record::Command);
    // What follows an edit of the buffer: caret after the inserted text, screen, signals.
    void edited(const TextBuffer::Edit& e);
    QTextLayout* layoutFor(qsizetype line, qsizetype piece) const;
    void trimCache() const;
    int wrapWidth() const;
    // Positions in a piece's layout, which holds the preedit text at the caret.
    int toLayout(qsizetype line, qsizetype piece, qsizetype pos) const;
    qsizetype fromLayout(qsizetype line, qsizetype piece, int lpos) const;
    bool preeditIn(qsizetype line, qsizetype piece) const;

    Row rowOf(qsizetype pos, bool caret = false) const;
    bool nextRow(Row& r) const;
    bool previousRow(Row& r) const;
    qsizetype rowStartPos(const Row& r) const;
    qsizetype rowEndPos(const Row& r) const;
    qsizetype posInRow(const Row& r, qreal x) const;
    qreal xOf(qsizetype pos) const;
    bool rowOnScreen(const Row& r, int* y) const;
    // The row's y in the viewport: exact within a few screens of the view, else as if
    // every line and piece between took one row.
    int rowY(const Row& r) const;
    // The laid-out line that shows r and its y in the viewport; not valid when r does not show.
    QTextLine shownLine(const Row& r, int* y) const;
    qsizetype posAt(const QPoint& viewportPoint) const;
    int lineHeight() const;
    int visibleLines() const;
    void updateScrollBars();
    void setTop(const Row& r);
    void scrollRows(int rows);
    void ensureCursorVisible();
    void moveVertically(qsizetype rows, bool keepAnchor);
    QKeySequence::StandardKey inLineDirection(QKeySequence::StandardKey k) const;
    qsizetype nextPosition(qsizetype pos, bool words) const;
    qsizetype previousPosition(qsizetype pos, bool words) const;
    void selectUnitsAt(qsizetype pos);
    // The selection as the X11 primary selection, where there is one.
    void setPrimarySelection();
    void restartBlink();
    void cursorMoved();
    void notifyCursor();

    TextBuffer buf_;
    // Appended, not yet brought in: the first pendingUsed_ characters of a buffer small
    // enough to stay in the processor's cache.
    QString pending_;
    qsizetype pendingUsed_ = 0;
    bool bringInQueued_ = false;
    // Taken in by a getter from here on, not yet announced; -1 when all is.
    qsizetype unannouncedFrom_ = -1;
    qsizetype cursor_ = 0;
    qsizetype anchor_ = 0;
    qreal wantedX_ = -1;  // kept while moving up and down
    Row top_;             // the first row shown
    Row maxTop_;          // the last row that may be first: the end of the text fills the view
    bool settingScroll_ = false;
    bool readOnly_ = false;
    bool cursorOn_ = false;
    QString preedit_;      // being composed by an input method
    int preeditCursor_ = 0;
    QChar pendingHigh_;    // the first half of a character typed in two key events
    QBasicTimer blink_;
    std::unique_ptr<LayoutCache> cache_;
    // Wheel turns not yet scrolled: parts of a row, as angle or as pixels.
    qreal wheelRows_ = 0;
    int wheelPixels_ = 0;
    // A press soon after a double click near it selects the line; a drag after a double or
    // triple click extends by words or lines from the unit first selected.
    enum class Unit { Character, Word, Line };
    Unit dragUnit_ = Unit::Character;
    qsizetype unitFrom_ = 0, unitTo_ = 0;
    QBasicTimer tripleClick_;
    QPoint tripleClickAt_;
    Row tripleClickTop_;
};
