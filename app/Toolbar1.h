#pragma once
// The main window's toolbar: Preferences, Clear, then the two mode buttons at the right.

#include "Toolbar.h"

class Toolbar1 : public Toolbar {
public:
    Toolbar1();
    void Constructor();

    Ref<ToolButton> ToolItemPreferences;
    Ref<ToolButton> ToolItem1;
    Ref<ToolButton> ToolItemClear;
    Ref<ToolButton> ToolItem2;
    Ref<ToolButton> ToolItemAppend;
    Ref<ToolButton> ToolItemDelete;
};
