#pragma once
// The menu-item accessors every window class carries: one per menu and item of the
// window menu bar, each returning the item of that name from the window's own bar as
// its kind. Written once here; a window class inherits them.

#include "Menus.h"

#define TARLOWEN_MENU_ITEMS(X)                                                                               \
    X(MenuItem, FileMenu) X(MenuItem, FileNew) X(MenuItem, FileClose) X(MenuItem, UntitledSeparator0)        \
    X(MenuItem, FileSave) X(MenuItem, FileSaveAs) X(MenuItem, UntitledSeparator) X(QuitMenuItem, FileQuit)   \
    X(MenuItem, EditMenu) X(MenuItem, EditUndo) X(MenuItem, EditRedo) X(MenuItem, UntitledMenu0)            \
    X(MenuItem, EditCut) X(MenuItem, EditCopy) X(MenuItem, EditPaste) X(MenuItem, EditClear)                 \
    X(MenuItem, EditSelectAll) X(MenuItem, StyleMenu) X(MenuItem, StyleBold) X(MenuItem, StyleItalic)        \
    X(MenuItem, HelpMenu) X(AppleMenuItem, HelpAbout) X(AppleMenuItem, HelpCheckUpdate)                      \
    X(AppleMenuItem, HelpDownload) X(AppleMenuItem, Separator1) X(PrefsMenuItem, HelpPrefs)                  \
    X(MenuItem, HelpGuide) X(MenuItem, HelpSupport) X(MenuItem, ListDown1Menu) X(MenuItem, ListDown1Delete) \
    X(MenuItem, ListDown1ClearList) X(MenuItem, ListDown2Menu) X(MenuItem, ListDown2DropFile)                \
    X(MenuItem, UntitledMenu1)

template <class W>
class MenuAccessors {
public:
#define TARLOWEN_ACCESSOR(kind, name)                                                   \
    Ref<kind> name() const                                                              \
    {                                                                                   \
        return _MenuItemAs<kind>(static_cast<const W*>(this)->MenuBar(), #name);        \
    }
    TARLOWEN_MENU_ITEMS(TARLOWEN_ACCESSOR)
#undef TARLOWEN_ACCESSOR

    // What every window does on menu enabling: no document commands, and the two
    // context menus never show in the bar.
    void _DisableDocumentItemsAndHideContextMenus() const
    {
        FileNew()->SetEnabled(false);
        FileClose()->SetEnabled(false);
        FileSave()->SetEnabled(false);
        FileSaveAs()->SetEnabled(false);
        ListDown1Menu()->SetVisible(false);
        ListDown2Menu()->SetVisible(false);
    }
};
