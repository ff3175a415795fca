/*
 * Wraps a Qt main window and its central content widget in a Window object that owns the
 * registered controls and receives the widget's close, activation and resize events. _Construct
 * runs Layout, CreateControls and AddMenuHandlers, then records a design size. _Open is reached
 * through Show the first time and opens each control before raising Event_Open. Sizes are those of
 * the content area: the outer geometry adds the heights of a visible menu bar and toolbars. On
 * each resize, rect controls move by the difference from the design size.
 */
#include "Window.h"

#include "Application.h"
#include "Menus.h"
#include "ProgramCall.h"
#include "Strings.h"
#include "Toolbar.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

// The content area: resizes reach the window's controls and events from here.
class ContentWidget : public QWidget {
public:
    explicit ContentWidget(Window* w) : w_(w) {}

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        // Only live resizes arrive here, and _Resized ignores them until the window has opened.
        _CallProgram([this] { w_->_Resized(true); });
    }

private:
    Window* w_;
};

class WindowWidget : public QMainWindow {
public:
    explicit WindowWidget(Window* w) : w_(w) {}
    Window* w_;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        // The Window destructor clears w_ before deleting the widget, so a late close lets the
        // widget go without calling back into a half-destroyed window.
        if (!w_) {
            e->accept();
            return;
        }
        // A window without a close box can only be left through its own buttons.
        if (!w_->CloseButton() && !w_->_Closed()) {
            e->ignore();
            return;
        }
        // A long loop is yielding, maybe in one of this window's handlers: close once it
        // has finished, never under it.
        if (_LongLoopRunning() && !w_->_Closed()) {
            e->ignore();
            // closePending_ keeps repeated close attempts during one loop down to one idle
            // callback. The QPointer turns the callback into nothing if the widget is deleted
            // first.
            if (!closePending_) {
                closePending_ = true;
                _WhenIdle([self = QPointer<WindowWidget>(this)] {
                    if (self) {
                        self->closePending_ = false;
                        // close() runs closeEvent again with every check, so a loop still running
                        // queues a new attempt.
                        self->close();
                    }
                });
            }
            return;
        }
        // The widget only hides here (WA_DeleteOnClose is off); the Window's own Close runs only
        // if nothing has closed it yet.
        e->accept();
        if (!w_->_Closed())
            _CallProgram([this] { w_->_CloseRequested(); });
    }
    void changeEvent(QEvent* e) override
    {
        // When this widget becomes active, the runtime records this window as frontmost and
        // refreshes the menus for it.
        if (e->type() == QEvent::ActivationChange && isActiveWindow() && w_) {
            Runtime::_BringToFront(w_);
            Runtime::_UpdateMenus();
        }
        QMainWindow::changeEvent(e);
    }

private:
    bool closePending_ = false;
};

Window::Window()
{
    widget_ = new WindowWidget(this);
    widget_->setObjectName("Window");
    content_ = new ContentWidget(this);
    content_->setObjectName("content");
    widget_->setCentralWidget(content_);
    // The Window deletes widget_ in its destructor; if Qt deleted it on close as well, widget_
    // would dangle.
    widget_->setAttribute(Qt::WA_DeleteOnClose, false);
    _PlaceOnMainScreen();
    Runtime::_Add(this);
}

// A window not yet shown stands at 0, 0, which lies outside the usable area of a
// desktop with a top bar or a left dock. Code that reads a new window's position
// (to centre it, say) must see it on screen: start at the area's top-left corner.
void Window::_PlaceOnMainScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    if (!area.contains(widget_->pos()))
        widget_->move(area.topLeft());
}

Window::~Window()
{
    Runtime::_Forget(this);
    controls_.clear();  // before the widgets they refer to
    if (widget_) {
        // Events delivered while the widget is being deleted then find no window to call into.
        widget_->w_ = nullptr;
        delete widget_;
    }
}

void Window::_Construct()
{
    // Name the Qt window after the class, so tools and tests can find it.
    QString cls = typeid(*this).name();
    // For a class at namespace scope under the Itanium ABI, name() is the length followed by the
    // name: "10MainWindow" becomes "MainWindow".
    while (!cls.isEmpty() && cls.front().isDigit())
        cls.remove(0, 1);
    widget_->setObjectName(cls);
    Layout();
    CreateControls();
    AddMenuHandlers();
    constructed_ = true;
    // A size set by SetSize during Layout has already become the design size; otherwise the size
    // after construction is taken.
    if (designW_ == 0) {
        designW_ = Width();
        designH_ = Height();
    }
}

void Window::_Open()
{
    if (opened_)
        return;
    opened_ = true;
    for (auto& c : controls_)
        if (c->Open)
            c->Open();
    Event_Open();
}

void Window::_Register(std::unique_ptr<::Control> c, const String& name, Int32 index, RectControl* parent, Int32 page)
{
    // Throwing here destroys c, so a duplicate name and index pair deletes the new control.
    if (_Find(name, index))
        throw RuntimeException("control registered twice: " + name.toStdString());
    c->_SetName(name);
    c->_SetIndex(index);
    c->_SetWindow(this);
    if (auto* rc = dynamic_cast<RectControl*>(c.get())) {
        if (QWidget* w = rc->_Widget()) {
            w->setParent(content_);
            // Array members are named like "Field_2"; index -1 keeps the plain name.
            w->setObjectName(index >= 0 ? QString("%1_%2").arg(name).arg(index) : name);
            w->show();
        }
        if (parent)
            rc->SetParentControl(parent, page);
    }
    ::Control* raw = c.get();
    controls_.push_back(std::move(c));
    // _Attached runs only after the control is in controls_, so lookups made from it can find it.
    raw->_Attached();
}

::Control* Window::_Find(const String& name, Int32 index) const
{
    for (const auto& c : controls_)
        if (c->Index() == index && c->Name() == name)
            return c.get();
    return nullptr;
}

::Control* Window::_FindLiteral(const char* name, Int32 index) const
{
    // Hits are keyed by the literal's address and index, and the control's current name is
    // compared again. Only found controls are cached, and entries are never removed.
    for (const LiteralHit& h : literalHits_)
        if (h.name == name && h.index == index && h.control->Name() == QLatin1StringView(name))
            return h.control;
    ::Control* c = nullptr;
    for (const auto& each : controls_)
        if (each->Index() == index && each->Name() == QLatin1StringView(name)) {
            c = each.get();
            break;
        }
    if (c)
        literalHits_.push_back({name, index, c});
    return c;
}

QList<::Control*> Window::_Controls() const
{
    QList<::Control*> out;
    for (const auto& c : controls_)
        out << c.get();
    return out;
}

void Window::_NoSuchControl(const String& name, Int32 index, const char* kind) const
{
    // The message reads like "no control Field(2) of kind ... on MainWindow"; the index appears
    // only when it is 0 or more.
    throw RuntimeException("no control " + name.toStdString() + (index >= 0 ? "(" + std::to_string(index) + ")" : "")
                           + " of kind " + kind + " on " + widget_->objectName().toStdString());
}

QMainWindow* Window::_Widget() const { return widget_; }
QWidget* Window::_Content() const { return content_; }

Int32 Window::Left() const { return widget_->geometry().x(); }
Int32 Window::Top() const { return widget_->geometry().y(); }

// Qt's geometry holds right = left + width - 1 in an int: far-off positions (from a
// preferences file, say) are bounded so that sum cannot overflow.
static Int32 boundedPosition(Int32 v) { return std::clamp(v, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); }

void Window::SetLeft(Int32 v)
{
    QRect g = widget_->geometry();
    g.moveLeft(boundedPosition(v));
    widget_->setGeometry(g);
}

void Window::SetTop(Int32 v)
{
    QRect g = widget_->geometry();
    g.moveTop(boundedPosition(v));
    widget_->setGeometry(g);
}

Int32 Window::Width() const { return content_->width(); }
Int32 Window::Height() const { return content_->height(); }
void Window::SetWidth(Int32 v) { SetSize(v, Height()); }
void Window::SetHeight(Int32 v) { SetSize(Width(), v); }

// The space the menu bar and the toolbar take above the content area.
static QSize chromeSize(QMainWindow* w)
{
    int h = 0;
    // Only a menu bar and toolbars that are not hidden count, at their size hints; width is never
    // added.
    if (QWidget* mb = w->menuWidget(); mb && !mb->isHidden())
        h += mb->sizeHint().height();
    for (QToolBar* tb : w->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        if (!tb->isHidden())
            h += tb->sizeHint().height();
    return QSize(0, h);
}

void Window::_ApplyContentSize(Int32 w, Int32 h)
{
    const QSize chrome = chromeSize(widget_);
    QRect g = widget_->geometry();
    // The outer size is content plus chrome: content of 400×300 under a 24-pixel menu bar gives
    // 400×324. The content widget is then sized directly and the layout re-run so both agree at
    // once.
    g.setSize(QSize(w, h) + chrome);
    widget_->setGeometry(g);
    content_->resize(w, h);
    if (QLayout* l = widget_->layout()) {
        l->invalidate();
        l->activate();
    }
}

void Window::SetSize(Int32 width, Int32 height)
{
    // The upper bound is raised to the minimum so std::clamp never gets hi below lo: min 500 with
    // max 300 gives exactly 500.
    width = std::clamp(width, minW_, std::max(minW_, maxW_));
    height = std::clamp(height, minH_, std::max(minH_, maxH_));
    // Before opening, the requested size becomes the design size from which _Resized measures.
    if (!opened_) {
        designW_ = width;
        designH_ = height;
    }
    _ApplyContentSize(width, height);
}

void Window::SetMinSize(Int32 w, Int32 h)
{
    minW_ = w;
    minH_ = h;
    content_->setMinimumSize(w, h);
}

void Window::SetMaxSize(Int32 w, Int32 h)
{
    maxW_ = w;
    maxH_ = h;
    // The stored maximum is kept as given; only the widget's limit is capped at what Qt accepts.
    content_->setMaximumSize(std::min(w, QWIDGETSIZE_MAX), std::min(h, QWIDGETSIZE_MAX));
}

String Window::Title() const { return widget_->windowTitle(); }
void Window::SetTitle(const String& t)
{
    // A title is one line; a file's name may hold a line break, which shows as a blank.
    String shown = t;
    // CR LF is replaced first, so the pair becomes one blank instead of two.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
    _SeparatorsAsBlanks(shown);
    widget_->setWindowTitle(shown);
}

bool Window::Visible() const
{
    // Until the window is both constructed and opened, the requested visibility is reported
    // instead.
    if (!constructed_ || !opened_)
        return visibleAtCreation_;
    return widget_->isVisible();
}

void Window::SetVisible(bool on)
{
    if (!opened_) {
        visibleAtCreation_ = on;
        return;
    }
    // After opening, SetVisible acts through Show and Hide.
    on ? Show() : Hide();
}

void Window::_ApplyFlags()
{
    // CustomizeWindowHint makes only the listed buttons appear; maximize also needs the window to
    // be resizeable.
    Qt::WindowFlags f = Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
    if (closeButton_)
        f |= Qt::WindowCloseButtonHint;
    if (minimizeButton_)
        f |= Qt::WindowMinimizeButtonHint;
    if (maximizeButton_ && resizeable_)
        f |= Qt::WindowMaximizeButtonHint;
    widget_->setWindowFlags(f);
}

void Window::SetCloseButton(bool on) { closeButton_ = on; _ApplyFlags(); }
void Window::SetMinimizeButton(bool on) { minimizeButton_ = on; _ApplyFlags(); }
void Window::SetMaximizeButton(bool on) { maximizeButton_ = on; _ApplyFlags(); }

void Window::SetResizeable(bool on)
{
    resizeable_ = on;
    _ApplyFlags();
    if (!on) {
        // A fixed window keeps its current size.
        minW_ = maxW_ = Width();
        minH_ = maxH_ = Height();
        content_->setFixedSize(Width(), Height());
    }
}

void Window::Show()
{
    if (closed_)
        return;
    if (!opened_) {
        _Open();
        // Event_Open may itself close the window, and then it must not be shown.
        if (closed_)
            return;
        // Open may have moved or sized the window; show it where it now stands.
    }
    widget_->show();
    widget_->raise();
    widget_->activateWindow();
    Runtime::_BringToFront(this);
    Runtime::_UpdateMenus();
}

void Window::Hide() { widget_->hide(); }

void Window::Close()
{
    if (closed_)
        return;
    // closed_ is set before Event_Close, so a Close from inside the handler returns early and
    // later close events are accepted.
    closed_ = true;
    Event_Close();
    widget_->hide();
    Runtime::_Forget(this);
    // The caller may still be running inside one of this window's handlers.
    Runtime::_DisposeLater(this);
    Runtime::_WindowClosed();
}

void Window::_CloseRequested() { Close(); }

void Window::_Resized(bool)
{
    if (!opened_)
        return;
    // Design 400×300 resized to 500×280 gives dw = 100 and dh = -20 for each rect control.
    const int dw = Width() - designW_;
    const int dh = Height() - designH_;
    for (auto& c : controls_)
        if (auto* rc = dynamic_cast<RectControl*>(c.get()))
            rc->_FollowLocks(dw, dh);
    Event_Resizing();
    Event_Resized();
}

void Window::SetMenuBar(const Ref<::MenuBar>& bar)
{
    menuBar_ = bar;
    auto* qbar = new QMenuBar(widget_);
    // A menu bar drawn in the window takes content height, which chromeSize then counts.
    qbar->setNativeMenuBar(false);
    if (bar)
        bar->_BuildInto(qbar);
    widget_->setMenuBar(qbar);
    // The window grows to keep the content size, but only once a size is known.
    if (opened_ || designW_)
        _ApplyContentSize(Width(), Height());
}

void Window::_AttachToolbar(Toolbar* tb)
{
    // The size is taken before the toolbar is added, so the window grows by the toolbar and the
    // content keeps its size.
    const QSize content = content_->size();
    widget_->addToolBar(Qt::TopToolBarArea, tb->_ToolBar());
    _ApplyContentSize(content.width(), content.height());
}

void Window::_AddMenuHandler(const String& itemName, std::function<bool()> handler)
{
    menuHandlers_[itemName] = std::move(handler);
}

bool Window::_HandleMenu(const String& itemName)
{
    auto it = menuHandlers_.find(itemName);
    if (it == menuHandlers_.end())
        return false;
    // With no handler for the item, the command is reported unhandled; adding a handler under the
    // same name replaces the old one.
    return it.value()();
}
