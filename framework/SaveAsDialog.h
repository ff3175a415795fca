#pragma once
// The save dialog: asks the user for a file to save to.

#include "FolderItem.h"

class Window;

class SaveAsDialog {
public:
    String PromptText;
    String SuggestedFileName;
    // Shows the dialog attached to the window; the chosen file, nil when cancelled.
    FolderItemPtr ShowModalWithin(Window* parent);
};
