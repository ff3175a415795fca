#pragma once
// A tab panel: a row of tabs over a framed area. Controls placed on a page are children
// of the panel and show only while their page is the selected one.

#include "Control.h"

class QTabBar;
class QFrame;

class TabPanel : public RectControl {
public:
    TabPanel();

    // Adds a page with that caption at the end.
    void Append(const String& caption);
    Int32 PanelCount() const;
    String Caption(Int32 page) const;
    // The selected page, 0 for the first.
    Int32 Value() const;
    void SetValue(Int32 page);

    // The selected page changed.
    std::function<void()> Change;

    QTabBar* _TabBar() const { return tabs_; }
    QFrame* _Frame() const { return frame_; }
    QWidget* _ChildHost(Int32 page) const override;
    // Tells every control on a page (and whatever lies inside those) whether its page shows.
    void _UpdatePages();

private:
    void _Layout();
    friend class TabPanelWidget;
    QTabBar* tabs_ = nullptr;
    QFrame* frame_ = nullptr;
};
