#pragma once
// Windows. A window class builds itself in two steps, Layout (menu bar and window
// properties) then CreateControls; its controls are registered under their names and
// reached by name. Sizes and positions are those of the content area, below the menu
// bar and the toolbar.

#include "Control.h"
#include "Runtime.h"
#include "Types.h"

#include <QList>
#include <QMap>
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

class MenuBar;
class QMainWindow;
class QWidget;
class WindowWidget;
class Toolbar;

class Window {
public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Construction steps, run by the framework in this order.
    virtual void Layout() {}
    virtual void CreateControls() {}
    virtual void AddMenuHandlers() {}

    // Window events.
    virtual void Event_Open() {}
    virtual void Event_Close() {}
    virtual void Event_EnableMenuItems() {}
    virtual void Event_Resized() {}
    virtual void Event_Resizing() {}

    Int32 Left() const;
    Int32 Top() const;
    Int32 Width() const;
    Int32 Height() const;
    void SetLeft(Int32 v);
    void SetTop(Int32 v);
    void SetWidth(Int32 v);
    void SetHeight(Int32 v);
    void SetSize(Int32 width, Int32 height);
    Int32 MinWidth() const { return minW_; }
    Int32 MinHeight() const { return minH_; }
    Int32 MaxWidth() const { return maxW_; }
    Int32 MaxHeight() const { return maxH_; }
    void SetMinSize(Int32 w, Int32 h);
    void SetMaxSize(Int32 w, Int32 h);

    String Title() const;
    void SetTitle(const String& t);
    bool Visible() const;
    // A window made invisible stays hidden until Show; set during Layout.
    void SetVisible(bool on);
    void SetCloseButton(bool on);
    void SetResizeable(bool on);
    void SetMinimizeButton(bool on);
    void SetMaximizeButton(bool on);
    bool CloseButton() const { return closeButton_; }
    bool Resizeable() const { return resizeable_; }

    void Show();
    void Hide();
    // Raises Close, then the window goes away (the object is deleted later).
    void Close();

    ::MenuBar* MenuBar() const { return menuBar_.get(); }
    void SetMenuBar(const Ref<::MenuBar>& bar);

    // Registers a control made for this window under its name (and index for a control
    // array). The window owns it.
    template <class T>
    T* Register(std::unique_ptr<T> c, const String& name, Int32 index = -1, RectControl* parent = nullptr,
                Int32 page = -1)
    {
        T* raw = c.get();
        _Register(std::move(c), name, index, parent, page);
        return raw;
    }

    // The control of that name (and index); raises when there is none or it is of another kind.
    template <class T>
    T& ControlNamed(const String& name, Int32 index = -1) const
    {
        ::Control* c = _Find(name, index);
        auto* t = dynamic_cast<T*>(c);
        if (!t)
            _NoSuchControl(name, index, typeid(T).name());
        return *t;
    }
    // The same for a name given as a literal: handlers look controls up on every pass of
    // long loops, so the answer is remembered by the literal's address.
    template <class T>
    T& ControlNamed(const char* name, Int32 index = -1) const
    {
        ::Control* c = _FindLiteral(name, index);
        auto* t = dynamic_cast<T*>(c);
        if (!t)
            _NoSuchControl(QString::fromLatin1(name), index, typeid(T).name());
        return *t;
    }
    ::Control* _Find(const String& name, Int32 index = -1) const;
    ::Control* _FindLiteral(const char* name, Int32 index) const;
    QList<::Control*> _Controls() const;

    // Menu handlers of this window, by item name. A handler returns whether it handled
    // the command.
    void _AddMenuHandler(const String& itemName, std::function<bool()> handler);
    bool _HandleMenu(const String& itemName);

    // Framework internals.
    QMainWindow* _Widget() const;
    QWidget* _Content() const;
    bool _Opened() const { return opened_; }
    bool _Closed() const { return closed_; }
    void _Construct();  // Layout, CreateControls, AddMenuHandlers
    void _Open();       // controls' Open, then the window's Open
    void _Resized(bool live);
    void _CloseRequested();  // from the close box
    void _AttachToolbar(Toolbar* tb);

private:
    void _Register(std::unique_ptr<::Control> c, const String& name, Int32 index, RectControl* parent, Int32 page);
    [[noreturn]] void _NoSuchControl(const String& name, Int32 index, const char* kind) const;
    void _ApplyFlags();
    void _PlaceOnMainScreen();
    void _ApplyContentSize(Int32 w, Int32 h);

    WindowWidget* widget_ = nullptr;
    QWidget* content_ = nullptr;
    Ref<::MenuBar> menuBar_;
    std::vector<std::unique_ptr<::Control>> controls_;
    QMap<String, std::function<bool()>> menuHandlers_;
    struct LiteralHit {
        const char* name;
        Int32 index;
        ::Control* control;
    };
    mutable std::vector<LiteralHit> literalHits_;
    Int32 minW_ = 0, minH_ = 0, maxW_ = 32000, maxH_ = 32000;
    Int32 designW_ = 0, designH_ = 0;
    bool visibleAtCreation_ = true;
    bool opened_ = false;
    bool closed_ = false;
    bool constructed_ = false;
    bool closeButton_ = true, resizeable_ = true, minimizeButton_ = true, maximizeButton_ = true;
};
