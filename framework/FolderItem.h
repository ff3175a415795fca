#pragma once
// References to files and folders. A FolderItem names a path; it may or may not exist.

#include "Types.h"

class QByteArray;
class TextInputStream;
class TextOutputStream;
class Picture;
class FolderItem;
using FolderItemPtr = Ref<FolderItem>;

class FolderItem {
public:
    explicit FolderItem(const String& absolutePath);
    // An item named by the file system's bytes, which need not be valid UTF-8; its path and
    // name read with U+FFFD where they don't decode, and reading and testing it go by the
    // bytes.
    static FolderItemPtr _FromNativePath(const QByteArray& absolutePath);

    // The item of that name inside this folder (nil when name is empty or holds a '/').
    FolderItemPtr Child(const String& name) const;
    // The folder that holds this item (nil for the root).
    FolderItemPtr Parent() const;

    bool Exists() const;
    bool Directory() const;
    String DisplayName() const;  // the file's name, as the file manager shows it
    String AbsolutePath() const;

    // Creates this folder (not its parents). False when it cannot.
    bool CreateAsFolder();
    // Creates (or replaces) a text file and opens it for writing. nil when it cannot.
    // The new content replaces an existing file only when the stream closes successfully.
    Ref<TextOutputStream> CreateTextFile();
    // Opens the file for reading as text. nil when it is missing, not a regular readable
    // file, or cannot be opened. Never blocks on a FIFO or device.
    Ref<TextInputStream> OpenAsTextFile();
    // Reads the file as an image (PNG, JPEG, TIFF). nil when it cannot.
    Ref<Picture> OpenAsPicture() const;

    // Hands the item to the system: a folder opens in the file manager, a program starts
    // (not waited for). Goes through the launch seam.
    void Launch(bool activate = true);

private:
    String path_;
    QByteArray native_;  // what the file system is asked for
};

namespace SpecialFolder {
// The user's application-data folder (XDG data home: $XDG_DATA_HOME, else
// ~/.local/share). nil when it cannot be determined.
FolderItemPtr ApplicationData();
}

// The running program's executable file, and its resources folder
// (executable's parent's parent, then "Resources").
FolderItemPtr ExecutableFile();
FolderItemPtr ResourcesFolder();
