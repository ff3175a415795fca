// The program on a Linux desktop: where new windows start on a screen whose usable area
// does not begin at 0, 0, and the installed layout (link, resources, restart helper,
// desktop entry, icons) as a packager's `cmake --install` lays it out.
#include "TestSupport.h"

#include "Controls.h"
#include "FolderItem.h"
#include "Strings.h"
#include "Window.h"
#include "Window1.h"
#include "WindowP.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMainWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <filesystem>

using namespace TestSupport;

namespace {

const QRect kOffsetArea(70, 27, 1200, 800);

// Centred on the area, by the rule: each half-difference added to the area's edge.
QPointF CentredOn(const QRect& area, const QSize& window)
{
    return {area.x() + (area.width() - window.width()) / 2.0, area.y() + (area.height() - window.height()) / 2.0};
}

// The screen's layout can only be chosen before the application exists, so the test
// program runs itself again with an offscreen screen whose available area starts at
// 70, 27, as on a desktop with a top bar and a left dock.
TEST(Placement, NewWindowsAreCentredOnAnAreaAwayFromTheOrigin)
{
    if (qEnvironmentVariableIsSet("DESKTOP_TEST_OFFSET_SCREEN")) {
        ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), kOffsetArea);
        {
            // A new window already stands on the area before anything places it.
            Window fresh;
            EXPECT_TRUE(kOffsetArea.contains(QPoint(fresh.Left(), fresh.Top())))
                << fresh.Left() << ", " << fresh.Top();
        }
        const struct {
            const char* name;
            bool dataFolder;  // with an empty preferences file in it; else the first start
        } cases[] = {{"first start", false}, {"empty preferences file", true}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            QTemporaryDir home;
            ASSERT_TRUE(home.isValid());
            EnvGuard guard("XDG_DATA_HOME");
            qputenv("XDG_DATA_HOME", home.path().toUtf8());
            if (c.dataFolder)
                WriteFile(home.path() + "/Tarlowen/Preferences.txt", "");
            StartProgram();
            ProcessEvents();

            const QPointF centre = CentredOn(kOffsetArea, Window1()->_Content()->size());
            class WindowP* prefs = WindowP();
            EXPECT_NEAR(Window1()->Left(), centre.x(), 0.5);
            EXPECT_NEAR(Window1()->Top(), centre.y(), 0.5);
            EXPECT_NEAR(prefs->Left(), centre.x(), 0.5);
            EXPECT_NEAR(prefs->Top(), centre.y(), 0.5);
            EXPECT_NEAR(Val(prefs->ExField1().Text()), centre.x(), 0.5);
            EXPECT_NEAR(Val(prefs->ExField2().Text()), centre.y(), 0.5);
            // Where the shown window really stands, not only what it was told.
            EXPECT_NEAR(Window1()->_Widget()->geometry().x(), centre.x(), 0.5);
            EXPECT_NEAR(Window1()->_Widget()->geometry().y(), centre.y(), 0.5);

            // The Default button, as the user would use it.
            Window1()->Hide();
            prefs->Show();
            prefs->ExField1().SetText("");
            prefs->ExField2().SetText("");
            Click(prefs->PushButton1());
            EXPECT_NEAR(Val(prefs->ExField1().Text()), centre.x(), 0.5);
            EXPECT_NEAR(Val(prefs->ExField2().Text()), centre.y(), 0.5);
            StopProgram();
        }
        return;
    }
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString config = work.path() + "/screen.json";
    WriteFile(config, QStringLiteral(R"({"screens": [{"name": "offset", "x": %1, "y": %2, "width": %3,
                         "height": %4, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                          .arg(kOffsetArea.x())
                          .arg(kOffsetArea.y())
                          .arg(kOffsetArea.width())
                          .arg(kOffsetArea.height())
                          .toUtf8());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
    env.insert("DESKTOP_TEST_OFFSET_SCREEN", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=Placement.NewWindowsAreCentredOnAnAreaAwayFromTheOrigin"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

// The build folder: where ctest says the program's tree is, else two up from this test.
QString BuildFolder()
{
    const QString root = qEnvironmentVariable("TARLOWEN_BUILD_ROOT");
    return QDir::cleanPath((root.isEmpty() ? QCoreApplication::applicationDirPath() + "/.." : root) + "/..");
}

// Installed, the program is started through PREFIX/bin/tarlowen, a relative link; its
// resources lie beside the real executable, however /proc is.
TEST(ExecutableFile, StartedThroughALinkFindsTheResourcesBesideTheRealOne)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = QDir(tmp.path()).canonicalPath();
    WriteFile(root + "/lib/prog/bin/prog", "");
    ASSERT_TRUE(QDir().mkpath(root + "/bin"));
    std::filesystem::create_symlink("../lib/prog/bin/prog", (root + "/bin/prog").toStdString());
    _SetExecutableFileForTesting(root + "/bin/prog");
    const FolderItemPtr exe = ExecutableFile();
    const FolderItemPtr resources = ResourcesFolder();
    _SetExecutableFileForTesting("");
    ASSERT_TRUE(exe && resources);
    EXPECT_EQ(exe->AbsolutePath().toStdString(), (root + "/lib/prog/bin/prog").toStdString());
    EXPECT_EQ(resources->AbsolutePath().toStdString(), (root + "/lib/prog/Resources").toStdString());
}

// The keys of a desktop entry's main group, as written (no escapes in the tested values).
QMap<QString, QString> EntryKeys(const QByteArray& text)
{
    QMap<QString, QString> keys;
    bool inMain = false;
    for (const QString& line : QString::fromUtf8(text).split('\n')) {
        if (line.startsWith('['))
            inMain = line == "[Desktop Entry]";
        else if (inMain && line.contains('='))
            keys.insert(line.section('=', 0, 0), line.section('=', 1));
    }
    return keys;
}

// A fresh `cmake --install` of this build into a temporary prefix.
class Installed : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(prefixDir_.isValid());
        prefix_ = QDir(prefixDir_.path()).canonicalPath();
        const QString cmake = QStandardPaths::findExecutable("cmake");
        ASSERT_FALSE(cmake.isEmpty());
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(cmake, {"--install", BuildFolder(), "--prefix", prefix_});
        ASSERT_TRUE(install.waitForFinished(120000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    }
    QString Path(const QString& relative) const { return prefix_ + "/" + relative; }

    QTemporaryDir prefixDir_;
    QString prefix_;
};

// Runs the installed program through its link, headless, with the framework's self-check
// on: it reports where it found its files and what loaded, then quits by itself.
TEST_F(Installed, TheProgramFindsItsPicturesAndHelperThroughTheLink)
{
    const QString link = Path("bin/tarlowen");
    ASSERT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QString::fromStdString(std::filesystem::read_symlink(link.toStdString()).string()),
              "../lib/tarlowen/bin/tarlowen");
    const QString real = Path("lib/tarlowen/bin/tarlowen");
    ASSERT_TRUE(QFileInfo(real).isExecutable());
    EXPECT_EQ(QFileInfo(link).canonicalFilePath().toStdString(), real.toStdString());
    EXPECT_FALSE(QFileInfo::exists(Path("Resources"))) << "nothing in the prefix's own top level";

    QTemporaryDir dataHome;
    ASSERT_TRUE(dataHome.isValid());
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_DATA_HOME", dataHome.path());
    env.insert("XDG_RUNTIME_DIR", dataHome.path());
    env.insert("FRAMEWORK_SELF_CHECK", "1");
    env.insert("TARLOWEN_VERSION_CHECK_URL", kUnreachableVersionUrl);
    program.setProcessEnvironment(env);
    // Started from elsewhere, so nothing is found relative to the working folder.
    program.setWorkingDirectory(dataHome.path());
    program.start(link, {});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(program.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();

    QMap<QString, QString> reported;
    QStringList tools, windowIcons;
    for (const QString& line : err.split('\n')) {
        if (!line.startsWith("self-check: "))
            continue;
        const QString rest = line.mid(12);
        if (rest.contains(" tool "))
            tools << rest;
        else if (rest.startsWith("window "))
            windowIcons << rest.section(" icon ", 1);
        else
            reported[rest.section(' ', 0, 0)] = rest.section(' ', 1);
    }
    EXPECT_EQ(reported.value("executable").toStdString(), real.toStdString()) << err.toStdString();
    const QString resources = reported.value("resources");
    EXPECT_EQ(resources.toStdString(), Path("lib/tarlowen/Resources").toStdString()) << err.toStdString();
    // The Preferences window's Close button starts the helper from that folder.
    EXPECT_TRUE(QFileInfo(resources + "/Relaunch.app").isExecutable());

    EXPECT_GE(tools.size(), 4) << err.toStdString();
    for (const QString& t : tools)
        EXPECT_TRUE(t.endsWith(" loaded")) << t.toStdString();
    ASSERT_FALSE(windowIcons.isEmpty()) << err.toStdString();
    for (const QString& sizes : windowIcons) {
        QStringList got = sizes.split(' ');
        got.sort();
        QStringList want = {"16x16", "32x32", "48x48", "64x64", "128x128", "256x256"};
        want.sort();
        EXPECT_EQ(got, want) << sizes.toStdString();
    }
}

TEST_F(Installed, TheDesktopEntryIsValidAndItsIconIsInTheTheme)
{
    const QStringList entries = QDir(Path("share/applications")).entryList({"*.desktop"}, QDir::Files);
    ASSERT_EQ(entries.size(), 1);
    const QString entry = Path("share/applications/" + entries[0]);
    const QString id = QFileInfo(entry).completeBaseName();
    EXPECT_TRUE(QRegularExpression(R"(^[A-Za-z]\w*(\.[A-Za-z]\w*){2,}$)").match(id).hasMatch()) << id.toStdString();

    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-utils is not installed";
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(validator, {entry});
    ASSERT_TRUE(validate.waitForFinished(30000));
    const QString said = QString::fromLocal8Bit(validate.readAll());
    EXPECT_EQ(validate.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.trimmed().isEmpty()) << said.toStdString();

    const QMap<QString, QString> keys = EntryKeys(ReadFile(entry));
    EXPECT_EQ(keys.value("Type"), "Application");
    EXPECT_EQ(keys.value("Name"), "Tarlowen");
    EXPECT_FALSE(keys.value("Comment").isEmpty());
    EXPECT_EQ(keys.value("Exec").toStdString(), Path("bin/tarlowen").toStdString());
    EXPECT_EQ(keys.value("Icon"), id);
    EXPECT_EQ(keys.value("Terminal"), "false");
    EXPECT_EQ(keys.value("Categories"), "Utility;TextTools;");

    for (int size : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QString icon = Path(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(id));
        QImageReader reader(icon);
        EXPECT_EQ(reader.format(), "png");
        EXPECT_EQ(reader.size(), QSize(size, size));
    }
    const QString svg = Path("share/icons/hicolor/scalable/apps/" + id + ".svg");
    EXPECT_TRUE(ReadFile(svg).startsWith("<svg ")) << svg.toStdString();
}

}
