#include "Window1.h"

#include "App.h"
#include "MenuBars.h"
#include "Toolbar1.h"

class Window1* Window1() { return Runtime::WindowInstance<class Window1>(); }

void Window1::Layout()
{
    SetMenuBar(MenuBar1::Instance());
    SetFrame(9);
    SetMinSize(620, 380);
    SetMaxSize(1920, 1200);
    SetSize(620, 380);
    SetTitle("");
    SetCloseButton(true);
    SetResizeable(true);
    SetMaximizeButton(false);
    SetMinimizeButton(true);
}

void Window1::CreateControls() { _CreateControls0(); }

void Window1::_CreateControls0()
{
    auto* tb = Register(std::make_unique<class Toolbar1>(), "Toolbar1");
    tb->SetBounds(640, -18, 100, 60);
    tb->Action = [this](ToolItem* item) { Toolbar1_Action(item); };
}

class Toolbar1& Window1::Toolbar1() const { return ControlNamed<class Toolbar1>("Toolbar1"); }

void Window1::AddMenuHandlers()
{
    _AddMenuHandler("FileQuit", [this] { return _FileQuit_Action(); });
}

void Window1::Toolbar1_Action(ToolItem*) {}

void Window1::Event_Open()
{
    SetTitle(App()->AppTitle);
    Toolbar1().SetVisible(true);
    Toolbar1().SetWidth(Width());
    Toolbar1().SetLeft(0);
    Toolbar1().SetTop(0);
    App()->AppLeft = Left();
    App()->AppTop = Top();
    App()->AppWidth = Width();
}

void Window1::Event_EnableMenuItems() {}
void Window1::Event_Close() { Quit(0); }
void Window1::Event_Resized() {}
void Window1::Event_Resizing() {}

bool Window1::_FileQuit_Action()
{
    Quit(0);
    return false;
}
