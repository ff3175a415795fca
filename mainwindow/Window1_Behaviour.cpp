/*
 * Handles the main window's events: polling timers that gate the Go and Export buttons, the phrase
 * preview, the hover and click behaviour of the developer link, contextual pop-up menus, and the
 * menu actions. AddMenuHandlers binds each menu item name to one of the _Action methods.
 * Event_EnableMenuItems ties the list menus to whether a file is loaded (MyList), and the bottom
 * bar is kept centred while the window resizes.
 */
#include "Window1.h"

#include "App.h"
#include "Controls.h"
#include "Listbox.h"
#include "Seams.h"
#include "Settings.h"
#include "Strings.h"
#include "TextArea.h"
#include "Toolbar1.h"

// Go requires a chosen position, at least one row and a non-empty phrase; if any of these is lost,
// the next tick disables Go and hides the arrow again.
void Window1::Timer1_Action()
{
    const bool positionChosen = RadioButton1(0).Value() || RadioButton1(1).Value();
    const bool ready = positionChosen && Listbox1().ListCount() > 0 && AddField1().Text() != "";
    Canvas2().SetVisible(ready);
    GoButton1().SetEnabled(ready);
}

void Window1::Timer2_Action()
{
    // Because Export depends on Go's enabled state, losing any of Timer1's conditions also
    // disables Export on Timer2's following tick.
    const bool ready = GoButton1().Enabled() && OutputArea1().Text() != "";
    ExportButton1().SetEnabled(ready);
}

void Window1::AddField1_SelChange()
{
    AddField1().SetHelpTag(AddField1().Text());
    const Int32 n = Len(AddField1().Text());
    // A phrase of 89 characters is shown whole; one of 100 shows its first 90 characters followed
    // by "...".
    if (n < 90)
        StaticText0().SetText(AddField1().Text());
    else
        StaticText0().SetText(::Left(AddField1().Text(), 90) + "...");
    // The tag gives the full length, so a 100-character phrase shows "N=100" even though the
    // preview is cut.
    StaticText0().SetHelpTag("N=" + Str(n));
}

// The tag reports the row count, for example "R=3" after three lines load.
void Window1::Listbox1_Change() { Listbox1().SetHelpTag("R=" + Str(Listbox1().ListCount())); }

void Window1::StaticText1_MouseEnter()
{
    StaticText1().SetUnderline(true);
    StaticText1().SetTextColor(RGB(0, 0, 255));
    // The hover styling is undone in StaticText1_MouseExit.
    StaticText1().SetMouseCursor(MouseCursor::FingerPointer);
}

void Window1::StaticText1_MouseExit()
{
    StaticText1().SetUnderline(false);
    StaticText1().SetTextColor(RGB(0, 0, 0));
    StaticText1().SetMouseCursor(MouseCursor::StandardPointer);
}

bool Window1::StaticText1_MouseDown(Int32, Int32)
{
    ShowURL(DeveloperSiteUrl());
    return true;
}

bool Window1::AddField1_MouseDown(Int32, Int32)
{
    // Only a contextual click on an enabled field pops up the edit menu; false is returned in
    // every case.
    if (AddField1().Enabled() && IsContextualClick())
        EditMenu()->PopUp();
    return false;
}

bool Window1::OutputArea1_MouseDown(Int32, Int32)
{
    if (OutputArea1().Enabled() && IsContextualClick())
        EditMenu()->PopUp();
    return false;
}

bool Window1::Listbox1_MouseDown(Int32, Int32)
{
    if (Listbox1().Enabled() && IsContextualClick())
        ListDown1Menu()->PopUp();
    return false;
}

bool Window1::Canvas1_MouseDown(Int32, Int32)
{
    // The drop area's pop-up holds the item that forgets the loaded file.
    if (Canvas1().Enabled() && IsContextualClick())
        ListDown2Menu()->PopUp();
    return false;
}

void Window1::AddMenuHandlers()
{
    _AddMenuHandler("FileQuit", [this] { return _FileQuit_Action(); });
    _AddMenuHandler("HelpAbout", [this] { return _HelpAbout_Action(); });
    _AddMenuHandler("HelpGuide", [this] { return _HelpGuide_Action(); });
    _AddMenuHandler("HelpSupport", [this] { return _HelpSupport_Action(); });
    _AddMenuHandler("HelpDownload", [this] { return _HelpDownload_Action(); });
    _AddMenuHandler("HelpCheckUpdate", [this] { return _HelpCheckUpdate_Action(); });
    _AddMenuHandler("HelpPrefs", [this] { return _HelpPrefs_Action(); });
    _AddMenuHandler("ListDown1ClearList", [this] { return _ListDown1ClearList_Action(); });
    _AddMenuHandler("ListDown2DropFile", [this] { return _ListDown2DropFile_Action(); });
    _AddMenuHandler("ListDown1Delete", [this] { return _ListDown1Delete_Action(); });
}

void Window1::Event_Open()
{
    SetTitle(App()->AppTitle);
    Toolbar1().SetVisible(true);
    Toolbar1().SetWidth(Width());
    Toolbar1().SetLeft(0);
    Toolbar1().SetTop(0);
    // The version check at open runs only when the App setting MyText03 reads as exactly 1.
    if (Val(App()->MyText03) == 1.0)
        UpdateCheck().Get(VersionCheckUrl());
    // The window's starting position and width are copied into App fields for use elsewhere.
    App()->AppLeft = Left();
    App()->AppTop = Top();
    App()->AppWidth = Width();
}

void Window1::Event_EnableMenuItems()
{
    HelpCheckUpdate()->SetEnabled(false);
    HelpDownload()->SetEnabled(false);
    _DisableDocumentItemsAndHideContextMenus();
    // The list menus and their items are available only while a dropped file is remembered in
    // MyList.
    const bool loaded = MyList != nullptr;
    ListDown1Menu()->SetEnabled(loaded);
    ListDown2Menu()->SetEnabled(loaded);
    ListDown1Delete()->SetEnabled(loaded);
    ListDown1ClearList()->SetEnabled(loaded);
    ListDown2DropFile()->SetEnabled(loaded);
}

void Window1::Event_Close() { Quit(0); }

// Centres the bar: a window 800 wide with a 620-wide bar gives a left of 90.
void Window1::Event_Resized() { Canvas0().SetLeft(ToInt32((Width() - Canvas0().Width()) / 2.0)); }

void Window1::Event_Resizing() { Canvas0().SetLeft(ToInt32((Width() - Canvas0().Width()) / 2.0)); }

bool Window1::_FileQuit_Action()
{
    Quit(0);
    return false;
}

bool Window1::_HelpGuide_Action()
{
    ShowURL(UserGuideUrl());
    return false;
}

bool Window1::_HelpSupport_Action()
{
    ShowURL(SupportUrl());
    return false;
}

bool Window1::_HelpDownload_Action()
{
    ShowURL(DownloadsUrl());
    return false;
}

bool Window1::_ListDown1ClearList_Action()
{
    // With no rows there is nothing to clear; the file stays remembered, so the list menus remain
    // enabled.
    if (Listbox1().ListCount() >= 1)
        Listbox1().DeleteAllRows();
    return false;
}

bool Window1::_ListDown2DropFile_Action()
{
    // Forgetting the file disables the list menus on their next enable pass and drops the file
    // name from the title.
    MyList = nullptr;
    Listbox1().DeleteAllRows();
    SetTitle(App()->AppTitle);
    return false;
}

bool Window1::_ListDown1Delete_Action()
{
    // An empty list only beeps; otherwise the selected row is removed.
    if (Listbox1().ListCount() == 0) {
        Beep();
        return false;
    }
    Listbox1().RemoveRow(Listbox1().ListIndex());
    return false;
}
