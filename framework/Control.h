#pragma once
// Controls of a window. Every control has a name (and an index inside a control array);
// visible controls sit at content-area coordinates of their window, also when they
// belong to a group box, tab panel or canvas, and follow their locks when the window
// is resized.

#include "Types.h"
#include "WholeFrame.h"
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <optional>

class QWidget;
class QObject;
class Window;
class RectControl;

class Control {
public:
    Control();
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const String& Name() const { return name_; }  // a reference: looked up per call in long loops
    // Index inside a control array, -1 for a plain control.
    Int32 Index() const { return index_; }

    // How a window owns its control.
    void _SetWindow(::Window* w) { window_ = w; }
    ::Window* OwnerWindow() const { return window_; }
    Int32 _Index() const { return index_; }
    void _SetIndex(Int32 i) { index_ = i; }
    void _SetName(const String& n);

    // Raised when the window opens, before the window's own Open event.
    std::function<void()> Open;
    // Called by the window once it has been registered.
    virtual void _Attached() {}

private:
    String name_;
    Int32 index_ = -1;
    ::Window* window_ = nullptr;
};

enum class MouseCursor { StandardPointer, FingerPointer, Wait };

// A visible control backed by a widget.
class RectControl : public Control {
public:
    RectControl();
    ~RectControl() override;

    // Geometry in the window's content coordinates.
    Int32 Left() const;
    Int32 Top() const;
    Int32 Width() const;
    Int32 Height() const;
    void SetLeft(Int32 v);
    void SetTop(Int32 v);
    void SetWidth(Int32 v);
    void SetHeight(Int32 v);
    void SetBounds(Int32 left, Int32 top, Int32 width, Int32 height);

    void SetLocks(bool left, bool top, bool right, bool bottom);
    bool LockLeft() const { return lockL_; }
    bool LockTop() const { return lockT_; }
    bool LockRight() const { return lockR_; }
    bool LockBottom() const { return lockB_; }

    // The control that contains this one (nil: the window), and for a tab panel the
    // page this control lies on. Set before the geometry.
    void SetParentControl(RectControl* parent, Int32 page = -1);
    RectControl* ParentControl() const { return parent_; }
    Int32 PanelPage() const { return page_; }

    bool Enabled() const;
    void SetEnabled(bool on);
    bool Visible() const { return visible_; }
    void SetVisible(bool on);
    // The help tag shows as plain text, whatever it holds: nothing in it is rendered or
    // loaded. It is also what assistive tools read as the control's description.
    String HelpTag() const { return helpTag_; }
    void SetHelpTag(const String& tip);
    // What assistive tools announce the control as, where nothing on screen names it.
    void SetAccessibleName(const String& name);
    bool _HasAccessibleName() const { return namedOnPurpose_; }

    // Fonts: "System" is the platform's system font; sizes in points.
    void SetTextFont(const String& family);
    Int32 TextSize() const;
    void SetTextSize(Int32 points);
    bool Bold() const;
    void SetBold(bool on);
    bool Italic() const;
    void SetItalic(bool on);
    bool Underline() const;
    void SetUnderline(bool on);

    void SetTabStop(bool on);
    bool TabStop() const;
    void SetMouseCursor(MouseCursor c);
    MouseCursor CurrentMouseCursor() const { return cursor_; }

    // Files of the named registered type may be dropped on the control.
    void AcceptFileDrop(const String& fileTypeName);

    // A mouse press at x, y (control coordinates). Returning true eats the press.
    std::function<bool(Int32 x, Int32 y)> MouseDown;
    std::function<void()> MouseEnter;
    std::function<void()> MouseExit;

    QWidget* _Widget() const { return widget_; }
    virtual void _ApplyGeometry();
    // The window was resized by (dw, dh) from its design size.
    void _FollowLocks(int dw, int dh);
    // Page visibility from a tab panel.
    void _SetPageShown(bool shown);
    // Paths as the file system's bytes: a name need not be valid UTF-8.
    virtual void _DropFiles(const QList<QByteArray>& paths);
    const QStringList& _AcceptedTypes() const { return acceptedTypes_; }
    // Qt parent for controls placed inside this one, and the content offset of that widget.
    virtual QWidget* _ChildHost(Int32 page) const;
    virtual QPoint _ChildOrigin() const;

protected:
    void _SetWidget(QWidget* w);
    // Widgets that receive this control's mouse events (the viewport of a scroll area...).
    virtual QList<QWidget*> _MouseTargets() const;
    void _UpdateShown();
    // A control that shows no text of its own (a picture) is announced by its help tag.
    void _NameFromHelpTag() { nameFromHelpTag_ = true; }

private:
    friend class ControlEventFilter;
    QPointer<QWidget> widget_;
    String helpTag_;
    QObject* filter_ = nullptr;
    RectControl* parent_ = nullptr;
    Int32 page_ = -1;
    Int32 left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    Int32 designLeft_ = 0, designTop_ = 0, designWidth_ = 0, designHeight_ = 0;
    bool lockL_ = false, lockT_ = false, lockR_ = false, lockB_ = false;
    bool visible_ = true;
    bool namedOnPurpose_ = false;
    bool nameFromHelpTag_ = false;
    bool pageShown_ = true;
    MouseCursor cursor_ = MouseCursor::StandardPointer;
    QStringList acceptedTypes_;
};

// Whether the press being reported right now asks for a contextual menu: the right button,
// a left click with Qt's Meta modifier (the Control key on macOS, where Qt's Ctrl is
// Command), or the keyboard's Menu key.
bool IsContextualClick();
// Where a contextual menu asked for from the keyboard pops up (global coordinates); none
// when the mouse asked, whose menu pops up at the pointer.
std::optional<QPoint> _ContextualMenuPoint();

// Gives those colour roles of w's palette the colour c.
void _SetPaletteColor(QWidget* w, std::initializer_list<QPalette::ColorRole> roles, Color c);
