#pragma once
// The main window: drop area, line list, phrase options, output area and buttons.

#include "FolderItem.h"
#include "HTTPSocket.h"
#include "MenuAccessors.h"
#include "Timer.h"
#include "Window.h"

class Toolbar1;
class ToolItem;
class GroupBox;
class RadioButton;
class TextField;
class StaticText;
class TextArea;
class Listbox;
class Canvas;
class PushButton;
class DragItem;

// The window's own classes for its non-visual controls; the framework's Control base
// already carries the owner window and index, so they add nothing.
class Window1_UpdateCheck : public HTTPSocket {};
class Window1_Timer1 : public Timer {};
class Window1_Timer2 : public Timer {};

class Window1 : public Window, public MenuAccessors<Window1> {
public:
    void Layout() override;
    void CreateControls() override;
    void _CreateControls0();

    // Controls, reached by name.
    Window1_UpdateCheck& UpdateCheck() const;
    class Toolbar1& Toolbar1() const;
    GroupBox& GroupBox1() const;
    RadioButton& RadioButton1(Int32 index) const;
    TextField& AddField1() const;
    StaticText& StaticText1() const;
    TextArea& OutputArea1() const;
    Listbox& Listbox1() const;
    Canvas& Canvas1() const;
    Canvas& Canvas2() const;
    Window1_Timer1& Timer1() const;
    Window1_Timer2& Timer2() const;
    Canvas& Canvas0() const;
    PushButton& ExportButton1() const;
    PushButton& GoButton1() const;
    StaticText& StaticText0() const;

    // Control events.
    void UpdateCheck_Error(Int32 code);
    void UpdateCheck_PageReceived(const String& url, Int32 httpStatus, const InternetHeaders& headers,
                                  const String& content);
    void Toolbar1_Action(ToolItem* item);
    void AddField1_SelChange();
    bool AddField1_MouseDown(Int32 x, Int32 y);
    bool StaticText1_MouseDown(Int32 x, Int32 y);
    void StaticText1_MouseExit();
    void StaticText1_MouseEnter();
    bool OutputArea1_MouseDown(Int32 x, Int32 y);
    bool Listbox1_MouseDown(Int32 x, Int32 y);
    void Listbox1_Change();
    void Canvas1_Open();
    void Canvas1_DropObject(DragItem& obj, Int32 action);
    bool Canvas1_MouseDown(Int32 x, Int32 y);
    void Timer1_Action();
    void Timer2_Action();
    void ExportButton1_Action();
    void GoButton1_Action();

    void AddMenuHandlers() override;
    void Event_Open() override;
    void Event_EnableMenuItems() override;
    void Event_Close() override;
    void Event_Resized() override;
    void Event_Resizing() override;

    bool _FileQuit_Action();
    bool _HelpAbout_Action();
    bool _HelpGuide_Action();
    bool _HelpSupport_Action();
    bool _HelpDownload_Action();
    bool _HelpCheckUpdate_Action();
    bool _HelpPrefs_Action();
    bool _ListDown1ClearList_Action();
    bool _ListDown2DropFile_Action();
    bool _ListDown1Delete_Action();

    // Tests look at the current file.
    FolderItemPtr _MyListForTesting() const { return MyList; }

private:
    FolderItemPtr MyList;  // the file last dropped; nil: no file loaded
};

// The main window; made when none exists.
class Window1* Window1();
