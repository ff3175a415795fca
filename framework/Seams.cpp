/*
 * Builds the real hooks from Qt's message box, file dialog, desktop services and accessibility,
 * and keeps one process-wide set that tests may overwrite. The plain MsgBox, Beep and ShowURL
 * calls go through that set. Only MsgBox runs inside _RunNestedLoop, so an exception raised while
 * the box is open reaches its caller afterwards.
 */
#include "Seams.h"

#include "Control.h"
#include "Menus.h"
#include "ProgramCall.h"
#include "Window.h"

#include <QCursor>
#include <QMenu>

#include <QAccessible>
#include <QApplication>
#include <QMainWindow>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

namespace Seams {

Hooks Real()
{
    Hooks h;
    h.msgBox = [](const String& text) {
        QMessageBox box(QApplication::activeWindow());
        box.setText(text);
        box.setIcon(QMessageBox::NoIcon);
        box.exec();
    };
    h.beep = [] { QApplication::beep(); };
    h.screenReaderListens = [] { return QAccessible::isActive(); };
    h.tellScreenReader = [](QAccessibleEvent* event) { QAccessible::updateAccessibility(event); };
    h.showURL = [](const String& url) { QDesktopServices::openUrl(QUrl(url)); };
    // Folders and non-executable files open in their default application; the activate flag is
    // ignored.
    h.launch = [](const String& path, bool) {
        QFileInfo info(path);
        if (info.isDir() || !info.isExecutable())
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        else {
            // No arguments: nothing from outside reaches it. A detached program is not our
            // child, so tell it which process started it (the restart helper waits for it).
            QProcess p;
            p.setProgram(path);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("LAUNCHER_PID", QString::number(QCoreApplication::applicationPid()));
            p.setProcessEnvironment(env);
            p.startDetached();
        }
    };
    h.saveDialog = [](Window* parent, const String& prompt, const String& suggested) {
        QWidget* w = parent ? parent->_Widget() : nullptr;
        return QFileDialog::getSaveFileName(w, prompt, suggested);
    };
    h.popUp = [](MenuItem* menu) -> Ref<MenuItem> {
        // The contextual-menu point, when one is set, wins over the pointer; a dismissed menu
        // returns no action and so nil.
        QAction* chosen = menu->_Menu()->exec(_ContextualMenuPoint().value_or(QCursor::pos()));
        if (!chosen)
            return nullptr;
        // The chosen action is matched back to its item by object name.
        return menu->_Lookup(chosen->objectName());
    };
    h.executablePath = [] { return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : String(); };
    h.readPicture = [](const String& path) {
        // A FIFO or a device would block the reader.
        if (!QFileInfo(path).isFile())
            return QImage();
        return QImageReader(path).read();
    };
    return h;
}

Hooks& Current()
{
    // Filled from Real on the first call; tests overwrite fields of this same object.
    static Hooks hooks = Real();
    return hooks;
}

}

void MsgBox(const String& text)
{
    _RunNestedLoop([&] { Seams::Current().msgBox(text); });
}
void Beep() { Seams::Current().beep(); }
void ShowURL(const String& url) { Seams::Current().showURL(url); }
