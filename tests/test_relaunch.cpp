// The restart helper, run for real: it waits for the process that started it to end,
// then starts ../bin/tarlowen beside its own folder with no arguments.
#include "TestSupport.h"

#include "FolderItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

using namespace TestSupport;

namespace {

// A program layout of its own: Resources/Relaunch.app (a copy, since the helper finds
// its folder through the resolved executable) and bin/tarlowen, a stand-in that records
// whether the starting process had ended ("ended" exists) and how many arguments it got.
class Relaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        const QString built = ResourcesFolder()->Child("Relaunch.app")->AbsolutePath();
        ASSERT_TRUE(QFile::exists(built)) << built.toStdString();
        QDir().mkpath(root_.path() + "/Resources");
        QDir().mkpath(root_.path() + "/bin");
        helper_ = root_.path() + "/Resources/Relaunch.app";
        ASSERT_TRUE(QFile::copy(built, helper_));
        QFile::setPermissions(helper_, QFile::permissions(built));
    }

    void InstallStandIn()
    {
        const QString standIn = root_.path() + "/bin/tarlowen";
        WriteFile(standIn,
                  "#!/bin/sh\n"
                  "d=\"$(dirname \"$0\")/..\"\n"
                  "if [ -e \"$d/ended\" ]; then s=after; else s=before; fi\n"
                  "echo \"$s $# ${LAUNCHER_PID:-unset}\" > \"$d/marker.tmp\" && mv \"$d/marker.tmp\" \"$d/marker\"\n");
        QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString Marker() const { return QString::fromUtf8(ReadFile(root_.path() + "/marker")).trimmed(); }
    bool MarkerWritten() const { return QFile::exists(root_.path() + "/marker"); }

    // The helper (not the shell that forked it) is asleep between two looks at the process
    // it waits for: it has had its chance to start the program too early.
    bool Waiting(qint64 pid) const
    {
        if (QFileInfo(QString("/proc/%1/exe").arg(pid)).symLinkTarget() != QFileInfo(helper_).canonicalFilePath())
            return false;
        const QByteArray stat = ReadFile(QString("/proc/%1/stat").arg(pid));
        const qsizetype close = stat.lastIndexOf(')');
        return close > 0 && close + 2 < stat.size() && stat.at(close + 2) == 'S';
    }

    QTemporaryDir root_;
    QString helper_;
};

TEST_F(Relaunch, StartsTheProgramOnlyAfterItsParentHasEnded)
{
    InstallStandIn();
    // The parent starts the helper in the background and tells its pid, lives until the
    // test lets it go, then leaves "ended" behind and exits.
    const QString pidFile = root_.path() + "/helper.pid", go = root_.path() + "/go";
    QProcess parent;
    parent.start("/bin/sh", {"-c", "\"$0\" & echo $! > \"$2\"; while [ ! -e \"$3\" ]; do sleep 0.05; done; : > \"$1\"",
                             helper_, root_.path() + "/ended", pidFile, go});
    ASSERT_TRUE(parent.waitForStarted(5000));
    ASSERT_TRUE(WaitFor([&] { return ReadFile(pidFile).endsWith('\n'); }, 10000));
    const qint64 helperPid = ReadFile(pidFile).trimmed().toLongLong();
    ASSERT_TRUE(WaitFor([&] { return Waiting(helperPid); }, 10000));
    EXPECT_FALSE(MarkerWritten());  // still waiting
    WriteFile(go, "");
    ASSERT_TRUE(parent.waitForFinished(10000));
    ASSERT_TRUE(WaitFor([&] { return MarkerWritten(); }, 10000));
    EXPECT_EQ(Marker(), "after 0 unset");
}

TEST_F(Relaunch, WaitsForTheProcessNamedByTheProgram)
{
    // Started detached, as the program starts it, the helper's parent is not the program;
    // it waits for the process given in LAUNCHER_PID instead.
    InstallStandIn();
    const QString go = root_.path() + "/go";
    QProcess program;
    program.start("/bin/sh", {"-c", "while [ ! -e \"$1\" ]; do sleep 0.05; done; : > \"$0\"", root_.path() + "/ended", go});
    ASSERT_TRUE(program.waitForStarted(5000));

    QProcess helper;
    helper.setProgram(helper_);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LAUNCHER_PID", QString::number(program.processId()));
    helper.setProcessEnvironment(env);
    qint64 helperPid = 0;
    ASSERT_TRUE(helper.startDetached(&helperPid));

    ASSERT_TRUE(WaitFor([&] { return Waiting(helperPid); }, 10000));
    EXPECT_FALSE(MarkerWritten());
    WriteFile(go, "");
    ASSERT_TRUE(program.waitForFinished(10000));
    ASSERT_TRUE(WaitFor([&] { return MarkerWritten(); }, 10000));
    // The restarted program does not inherit the pid it was waited for by.
    EXPECT_EQ(Marker(), "after 0 unset");
}

TEST_F(Relaunch, WithoutAProgramItEndsWithAnError)
{
    QProcess gone;
    gone.start("/bin/true", {});
    ASSERT_TRUE(gone.waitForStarted(5000));
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished(5000));

    QProcess helper;
    helper.setProgram(helper_);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LAUNCHER_PID", QString::number(pid));
    helper.setProcessEnvironment(env);
    helper.start();
    ASSERT_TRUE(helper.waitForFinished(10000));
    EXPECT_NE(helper.exitCode(), 0);
    EXPECT_FALSE(MarkerWritten());
}

}
