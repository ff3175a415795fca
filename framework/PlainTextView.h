#pragma once
// An editable plain-text view for very long texts. The text is one shared QString with an
// index of line starts; only the visible lines are laid out and painted, so a million
// lines cost little more than their characters. Lines are not wrapped.
//
// Line endings are LF inside: CRLF, CR and the Unicode line and paragraph separators
// become LF as text comes in. Text set or appended by the program clears the undo
// history, so it never holds a copy of a long output.

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <memory>
#include <vector>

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
    bool hasSelection() const { return cursor_ != anchor_; }
    QString selectedText() const;

    bool isUndoAvailable() const { return !undo_.empty(); }
    bool isRedoAvailable() const { return !redo_.empty(); }
    bool canPaste() const;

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

    void replaceRange(qsizetype from, qsizetype to, const QString& with, bool record, bool mergeTyping = false);
    // Indexes the lines from there on; false when that text still holds a CR or a
    // Unicode line or paragraph separator (the index is then incomplete).
    bool indexAppended(qsizetype from);
    qsizetype lineOf(qsizetype pos) const;
    qsizetype lineStart(qsizetype line) const { return starts_[size_t(line)]; }
    qsizetype lineLength(qsizetype line) const;
    QString lineText(qsizetype line) const;
    class QTextLayout* layoutFor(qsizetype line) const;
    qreal xOf(qsizetype pos) const;
    qsizetype posAt(const QPoint& viewportPoint) const;
    int lineHeight() const;
    int visibleLines() const;
    void updateScrollBars();
    void ensureCursorVisible();
    void moveVertically(qsizetype lines, bool keepAnchor);
    qsizetype wordStart(qsizetype pos) const;
    qsizetype wordEnd(qsizetype pos) const;
    void restartBlink();
    void cursorMoved();

    QString text_;
    std::vector<qsizetype> starts_{0};  // where each line begins
    qsizetype cursor_ = 0;
    qsizetype anchor_ = 0;
    qreal wantedX_ = -1;  // kept while moving up and down
    int hOffset_ = 0;     // pixels scrolled to the right
    bool readOnly_ = false;
    bool cursorOn_ = false;
    bool typing_ = false;  // the last undo step was typing and may grow
    QBasicTimer blink_;
    std::vector<Edit> undo_, redo_;
    std::unique_ptr<LayoutCache> cache_;
};
