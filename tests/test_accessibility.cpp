// What a screen reader finds on the real windows: every control has the role of what it
// is and a name, links can be followed, fields say which label labels them, the list is a
// list of its rows, and the text fields and output area are editable texts whose text,
// caret and selection can be read and changed.
#include "TestSupport.h"

#include "AboutWindow.h"
#include "Application.h"
#include "Controls.h"
#include "Listbox.h"
#include "Menus.h"
#include "PlainTextView.h"
#include "Settings.h"
#include "TabPanel.h"
#include "TextArea.h"
#include "Window1.h"
#include "WindowP.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>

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
        {"list", &w->Listbox1(), QAccessible::List, "Lines"},
        {"link, its whole address", &w->StaticText1(), QAccessible::Link, DeveloperSiteUrl()},
        {"preview, a plain label", &w->StaticText0(), QAccessible::StaticText, ""},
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

TEST_F(Accessibility, TheListIsAListOfItsRows)
{
    QAccessibleInterface* list = Accessible(Window1()->Listbox1());
    EXPECT_EQ(list->childCount(), 0);
    const QString path = work_.path() + "/rows.txt";
    WriteFile(path, "first row\nsecond row\n\nlast\n");
    ASSERT_TRUE(DropFiles(Window1()->Canvas1(), {path}));
    Window1()->Listbox1()._Flush();
    // The rows and nothing else: no headers, no corner, no scroll bars.
    ASSERT_EQ(list->childCount(), 4);
    const char* rows[] = {"first row", "second row", "", "last"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* row = list->child(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        EXPECT_EQ(row->text(QAccessible::Name), rows[i]);
        EXPECT_EQ(row->parent(), list);
        EXPECT_EQ(list->indexOfChild(row), i);
        EXPECT_EQ(list->child(i), row);  // one item per row, however often asked
        EXPECT_TRUE(row->state().selectable);
        EXPECT_FALSE(row->state().selected);
    }
    EXPECT_EQ(list->child(4), nullptr);
    EXPECT_EQ(list->tableInterface(), nullptr);

    // Selecting a row tells it; a row read after a removal is the row now at that place.
    Window1()->Listbox1().SetListIndex(1);
    EXPECT_TRUE(list->child(1)->state().selected);
    Window1()->Listbox1().RemoveRow(0);
    ASSERT_EQ(list->childCount(), 3);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), "second row");
    Window1()->Listbox1().DeleteAllRows();
    EXPECT_EQ(list->childCount(), 0);
    EXPECT_EQ(list->child(0), nullptr);
}

TEST_F(Accessibility, ALinkIsFollowedByItsPressAction)
{
    for (StaticText* link : {&Window1()->StaticText1(), &static_cast<StaticText&>(AboutWindow()->StaticText3())}) {
        SCOPED_TRACE(qPrintable(link->OwnerWindow()->Title()));
        QAccessibleInterface* a = Accessible(*link);
        ASSERT_NE(a->actionInterface(), nullptr);
        EXPECT_EQ(a->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        ResetRecorder();
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // A click arrives as input does, after the tool has had its answer.
        EXPECT_TRUE(Rec().urls.isEmpty());
        ASSERT_TRUE(WaitFor([] { return !Rec().urls.isEmpty(); }));
        EXPECT_EQ(Rec().urls, QStringList{DeveloperSiteUrl()});
        // Still out of the Tab order, as every label.
        EXPECT_FALSE(link->_Widget()->focusPolicy() & Qt::TabFocus);
    }
    // A label with no click handler offers nothing to press.
    QAccessibleInterface* plain = Accessible(Window1()->StaticText0());
    EXPECT_TRUE(plain->actionInterface() == nullptr || plain->actionInterface()->actionNames().isEmpty());
}

TEST_F(Accessibility, EachFieldIsLabelledByItsLabelAndGroup)
{
    Window1()->Hide();
    class WindowP* p = WindowP();
    p->Show();
    ProcessEvents();
    const auto labelsOf = [](RectControl& c) {
        QStringList names;
        for (const auto& [other, relation] : Accessible(c)->relations(QAccessible::Label))
            names << other->text(QAccessible::Name);
        names.sort();
        return names;
    };
    // H lies in the group box, V only inside its frame: both belong to it alike.
    EXPECT_EQ(labelsOf(p->ExField1()), (QStringList{"H:", "Window position"}));
    EXPECT_EQ(labelsOf(p->ExField2()), (QStringList{"V:", "Window position"}));
    for (auto [label, field] : {std::pair{&p->StaticText3(), &p->ExField1()}, std::pair{&p->StaticText4(), &p->ExField2()}}) {
        QList<QAccessibleInterface*> labelled;
        for (const auto& [other, relation] : Accessible(*label)->relations(QAccessible::Labelled))
            labelled << other;
        EXPECT_EQ(labelled, QList<QAccessibleInterface*>{Accessible(*field)});
    }

    // The tab panel is the page that shows, named by its tab; the focus is its tabs'.
    QAccessibleInterface* panel = Accessible(p->TabPanel1());
    EXPECT_EQ(panel->text(QAccessible::Name), "Settings");
    p->TabPanel1()._TabBar()->setFocus();
    EXPECT_TRUE(p->TabPanel1()._TabBar()->hasFocus());
    EXPECT_FALSE(panel->state().focusable);
    EXPECT_FALSE(panel->state().focused);
    p->TabPanel1().SetValue(1);
    EXPECT_EQ(panel->text(QAccessible::Name), "System files");
    for (int i = 0; i < panel->childCount(); ++i)
        EXPECT_NE(panel->child(i)->role(), QAccessible::Border) << i;
}

TEST_F(Accessibility, AFieldAnswersForEveryUnitOfItsText)
{
    TextField& phrase = Window1()->AddField1();
    phrase.SetText("Two words. Then more");
    QAccessibleTextInterface* text = Accessible(phrase)->textInterface();
    ASSERT_NE(text, nullptr);
    struct Case {
        int offset;
        QAccessible::TextBoundaryType type;
        int start, end;
        const char* unit;
    };
    const Case cases[] = {
        {0, QAccessible::CharBoundary, 0, 1, "T"},
        {4, QAccessible::WordBoundary, 4, 9, "words"},
        // A blank answers the word before it, as Qt's own text views do.
        {3, QAccessible::WordBoundary, 0, 3, "Two"},
        {12, QAccessible::SentenceBoundary, 11, 20, "Then more"},
        {5, QAccessible::LineBoundary, 0, 20, "Two words. Then more"},
        // The end of the text, at once: no character there, the last word and sentence.
        {20, QAccessible::CharBoundary, 20, 20, ""},
        {20, QAccessible::WordBoundary, 16, 20, "more"},
        {20, QAccessible::SentenceBoundary, 11, 20, "Then more"},
        {20, QAccessible::LineBoundary, 0, 20, "Two words. Then more"},
        {21, QAccessible::WordBoundary, -1, -1, ""},
        {-1, QAccessible::WordBoundary, -1, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.type);
        int start = -9, end = -9;
        EXPECT_EQ(text->textAtOffset(c.offset, c.type, &start, &end), c.unit);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
    int start = 0, end = 0;
    // A character is what shows as one: an emoji with its skin tone is one.
    phrase.SetText(QString::fromUtf8("a\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "b"));
    EXPECT_EQ(text->textAtOffset(1, QAccessible::CharBoundary, &start, &end).size(), 4);
    EXPECT_EQ(std::pair(start, end), std::pair(1, 5));
    EXPECT_EQ(text->textAfterOffset(1, QAccessible::CharBoundary, &start, &end), "b");
    phrase.SetText("Two words. Then more");
    EXPECT_EQ(text->textBeforeOffset(20, QAccessible::WordBoundary, &start, &end), "Then");
    EXPECT_EQ(text->textAfterOffset(0, QAccessible::WordBoundary, &start, &end), "words");
    EXPECT_EQ(text->textAfterOffset(20, QAccessible::WordBoundary, &start, &end), "");
    EXPECT_EQ(start, -1);

    // Caret, selection and editing, the one-line rule included.
    text->setSelection(0, 4, 9);
    EXPECT_EQ(phrase._LineEdit()->selectedText(), "words");
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(4, 9));
    QAccessibleEditableTextInterface* edit = Accessible(phrase)->editableTextInterface();
    ASSERT_NE(edit, nullptr);
    edit->replaceText(0, 3, "Many\nmore");
    EXPECT_EQ(phrase.Text(), "Many more words. Then more");
    EXPECT_FALSE(text->characterRect(0).isEmpty());
    EXPECT_EQ(text->offsetAtPoint(text->characterRect(2).center()), 2);

    // Text attributes as a QLineEdit gives them.
    QLineEdit theirs(phrase.Text());
    QAccessibleTextInterface* theirText = QAccessible::queryAccessibleInterface(&theirs)->textInterface();
    for (int offset : {-2, -1, 0, 5, 26, 27}) {
        SCOPED_TRACE(offset);
        int theirStart = -9, theirEnd = -9;
        EXPECT_EQ(text->attributes(offset, &start, &end), theirText->attributes(offset, &theirStart, &theirEnd));
        EXPECT_EQ(std::pair(start, end), std::pair(theirStart, theirEnd));
    }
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

TEST_F(Accessibility, TheMenuBarListsOnlyTheMenusItShows)
{
    const auto barItems = [] {
        QMenuBar* bar = Window1()->_Widget()->findChild<QMenuBar*>();
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(bar);
        QStringList names;
        for (int i = 0; i < a->childCount(); ++i)
            names << a->child(i)->text(QAccessible::Name);
        return names;
    };
    const QStringList shown = {"File", "Edit", "Style", "Help"};
    // The context menus live in the bar for their items, hidden; they are no item of it.
    EXPECT_EQ(barItems(), shown);
    // Shown again, a menu comes back in its place; hidden, it goes.
    MenuItemPtr listMenu = Window1()->ListDown1Menu();
    listMenu->SetVisible(true);
    EXPECT_EQ(barItems(), (QStringList{"File", "Edit", "Style", "Help", "ListDown1"}));
    listMenu->SetVisible(false);
    EXPECT_EQ(barItems(), shown);
    // Its items still pop up where the program asks for them.
    EXPECT_EQ(listMenu->_Menu()->actions().size(), 2);
}
