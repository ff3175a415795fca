// Writes PNG pictures of the program's windows into the folder given on the command
// line, so a person can look at them without a display. Each scene starts the program
// afresh in a private data home.
#include "TestSupport.h"

#include "AboutWindow.h"
#include "App.h"
#include "Application.h"
#include "Controls.h"
#include "Listbox.h"
#include "Menus.h"
#include "TextArea.h"
#include "Toolbar1.h"
#include "Window.h"
#include "TabPanel.h"
#include "Window1.h"
#include "WindowP.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QtMath>
#include <cstdio>
#include <functional>

namespace {
QString g_out;
QString g_suffix;  // "@1.5x" in a run at another display scale
QString g_platform;  // QT_QPA_PLATFORM as this program was given it

void save(Window* w, const QString& name)
{
    QWidget* widget = w->_Widget();
    widget->repaint();
    TestSupport::ProcessEvents(50);
    const QString path = g_out + "/" + name + g_suffix + ".png";
    if (!widget->grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// The main window with a small file loaded, a phrase and a position chosen.
void loadSample(const QString& folder)
{
    class Window1* w = Window1();
    const QString file = folder + "/shopping.txt";
    TestSupport::WriteFile(file, "red apple\ngreen apple\npear\nbanana\n");
    TestSupport::DropFiles(w->Canvas1(), {file});
    w->RadioButton1(1).SetValue(true);
    w->AddField1().SetText(" apple");
    TestSupport::ProcessEvents();
}

// Pops the menu up beside the control, as a contextual click would, and takes its picture.
void saveMenu(const MenuItemPtr& menu, RectControl& over, const QString& name)
{
    Runtime::_UpdateMenus();
    QMenu* m = menu->_Menu();
    m->popup(over._Widget()->mapToGlobal(QPoint(over.Width() / 2, over.Height() / 2)));
    TestSupport::ProcessEvents(50);
    m->repaint();
    const QString path = g_out + "/" + name + ".png";
    if (!m->grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
    m->hide();
}

void scene(const std::function<void()>& body)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    TestSupport::ResetRecorder();
    TestSupport::StartProgram();
    TestSupport::ProcessEvents(100);
    body();
    TestSupport::StopProgram();
}

void mainWindowAfterAction()
{
    QTemporaryDir work;
    loadSample(work.path());
    class Window1* w = Window1();
    w->Timer1_Action();
    w->GoButton1().Push();
    w->Timer2_Action();
    save(w, "main-window-after-action");
}

void preferences()
{
    class WindowP* prefs = WindowP();
    Window1()->Hide();
    prefs->Show();
    save(prefs, "preferences-settings");
}

// The display scale is fixed when the QApplication is made, so each further scale is a
// run of this program of its own.
const char* const kScaleVariable = "TARLOWEN_SCREENSHOT_SCALE";

void shootAtScale(const QString& scale)
{
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_SCALE_FACTOR", scale);
    env.insert(kScaleVariable, scale);
    env.insert("QT_QPA_PLATFORM", g_platform);
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(QCoreApplication::applicationFilePath(), {g_out});
    if (!run.waitForFinished(120000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        std::fprintf(stderr, "the run at scale %s failed\n", qPrintable(scale));
}

// The offscreen platform's own screen is 800 x 800 pixels: at 1.5 and 2 times the windows
// are larger than it, are placed above and left of it, and the Preferences window shows
// negative positions. A screen of the same size in points at every scale keeps them on it.
void useScreenOfLogicalSize(const QTemporaryDir& dir, double scale)
{
    if (!g_platform.isEmpty() && g_platform != "offscreen")
        return;
    const QString file = dir.filePath("screens.json");
    const int width = qCeil(1280 * scale), height = qCeil(1024 * scale);
    TestSupport::WriteFile(file, QStringLiteral(R"({"screens":[{"name":"screen","x":0,"y":0,"width":%1,"height":%2,"logicalDpi":96}]})")
                                     .arg(width)
                                     .arg(height)
                                     .toUtf8());
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file).toLocal8Bit());
}
}

int main(int argc, char** argv)
{
    const QString scale = qEnvironmentVariable(kScaleVariable);
    if (!scale.isEmpty())
        qputenv("QT_SCALE_FACTOR", scale.toLocal8Bit());
    g_platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    const QTemporaryDir screens;
    useScreenOfLogicalSize(screens, scale.isEmpty() ? 1.0 : scale.toDouble());
    QApplication app(argc, argv);
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(g_out);
    TestSupport::InstallRecorders();

    if (!scale.isEmpty()) {
        g_suffix = "@" + scale + "x";
        scene(mainWindowAfterAction);
        scene(preferences);
        scene([] { save(AboutWindow(), "about"); });
        return 0;
    }

    scene([] { save(Window1(), "main-window"); });
    scene(mainWindowAfterAction);
    scene([] { save(AboutWindow(), "about"); });
    scene([] {
        class WindowP* prefs = WindowP();
        Window1()->Hide();
        prefs->Show();
        save(prefs, "preferences-settings");
        prefs->TabPanel1().SetValue(1);
        save(prefs, "preferences-system-files");
    });
    scene([] {
        QTemporaryDir work;
        loadSample(work.path());
        class Window1* w = Window1();
        w->Toolbar1_Action(w->Toolbar1().ToolItemDelete.get());
        w->Timer1_Action();
        w->GoButton1().Push();
        w->Timer2_Action();
        save(w, "main-window-delete-mode");
    });
    scene([] {
        QTemporaryDir work;
        loadSample(work.path());
        class Window1* w = Window1();
        // The Edit menu acts on the focused field: give it a selection to cut or copy.
        w->AddField1()._Widget()->setFocus();
        qobject_cast<QLineEdit*>(w->AddField1()._Widget())->selectAll();
        saveMenu(w->EditMenu(), w->AddField1(), "context-menu-edit");
        saveMenu(w->ListDown1Menu(), w->Listbox1(), "context-menu-list");
        saveMenu(w->ListDown2Menu(), w->Canvas1(), "context-menu-drop-area");
    });

    std::fflush(stdout);
    for (const char* other : {"1.5", "2"})
        shootAtScale(other);
    return 0;
}
