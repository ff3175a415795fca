/*
 * Builds a tab panel from a tab bar over a framed area on one host widget, and shows or hides the
 * controls on its pages to match the selected tab. The host widget lays out tabs and frame again
 * on each resize and updates page visibility when it shows. A tab change updates the pages, tells
 * assistive tools the panel's name changed, then calls the program's Change handler. A factory
 * installed once makes assistive tools see the host as a pane named by its current tab, without
 * focus and without the frame among its children.
 */
#include "TabPanel.h"

#include "ProgramCall.h"
#include "Window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFrame>
#include <QTabBar>

// Host widget that hands its resize and show events to its panel; panelFactory reads the panel
// through it to find the tab bar and frame.
class TabPanelWidget : public QWidget {
public:
    explicit TabPanelWidget(TabPanel* p) : p_(p) {}
    TabPanel* panel() const { return p_; }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        p_->_Layout();
    }
    // The pages' controls are registered after the panel, so they learn their page's
    // state when the panel first shows.
    void showEvent(QShowEvent* e) override
    {
        QWidget::showEvent(e);
        p_->_UpdatePages();
    }

private:
    TabPanel* p_;
};

namespace {
// To assistive tools the panel is the page that shows, named by its tab, around that
// page's controls; the keyboard focus is its tabs', never the panel's own, and its frame
// is drawing only.
class AccessiblePanel : public QAccessibleWidget {
public:
    AccessiblePanel(QWidget* w, QTabBar* tabs, QFrame* frame)
        : QAccessibleWidget(w, QAccessible::Pane), tabs_(tabs), frame_(frame)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty() && tabs_)
            return tabs_->tabText(tabs_->currentIndex());
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Focus is proxied to the tab bar, so the pane reports itself neither focusable nor
        // focused.
        s.focusable = s.focused = false;
        return s;
    }
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        names.removeAll(setFocusAction());
        return names;
    }
    int childCount() const override { return int(children().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QAccessibleInterface*> all = children();
        return index >= 0 && index < all.size() ? all.at(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return int(children().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

private:
    // The base children minus the frame, rebuilt on every call so that childCount, child and
    // indexOfChild agree with the widget's current children.
    QList<QAccessibleInterface*> children() const
    {
        QList<QAccessibleInterface*> all;
        for (int i = 0; i < QAccessibleWidget::childCount(); ++i)
            if (QAccessibleInterface* c = QAccessibleWidget::child(i); c && c->object() != frame_)
                all << c;
        return all;
    }
    // QPointer, so a tab bar deleted before this interface reads as null and the name falls back
    // to the base text.
    QPointer<QTabBar> tabs_;
    QPointer<QFrame> frame_;
};

// Answers only for TabPanelWidget objects; null for any other object leaves it to Qt's other
// factories.
QAccessibleInterface* panelFactory(const QString&, QObject* object)
{
    auto* w = dynamic_cast<TabPanelWidget*>(object);
    if (!w)
        return nullptr;
    return new AccessiblePanel(w, w->panel()->_TabBar(), w->panel()->_Frame());
}
}

TabPanel::TabPanel()
{
    // A function-local static installs the factory once, when the first panel is built, however
    // many panels follow.
    static const bool presented = (QAccessible::installFactory(panelFactory), true);
    Q_UNUSED(presented);
    auto* w = new TabPanelWidget(this);
    frame_ = new QFrame(w);
    frame_->setFrameShape(QFrame::StyledPanel);
    frame_->setFrameShadow(QFrame::Raised);
    _KeepFrameWhole(frame_);
    tabs_ = new QTabBar(w);
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    // Focus given to the panel (a click on it, or the Tab key) goes to its tabs.
    w->setFocusProxy(tabs_);
    // Pages update before the name-change event and the Change call, so both see the new page
    // already shown.
    QObject::connect(tabs_, &QTabBar::currentChanged, w, [this, w](int) {
        _UpdatePages();
        if (QAccessible::isActive()) {
            QAccessibleEvent named(w, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&named);
        }
        _CallProgram(Change);
    });
    _SetWidget(w);
}

void TabPanel::_Layout()
{
    QWidget* w = _Widget();
    const int tabH = tabs_->sizeHint().height();
    // The tabs are clamped to the host's width: tabs wanting 300 in a host 200 wide get 200 at x
    // 0.
    const int tabW = std::min(tabs_->sizeHint().width(), w->width());
    // The tabs sit centred across the top edge of the frame.
    tabs_->setGeometry((w->width() - tabW) / 2, 0, tabW, tabH);
    // The frame starts at half the tab height, so the tabs straddle its top edge: a tab height of
    // 24 in a host 100 high gives a frame from y 12, 88 high.
    frame_->setGeometry(0, tabH / 2, w->width(), std::max(0, w->height() - tabH / 2));
    frame_->lower();
    tabs_->raise();
}

void TabPanel::Append(const String& caption)
{
    tabs_->addTab(caption);
    _Layout();
    _UpdatePages();
}

Int32 TabPanel::PanelCount() const { return Int32(tabs_->count()); }
String TabPanel::Caption(Int32 page) const { return tabs_->tabText(page); }
Int32 TabPanel::Value() const { return Int32(tabs_->currentIndex()); }

void TabPanel::SetValue(Int32 page)
{
    // An out-of-range page is ignored and the current page stays selected.
    if (page < 0 || page >= tabs_->count())
        return;
    tabs_->setCurrentIndex(page);
    _UpdatePages();
}


// The controls of every page share the one host widget; visibility, not parenting, separates the
// pages.
QWidget* TabPanel::_ChildHost(Int32) const { return _Widget(); }

void TabPanel::_UpdatePages()
{
    ::Window* w = OwnerWindow();
    // A panel not yet in a window has no controls to update; the show event runs this again later.
    if (!w)
        return;
    const Int32 selected = Value();
    for (::Control* c : w->_Controls()) {
        auto* rc = dynamic_cast<RectControl*>(c);
        if (!rc || rc == this)
            continue;
        // The page is that of the ancestor placed directly on this panel.
        RectControl* onPanel = rc;
        // A control nested inside another on a page takes the page of the ancestor that sits on
        // this panel.
        while (onPanel->ParentControl() && onPanel->ParentControl() != this)
            onPanel = onPanel->ParentControl();
        if (onPanel->ParentControl() != this)
            continue;
        const Int32 page = onPanel->PanelPage();
        // A negative page shows whichever page is selected.
        rc->_SetPageShown(page < 0 || page == selected);
    }
    // Keeps the tabs above the page controls that share the host widget.
    tabs_->raise();
}
