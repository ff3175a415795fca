/*
 * Handles the toolbar's buttons and the Help menu items that open other windows. Opening
 * preferences hides this window before showing WindowP. Clear resets the file, the list, the
 * options and the output, and Append and Delete switch the Go button's caption, which
 * GoButton1_Action reads to pick its mode.
 */
#include "Window1.h"

#include "AboutWindow.h"
#include "App.h"
#include "Controls.h"
#include "Listbox.h"
#include "TextArea.h"
#include "Toolbar1.h"
#include "WindowP.h"

void Window1::Toolbar1_Action(ToolItem* item)
{
    const String name = item->Name();
    if (name == "ToolItemPreferences") {
        Hide();
        WindowP()->Show();
    } else if (name == "ToolItemClear") {
        // Clearing also disables both buttons at once, ahead of the timers' next ticks.
        MyList = nullptr;
        RadioButton1(0).SetValue(false);
        RadioButton1(1).SetValue(false);
        Listbox1().DeleteAllRows();
        OutputArea1().SetText("");
        AddField1().SetText("");
        SetTitle(App()->AppTitle);
        GoButton1().SetEnabled(false);
        ExportButton1().SetEnabled(false);
    } else if (name == "ToolItemAppend") {
        // These two captions are the mode switch: GoButton1_Action treats only "Tarlowen" as the
        // prepend or append mode.
        GoButton1().SetCaption("Tarlowen");
    } else if (name == "ToolItemDelete") {
        GoButton1().SetCaption("Brisquel");
    }
}

bool Window1::_HelpAbout_Action()
{
    AboutWindow()->Show();
    return false;
}

bool Window1::_HelpPrefs_Action()
{
    Hide();
    WindowP()->Show();
    return false;
}

