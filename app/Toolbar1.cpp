/*
 * Builds the toolbar's six buttons from one table. Each row creates a button in its field, sets it
 * up and appends it, so the table order is the toolbar order.
 */
#include "Toolbar1.h"

#include "Pictures.h"

Toolbar1::Toolbar1() { Constructor(); }

void Toolbar1::Constructor()
{
    // field refers to the member the button is stored in. icon is called only for push buttons,
    // which is why the flexible spaces carry nullptr.
    struct Spec {
        Ref<ToolButton>& field;
        const char* name;
        Int32 style;
        const char* caption;
        const char* helpTag;
        PicturePtr (*icon)();
    };
    // The two flexible spaces separate Preferences, then Clear, then the pair of mode buttons.
    const Spec items[] = {
        {ToolItemPreferences, "ToolItemPreferences", ToolButton::StylePushButton, "Preferences",
         "Click to open Preferences", &::prefs},
        {ToolItem1, "ToolItem1", ToolButton::StyleFlexibleSpace, "Untitled", "", nullptr},
        {ToolItemClear, "ToolItemClear", ToolButton::StylePushButton, "Clear", "Click to clean up the mess", &::Clear},
        {ToolItem2, "ToolItem2", ToolButton::StyleFlexibleSpace, "Untitled", "", nullptr},
        {ToolItemAppend, "ToolItemAppend", ToolButton::StylePushButton, "Append", "Switch to Tarlowen", &::Append},
        {ToolItemDelete, "ToolItemDelete", ToolButton::StylePushButton, "Delete", "Switch to Brisquel", &::Delete},
    };
    for (const Spec& s : items) {
        s.field = std::make_shared<ToolButton>();
        s.field->SetName(s.name);
        s.field->SetStyle(s.style);
        s.field->SetEnabled(true);
        s.field->SetCaption(s.caption);
        s.field->SetHelpTag(s.helpTag);
        if (s.style == ToolButton::StylePushButton)
            s.field->SetIcon(s.icon());
        Append(s.field);
    }
}
