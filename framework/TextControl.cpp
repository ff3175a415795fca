#include "TextControl.h"

#include "TextLayout.h"
#include "TextSegments.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMimeData>

namespace {

using Row = TextLayout::Row;

} // namespace

TextControl::TextControl(TextBuffer& buffer, TextLayout& layout, Host& host) : buf_(buffer), layout_(layout), host_(host)
{
}

// ---------------------------------------------------------------------------------------
// Edits

void TextControl::replace(qsizetype from, qsizetype to, const QString& with)
{
    if (readOnly_)
        return;
    from = qBound<qsizetype>(0, from, buf_.size());
    to = qBound<qsizetype>(from, to, buf_.size());
    replaceRange(from, to, with);
}

void TextControl::replaceRange(qsizetype from, qsizetype to, const QString& with, TextBuffer::Record how)
{
    const TextBuffer::Edit e = buf_.replace(from, to, with, how);
    if (e.removed.isEmpty() && e.inserted.isEmpty())
        return;
    edited(e);
}

void TextControl::edited(const TextBuffer::Edit& e)
{
    layout_.clear();
    cursor_ = anchor_ = e.pos + e.inserted.size();
    layout_.setCaret(cursor_);
    host_.textEdited(e);
}

// ---------------------------------------------------------------------------------------
// Cursor and selection

void TextControl::setCursorPosition(qsizetype pos, bool keepAnchor)
{
    const bool hadSelection = hasSelection();
    cursor_ = qBound<qsizetype>(0, pos, buf_.size());
    if (!keepAnchor)
        anchor_ = cursor_;
    cursorMoved();
    if (hadSelection || hasSelection())
        host_.selectionMoved();
}

void TextControl::cursorMoved()
{
    layout_.setCaret(cursor_);
    host_.caretMoved();
}

void TextControl::reset()
{
    cursor_ = anchor_ = 0;
    wantedX_ = -1;
    layout_.setPreedit(QString(), 0);
    layout_.setCaret(cursor_);
}

QString TextControl::selectedText() const
{
    const qsizetype from = qMin(cursor_, anchor_), to = qMax(cursor_, anchor_);
    return buf_.mid(from, to - from);
}

// The next or previous place for the caret: by grapheme cluster, or by word as Qt's text
// views move. A line ending is one step.
qsizetype TextControl::nextPosition(qsizetype pos, bool words) const
{
    if (!words)
        return buf_.nextCluster(pos);
    if (pos >= buf_.size())
        return buf_.size();
    if (buf_.at(pos) == u'\n')
        return pos + 1;
    return buf_.nextWordStop(pos);
}

qsizetype TextControl::previousPosition(qsizetype pos, bool words) const
{
    if (!words)
        return buf_.previousCluster(pos);
    if (pos <= 0)
        return 0;
    if (buf_.at(pos - 1) == u'\n')
        return pos - 1;
    return buf_.previousWordStop(pos);
}

// The arrows move through the text in its reading order: in a right-to-left line, Left goes
// on to the next character or word and Right back, as in Qt's text views at their default
// (logical) move style. The caret's line decides.
QKeySequence::StandardKey TextControl::inLineDirection(QKeySequence::StandardKey k) const
{
    if (!buf_.isRightToLeft(buf_.lineOf(cursor_)))
        return k;
    switch (k) {
    case QKeySequence::MoveToNextChar: return QKeySequence::MoveToPreviousChar;
    case QKeySequence::MoveToPreviousChar: return QKeySequence::MoveToNextChar;
    case QKeySequence::MoveToNextWord: return QKeySequence::MoveToPreviousWord;
    case QKeySequence::MoveToPreviousWord: return QKeySequence::MoveToNextWord;
    default: return k;
    }
}

void TextControl::moveVertically(qsizetype rows, bool keepAnchor)
{
    if (wantedX_ < 0)
        wantedX_ = layout_.xOf(cursor_);
    Row r = layout_.rowOf(cursor_);
    const Row from = r;
    for (; rows > 0 && layout_.nextRow(r); --rows) {
    }
    for (; rows < 0 && layout_.previousRow(r); ++rows) {
    }
    const qreal keep = wantedX_;
    if (r == from) {
        // Up on the first row and Down on the last move only while selecting, to the end.
        if (keepAnchor && (rows == 1 || rows == -1))
            setCursorPosition(rows > 0 ? buf_.size() : 0, true);
    } else {
        setCursorPosition(layout_.posInRow(r, wantedX_), keepAnchor);
    }
    wantedX_ = keep;
    if (keepAnchor)
        setPrimarySelection();
}

void TextControl::setPrimarySelection()
{
    QClipboard* c = QGuiApplication::clipboard();
    if (c->supportsSelection() && hasSelection())
        c->setText(selectedText(), QClipboard::Selection);
}

// ---------------------------------------------------------------------------------------
// Editing commands

bool TextControl::canPaste() const
{
    if (readOnly_)
        return false;
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    return m && m->hasText();
}

void TextControl::insertText(const QString& t)
{
    if (readOnly_)
        return;
    replaceRange(qMin(cursor_, anchor_), qMax(cursor_, anchor_), t);
}

void TextControl::removeSelectedText()
{
    if (readOnly_ || !hasSelection())
        return;
    replaceRange(qMin(cursor_, anchor_), qMax(cursor_, anchor_), QString());
}

void TextControl::copy()
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void TextControl::cut()
{
    if (readOnly_ || !hasSelection())
        return;
    copy();
    removeSelectedText();
}

void TextControl::paste()
{
    // An empty clipboard text leaves the selection alone, as in Qt's text views.
    const QString text = canPaste() ? QGuiApplication::clipboard()->text() : QString();
    if (!text.isEmpty())
        insertText(text);
}

void TextControl::selectAll()
{
    anchor_ = 0;
    cursor_ = buf_.size();
    cursorMoved();
    setPrimarySelection();
}

void TextControl::undo()
{
    if (readOnly_)
        return;
    const std::optional<TextBuffer::Edit> e = buf_.undo();
    if (!e)
        return;
    // As in Qt's text views, the caret ends after the text brought back.
    edited({e->pos, e->inserted, e->removed});
}

void TextControl::redo()
{
    if (readOnly_)
        return;
    if (const std::optional<TextBuffer::Edit> e = buf_.redo())
        edited(*e);
}

// ---------------------------------------------------------------------------------------
// Keys

void TextControl::keyPress(QKeyEvent* e)
{
    struct Move {
        QKeySequence::StandardKey move, select;
    };
    auto target = [&](QKeySequence::StandardKey k) -> qsizetype {
        switch (k) {
        case QKeySequence::MoveToNextChar: return nextPosition(cursor_, false);
        case QKeySequence::MoveToPreviousChar: return previousPosition(cursor_, false);
        case QKeySequence::MoveToNextWord: return nextPosition(cursor_, true);
        case QKeySequence::MoveToPreviousWord: return previousPosition(cursor_, true);
        case QKeySequence::MoveToStartOfLine: return layout_.rowStartPos(layout_.rowOf(cursor_));
        case QKeySequence::MoveToEndOfLine: return layout_.rowEndPos(layout_.rowOf(cursor_));
        case QKeySequence::MoveToStartOfBlock: return buf_.lineStart(buf_.lineOf(cursor_));
        case QKeySequence::MoveToEndOfBlock: return buf_.lineEnd(buf_.lineOf(cursor_));
        case QKeySequence::MoveToStartOfDocument: return 0;
        case QKeySequence::MoveToEndOfDocument: return buf_.size();
        default: return -1;
        }
    };
    static const Move moves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine},
        {QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock},
        {QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument},
    };
    for (const Move& m : moves) {
        const bool select = e->matches(m.select);
        if (select || e->matches(m.move)) {
            const QKeySequence::StandardKey move = inLineDirection(m.move);
            // Left and right without Shift collapse a selection to its edge.
            if (!select && hasSelection() &&
                (move == QKeySequence::MoveToNextChar || move == QKeySequence::MoveToPreviousChar)) {
                setCursorPosition(move == QKeySequence::MoveToNextChar ? qMax(cursor_, anchor_) : qMin(cursor_, anchor_));
            } else {
                setCursorPosition(target(move), select);
            }
            wantedX_ = -1;
            if (select)
                setPrimarySelection();
            return;
        }
    }
    const qsizetype page = qMax(1, host_.visibleRows() - 1);
    if (e->matches(QKeySequence::MoveToNextLine) || e->matches(QKeySequence::SelectNextLine))
        return moveVertically(1, e->matches(QKeySequence::SelectNextLine));
    if (e->matches(QKeySequence::MoveToPreviousLine) || e->matches(QKeySequence::SelectPreviousLine))
        return moveVertically(-1, e->matches(QKeySequence::SelectPreviousLine));
    if (e->matches(QKeySequence::MoveToNextPage) || e->matches(QKeySequence::SelectNextPage))
        return moveVertically(page, e->matches(QKeySequence::SelectNextPage));
    if (e->matches(QKeySequence::MoveToPreviousPage) || e->matches(QKeySequence::SelectPreviousPage))
        return moveVertically(-page, e->matches(QKeySequence::SelectPreviousPage));
    if (e->matches(QKeySequence::SelectAll))
        return selectAll();
    if (e->matches(QKeySequence::Copy))
        return copy();
    if (readOnly_) {
        e->ignore();
        return;
    }
    if (e->matches(QKeySequence::Cut))
        return cut();
    if (e->matches(QKeySequence::Paste))
        return paste();
    if (e->matches(QKeySequence::Undo))
        return undo();
    if (e->matches(QKeySequence::Redo))
        return redo();
    // Ctrl+Backspace and Ctrl+Delete take the selection, or else to the word's start or end.
    if (e->matches(QKeySequence::DeleteStartOfWord) || e->matches(QKeySequence::DeleteEndOfWord)) {
        if (hasSelection())
            return removeSelectedText();
        const qsizetype to = e->matches(QKeySequence::DeleteStartOfWord) ? previousPosition(cursor_, true)
                                                                         : nextPosition(cursor_, true);
        replaceRange(qMin(cursor_, to), qMax(cursor_, to), QString());
        return;
    }
    if (e->matches(QKeySequence::Delete) || e->key() == Qt::Key_Backspace) {
        if (hasSelection())
            return removeSelectedText();
        const bool back = e->key() == Qt::Key_Backspace;
        if (back ? cursor_ == 0 : cursor_ == buf_.size())
            return;
        // Backspace takes one character back, so an accent can be typed again; Delete
        // takes the whole character the caret stands before.
        qsizetype from = cursor_, to = cursor_;
        if (back) {
            from = cursor_ - 1;
            if (from > 0 && buf_.at(from).isLowSurrogate() && buf_.at(from - 1).isHighSurrogate())
                --from;
        } else {
            to = buf_.nextCluster(cursor_);
        }
        replaceRange(from, to, QString(), TextBuffer::Record::Key);
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        replaceRange(qMin(cursor_, anchor_), qMax(cursor_, anchor_), QStringLiteral("\n"));
        return;
    }
    QString typed = e->text();
    // A character beyond the first plane may come as two key events, one half each.
    if (typed.size() == 1 && typed.at(0).isHighSurrogate()) {
        pendingHigh_ = typed.at(0);
        return;
    }
    if (typed.size() == 1 && typed.at(0).isLowSurrogate()) {
        if (pendingHigh_.isNull()) {
            e->ignore();
            return;
        }
        typed.prepend(pendingHigh_);
    }
    pendingHigh_ = QChar();
    // What Qt's text views take as typed: format characters such as ZWJ whatever the
    // modifiers, else printable or private-use characters unless Control is held alone
    // (with Alt it is AltGr).
    const auto acceptable = [&] {
        if (typed.isEmpty())
            return false;
        const QChar c = typed.at(0);
        if (c.category() == QChar::Other_Format)
            return true;
        const Qt::KeyboardModifiers m = e->modifiers();
        if (m == Qt::ControlModifier || m == (Qt::ShiftModifier | Qt::ControlModifier))
            return false;
        if (c.isPrint() || c.category() == QChar::Other_PrivateUse)
            return true;
        return c.isHighSurrogate() && typed.size() > 1 && typed.at(1).isLowSurrogate();
    };
    if (acceptable()) {
        // Typed over a selection, the text is a command of its own, which typing extends.
        replaceRange(qMin(cursor_, anchor_), qMax(cursor_, anchor_), typed,
                     hasSelection() ? TextBuffer::Record::Command : TextBuffer::Record::Key);
        return;
    }
    e->ignore();
}

// ---------------------------------------------------------------------------------------
// Mouse

void TextControl::commitPreedit()
{
    if (!layout_.preeditText().isEmpty())
        QGuiApplication::inputMethod()->commit();
}

void TextControl::press(qsizetype pos, bool extend)
{
    wantedX_ = -1;
    dragUnit_ = Unit::Character;
    setCursorPosition(pos, extend);
}

void TextControl::selectLineAtCaret()
{
    wantedX_ = -1;
    dragUnit_ = Unit::Line;
    const qsizetype line = buf_.lineOf(cursor_);
    // The line and its line ending, as Qt's text views select a block.
    unitFrom_ = buf_.lineStart(line);
    unitTo_ = line + 1 < buf_.lineCount() ? buf_.lineStart(line + 1) : buf_.lineEnd(line);
    anchor_ = unitFrom_;
    cursor_ = unitTo_;
    cursorMoved();
}

void TextControl::selectWordAt(qsizetype pos)
{
    // As Qt's text views find it: the run of letters (or of punctuation) at or before pos.
    const TextSegments::Span w = buf_.wordAt(pos);
    unitFrom_ = w.from;
    unitTo_ = w.to;
    dragUnit_ = Unit::Word;
    anchor_ = unitFrom_;
    cursor_ = unitTo_;
    cursorMoved();
    setPrimarySelection();
}

void TextControl::drag(qsizetype pos)
{
    wantedX_ = -1;
    if (dragUnit_ == Unit::Character)
        setCursorPosition(pos, true);
    else
        selectUnitsAt(pos);
}

void TextControl::pasteSelectionAt(qsizetype pos)
{
    if (readOnly_)
        return;
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
    setCursorPosition(pos);
    if (!text.isEmpty())
        insertText(text);
}

// Extends the selection from the word or line first selected to the one at pos.
void TextControl::selectUnitsAt(qsizetype pos)
{
    qsizetype from = pos, to = pos;
    if (dragUnit_ == Unit::Line) {
        const qsizetype line = buf_.lineOf(pos);
        from = buf_.lineStart(line);
        to = line + 1 < buf_.lineCount() ? buf_.lineStart(line + 1) : buf_.lineEnd(line);
    } else {
        const TextSegments::Span w = buf_.wordAt(pos);
        from = w.from;
        to = w.to;
    }
    if (from < unitFrom_) {
        anchor_ = unitTo_;
        cursor_ = from;
    } else {
        anchor_ = unitFrom_;
        cursor_ = qMax(to, unitTo_);
    }
    cursorMoved();
}

// ---------------------------------------------------------------------------------------
// Input method

void TextControl::inputMethodEvent(QInputMethodEvent* e)
{
    if (readOnly_) {
        e->ignore();
        return;
    }
    const bool hadPreedit = !layout_.preeditText().isEmpty();
    const bool commits = !e->commitString().isEmpty() || e->replacementLength() > 0;
    // Composing over a selection takes the selection away at once, a step of its own as
    // in Qt's text views; a commit in the same event replaces it.
    const bool removesSelection = !commits && hasSelection() && e->preeditString() != layout_.preeditText();
    layout_.setPreedit(QString(), 0);
    if (removesSelection)
        replaceRange(qMin(cursor_, anchor_), qMax(cursor_, anchor_), QString());
    if (commits) {
        qsizetype from = qMin(cursor_, anchor_), to = qMax(cursor_, anchor_);
        if (e->replacementLength() > 0 || e->replacementStart() != 0) {
            from = qBound<qsizetype>(0, cursor_ + e->replacementStart(), buf_.size());
            to = qBound<qsizetype>(from, from + e->replacementLength(), buf_.size());
        }
        replaceRange(from, to, e->commitString());
    }
    const QString preedit = e->preeditString();
    int preeditCursor = int(preedit.size());
    for (const QInputMethodEvent::Attribute& a : e->attributes())
        if (a.type == QInputMethodEvent::Cursor)
            preeditCursor = qBound(0, a.start, int(preedit.size()));
    if (hadPreedit || !preedit.isEmpty()) {
        layout_.setPreedit(preedit, preeditCursor);
        host_.preeditChanged();
    }
    e->accept();
}

QVariant TextControl::inputMethodQuery(Qt::InputMethodQuery q) const
{
    const qsizetype line = buf_.lineOf(cursor_);
    switch (q) {
    case Qt::ImEnabled: return !readOnly_;
    // The surrounding text is the caret's line, cut to a few thousand characters around it.
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
    case Qt::ImSurroundingText: {
        const qsizetype from = qMax(buf_.lineStart(line), cursor_ - 1000);
        const qsizetype to = qMin(buf_.lineEnd(line), cursor_ + 1000);
        if (q == Qt::ImSurroundingText)
            return buf_.mid(from, to - from);
        const qsizetype at = q == Qt::ImCursorPosition ? cursor_ : qBound(from, anchor_, to);
        return int(at - from);
    }
    case Qt::ImCurrentSelection: return selectedText();
    default: return QVariant();  // no limit to the text's length
    }
}
