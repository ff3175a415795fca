#pragma once
// Shared helpers of the test programs.

#include "Types.h"
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

// Failure messages show texts as text, not as byte dumps. Found by argument-dependent
// lookup, so they live beside QString and QList: in the global namespace.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << ::testing::PrintToString(s.toStdString());
}
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i) {
        *os << (i ? ", " : "");
        PrintTo(list.at(i), os);
    }
    *os << '}';
}

class FolderItem;
class PlainTextView;
class QMimeData;
class RectControl;
class TextArea;
class Window;

// The picture files the program asked for since the last clear, read or not (the names
// only), so tests can tell which files went to the disk and how often.
const QStringList& _PictureReadLog();
void _ClearPictureReadLog();
// Points the program's executable somewhere else (empty: back to the real one).
void _SetExecutableFileForTesting(const String& path);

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

// Where the tests' update checks go unless a test serves one: nothing listens there.
inline constexpr const char* kUnreachableVersionUrl = "http://127.0.0.1:9/version.txt";

// Before the QApplication exists: offscreen unless a platform is chosen, and the data
// home and runtime folder in home, so nothing of the user's is touched.
void PrepareHeadless(const QTemporaryDir& home);

// Starts the program in this process as the real start-up does (file types, App, menu
// bars, main window) and raises the Open events; StopProgram releases all of it.
void StartProgram();
void StopProgram();

// A test with a fresh, empty data home (XDG_DATA_HOME) and a reset recorder. Call
// Start() once the data home holds what the test needs; the program stops at the end.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void Start();
    QString DataHome() const { return dataHome_.path(); }
    QString DataFolder() const { return dataHome_.path() + "/Tarlowen"; }
    QString PrefsFile() const { return DataFolder() + "/Preferences.txt"; }
    QTemporaryDir dataHome_;
    QTemporaryDir work_;  // scratch folder for the test's own files
    bool started_ = false;
};

// A started program and its main window's output area, with the text view inside it.
class OutputAreaTest : public ProgramTest {
protected:
    void SetUp() override;
    TextArea* area = nullptr;
    PlainTextView* view = nullptr;
};

// Real user input on a control's widget.
void Click(RectControl& c);
void RightClick(RectControl& c);
void TypeText(RectControl& c, const QString& text);
// Drags the files onto the control (drag enter, then drop, as a file manager would).
// Returns whether the control accepted the drag.
bool DropFiles(RectControl& c, const QStringList& paths);
// The same with the drag's data as given.
bool DropMimeData(RectControl& c, const QMimeData& mime);
// Waits for a real tick of the main window's first readiness timer, then for one of the
// second after it: the button and arrow, then Export, follow the window as it was when
// this was called.
void NextReadinessTicks();
// Runs the event loop until cond holds or ms pass; returns cond().
bool WaitFor(const std::function<bool()>& cond, int ms = 5000);
void ProcessEvents(int ms = 0);

// Restores an environment variable when it goes out of scope.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {}
    ~EnvGuard()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// The built program run as a process of its own: a private copy of the program's layout in
// a temporary folder, whose bin/tarlowen is the test build with the input-script player
// (tarlowen_scripted) and whose restart helper only records that it was started, with a
// fresh data home, headless, driven by the steps given to Run (TEST_INPUT_SCRIPT).
class RealProgram {
public:
    RealProgram();
    // Starts the program with those steps and waits up to ms for it to end by itself;
    // returns whether it ended. Whatever it wrote to stdout and stderr is in Output().
    bool Run(const QStringList& steps, int ms = 120000);
    QProcess::ExitStatus ExitStatus() const { return exitStatus_; }
    int ExitCode() const { return exitCode_; }
    QString Output() const { return output_; }
    // The name the system gave the process while it ran (what ps shows).
    QString ProcessName() const { return processName_; }
    // One line per start of the restart helper: its argument count, then the values of
    // the environment variables it was asked to report ("unset" when not set). The helper
    // runs on after the program, so this waits for a line from every launch the program
    // reported.
    QStringList Relaunches() const;
    QString DataFolder() const { return dataHome_.path() + "/Tarlowen"; }
    QString Scratch() const { return scratch_.path(); }
    // The environment variables the restart helper reports.
    static QStringList ReportedVariables() { return {"GLIBC_TUNABLES", "TEST_INPUT_SCRIPT"}; }

private:
    QTemporaryDir root_, dataHome_, scratch_;
    QProcess::ExitStatus exitStatus_ = QProcess::CrashExit;
    int exitCode_ = -1;
    QString output_;
    QString processName_;
};

// Writes bytes to a file, creating folders as needed.
void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);
}
