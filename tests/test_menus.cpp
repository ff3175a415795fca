// The two menu bars: their structure, one shared window bar, the item accessors, and
// the Edit menu working on the focused text field.
#include "TestSupport.h"

#include "AboutWindow.h"
#include "App.h"
#include "Application.h"
#include "Controls.h"
#include "MenuBars.h"
#include "Menus.h"
#include "TextArea.h"
#include "Window1.h"
#include "WindowP.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using namespace TestSupport;

namespace {

// One expected row of a menu bar. Describe and Expected both render a row as the six fields joined
// by " | ", so the two lists compare element by element and a failure prints the differing row as
// text.
struct Row {
    const char* menu;  // the menu's Name; the menu's own row has item == nullptr
    // Null marks the menu's own row. Expected writes it as "-", the same text Describe uses for a
    // menu's item column.
    const char* item;
    // The string the item's _Kind() must report. QuitMenuItem and PrefsMenuItem are checked again
    // below against Qt menu roles.
    const char* kind;
    const char* text;
    // Written with Cmd. The first test swaps in Ctrl before comparing with the QAction. An empty
    // text means no shortcut.
    const char* shortcut;
    bool autoEnable;
};

// Both bars, in order; MenuBar0 stops after the Help menu.
const Row kBar[] = {
    {"FileMenu", nullptr, "MenuItem", "&File", "", false},
    {"FileMenu", "FileNew", "MenuItem", "New", "Cmd+N", true},
    {"FileMenu", "FileClose", "MenuItem", "Close", "Cmd+W", true},
    {"FileMenu", "UntitledSeparator0", "MenuItem", "-", "", true},
    {"FileMenu", "FileSave", "MenuItem", "Save", "Cmd+S", false},
    {"FileMenu", "FileSaveAs", "MenuItem", "Save As...", "Cmd+Shift+S", true},
    {"FileMenu", "UntitledSeparator", "MenuItem", "-", "", true},
    {"FileMenu", "FileQuit", "QuitMenuItem", "Quit", "Cmd+Q", true},
    {"EditMenu", nullptr, "MenuItem", "&Edit", "", false},
    {"EditMenu", "EditUndo", "MenuItem", "Undo", "Cmd+Z", false},
    {"EditMenu", "EditRedo", "MenuItem", "Redo", "Cmd+Shift+Z", false},
    {"EditMenu", "UntitledMenu0", "MenuItem", "-", "", false},
    {"EditMenu", "EditCut", "MenuItem", "Cut", "Cmd+X", false},
    {"EditMenu", "EditCopy", "MenuItem", "Copy", "Cmd+C", false},
    {"EditMenu", "EditPaste", "MenuItem", "Paste", "Cmd+V", false},
    {"EditMenu", "EditClear", "MenuItem", "Clear", "", false},
    {"EditMenu", "EditSelectAll", "MenuItem", "Select All", "Cmd+A", true},
    {"StyleMenu", nullptr, "MenuItem", "Style", "", false},
    {"StyleMenu", "StyleBold", "MenuItem", "Bold", "Cmd+B", true},
    {"StyleMenu", "StyleItalic", "MenuItem", "Italic", "Cmd+I", true},
    {"HelpMenu", nullptr, "MenuItem", "Help", "", true},
    {"HelpMenu", "HelpAbout", "AppleMenuItem", "About Tarlowen", "", true},
    {"HelpMenu", "HelpCheckUpdate", "AppleMenuItem", "Check Update", "", true},
    {"HelpMenu", "HelpDownload", "AppleMenuItem", "Download", "", true},
    {"HelpMenu", "Separator1", "AppleMenuItem", "-", "", true},
    {"HelpMenu", "HelpPrefs", "PrefsMenuItem", "Preferences...", "Cmd+,", true},
    {"HelpMenu", "HelpGuide", "MenuItem", "User's Guide", "", true},
    {"HelpMenu", "HelpSupport", "MenuItem", "Support", "", true},
    {"ListDown1Menu", nullptr, "MenuItem", "ListDown1", "", true},
    {"ListDown1Menu", "ListDown1Delete", "MenuItem", "Delete", "", true},
    {"ListDown1Menu", "ListDown1ClearList", "MenuItem", "Clear List", "", true},
    {"ListDown2Menu", nullptr, "MenuItem", "ListDown2", "", true},
    {"ListDown2Menu", "ListDown2DropFile", "MenuItem", "Drop File", "", true},
};

// The bar as rows: each menu, then its items; items have no children.
QStringList Describe(const MenuBar& bar)
{
    QStringList out;
    // Builds one row in the same column order as Expected, taking each value from the live item
    // rather than from kBar.
    auto line = [](const QString& menu, const QString& item, const MenuItem& m) {
        return QStringList{menu, item, m._Kind(), m.Text(), m.KeyboardShortcut(), m.AutoEnable() ? "true" : "false"}
            .join(" | ");
    };
    // Walks the top-level menus by index. The result is compared as an ordered list, so a
    // reordered menu or item fails even when nothing is missing.
    for (Int32 i = 0; i < bar.Count(); ++i) {
        const MenuItemPtr menu = bar.Item(i);
        out << line(menu->Name(), "-", *menu);
        for (Int32 j = 0; j < menu->Count(); ++j) {
            const MenuItemPtr item = menu->Item(j);
            out << line(menu->Name(), item->Name(), *item);
            // Only two levels are expected, so any submenu fails here with the item's name in the
            // message.
            EXPECT_EQ(item->Count(), 0) << qPrintable(item->Name());
        }
    }
    return out;
}

// With false, kBar yields its 28 rows through the Help menu. With true, it also yields the 5
// ListDown rows, 33 in all.
QStringList Expected(bool withContextMenus)
{
    QStringList out;
    for (const Row& r : kBar) {
        // Rows are skipped rather than the loop stopping. This works because the context menus
        // come last in kBar.
        if (!withContextMenus && QString(r.menu).startsWith("ListDown"))
            continue;
        out << QStringList{r.menu, r.item ? r.item : "-", r.kind, r.text, r.shortcut, r.autoEnable ? "true" : "false"}
                   .join(" | ");
    }
    return out;
}

using MenusTest = ProgramTest;

TEST_F(MenusTest, BothBarsHoldEveryMenuAndItemInOrder)
{
    Start();
    // The application-wide bar has no context menus, while the window bar holds every row.
    EXPECT_EQ(Describe(*MenuBar0::Instance()), Expected(false));
    EXPECT_EQ(Describe(*MenuBar1::Instance()), Expected(true));

    // What Qt shows: separators, platform shortcuts (Cmd is Ctrl here), and the kinds' roles.
    const Ref<MenuBar1> bar = MenuBar1::Instance();
    // Each item row is looked up by its Name on the window bar, which reaches items in every menu.
    for (const Row& r : kBar) {
        if (!r.item)
            continue;
        SCOPED_TRACE(r.item);
        QAction* a = Deref(bar->_Lookup(r.item))._Action();
        EXPECT_EQ(a->isSeparator(), QString(r.text) == "-");
        EXPECT_EQ(a->shortcut(), QKeySequence(QString(r.shortcut).replace("Cmd", "Ctrl")));
        // A shortcut text that QKeySequence could not parse would become an empty sequence and
        // slip past the line above against an action with no shortcut. This check catches that.
        EXPECT_EQ(a->shortcut().isEmpty(), QString(r.shortcut).isEmpty());
        // Separators carry "-" only in the model, so their Qt text is not compared.
        if (!a->isSeparator()) {
            EXPECT_EQ(a->text(), r.text);
        }
    }
    // Checks the Cmd-to-Ctrl mapping once against explicit key codes, independent of string
    // parsing.
    EXPECT_EQ(Deref(bar->_Lookup("FileSaveAs"))._Action()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    EXPECT_EQ(Deref(bar->_Lookup("FileQuit"))._Action()->menuRole(), QAction::QuitRole);
    EXPECT_EQ(Deref(bar->_Lookup("HelpPrefs"))._Action()->menuRole(), QAction::PreferencesRole);
    EXPECT_EQ(Deref(bar->_Lookup("HelpGuide"))._Action()->menuRole(), QAction::NoRole);

    // The main window's own bar shows the four menus; the context menus stay out of it.
    QStringList shown;
    // Only visible actions are counted, so a menu that sits in Qt's bar but is hidden does not
    // appear. The ampersand in "&File" is Qt's mnemonic marker, kept in the text.
    for (QAction* a : Window1()->_Widget()->menuBar()->actions())
        if (a->isVisible())
            shown << a->text();
    EXPECT_EQ(shown, (QStringList{"&File", "&Edit", "Style", "Help"}));
}

TEST_F(MenusTest, OneWindowBarSharedByEveryWindowAndBuiltOnce)
{
    Start();
    // Taken after Start, so only builds caused by the calls below would change the count.
    const int builds = MenuBar1::_BuildCount();
    const Ref<MenuBar1> bar = MenuBar1::Instance();
    EXPECT_EQ(MenuBar1::Instance(), bar);
    EXPECT_EQ(MenuBar0::Instance(), MenuBar0::Instance());
    EXPECT_EQ(App()->MenuBar(), MenuBar0::Instance().get());
    // Both are cast to the common MenuItem base so that pointers of the two different bar classes
    // can be compared.
    EXPECT_NE(static_cast<MenuItem*>(MenuBar0::Instance().get()), static_cast<MenuItem*>(bar.get()));

    EXPECT_EQ(Window1()->MenuBar(), bar.get());
    EXPECT_EQ(WindowP()->MenuBar(), bar.get());
    // Each round makes a new About window and closes it. A new window must attach to the existing
    // bar rather than build another.
    for (int i = 0; i < 2; ++i) {  // each About window anew
        class AboutWindow* about = AboutWindow();
        EXPECT_EQ(about->MenuBar(), bar.get());
        about->Close();
        // Lets the close take effect before the next round asks for an About window.
        ProcessEvents();
    }
    EXPECT_EQ(MenuBar1::_BuildCount(), builds);

    // One tree: hiding an item through one window hides it in all.
    WindowP()->FileSave()->SetVisible(false);
    // The same item object sits behind both windows, so the QAction reached through Window1
    // reflects the change made through WindowP.
    EXPECT_FALSE(Window1()->FileSave()->_Action()->isVisible());
    // Restored so that the shared item is left visible as it was found.
    WindowP()->FileSave()->SetVisible(true);
}

TEST_F(MenusTest, AccessorsReturnTheItemUnderItsKind)
{
    Start();
    class Window1* w = Window1();
    // The accessor's return type follows the kind column of kBar, here AppleMenuItem.
    const Ref<AppleMenuItem> about = w->HelpAbout();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->Text(), "About Tarlowen");

    const Ref<MenuItem> help = w->HelpMenu();
    EXPECT_EQ(help, MenuBar1::Instance()->Child("HelpMenu"));
    // Help holds About, Check Update, Download, Separator1, Preferences, User's Guide and Support:
    // 7 items.
    EXPECT_EQ(Deref(help).Count(), 7);

    const Ref<MenuItem> listDown2 = w->ListDown2Menu();
    // ASSERT rather than EXPECT, so Item(0) is never read from an empty menu.
    ASSERT_EQ(Deref(listDown2).Count(), 1);
    EXPECT_EQ(w->ListDown2DropFile(), listDown2->Item(0));

    // No row in either bar is named UntitledMenu1, so its accessor yields null.
    EXPECT_EQ(w->UntitledMenu1(), nullptr);
    EXPECT_NE(w->FileQuit(), nullptr);
    EXPECT_NE(w->HelpPrefs(), nullptr);
    EXPECT_NE(w->Separator1(), nullptr);

    // Every window class reaches the same items.
    EXPECT_EQ(WindowP()->HelpAbout(), about);
    EXPECT_EQ(WindowP()->ListDown2DropFile(), w->ListDown2DropFile());
}

TEST_F(MenusTest, EditMenuWorksOnTheFocusedTextField)
{
    Start();
    class Window1* w = Window1();
    QMainWindow* win = w->_Widget();
    // The Edit items act on the focused widget, so the window must really be active before typing.
    win->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win));
    TextField& field = w->AddField1();
    // qobject_cast yields null when the field's widget is not a QLineEdit. The assertion stops the
    // test before that pointer is used.
    auto* edit = qobject_cast<QLineEdit*>(field._Widget());
    ASSERT_NE(edit, nullptr);
    TypeText(field, "alpha beta");
    ASSERT_EQ(QApplication::focusWidget(), edit);
    // An empty clipboard makes Paste start disabled and keeps an earlier copy from passing the
    // clipboard check.
    QApplication::clipboard()->clear();

    // Refreshes the menus before every read, so the state follows the current selection and
    // clipboard. It demands that the model's Enabled and the QAction agree.
    auto enabled = [&](const Ref<MenuItem>& m) {
        Runtime::_UpdateMenus();
        return m->Enabled() && m->_Action()->isEnabled();
    };
    // Text but no selection: only Select All.
    EXPECT_TRUE(enabled(w->EditSelectAll()));
    EXPECT_FALSE(enabled(w->EditCopy()));
    EXPECT_FALSE(enabled(w->EditCut()));
    // Paste is off only because the clipboard was cleared above.
    EXPECT_FALSE(enabled(w->EditPaste()));

    w->EditSelectAll()->_Action()->trigger();
    EXPECT_EQ(edit->selectedText(), "alpha beta");
    EXPECT_TRUE(enabled(w->EditCopy()));
    EXPECT_TRUE(enabled(w->EditCut()));

    w->EditCopy()->_Action()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "alpha beta");
    EXPECT_EQ(field.Text(), "alpha beta");

    w->EditCut()->_Action()->trigger();
    // After the cut the field is empty. Select All has nothing to select, and Paste is on because
    // the clipboard now holds the cut text.
    EXPECT_EQ(field.Text(), "");
    EXPECT_FALSE(enabled(w->EditSelectAll()));
    EXPECT_TRUE(enabled(w->EditPaste()));

    w->EditPaste()->_Action()->trigger();
    w->EditPaste()->_Action()->trigger();
    // Both pastes insert at the cursor, which stays at the end, giving the text twice with nothing
    // between.
    EXPECT_EQ(field.Text(), "alpha betaalpha beta");

    w->EditSelectAll()->_Action()->trigger();
    // Clear has no shortcut and is enabled by the selection, as Cut and Copy are.
    EXPECT_TRUE(enabled(w->EditClear()));
    w->EditClear()->_Action()->trigger();
    EXPECT_EQ(field.Text(), "");
    // None of these edits may show a message.
    EXPECT_TRUE(Rec().messages.isEmpty());
}

TEST_F(MenusTest, TheQuitShortcutQuitsWithZero)
{
    Start();
    QMainWindow* win = Window1()->_Widget();
    win->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win));

    EXPECT_FALSE(_QuitRequested());
    // Ctrl+Q is the Cmd+Q shortcut of FileQuit as Qt sees it on this platform.
    QTest::keyClick(win, Qt::Key_Q, Qt::ControlModifier);
    ProcessEvents();
    EXPECT_TRUE(_QuitRequested());
    // The quit is requested with exit code 0.
    EXPECT_EQ(_QuitCode(), 0);
}

}
