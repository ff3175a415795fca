#pragma once
// An editable plain-text view for very long texts. The text is one shared QString with an
// index of line starts; only the visible lines are laid out and painted, so a million
// lines cost little more than their characters. Lines wrap at the view's width and the
// view scrolls by lines; a very long line is laid out in pieces, only those that show.
//
// Line endings are LF inside: CRLF, CR and the Unicode line and paragraph separators
// become LF as text comes in. Text set or appended by the program clears the undo
// history, so it never holds a copy of a long output.

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <memory>
#include <vector>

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

    const QString& text() const { return text_; }
    void setText(const QString& t);
    void appendText(const QString& t);

    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool on);
    bool isEmpty() const { return text_.isEmpty(); }
    qsizetype lineCount() const { return qsizetype(starts_.size()); }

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

    bool isUndoAvailable() const { return !undo_.empty(); }
    bool isRedoAvailable() const { return !redo_.empty(); }
    bool canPaste() const;

    // For the accessibility interface: the character at a viewport point (-1 outside the
    // text) and the box of a character in viewport coordinates (empty when not shown).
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
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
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
    struct Edit {
        qsizetype pos;
        QString removed, inserted;
        qsizetype cursorBefore, anchorBefore;
    };
    struct LayoutCache;
    // One visual row: a line, a piece of it, a row of that piece's layout.
    struct Row {
        qsizetype line = 0, piece = 0;
        int row = 0;
        auto operator<=>(const Row&) const = default;
    };

    void replaceRange(qsizetype from, qsizetype to, const QString& with, bool record, bool mergeTyping = false);
    // Indexes the lines from there on; false when that text still holds a CR or a
    // Unicode line or paragraph separator (the index is then incomplete).
    bool indexAppended(qsizetype from);
    qsizetype lineOf(qsizetype pos) const;
    qsizetype lineStart(qsizetype line) const { return starts_[size_t(line)]; }
    qsizetype lineLength(qsizetype line) const;
    qsizetype lineEnd(qsizetype line) const { return lineStart(line) + lineLength(line); }
    QString lineText(qsizetype line) const;

    // Pieces of a line: a long line is laid out in pieces of bounded length.
    qsizetype pieceCount(qsizetype line) const;
    qsizetype pieceStart(qsizetype line, qsizetype piece) const;
    qsizetype pieceEnd(qsizetype line, qsizetype piece) const;
    void pieceOf(qsizetype pos, qsizetype* line, qsizetype* piece) const;
    QTextLayout* layoutFor(qsizetype line, qsizetype piece) const;
    void trimCache() const;
    int wrapWidth() const;
    // Positions in a piece's layout, which holds the preedit text at the caret.
    int toLayout(qsizetype line, qsizetype piece, qsizetype pos) const;
    qsizetype fromLayout(qsizetype line, qsizetype piece, int lpos) const;
    bool preeditIn(qsizetype line, qsizetype piece) const;

    // The scroll bar steps through lines, and through the pieces of a long line.
    void indexLongLines() const;
    qsizetype unitOf(qsizetype line, qsizetype piece) const;
    void fromUnit(qsizetype unit, qsizetype* line, qsizetype* piece) const;

    Row rowOf(qsizetype pos, bool caret = false) const;
    bool nextRow(Row& r) const;
    bool previousRow(Row& r) const;
    qsizetype rowStartPos(const Row& r) const;
    qsizetype rowEndPos(const Row& r) const;
    qsizetype posInRow(const Row& r, qreal x) const;
    qreal xOf(qsizetype pos) const;
    bool rowOnScreen(const Row& r, int* y) const;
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
    qsizetype nextPosition(qsizetype pos, bool words) const;
    qsizetype previousPosition(qsizetype pos, bool words) const;
    void restartBlink();
    void cursorMoved();
    void notifyCursor();

    QString text_;
    std::vector<qsizetype> starts_{0};  // where each line begins
    qsizetype cursor_ = 0;
    qsizetype anchor_ = 0;
    qreal wantedX_ = -1;  // kept while moving up and down
    Row top_;             // the first row shown
    Row maxTop_;          // the last row that may be first: the end of the text fills the view
    bool settingScroll_ = false;
    bool readOnly_ = false;
    bool cursorOn_ = false;
    bool typing_ = false;  // the last undo step was typing and may grow
    QString preedit_;      // being composed by an input method
    int preeditCursor_ = 0;
    QChar pendingHigh_;    // the first half of a character typed in two key events
    QBasicTimer blink_;
    std::vector<Edit> undo_, redo_;
    std::unique_ptr<LayoutCache> cache_;
    // Lines longer than one piece, with the extra pieces of those before them.
    struct LongLine {
        qsizetype line, extraBefore, pieces;
    };
    mutable std::vector<LongLine> longLines_;
    mutable qsizetype longFrom_ = 0;  // lines from here on are not indexed yet
};
