// The real program read through the desktop's accessibility bus, as a screen reader reads
// it. A private X server, D-Bus session and accessibility bus are started for the run;
// tests/atspi_walk.py starts the program inside them, walks the main, About and
// Preferences windows with pyatspi and checks what each control says and does, each
// question under a time-out so that a program that stops answering fails the test.
#include "TestSupport.h"
#include "PrivateXServer.h"

#include "Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <unistd.h>

using namespace TestSupport;

namespace {

// How the program under test is started, driven by its test-only input script (here:
// the file is dropped as soon as the windows are open).
QStringList ProgramCommand(const QString& scriptFile)
{
    // The program as built, with the test-only script player linked in.
    const QString built = QCoreApplication::applicationDirPath() + "/tarlowen_scripted";
    return {"env", "TEST_INPUT_SCRIPT=" + scriptFile, QFileInfo(built).canonicalFilePath()};
}

// Debian's own Python: pyatspi is a Debian package, not a pip one.
const char* const kPython = "/usr/bin/python3";

// What the machine lacks for the run, or nothing.
QString MissingTools()
{
    QStringList missing;
    if (!PrivateXServer::Installed())
        missing << "Xvfb";
    if (QStandardPaths::findExecutable("dbus-run-session").isEmpty())
        missing << "dbus-run-session";
    if (!QFileInfo("/usr/libexec/at-spi-bus-launcher").isExecutable())
        missing << "at-spi2-core";
    // Found, not imported: importing it looks for a bus, which is not there yet.
    const char* const findPyatspi = "import gi, importlib.util, sys; gi.require_version('Atspi', '2.0'); "
                                    "sys.exit(importlib.util.find_spec('pyatspi') is None)";
    if (!QFileInfo(kPython).isExecutable() || QProcess::execute(kPython, {"-c", findPyatspi}) != 0)
        missing << "python3-pyatspi";
    return missing.join(", ");
}

// Prose of about n characters: sentences of words, no blank at either end.
QString Prose(int n, int seed)
{
    static const char* const words[] = {"the",    "reader", "moves",  "through", "a",     "long", "line",
                                        "of",     "quiet",  "prose",  "while",   "every", "word", "stays",
                                        "in",     "place",  "and",    "each",    "answer", "comes", "back"};
    QString text;
    int i = seed;
    while (text.size() < n) {
        QString sentence;
        for (int w = 0; w < 9; ++w, ++i)
            sentence += (w ? " " : "") + QString(words[i % 21]);
        sentence[0] = sentence[0].toUpper();
        text += (text.isEmpty() ? "" : " ") + sentence + ".";
    }
    QString cut = text.left(n - 1);
    if (cut.endsWith(u' '))
        cut.back() = u'a';
    return cut + ".";
}

TEST(AccessibilityBus, AScreenReaderReadsAndDrivesEveryWindow)
{
    const QString missing = MissingTools();
    if (!missing.isEmpty())
        GTEST_SKIP() << "needs " << qPrintable(missing) << " (make test installs them)";

    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString dir = scratch.path();
    // One line of 6,000 characters in the output: the row, then the phrase added at its end.
    const QString row = Prose(3990, 0);
    const QString phrase = " " + Prose(6000 - 3990 - 1, 5);
    ASSERT_EQ(row.size() + phrase.size(), 6000);
    WriteFile(dir + "/prose.txt", row.toUtf8() + "\n");
    WriteFile(dir + "/phrase.txt", phrase.toUtf8());
    WriteFile(dir + "/input-script", ("0 drop Window1 Canvas1 " + dir + "/prose.txt\n").toUtf8());
    // The desktop's opener, standing in: it records what it was asked to open.
    WriteFile(dir + "/bin/xdg-open", ("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + dir + "/opened'\n").toUtf8());
    QFile::setPermissions(dir + "/bin/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", dir + "/bin:" + env.value("PATH"));
    env.insert("XDG_DATA_HOME", dir + "/data");
    env.insert("XDG_RUNTIME_DIR", dir);
    env.insert("TARLOWEN_VERSION_CHECK_URL", kUnreachableVersionUrl);
    env.insert("TARLOWEN_LONG_VERSION", "9.8.7");
    // No desktop: the address goes to xdg-open, as on a bare X session.
    for (const char* v : {"BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                          "GNOME_DESKTOP_SESSION_ID", "DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                          "AT_SPI_BUS_ADDRESS", "QT_QPA_PLATFORM"})
        env.remove(v);

    const PrivateXServer x;
    ASSERT_FALSE(x.Display().isEmpty()) << "the X server did not start";
    env.insert("DISPLAY", x.Display());

    QProcess walk;
    walk.setProcessEnvironment(env);
    walk.setProcessChannelMode(QProcess::MergedChannels);
    // A group of its own, so that whatever is left running can be ended with it.
    walk.setChildProcessModifier([] { ::setsid(); });
    QStringList args = {"--", kPython, ATSPI_WALK};
    args << "--scratch" << dir << "--url" << DeveloperSiteUrl() << "--version" << "9.8.7";
    args << "--row" << dir + "/prose.txt" << "--phrase" << dir + "/phrase.txt" << "--opened" << dir + "/opened";
    args << "--" << ProgramCommand(dir + "/input-script");
    walk.start("dbus-run-session", args);
    ASSERT_TRUE(walk.waitForStarted(10000));
    // The walk bounds every question itself; this only stops a walk that is itself stuck.
    const bool ended = walk.waitForFinished(240000);
    if (!ended)
        ::kill(-pid_t(walk.processId()), SIGKILL);
    walk.waitForFinished(10000);
    const QString output = QString::fromUtf8(walk.readAll());
    ASSERT_TRUE(ended) << "the walk did not end:\n" << qPrintable(output);

    int passed = 0;
    for (const QString& line : output.split('\n')) {
        if (line.startsWith("ok "))
            ++passed;
        else if (line.startsWith("FAIL "))
            ADD_FAILURE() << qPrintable(line.mid(5));
    }
    EXPECT_EQ(walk.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(walk.exitCode(), 0);
    EXPECT_GT(passed, 0);
    if (HasFailure())
        std::fprintf(stderr, "%s\n", qPrintable(output));
}

}
