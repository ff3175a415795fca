/*
 * Runs a test again under a private Xvfb display. PrivateXServer starts Xvfb, reads back the
 * display number it picks, and kills it on destruction. RanUnderPrivateXServer, called at the
 * start of a test, relaunches this test program for that one test with DISPLAY set, and optionally
 * inside its own D-Bus session, then judges the child's output. The environment variable marks the
 * child so that it runs the test body instead of relaunching again.
 */
#include "PrivateXServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>

namespace TestSupport {

namespace {
// Set in the child that runs a test under the X server.
const char* const kUnderXVariable = "TARLOWEN_TEST_UNDER_X";
}

// Installed means only that an Xvfb executable is found on the search path.
bool PrivateXServer::Installed() { return !QStandardPaths::findExecutable("Xvfb").isEmpty(); }

PrivateXServer::PrivateXServer()
{
    // The server writes its display number to the descriptor given (its output here) once
    // it takes clients.
    server_.setStandardErrorFile(QProcess::nullDevice());
    // The parent-death signal makes the kernel kill Xvfb when the test program dies, even if the
    // destructor never runs.
    server_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // "-displayfd 1" makes Xvfb choose a free display and write its number to standard output.
    server_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    // If Xvfb fails to start within 10 seconds, display_ stays empty and callers treat the server
    // as missing.
    if (!server_.waitForStarted(10000))
        return;
    QByteArray number;
    const QDeadlineTimer deadline(30000);
    // Reads until a full line arrives, the 30-second deadline passes, or the server exits.
    while (!number.endsWith('\n') && !deadline.hasExpired() && server_.state() == QProcess::Running) {
        if (server_.waitForReadyRead(int(deadline.remainingTime())))
            number += server_.readAllStandardOutput();
    }
    // A reply of "99\n" becomes ":99"; without a newline, the display stays empty.
    if (number.endsWith('\n'))
        display_ = ":" + QString::fromLatin1(number.trimmed());
}

PrivateXServer::~PrivateXServer()
{
    if (server_.state() == QProcess::NotRunning)
        return;
    server_.kill();
    server_.waitForFinished(10000);
}

bool RanUnderPrivateXServer(AccessibilityBus bus)
{
    // Inside the child, this returns false so that the test body runs for real.
    if (qEnvironmentVariableIsSet(kUnderXVariable))
        return false;
    const bool withBus = bus == AccessibilityBus::With;
    const QString missing = !PrivateXServer::Installed() ? "Xvfb"
                            : withBus && QStandardPaths::findExecutable("dbus-send").isEmpty()
                                ? "dbus-send"
                                : "";
    if (!missing.isEmpty()) {
        // GTEST_SKIP expands to a bare return, so it runs inside a void lambda while this function
        // still returns true.
        [&] { GTEST_SKIP() << "needs " << missing.toStdString() << " (make test installs it)"; }();
        return true;
    }
    PrivateXServer x;
    if (x.Display().isEmpty()) {
        ADD_FAILURE() << "the X server did not start";
        return true;
    }
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromUtf8(test->test_suite_name()) + "." + QString::fromUtf8(test->name());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing the Wayland variable and forcing xcb makes Qt use the private X display.
    env.remove("WAYLAND_DISPLAY");
    env.insert("DISPLAY", x.Display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert(kUnderXVariable, "1");
    // The filter limits the child to the one test currently running.
    QStringList command = {QCoreApplication::applicationFilePath(), "--gtest_filter=" + name};
    if (withBus) {
        // Dropping the inherited bus addresses makes the child use only the session that
        // dbus-run-session creates.
        for (const char* v : {"DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"})
            env.remove(v);
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        // Qt takes part once the accessibility bus runs; asking for its address starts it.
        const char* const startBus = "dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                                     "org.a11y.Bus.GetAddress >/dev/null && exec \"$0\" \"$@\"";
        // The shell's "$0" and "$@" receive the program path and the filter, so after the address
        // request succeeds, exec replaces the shell with the test program.
        command = QStringList{"dbus-run-session", "--", "sh", "-c", startBus} + command;
    }
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(command.takeFirst(), command);
    // The child gets 120 seconds; past that it is killed, and the test fails with whatever output
    // it produced.
    const bool ended = child.waitForFinished(120000);
    if (!ended) {
        child.kill();
        child.waitForFinished(10000);
    }
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_TRUE(ended) << "the run under the X server did not end:\n" << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // It ran and passed: neither filtered out nor skipped.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test") && !output.contains("[  SKIPPED ]")) << output.toStdString();
    return true;
}

}
