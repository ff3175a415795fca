// The output area as an editor: what the user types, selects, cuts, pastes and undoes is
// what Text returns, alongside what the program appended.
#include "TestSupport.h"
#include "PrivateXServer.h"

#include "Controls.h"
#include "EditCommands.h"
#include "Listbox.h"
#include "PlainTextView.h"
#include "TextArea.h"
#include "Window1.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileInfo>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSet>
#include <QTest>

using namespace TestSupport;

namespace {
class TextAreaTest : public OutputAreaTest {
protected:
    void SetUp() override
    {
        OutputAreaTest::SetUp();
        if (!HasFatalFailure())
            view->setFocus();
    }
    void Key(QKeySequence::StandardKey k)
    {
        const QKeyCombination c = QKeySequence(k)[0];
        QTest::keyClick(view, c.key(), c.keyboardModifiers());
    }
};
}

TEST_F(TextAreaTest, TypingEditsTheAppendedTextAndUndoStepsBack)
{
    area->AppendText("one\n");
    area->AppendText("two\n");
    EXPECT_EQ(area->Text(), "one\ntwo\n");
    // The program's output is not undoable piece by piece.
    EXPECT_FALSE(view->isUndoAvailable());

    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClicks(view, "!!");
    EXPECT_EQ(area->Text(), "one\ntwo!!\n");
    QTest::keyClick(view, Qt::Key_Backspace);
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(area->Text(), "one\n\ntwo!\n");

    Key(QKeySequence::Undo);
    EXPECT_EQ(area->Text(), "one\ntwo!\n");
    Key(QKeySequence::Undo);
    Key(QKeySequence::Undo);
    EXPECT_EQ(area->Text(), "one\ntwo\n");
    EXPECT_FALSE(view->isUndoAvailable());
    Key(QKeySequence::Redo);
    EXPECT_EQ(area->Text(), "one\ntwo!!\n");

    // More output appended later keeps the user's edit and clears the history.
    area->AppendText("three\n");
    EXPECT_EQ(area->Text(), "one\ntwo!!\nthree\n");
    EXPECT_FALSE(view->isUndoAvailable());
}

TEST_F(TextAreaTest, SelectionCutCopyAndPaste)
{
    area->SetText("alpha beta\ngamma");
    view->setCursorPosition(0);
    for (int i = 0; i < 5; ++i)
        Key(QKeySequence::SelectNextChar);
    EXPECT_EQ(view->selectedText(), "alpha");
    Key(QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), "alpha");

    Key(QKeySequence::MoveToEndOfDocument);
    Key(QKeySequence::Paste);
    EXPECT_EQ(area->Text(), "alpha beta\ngammaalpha");

    Key(QKeySequence::SelectAll);
    Key(QKeySequence::Cut);
    EXPECT_EQ(area->Text(), "");
    EXPECT_EQ(QApplication::clipboard()->text(), "alpha beta\ngammaalpha");
    Key(QKeySequence::Undo);
    EXPECT_EQ(area->Text(), "alpha beta\ngammaalpha");
    // A selection across lines goes as it is, line ending included.
    view->setCursorPosition(6);
    Key(QKeySequence::SelectNextLine);
    Key(QKeySequence::SelectEndOfLine);
    EXPECT_EQ(view->selectedText(), "beta\ngammaalpha");
}

TEST_F(TextAreaTest, LineEndingsAndReadOnly)
{
    // Every kind of line ending reads back as LF, U+2029 is no line ending; a surrogate
    // pair is deleted whole.
    area->SetText(QString("a\r\nb\rc") + QChar(0x2029) + "d" + QString::fromUtf8("\xF0\x9F\x98\x80"));
    EXPECT_EQ(area->Text(), QString("a\nb\nc") + QChar(0x2029) + "d" + QString::fromUtf8("\xF0\x9F\x98\x80"));
    EXPECT_EQ(view->lineCount(), 3);
    Key(QKeySequence::MoveToEndOfDocument);
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(area->Text(), QString("a\nb\nc") + QChar(0x2029) + "d");

    area->SetReadOnly(true);
    QTest::keyClicks(view, "xyz");
    Key(QKeySequence::Paste);
    EXPECT_EQ(area->Text(), QString("a\nb\nc") + QChar(0x2029) + "d");
}

TEST_F(TextAreaTest, TextIsSharedNotRebuiltAndAMillionLinesStayIndexed)
{
    for (int i = 0; i < 1000000; ++i)
        area->AppendText("row\n");
    const String a = area->Text();
    const String b = area->Text();
    EXPECT_EQ(a.size(), 4000000);
    EXPECT_EQ(a.constData(), b.constData());  // the same characters, not a copy
    EXPECT_EQ(view->lineCount(), 1000001);
    // Typing at the very end reaches the last line.
    Key(QKeySequence::MoveToEndOfDocument);
    QTest::keyClicks(view, "end");
    EXPECT_TRUE(area->Text().endsWith("row\nend"));
}

// ---------------------------------------------------------------------------------------
// Wrapping, characters made of several code units, input methods

namespace {
const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");        // one character, two units
const QString kAccented = QString::fromUtf8("e\xCC\x81");           // e and a combining acute
const QString kFlag = QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");  // two regional indicators

// Whether the box holds any pixel much darker than the background.
bool HasInk(const QImage& image, const QRect& box)
{
    const QRect r = box.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}
}

TEST_F(TextAreaTest, ALongRowWrapsAndItsEndShows)
{
    // The width the window gives the area, with a row of the list and a phrase after it.
    ASSERT_EQ(area->Width(), 140);
    const QString row = "The quick brown fox jumps over the lazy dog";
    ASSERT_EQ(row.size(), 43);
    area->SetText(row + "WWW\nnext");
    qsizetype firstRowFrom = -1, firstRowTo = -1;
    view->rowBounds(0, &firstRowFrom, &firstRowTo);
    EXPECT_EQ(firstRowFrom, 0);
    EXPECT_LT(firstRowTo, row.size() + 3) << "the line takes more than one row";
    EXPECT_EQ(view->horizontalScrollBar()->isVisible(), false);

    // The phrase is on screen, inside the area, and painted.
    const QRect phrase = view->characterRect(43).united(view->characterRect(45));
    ASSERT_FALSE(phrase.isEmpty());
    EXPECT_GT(phrase.top(), 0) << "not on the first row";
    EXPECT_LE(phrase.right(), view->viewport()->width());
    const QImage shot = view->viewport()->grab().toImage();
    EXPECT_TRUE(HasInk(shot, phrase));

    // Up and down go by the rows shown; Home and End keep to the row.
    view->setCursorPosition(0);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_GT(view->cursorPosition(), 0);
    EXPECT_LT(view->cursorPosition(), 43);
    QTest::keyClick(view, Qt::Key_Home);
    const qsizetype rowStart = view->cursorPosition();
    EXPECT_GT(rowStart, 0);
    EXPECT_TRUE(row.at(rowStart - 1).isSpace());
    // From the last row of a line, Down goes to the next line.
    view->setCursorPosition(46);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->lineCount(), 2);
    EXPECT_GE(view->cursorPosition(), 47);
}

TEST_F(TextAreaTest, TheCaretMovesByWholeCharacters)
{
    area->SetText("a" + kEmoji + kAccented + kFlag + "b");
    const qsizetype afterEmoji = 1 + 2, afterAccent = afterEmoji + 2, afterFlag = afterAccent + 4;
    view->setCursorPosition(0);
    const qsizetype stops[] = {1, afterEmoji, afterAccent, afterFlag, afterFlag + 1};
    for (qsizetype stop : stops) {
        QTest::keyClick(view, Qt::Key_Right);
        EXPECT_EQ(view->cursorPosition(), stop);
    }
    for (qsizetype i = std::size(stops) - 1; i-- > 0;) {
        QTest::keyClick(view, Qt::Key_Left);
        EXPECT_EQ(view->cursorPosition(), stops[i]);
    }
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_EQ(view->cursorPosition(), 0);

    // Typing beside the emoji leaves it whole.
    view->setCursorPosition(1);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClicks(view, "x");
    EXPECT_EQ(area->Text(), "a" + kEmoji + "x" + kAccented + kFlag + "b");

    // Delete takes the whole accented letter; Backspace only its accent.
    view->setCursorPosition(afterEmoji + 1);
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(area->Text(), "a" + kEmoji + "x" + kFlag + "b");
    area->SetText(kAccented);
    Key(QKeySequence::MoveToEndOfDocument);
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(area->Text(), "e");
}

TEST_F(TextAreaTest, CharactersBeyondTheFirstPlaneAreTypedWhole)
{
    area->SetText("");
    // In one key event, as most keyboards and emoji pickers send it.
    QKeyEvent whole(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, kEmoji);
    QApplication::sendEvent(view, &whole);
    EXPECT_EQ(area->Text(), kEmoji);
    // In two, one half each.
    QKeyEvent high(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, kEmoji.left(1));
    QKeyEvent low(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, kEmoji.mid(1));
    QApplication::sendEvent(view, &high);
    EXPECT_EQ(area->Text(), kEmoji);
    QApplication::sendEvent(view, &low);
    EXPECT_EQ(area->Text(), kEmoji + kEmoji);
    // Pasted, and stepped over as one.
    QApplication::clipboard()->setText(kEmoji);
    Key(QKeySequence::Paste);
    EXPECT_EQ(area->Text(), kEmoji + kEmoji + kEmoji);
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_EQ(view->cursorPosition(), 4);
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(area->Text(), kEmoji + kEmoji);
}

TEST_F(TextAreaTest, WordMovesStopWhereTheOneLineFieldStops)
{
    const QString text = "alpha beta, gamma-delta  epsilon";
    area->SetText(text);
    QLineEdit field(text);
    for (QKeySequence::StandardKey k : {QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord}) {
        const bool forward = k == QKeySequence::MoveToNextWord;
        view->setCursorPosition(forward ? 0 : text.size());
        field.setCursorPosition(forward ? 0 : int(text.size()));
        for (int i = 0; i < 8; ++i) {
            const QKeyCombination c = QKeySequence(k)[0];
            QTest::keyClick(&field, c.key(), c.keyboardModifiers());
            Key(k);
            EXPECT_EQ(view->cursorPosition(), field.cursorPosition()) << (forward ? "forward " : "back ") << i;
        }
    }
}

TEST_F(TextAreaTest, AnInputMethodComposesAtTheCaretAndCommits)
{
    area->SetText("ab");
    view->setCursorPosition(1);
    const int caretBefore = view->cursorRect().x();

    // Being composed: shown at the caret, not yet in the text.
    QInputMethodEvent composing(QString::fromUtf8("ni"), {{QInputMethodEvent::Cursor, 2, 1}});
    QApplication::sendEvent(view, &composing);
    EXPECT_EQ(area->Text(), "ab");
    EXPECT_EQ(view->textLayout().preeditText(), "ni");
    EXPECT_GT(view->cursorRect().x(), caretBefore);
    EXPECT_EQ(static_cast<QWidget*>(view)->inputMethodQuery(Qt::ImCursorRectangle).toRect(), view->cursorRect());
    const QImage shot = view->viewport()->grab().toImage();
    EXPECT_TRUE(HasInk(shot, QRect(caretBefore + 1, view->cursorRect().y(), view->cursorRect().x() - caretBefore - 2,
                                   view->cursorRect().height())));

    // Committed: in the text at the caret, one step to undo.
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\xE4\xBD\xA0"));
    QApplication::sendEvent(view, &commit);
    EXPECT_EQ(area->Text(), QString::fromUtf8("a\xE4\xBD\xA0" "b"));
    EXPECT_EQ(view->textLayout().preeditText(), "");
    EXPECT_EQ(view->cursorPosition(), 2);
    EXPECT_EQ(static_cast<QWidget*>(view)->inputMethodQuery(Qt::ImSurroundingText).toString(), area->Text());
    EXPECT_EQ(static_cast<QWidget*>(view)->inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
    Key(QKeySequence::Undo);
    EXPECT_EQ(area->Text(), "ab");
}

TEST_F(TextAreaTest, TheScrollBarReachesEveryPartOfLongLines)
{
    // Short lines around two long ones; the long ones are longer than a screenful.
    const QString text = "a\n" + QString(10000, u'x') + "\nb\n" + QString(20000, u'y') + "\nc";
    area->SetText(text);
    QScrollBar* bar = view->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 5);
    // Each step of the bar shows text further on, and the whole range is covered.
    qsizetype before = -1;
    QSet<QChar> seen;
    for (int v = 0; v <= bar->maximum(); ++v) {
        bar->setValue(v);
        const qsizetype first = view->positionAt(QPoint(6, 2));
        ASSERT_GE(first, 0);
        EXPECT_GT(first, before) << "at " << v;
        before = first;
        seen.insert(text.at(first));
    }
    EXPECT_EQ(seen, QSet<QChar>({u'a', u'x', u'b', u'y'}));
    // The last line shows at the end of the range.
    const QRect last = view->characterRect(text.size() - 1);
    EXPECT_FALSE(last.isEmpty());
    // Moving the caret into the middle of a long line scrolls the bar there.
    view->setCursorPosition(text.indexOf(u'y') + 15000);
    EXPECT_GT(bar->value(), 0);
    EXPECT_LT(bar->value(), bar->maximum());
    EXPECT_FALSE(view->cursorRect().isEmpty());
}

// A line of 50 MB through the real window, painted at every step: the list shows a few
// thousand characters of it and the output area lays out a bounded part of it.
TEST_F(TextAreaTest, AFiftyMegabyteLineIsShownByTheVisiblePartOnly)
{
    class Window1* w = Window1();
    const qsizetype size = 50 << 20;
    QByteArray line(size, 'x');
    for (qsizetype i = 7; i < size; i += 8)
        line[i] = ' ';
    const QString path = work_.path() + "/long.txt";
    WriteFile(path, line + "\n");
    ASSERT_TRUE(DropFiles(w->Canvas1(), {path}));
    ASSERT_EQ(w->Listbox1().ListCount(), 1);
    w->Listbox1()._Flush();
    QAbstractItemView* list = w->Listbox1()._View();
    list->viewport()->repaint();
    const QString shown = list->model()->index(0, 0).data(Qt::DisplayRole).toString();
    EXPECT_GT(shown.size(), 0);
    EXPECT_LE(shown.size(), Listbox::kShownCharacters);
    EXPECT_EQ(w->Listbox1().Cell(0, 0).size(), size - 1);  // trimmed of its last space

    // End mode with a phrase, then the action.
    w->RadioButton1(1).SetValue(true);
    w->AddField1().SetText("END");
    w->Timer1_Action();
    ASSERT_TRUE(w->GoButton1().Enabled());
    Click(w->GoButton1());
    area->_Flush();
    ASSERT_EQ(area->Text().size(), size - 1 + 3 + 1);
    view->viewport()->repaint();
    EXPECT_GT(view->textLayout().laidOutCharacters(), 0);
    EXPECT_LT(view->textLayout().laidOutCharacters(), 64 * 1024);

    // A resize lays out again, still only what shows.
    w->SetSize(900, 700);
    ProcessEvents();
    view->viewport()->repaint();
    EXPECT_GT(area->Width(), 140);
    EXPECT_LT(view->textLayout().laidOutCharacters(), 64 * 1024);

    // The end of the line: the caret goes there, typing answers, the phrase shows.
    view->setFocus();
    Key(QKeySequence::MoveToEndOfDocument);
    view->viewport()->repaint();
    EXPECT_FALSE(view->cursorRect().isEmpty());
    const qsizetype end = area->Text().lastIndexOf(u'E');
    ASSERT_GT(end, 0);
    EXPECT_FALSE(view->characterRect(end).isEmpty());
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClicks(view, "!");
    view->viewport()->repaint();
    EXPECT_LT(view->textLayout().laidOutCharacters(), 64 * 1024);
    EXPECT_TRUE(area->Text().endsWith("END!\n"));

    // Export.
    const QString out = work_.path() + "/long out.txt";
    Rec().nextSaveAnswer = out;
    w->ExportButton1().SetEnabled(true);
    Click(w->ExportButton1());
    EXPECT_TRUE(Rec().messages.isEmpty());
    EXPECT_EQ(QFileInfo(out).size(), size - 1 + 4 + 1);
}

TEST_F(TextAreaTest, AppendedLineEndingsBecomeLFWhereverTheyFall)
{
    // Line endings early in a piece, late in it and in its last characters; the line and
    // paragraph separators are characters of their line.
    const QChar ls(0x2028), ps(0x2029);
    struct Case {
        QString piece, text;
        qsizetype lines;
    };
    const Case cases[] = {
        {"0123456789abcdef\n", "0123456789abcdef\n", 2},
        {"a\r\nb", "a\nb", 2},
        {"0123456789abcdefghij\rklm", "0123456789abcdefghij\nklm", 2},
        {QString("0123456789abcdef") + ls + "x" + ps + "\r", QString("0123456789abcdef") + ls + "x" + ps + "\n", 2},
        {QString("0123456789abcdef") + ls + "x" + ps, QString("0123456789abcdef") + ls + "x" + ps, 1},
        {"\n\n\n\n\n\n\n\n\n\n", "\n\n\n\n\n\n\n\n\n\n", 11},
        {"01234567\r\n", "01234567\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.piece.toStdString());
        area->SetText("");
        area->AppendText(c.piece);
        EXPECT_EQ(area->Text(), c.text);
        EXPECT_EQ(view->lineCount(), c.lines);
    }

    // Pieces that pass the view's hand-over size on their way, with and without a CR.
    area->SetText("");
    String expected;
    for (int i = 0; i < 30000; ++i) {
        area->AppendText("line ");
        area->AppendText(QString::number(i));
        area->AppendText(i % 1000 == 0 ? "\r\n" : "\n");
        expected += "line " + QString::number(i) + "\n";
    }
    EXPECT_EQ(area->Text(), expected);
    EXPECT_EQ(view->lineCount(), 30001);
}

// The output right after the action, before the program yields: every way of reading or
// editing it sees all of it.
TEST_F(TextAreaTest, NothingAppendedIsMissedRightAfterTheAction)
{
    class Window1* w = Window1();
    QStringList lines;
    for (int i = 0; i < 500; ++i)
        lines << QString("line %1 of the file").arg(i);
    const QString path = work_.path() + "/lines.txt";
    WriteFile(path, lines.join("\n").toUtf8() + "\n");
    ASSERT_TRUE(DropFiles(w->Canvas1(), {path}));
    ASSERT_TRUE(WaitFor([&] { return w->Listbox1().ListCount() == lines.size(); }));
    w->RadioButton1(1).SetValue(true);
    w->AddField1().SetText("!");
    w->Timer1_Action();
    const QString expected = lines.join("!\n") + "!\n";

    struct Path {
        const char* name;
        std::function<void()> selectAllAndCopy;
    };
    const Path paths[] = {
        {"keys", [&] { Key(QKeySequence::SelectAll), Key(QKeySequence::Copy); }},
        {"Edit menu", [&] { _DoEditCommand("EditSelectAll"), _DoEditCommand("EditCopy"); }},
    };
    for (const Path& p : paths) {
        SCOPED_TRACE(p.name);
        QApplication::clipboard()->clear();
        Click(w->GoButton1());
        view->setFocus();
        p.selectAllAndCopy();
        EXPECT_EQ(QApplication::clipboard()->text(), expected);
    }

    // Typed at the caret, which stays before the output.
    Click(w->GoButton1());
    view->setFocus();
    QTest::keyClicks(view, "Z");
    EXPECT_EQ(area->Text(), "Z" + expected);
}

// Wheel turns in small steps add up as in Qt's own text view, side by side.
TEST_F(TextAreaTest, TheWheelScrollsAsQtsTextViewDoes)
{
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QString("line %1\n").arg(i);
    area->SetText(text);
    QPlainTextEdit theirs(text);
    theirs.resize(view->size());
    struct Case {
        int events, angle;
    };
    const Case cases[] = {{8, -15}, {40, -30}, {3, -50}, {1, -120}, {12, -15}, {6, -100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 of %2").arg(c.events).arg(c.angle).toStdString());
        view->verticalScrollBar()->setValue(0);
        theirs.verticalScrollBar()->setValue(0);
        for (QWidget* target : {view->viewport(), theirs.viewport()}) {
            for (int i = 0; i < c.events; ++i) {
                QWheelEvent e(QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, c.angle),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(target, &e);
            }
        }
        EXPECT_GT(theirs.verticalScrollBar()->value(), 0);
        EXPECT_EQ(view->verticalScrollBar()->value(), theirs.verticalScrollBar()->value());
        // Back up in the same steps, which also starts both afresh for the next case.
        for (QWidget* target : {view->viewport(), theirs.viewport()}) {
            for (int i = 0; i < c.events; ++i) {
                QWheelEvent e(QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -c.angle),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(target, &e);
            }
        }
        EXPECT_EQ(view->verticalScrollBar()->value(), theirs.verticalScrollBar()->value());
    }
    // A touchpad's pixels scroll by rows once they add up to one.
    const int h = view->fontMetrics().lineSpacing();
    for (int i = 0; i < 4; ++i) {
        QWheelEvent e(QPointF(10, 10), view->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(0, -h / 2 - 1), QPoint(),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &e);
    }
    EXPECT_EQ(view->verticalScrollBar()->value(), 2);
}

// A double click selects a word, a third click the line with its line ending, as in Qt's
// text view.
TEST_F(TextAreaTest, DoubleAndTripleClicksSelectAsQtsTextViewDoes)
{
    const QString text = "one two\nthree four\nfive";
    area->SetText(text);
    QPlainTextEdit theirs(text);
    theirs.resize(view->size());
    const QPoint at = view->characterRect(10).center();
    QTextCursor c(theirs.document());
    c.setPosition(10);
    const QPoint theirAt = theirs.cursorRect(c).center() + QPoint(2, 0);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(theirs.viewport(), Qt::LeftButton, {}, theirAt);
    EXPECT_EQ(view->selectedText(), "three");
    EXPECT_EQ(view->anchorPosition(), theirs.textCursor().anchor());
    EXPECT_EQ(view->cursorPosition(), theirs.textCursor().position());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseClick(theirs.viewport(), Qt::LeftButton, {}, theirAt);
    EXPECT_EQ(view->selectedText(), "three four\n");
    EXPECT_EQ(view->anchorPosition(), theirs.textCursor().anchor());
    EXPECT_EQ(view->cursorPosition(), theirs.textCursor().position());
}

TEST_F(TextAreaTest, SelectingSetsTheX11SelectionAndTheMiddleButtonPastesIt)
{
    // The offscreen platform has no selection clipboard: this runs under an X server.
    if (RanUnderPrivateXServer())
        return;
    ASSERT_TRUE(QApplication::clipboard()->supportsSelection());
    area->SetText("one two\nthree four\nfive");
    view->setCursorPosition(8);
    for (int i = 0; i < 5; ++i)
        Key(QKeySequence::SelectNextChar);
    EXPECT_EQ(QApplication::clipboard()->text(QClipboard::Selection), "three");
    QTest::mouseClick(view->viewport(), Qt::MiddleButton, {}, view->characterRect(0).topLeft() + QPoint(1, 2));
    EXPECT_EQ(area->Text(), "threeone two\nthree four\nfive");
}

// Around every piece start of long lines, the keys, the row bounds and the character boxes
// agree with each other; a Delete there takes one character and Undo restores the text.
TEST_F(TextAreaTest, KeysAndBoxesAreExactAroundPieceStarts)
{
    QString prose;
    for (int i = 0; prose.size() < 6000; ++i)
        prose += QString(1 + (i * 7) % 13, QChar(u'a' + i % 26)) + u' ';
    const QString lines[] = {QString("word ").repeated(2000), prose + "!", QString(600, u'w') + u' ' + QString(9000, u'v')};
    for (const QString& line : lines) {
        SCOPED_TRACE(line.left(20).toStdString());
        area->SetText(line);
        for (qsizetype pos = 4088; pos <= 4100; ++pos) {
            qsizetype from = 0, to = 0;
            view->rowBounds(pos, &from, &to);
            ASSERT_LE(from, pos);
            ASSERT_LT(pos, to);
            view->setCursorPosition(pos);
            QTest::keyClick(view, Qt::Key_Right);
            EXPECT_EQ(view->cursorPosition(), pos + 1);
            QTest::keyClick(view, Qt::Key_Left);
            EXPECT_EQ(view->cursorPosition(), pos);
            Key(QKeySequence::SelectNextChar);
            EXPECT_EQ(view->selectedText(), line.mid(pos, 1));
            view->setCursorPosition(pos);
            QTest::keyClick(view, Qt::Key_Home);
            EXPECT_EQ(view->cursorPosition(), from);
            QTest::keyClick(view, Qt::Key_End);
            EXPECT_GE(view->cursorPosition(), pos);
            EXPECT_LE(view->cursorPosition(), to);
            view->setCursorPosition(pos);
            QTest::keyClick(view, Qt::Key_Down);
            EXPECT_GE(view->cursorPosition(), to);
            QTest::keyClick(view, Qt::Key_Up);
            EXPECT_GE(view->cursorPosition(), from);
            EXPECT_LT(view->cursorPosition(), to);
            // A box of its own for each character of a row, left to right.
            const QRect box = view->characterRect(pos), next = view->characterRect(pos + 1);
            EXPECT_FALSE(box.isEmpty());
            if (pos + 1 < to) {
                EXPECT_EQ(next.y(), box.y());
                EXPECT_GT(next.x(), box.x());
            } else {
                EXPECT_GT(next.y(), box.y());
            }
            view->setCursorPosition(pos);
            QTest::keyClick(view, Qt::Key_Delete);
            QString expected = line;
            expected.remove(pos, 1);
            ASSERT_EQ(area->Text(), expected);
            Key(QKeySequence::Undo);
            ASSERT_EQ(area->Text(), line);
            EXPECT_EQ(view->cursorPosition(), pos + 1);  // after the character brought back
        }
        // Every position has a box, the end the caret's; far ones lie outside the view.
        const QRect end = view->characterRect(line.size());
        EXPECT_FALSE(end.isEmpty());
        EXPECT_GT(end.y(), view->viewport()->height());
        view->setCursorPosition(line.size());
        EXPECT_LT(view->characterRect(0).y(), 0);
        EXPECT_EQ(view->characterRect(line.size()), view->cursorRect());
    }
}

// Keys that don't depend on where rows wrap, at and around the places long lines are cut
// into pieces, side by side with Qt's text view: the same text and the same caret after.
TEST_F(TextAreaTest, KeysAroundPieceStartsActAsInQtsTextView)
{
    const QString lines[] = {
        QString(600, u'w') + u' ' + QString(9000, u'v') + " end",  // a piece start inside a word
        "ab" + kFlag.repeated(3000),                              // flags paired from the line's start
        QString("word, ").repeated(1500) + kAccented.repeated(700),
    };
    const QKeySequence::StandardKey keys[] = {
        QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord, QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord, QKeySequence::MoveToNextChar, QKeySequence::MoveToPreviousChar,
        QKeySequence::Delete,          QKeySequence::SelectNextWord,     QKeySequence::SelectPreviousChar,
    };
    QPlainTextEdit theirs;
    theirs.setLineWrapMode(QPlainTextEdit::NoWrap);
    theirs.show();
    for (const QString& line : lines) {
        area->SetText(line);
        theirs.setPlainText(line);
        for (qsizetype k = 1; k * 4096 < line.size(); ++k) {
            for (qsizetype pos = k * 4096 - 300; pos <= k * 4096 + 2; pos = qMax(pos + 1, k * 4096 - 4)) {
                for (QKeySequence::StandardKey key : keys) {
                    if (area->Text() != line) {
                        area->SetText(line);
                        theirs.setPlainText(line);
                    }
                    QTextCursor c = theirs.textCursor();
                    c.setPosition(int(pos));
                    // Both from the start of the cluster at pos.
                    c.movePosition(QTextCursor::NextCharacter);
                    c.movePosition(QTextCursor::PreviousCharacter);
                    theirs.setTextCursor(c);
                    view->setCursorPosition(c.position());
                    const QKeyCombination kc = QKeySequence(key)[0];
                    QTest::keyClick(view, kc.key(), kc.keyboardModifiers());
                    QTest::keyClick(&theirs, kc.key(), kc.keyboardModifiers());
                    ASSERT_EQ(area->Text(), theirs.toPlainText()) << "key " << int(key) << " at " << c.position();
                    ASSERT_EQ(view->cursorPosition(), theirs.textCursor().position()) << "key " << int(key) << " at " << c.position();
                    ASSERT_EQ(view->anchorPosition(), theirs.textCursor().anchor()) << "key " << int(key) << " at " << c.position();
                }
            }
        }
    }
}
