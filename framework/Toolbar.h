#pragma once
// A window's toolbar: a row of tool buttons above the content area.

#include "Control.h"
#include "Picture.h"

#include <functional>
#include <vector>

class QAction;
class QToolBar;

class ToolItem {
public:
    virtual ~ToolItem();
    String Name() const { return name_; }
    void SetName(const String& n);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    String HelpTag() const { return helpTag_; }
    void SetHelpTag(const String& t);

    QAction* _Action() const { return action_; }
    void _SetAction(QAction* a);

protected:
    virtual void _Sync();
    String name_, helpTag_;
    bool enabled_ = true;
    QAction* action_ = nullptr;
};

class ToolButton : public ToolItem {
public:
    // Styles: 0 push button, 5 flexible space.
    static constexpr Int32 StylePushButton = 0;
    static constexpr Int32 StyleFlexibleSpace = 5;
    Int32 Style() const { return style_; }
    void SetStyle(Int32 s);
    String Caption() const { return caption_; }
    void SetCaption(const String& c);
    PicturePtr Icon() const { return icon_; }
    void SetIcon(const PicturePtr& p);

protected:
    void _Sync() override;

private:
    Int32 style_ = StylePushButton;
    String caption_;
    PicturePtr icon_;
};

class Toolbar : public RectControl {
public:
    Toolbar();
    ~Toolbar() override;

    // Adds an item after those already on the toolbar.
    void Append(const Ref<ToolItem>& item);
    Int32 Count() const { return Int32(items_.size()); }
    Ref<ToolItem> Item(Int32 i) const;

    // Raised with the clicked item.
    std::function<void(ToolItem* item)> Action;

    QToolBar* _ToolBar() const;
    void _Attached() override;
    // The toolbar always spans the top of the window; its position is the window's.
    void _ApplyGeometry() override {}

private:
    std::vector<Ref<ToolItem>> items_;
};
