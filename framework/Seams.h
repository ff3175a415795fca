#pragma once
// Everything that would block a test or reach outside the machine goes through these
// hooks: message boxes, beeps, web addresses, launching files, the save dialog; so do the
// program's own executable and the picture files it reads, which tests point elsewhere
// and count.
// The program calls the plain functions; tests replace the hooks with recorders.
// The message box, save dialog and pop-up hooks run as nested loops (_RunNestedLoop):
// what a handler raised while one was open reaches the code that opened it.

#include "Types.h"
#include <functional>

class FolderItem;
class QAccessibleEvent;
class QImage;
class Window;
class MenuItem;

// Shows a modal message box with one text.
void MsgBox(const String& text);
// Sounds the system beep.
void Beep();
// Opens a web address in the default browser.
void ShowURL(const String& url);

namespace Seams {
struct Hooks {
    std::function<void(const String& text)> msgBox;
    std::function<void()> beep;
    std::function<void(const String& url)> showURL;
    // Launch a file, folder or program; returns at once.
    std::function<void(const String& path, bool activate)> launch;
    // Ask for a file name to save to; empty string when the user cancels.
    std::function<String(Window* parent, const String& prompt, const String& suggestedName)> saveDialog;
    // Pop a menu up at the mouse pointer; returns the chosen item (nil: none).
    std::function<Ref<MenuItem>(MenuItem* menu)> popUp;
    // The running program's executable file (empty when there is none).
    std::function<String()> executablePath;
    // Read a picture file; a null image when it is no regular file or can't be read.
    std::function<QImage(const String& path)> readPicture;
    // Whether a screen reader listens, and telling it what changed (the text views' events;
    // a test listens and records them).
    std::function<bool()> screenReaderListens;
    std::function<void(QAccessibleEvent* event)> tellScreenReader;
};
// The hooks in force. Start with the real ones.
Hooks& Current();
// The real implementations (QMessageBox, QApplication::beep, QDesktopServices, ...).
Hooks Real();
}
