// What a screen reader finds on the real windows: every control has the role of what it
// is and a name, the list's rows read their text, and the output area is an editable text
// whose text, caret and selection can be read and changed.
#include "TestSupport.h"

#include "Application.h"
#include "Controls.h"
#include "Listbox.h"
#include "PlainTextView.h"
#include "Settings.h"
#include "TabPanel.h"
#include "TextArea.h"
#include "Window1.h"
#include "WindowP.h"

#include <QAccessible>
#include <QAccessibleInterface>

using namespace TestSupport;

namespace {
QAccessibleInterface* Accessible(RectControl& c)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c._Widget());
    EXPECT_NE(a, nullptr);
    return a;
}

class Accessibility : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Start();
        ProcessEvents();
    }
};
}

TEST_F(Accessibility, EveryControlHasItsRoleAndAName)
{
    class Window1* w = Window1();
    struct Case {
        const char* what;
        RectControl* control;
        QAccessible::Role role;
        QString name;
    };
    const auto expectRolesAndNames = [](const auto& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            QAccessibleInterface* a = Accessible(*c.control);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->role(), c.role);
            EXPECT_EQ(a->text(QAccessible::Name), c.name);
        }
    };
    const Case main[] = {
        {"drop area", &w->Canvas1(), QAccessible::Client, "Drag and drop a text file (.txt, .rtf)"},
        {"phrase field", &w->AddField1(), QAccessible::EditableText, "Phrase"},
        {"output area", &w->OutputArea1(), QAccessible::EditableText, "Output"},
        {"list", &w->Listbox1(), QAccessible::Table, "Lines"},
        {"link, its whole address", &w->StaticText1(), QAccessible::StaticText, DeveloperSiteUrl()},
        {"Beginning", &w->RadioButton1(0), QAccessible::RadioButton, "Beginning"},
        {"End", &w->RadioButton1(1), QAccessible::RadioButton, "End"},
        {"action button", &w->GoButton1(), QAccessible::Button, "Tarlowen"},
        {"Export", &w->ExportButton1(), QAccessible::Button, "Export"},
    };
    // The link is cut short on screen; it is read out whole.
    ASSERT_GT(w->StaticText1()._Widget()->fontMetrics().horizontalAdvance(DeveloperSiteUrl()), 140);
    ASSERT_NO_FATAL_FAILURE(expectRolesAndNames(main));

    Window1()->Hide();
    class WindowP* p = WindowP();
    p->Show();
    ProcessEvents();
    const Case prefs[] = {
        {"check box", &p->CheckBox1(), QAccessible::CheckBox, "Run update notification upon startup"},
        {"H field", &p->ExField1(), QAccessible::EditableText, "H"},
        {"V field", &p->ExField2(), QAccessible::EditableText, "V"},
        {"H label", &p->StaticText3(), QAccessible::StaticText, "H:"},
    };
    ASSERT_NO_FATAL_FAILURE(expectRolesAndNames(prefs));
    // The check box says whether it is ticked, and ticking it by its action ticks it.
    QAccessibleInterface* box = Accessible(p->CheckBox1());
    EXPECT_TRUE(box->state().checkable);
    EXPECT_FALSE(box->state().checked);
    ASSERT_NE(box->actionInterface(), nullptr);
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(p->CheckBox1().Value());
    EXPECT_TRUE(box->state().checked);

    p->TabPanel1().SetValue(1);
    ProcessEvents();
    QAccessibleInterface* address = Accessible(p->AddressField());
    EXPECT_EQ(address->role(), QAccessible::EditableText);
    EXPECT_EQ(address->text(QAccessible::Name), "Data folder");
}

TEST_F(Accessibility, TheListsRowsReadTheirText)
{
    const QString path = work_.path() + "/rows.txt";
    WriteFile(path, "first row\nsecond row\n");
    ASSERT_TRUE(DropFiles(Window1()->Canvas1(), {path}));
    Window1()->Listbox1()._Flush();
    QAccessibleInterface* list = Accessible(Window1()->Listbox1());
    QAccessibleTableInterface* table = list->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->columnCount(), 1);
    EXPECT_EQ(table->cellAt(0, 0)->text(QAccessible::Name), "first row");
    EXPECT_EQ(table->cellAt(1, 0)->text(QAccessible::Name), "second row");
}

TEST_F(Accessibility, TheOutputAreaReadsAndChangesItsText)
{
    TextArea& area = Window1()->OutputArea1();
    auto* view = qobject_cast<PlainTextView*>(area._Editor());
    area.SetText("alpha beta\ngamma");
    QAccessibleInterface* a = Accessible(area);
    QAccessibleTextInterface* text = a->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(a->state().editable);
    EXPECT_TRUE(a->state().multiLine);
    EXPECT_EQ(text->characterCount(), 16);
    EXPECT_EQ(text->text(6, 10), "beta");
    EXPECT_EQ(a->text(QAccessible::Value), "alpha beta\ngamma");

    // Caret and selection, both ways.
    view->setCursorPosition(11);
    EXPECT_EQ(text->cursorPosition(), 11);
    text->setSelection(0, 6, 10);
    EXPECT_EQ(view->selectedText(), "beta");
    int from = -1, to = -1;
    EXPECT_EQ(text->selectionCount(), 1);
    text->selection(0, &from, &to);
    EXPECT_EQ(from, 6);
    EXPECT_EQ(to, 10);
    text->removeSelection(0);
    EXPECT_EQ(text->selectionCount(), 0);

    // A line is a row as it shows.
    EXPECT_EQ(text->textAtOffset(12, QAccessible::LineBoundary, &from, &to), "gamma");
    EXPECT_EQ(from, 11);
    EXPECT_EQ(to, 16);

    QAccessibleEditableTextInterface* edit = a->editableTextInterface();
    ASSERT_NE(edit, nullptr);
    edit->replaceText(0, 5, "omega");
    EXPECT_EQ(area.Text(), "omega beta\ngamma");
    edit->insertText(16, "!");
    EXPECT_EQ(area.Text(), "omega beta\ngamma!");
    edit->deleteText(5, 10);
    EXPECT_EQ(area.Text(), "omega\ngamma!");

    // Scrolling to a part of the text leaves the caret where it is; the part's box is
    // where it shows on screen, and a point there is that character.
    QString many;
    for (int i = 0; i < 200; ++i)
        many += QString("line %1\n").arg(i);
    area.SetText(many);
    const int far = int(many.indexOf("line 150"));
    // Out of view, its box is below the view, as in Qt's text view.
    EXPECT_GE(text->characterRect(far).top(), view->viewport()->mapToGlobal(QPoint(0, view->viewport()->height())).y());
    text->scrollToSubstring(far, far + 8);
    EXPECT_EQ(text->cursorPosition(), 0);
    const QRect box = text->characterRect(far);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_EQ(text->offsetAtPoint(QPoint(box.left() + 1, box.center().y())), far);

    area.SetReadOnly(true);
    EXPECT_FALSE(a->state().editable);
    EXPECT_TRUE(a->state().readOnly);
    area.SetReadOnly(false);
}
