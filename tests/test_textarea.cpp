// The output area as an editor: what the user types, selects, cuts, pastes and undoes is
// what Text returns, alongside what the program appended.
#include "TestSupport.h"

#include "PlainTextView.h"
#include "TextArea.h"
#include "Window1.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

using namespace TestSupport;

namespace {
class TextAreaTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Start();
        area = &Window1()->OutputArea1();
        view = qobject_cast<PlainTextView*>(area->_Editor());
        ASSERT_NE(view, nullptr);
        view->setFocus();
    }
    void Key(QKeySequence::StandardKey k)
    {
        const QKeyCombination c = QKeySequence(k)[0];
        QTest::keyClick(view, c.key(), c.keyboardModifiers());
    }
    TextArea* area = nullptr;
    PlainTextView* view = nullptr;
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
    // Every kind of line ending reads back as LF; a surrogate pair is deleted whole.
    area->SetText(QString("a\r\nb\rc") + QChar(0x2029) + "d" + QString::fromUtf8("\xF0\x9F\x98\x80"));
    EXPECT_EQ(area->Text(), QString("a\nb\nc\nd") + QString::fromUtf8("\xF0\x9F\x98\x80"));
    EXPECT_EQ(view->lineCount(), 4);
    Key(QKeySequence::MoveToEndOfDocument);
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(area->Text(), "a\nb\nc\nd");

    area->SetReadOnly(true);
    QTest::keyClicks(view, "xyz");
    Key(QKeySequence::Paste);
    EXPECT_EQ(area->Text(), "a\nb\nc\nd");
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

TEST_F(TextAreaTest, AppendedLineEndingsBecomeLFWhereverTheyFall)
{
    // Line endings early in a piece, late in it and in its last characters.
    const QChar ls(0x2028), ps(0x2029);
    struct Case {
        QString piece, text;
        qsizetype lines;
    };
    const Case cases[] = {
        {"0123456789abcdef\n", "0123456789abcdef\n", 2},
        {"a\r\nb", "a\nb", 2},
        {"0123456789abcdefghij\rklm", "0123456789abcdefghij\nklm", 2},
        {QString("0123456789abcdef") + ls + "x" + ps, "0123456789abcdef\nx\n", 3},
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
