#pragma once
// Shared helpers of the test programs.

#include "Types.h"
#include <QStringList>
#include <QTemporaryDir>

class FolderItem;

namespace TestSupport {
// What the seams were asked to do since the last Reset().
struct Recorder {
    QStringList messages;   // MsgBox texts
    int beeps = 0;
    QStringList urls;       // ShowURL
    QStringList launches;   // FolderItem.Launch paths
    QStringList popUps;     // names of menus popped up
    // The file name the next save dialog answers with (empty: the user cancels).
    String nextSaveAnswer;
    int saveDialogs = 0;
    QStringList events;     // beeps and messages in the order they came ("beep", "msg:TEXT")
};
Recorder& Rec();
void InstallRecorders();  // replaces every seam with the recorder
void ResetRecorder();

// Writes bytes to a file, creating folders as needed.
void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);
}
