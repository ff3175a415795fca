#include "SaveAsDialog.h"

#include "Seams.h"

FolderItemPtr SaveAsDialog::ShowModalWithin(Window* parent)
{
    const String path = Seams::Current().saveDialog(parent, PromptText, SuggestedFileName);
    if (path.isEmpty())
        return nullptr;
    return std::make_shared<FolderItem>(path);
}
