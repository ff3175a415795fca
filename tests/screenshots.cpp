// Writes PNG pictures of the program's windows into the folder given on the command
// line, so a person can look at them without a display. Each scene starts the program
// afresh in a private data home.
#include "TestSupport.h"

#include "AboutWindow.h"
#include "App.h"
#include "Window.h"
#include "TabPanel.h"
#include "Window1.h"
#include "WindowP.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {
QString g_out;

void save(Window* w, const QString& name)
{
    QWidget* widget = w->_Widget();
    widget->repaint();
    TestSupport::ProcessEvents(50);
    const QString path = g_out + "/" + name + ".png";
    if (!widget->grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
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
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(g_out);
    TestSupport::InstallRecorders();

    scene([] { save(Window1(), "main-window"); });
    scene([] { save(AboutWindow(), "about"); });
    scene([] {
        class WindowP* prefs = WindowP();
        Window1()->Hide();
        prefs->Show();
        save(prefs, "preferences-settings");
        prefs->TabPanel1().SetValue(1);
        save(prefs, "preferences-system-files");
    });
    return 0;
}
