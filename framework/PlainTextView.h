#pragma once
// An editable plain-text view for very long texts. The text is kept with a gap at the
// last edit and an index of line starts; only the visible lines are laid out and painted,
// so a million lines cost little more than their characters. Lines wrap at the view's
// width and the view scrolls by lines; a very long line is laid out in pieces, only those
// that show.
//
// The text, its lines and pieces and the undo history live in a TextBuffer; their rows at
// the view's width in a TextLayout; the caret, the selection, the commands and what keys,
// mouse and input method do in a TextControl. This is the widget: scrolling, painting, the
// events handed on, and the text the program appends. Text set or appended by the program
// clears the undo history, so it never holds a copy of a long output.

#include "TextBuffer.h"
#include "TextControl.h"
#include "TextLayout.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>
#include <QString>

class QAccessibleEvent;
class QTextLine;

// Accessible positions are ints; past the last one, a text reports the last.
inline int accessibleOffset(qsizetype v) { return int(qBound<qsizetype>(0, v, qsizetype(INT_MAX))); }
// Lets screen readers read every PlainTextView as an editable text; once is enough.
void _InstallPlainTextViewAccessibility();

class PlainTextView : public QAbstractScrollArea, private TextControl::Host {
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

    bool isReadOnly() const { return control_.isReadOnly(); }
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
    // The text to read in parts, what is appended included: a question about one place
    // reads around it, without joining the whole text after an edit far away.
    const TextBuffer& buffer() const
    {
        bringInLater();
        return buf_;
    }

    // Cursor and selection, as character positions in text().
    qsizetype cursorPosition() const { return control_.cursor(); }
    void setCursorPosition(qsizetype pos, bool keepAnchor = false);
    qsizetype anchorPosition() const { return control_.anchor(); }
    bool hasSelection() const { return control_.hasSelection(); }
    QString selectedText() const;
    // Where the caret is drawn, in viewport coordinates (empty when it is not on screen).
    QRect cursorRect() const;
    // The rows at the current width: what is laid out, and the text being composed by an
    // input method.
    const TextLayout& textLayout() const { return layout_; }

    bool isUndoAvailable() const { return buf_.canUndo(); }
    bool isRedoAvailable() const { return buf_.canRedo(); }
    bool canPaste() const { return control_.canPaste(); }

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
    using Row = TextLayout::Row;

    static bool screenReaderListens();
    static void tellScreenReader(QAccessibleEvent* event);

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

    // What the control asks of the view.
    void caretMoved() override;
    void selectionMoved() override;
    void textEdited(const TextBuffer::Edit& e) override;
    void preeditChanged() override;
    int visibleRows() const override { return visibleLines(); }

    int wrapWidth() const;
    bool rowOnScreen(const Row& r, int* y) const;
    // The row's y in the viewport: exact within a few screens of the view, else as if
    // every line and piece between took one row.
    int rowY(const Row& r) const;
    // The laid-out line that shows r and its y in the viewport; not valid when r does not show.
    QTextLine shownLine(const Row& r, int* y) const;
    qsizetype posAt(const QPoint& viewportPoint) const;
    int lineHeight() const { return layout_.lineHeight(); }
    int visibleLines() const;
    void updateScrollBars();
    void setTop(const Row& r);
    void scrollRows(int rows);
    void ensureCursorVisible();
    void restartBlink();
    void notifyCursor();

    TextBuffer buf_;
    TextLayout layout_;
    TextControl control_;
    // Appended, not yet brought in: the first pendingUsed_ characters of a buffer small
    // enough to stay in the processor's cache.
    QString pending_;
    qsizetype pendingUsed_ = 0;
    bool bringInQueued_ = false;
    // Taken in by a getter from here on, not yet announced; -1 when all is.
    qsizetype unannouncedFrom_ = -1;
    Row top_;             // the first row shown
    Row maxTop_;          // the last row that may be first: the end of the text fills the view
    bool settingScroll_ = false;
    bool cursorOn_ = false;
    QBasicTimer blink_;
    // Wheel turns not yet scrolled: parts of a row, as angle or as pixels.
    qreal wheelRows_ = 0;
    int wheelPixels_ = 0;
    // A press soon after a double click near it selects the line.
    QBasicTimer tripleClick_;
    QPoint tripleClickAt_;
    Row tripleClickTop_;
};
