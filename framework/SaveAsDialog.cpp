/*
 * Runs the save-dialog hook as a nested loop and wraps any non-empty path in a file item.
 */
#include "SaveAsDialog.h"

#include "ProgramCall.h"
#include "Seams.h"

FolderItemPtr SaveAsDialog::ShowModalWithin(Window* parent)
{
    String path;
    _RunNestedLoop([&] { path = Seams::Current().saveDialog(parent, PromptText, SuggestedFileName); });
    if (path.isEmpty())
        return nullptr;
    return std::make_shared<FolderItem>(path);
}
