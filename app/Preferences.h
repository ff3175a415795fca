#pragma once
// The preferences file: three lines, the main window's left and top position and "1"
// for the update check at start-up. Read at start-up, written by the Preferences
// window's Close button.

#include "FolderItem.h"
#include "Types.h"

struct Preferences {
    String left;
    String top;
    String updateCheck;

    bool UpdateCheckOn() const;
    // Groups of three lines, each trimmed; the last group wins, and a line past the end
    // reads as "". False, with nothing read, when the file is missing or cannot be opened.
    bool Read(const FolderItemPtr& file);
    // The three lines, each trimmed. False when the file could not be written; an
    // existing file is then left as it was, unless its folder took no new file and it
    // had to be written in place.
    bool Write(const FolderItemPtr& file) const;
};
