/*
 * Builds the two menu bars from tables of item specs. Each bar's Constructor runs its build steps
 * in order, and each step appends one menu and then that menu's items. MenuBar0 holds File, Edit,
 * Style and Help, and MenuBar1 adds the two list menus after them. Instance keeps each bar in a
 * file-level pointer and _Release drops it, so the next Instance call builds a new bar. MenuBar1
 * also counts how many times it has been built.
 */
#include "MenuBars.h"

namespace {
// One row of a menu table. kind picks the item class, and autoEnable is passed to the item
// unchanged.
struct ItemSpec {
    enum Kind { Plain, Apple, Prefs, Quit } kind;
    const char* name;
    const char* text;
    const char* shortcut;  // nullptr: separator, no shortcut step
    bool autoEnable;
};

// Plain, and any value outside the enum, falls through to a plain MenuItem.
MenuItemPtr makeItem(ItemSpec::Kind kind)
{
    switch (kind) {
    case ItemSpec::Apple: return std::make_shared<AppleMenuItem>();
    case ItemSpec::Prefs: return std::make_shared<PrefsMenuItem>();
    case ItemSpec::Quit: return std::make_shared<QuitMenuItem>();
    case ItemSpec::Plain: break;
    }
    return std::make_shared<MenuItem>();
}

// Builds one menu on the bar: the menu first, then its items one at a time, each
// appended to the menu found afresh by name.
void buildMenu(MenuBar& bar, const char* name, bool autoEnable, const char* text,
               std::initializer_list<ItemSpec> items)
{
    auto menu = std::make_shared<MenuItem>();
    menu->SetName(name);
    menu->SetAutoEnable(autoEnable);
    menu->SetText(text);
    menu->SetKeyboardShortcut("");
    bar.Append(menu);
    for (const ItemSpec& s : items) {
        MenuItemPtr item = makeItem(s.kind);
        item->SetName(s.name);
        item->SetAutoEnable(s.autoEnable);
        item->SetText(s.text);
        // An empty string still reaches SetKeyboardShortcut. Only nullptr skips the call, which is
        // how separators are built.
        if (s.shortcut)
            item->SetKeyboardShortcut(s.shortcut);
        // The menu is looked up by name for every item, so name must match the name just set on
        // menu.
        bar.Child(name)->Append(item);
    }
}

using K = ItemSpec;

void fileMenu(MenuBar& bar)
{
    // Save is the only File item built with autoEnable off.
    buildMenu(bar, "FileMenu", false, "&File",
              {{K::Plain, "FileNew", "New", "Cmd+N", true},
               {K::Plain, "FileClose", "Close", "Cmd+W", true},
               {K::Plain, "UntitledSeparator0", "-", nullptr, true},
               {K::Plain, "FileSave", "Save", "Cmd+S", false},
               {K::Plain, "FileSaveAs", "Save As...", "Cmd+Shift+S", true},
               {K::Plain, "UntitledSeparator", "-", nullptr, true},
               {K::Quit, "FileQuit", "Quit", "Cmd+Q", true}});
}

void editMenu(MenuBar& bar)
{
    // Every Edit item except Select All is built with autoEnable off. Clear gets an empty shortcut
    // rather than none.
    buildMenu(bar, "EditMenu", false, "&Edit",
              {{K::Plain, "EditUndo", "Undo", "Cmd+Z", false},
               {K::Plain, "EditRedo", "Redo", "Cmd+Shift+Z", false},
               {K::Plain, "UntitledMenu0", "-", nullptr, false},
               {K::Plain, "EditCut", "Cut", "Cmd+X", false},
               {K::Plain, "EditCopy", "Copy", "Cmd+C", false},
               {K::Plain, "EditPaste", "Paste", "Cmd+V", false},
               {K::Plain, "EditClear", "Clear", "", false},
               {K::Plain, "EditSelectAll", "Select All", "Cmd+A", true}});
}

void styleMenu(MenuBar& bar)
{
    buildMenu(bar, "StyleMenu", false, "Style",
              {{K::Plain, "StyleBold", "Bold", "Cmd+B", true}, {K::Plain, "StyleItalic", "Italic", "Cmd+I", true}});
}

void helpMenu(MenuBar& bar)
{
    // Of the four standard menus, Help is the only one built with autoEnable on. Its first four
    // entries are Apple items and Preferences is a Prefs item.
    buildMenu(bar, "HelpMenu", true, "Help",
              {{K::Apple, "HelpAbout", "About Tarlowen", "", true},
               {K::Apple, "HelpCheckUpdate", "Check Update", "", true},
               {K::Apple, "HelpDownload", "Download", "", true},
               {K::Apple, "Separator1", "-", nullptr, true},
               {K::Prefs, "HelpPrefs", "Preferences...", "Cmd+,", true},
               {K::Plain, "HelpGuide", "User's Guide", "", true},
               {K::Plain, "HelpSupport", "Support", "", true}});
}

// These hold the built bars; each is nil until the first Instance call and again after _Release.
// g_bar1Builds is never reset.
Ref<MenuBar0> g_bar0;
Ref<MenuBar1> g_bar1;
int g_bar1Builds = 0;
}

Ref<MenuBar0> MenuBar0::Instance()
{
    if (!g_bar0) {
        auto bar = std::make_shared<MenuBar0>();
        bar->Constructor();
        g_bar0 = bar;  // recorded only once built, so a failed build is tried again
    }
    return g_bar0;
}

void MenuBar0::_Release() { g_bar0.reset(); }

void MenuBar0::Constructor()
{
    // This order puts the menus on the bar as File, Edit, Style, Help.
    Untitled1();
    Untitled2();
    Untitled3();
    Untitled4();
}

void MenuBar0::Untitled1() { fileMenu(*this); }
void MenuBar0::Untitled2() { editMenu(*this); }
void MenuBar0::Untitled3() { styleMenu(*this); }
void MenuBar0::Untitled4() { helpMenu(*this); }

Ref<MenuBar1> MenuBar1::Instance()
{
    if (!g_bar1) {
        auto bar = std::make_shared<MenuBar1>();
        bar->Constructor();
        // The count rises only once Constructor has returned, so a build that throws is neither
        // counted nor stored.
        ++g_bar1Builds;
        g_bar1 = bar;
    }
    return g_bar1;
}

void MenuBar1::_Release() { g_bar1.reset(); }
int MenuBar1::_BuildCount() { return g_bar1Builds; }

void MenuBar1::Constructor()
{
    // These are the same four menus as MenuBar0, followed by the two list menus.
    Untitled1();
    Untitled2();
    Untitled3();
    Untitled4();
    Untitled6();
    Untitled7();
}

void MenuBar1::Untitled1() { fileMenu(*this); }
void MenuBar1::Untitled2() { editMenu(*this); }
void MenuBar1::Untitled3() { styleMenu(*this); }
void MenuBar1::Untitled4() { helpMenu(*this); }

void MenuBar1::Untitled6()
{
    // A menu for the list, holding Delete and Clear List.
    buildMenu(*this, "ListDown1Menu", true, "ListDown1",
              {{K::Plain, "ListDown1Delete", "Delete", "", true}, {K::Plain, "ListDown1ClearList", "Clear List", "", true}});
}

void MenuBar1::Untitled7()
{
    buildMenu(*this, "ListDown2Menu", true, "ListDown2", {{K::Plain, "ListDown2DropFile", "Drop File", "", true}});
}
