// The output area's control and layout without a widget: what the view is told and when,
// and the composed text of an input method, which the layout places at the caret.
#include "TextBuffer.h"
#include "TextControl.h"
#include "TextLayout.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <string>
#include <vector>
#include <gtest/gtest.h>

namespace {

// Records what the control asks of the view, with the caret as it is at that moment.
struct RecordingHost : TextControl::Host {
    const TextControl* control = nullptr;
    std::vector<std::string> calls;

    void note(std::string what)
    {
        what.append("@").append(std::to_string(control->cursor()));
        calls.push_back(what);
    }
    void caretMoved() override { note("caret"); }
    void selectionMoved() override { note("selection"); }
    void textEdited(const TextBuffer::Edit& e) override { note(std::string("edit:").append(e.inserted.toStdString())); }
    void preeditChanged() override { note("preedit"); }
    int visibleRows() const override { return 10; }
};

struct Fixture {
    TextBuffer buffer;
    TextLayout layout{buffer, [] { return 400; }};
    RecordingHost host;
    TextControl control{buffer, layout, host};

    explicit Fixture(const QString& text)
    {
        host.control = &control;
        buffer.setText(text);
        control.reset();
    }
    // A key as typed: true when the control took it.
    bool key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& text = QString())
    {
        QKeyEvent e(QEvent::KeyPress, k, m, text);
        control.keyPress(&e);
        return e.isAccepted();
    }
};

TEST(TextControl, TellsTheViewAfterTheCaretIsPlaced)
{
    Fixture f("abc");
    f.control.setCursorPosition(1);
    EXPECT_TRUE(f.key(Qt::Key_X, Qt::NoModifier, "x"));
    EXPECT_EQ(f.buffer.text(), "axbc");
    // The view scrolls to the caret after the new text, not before it.
    EXPECT_EQ(f.host.calls, (std::vector<std::string>{"caret@1", "edit:x@2"}));

    // A selection is announced while there is one and when it goes; a caret move alone is not.
    f.host.calls.clear();
    EXPECT_TRUE(f.key(Qt::Key_Right, Qt::ShiftModifier));
    EXPECT_TRUE(f.key(Qt::Key_Right));
    EXPECT_TRUE(f.key(Qt::Key_Left));
    EXPECT_EQ(f.host.calls, (std::vector<std::string>{"caret@3", "selection@3", "caret@3", "selection@3", "caret@2"}));

    // Read-only: keys that would edit are not taken, and the text stays.
    f.control.setReadOnly(true);
    f.host.calls.clear();
    EXPECT_FALSE(f.key(Qt::Key_Y, Qt::NoModifier, "y"));
    EXPECT_FALSE(f.key(Qt::Key_Backspace));
    EXPECT_EQ(f.buffer.text(), "axbc");
    EXPECT_TRUE(f.host.calls.empty());
}

TEST(TextControl, ComposedTextShowsAtTheCaretAndFollowsIt)
{
    Fixture f("abcd");
    f.control.setCursorPosition(1);
    QInputMethodEvent composing(QStringLiteral("ni"), {{QInputMethodEvent::Cursor, 1, 1}});
    f.control.inputMethodEvent(&composing);
    EXPECT_EQ(f.buffer.text(), "abcd");
    EXPECT_EQ(f.layout.preeditText(), "ni");
    EXPECT_EQ(f.layout.preeditCursor(), 1);
    // Text after the caret sits after the composed text in the piece's layout, and maps back.
    EXPECT_EQ(f.layout.toLayout(0, 0, 1), 1);
    EXPECT_EQ(f.layout.toLayout(0, 0, 2), 4);
    EXPECT_EQ(f.layout.fromLayout(0, 0, 4), 2);
    EXPECT_EQ(f.layout.fromLayout(0, 0, 2), 1) << "inside the composed text: the caret";
    EXPECT_GT(f.layout.xOf(2), f.layout.xOf(1) + 1);

    // The caret moves on while composing: the composed text goes with it.
    f.control.setCursorPosition(3);
    EXPECT_EQ(f.layout.toLayout(0, 0, 2), 2);
    EXPECT_EQ(f.layout.toLayout(0, 0, 4), 6);

    // Committed: in the text at the caret, nothing composed any more.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("Z"));
    f.control.inputMethodEvent(&commit);
    EXPECT_EQ(f.buffer.text(), "abcZd");
    EXPECT_EQ(f.layout.preeditText(), "");
    EXPECT_EQ(f.layout.toLayout(0, 0, 5), 5);
    EXPECT_EQ(f.control.cursor(), 4);
}

} // namespace
