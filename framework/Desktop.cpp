/*
 * Sets the program's desktop entry id and window icon from the resources folder, and runs an
 * optional self-check that reports paths and icon loading to stderr and then quits. The self-check
 * reads the windows and toolbar items that exist when it is called, so it only reports usefully
 * once they have been built.
 */
#include "Desktop.h"

#include "Application.h"
#include "FolderItem.h"
#include "Toolbar.h"
#include "Window.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMainWindow>
#include <cstdio>

void SetDesktopIdentity(const String& desktopEntryId, const String& iconName)
{
    QGuiApplication::setDesktopFileName(desktopEntryId);
    const FolderItemPtr resources = ResourcesFolder();
    // Without a resources folder the desktop entry id is still set, but the window icon is left as
    // it was.
    if (!resources)
        return;
    const QDir folder(resources->AbsolutePath());
    QIcon icon;
    // Every file named <iconName>_*.png is added in name order, so "app" collects app_16.png,
    // app_32.png and so on into one icon that can serve several sizes.
    for (const QString& file : folder.entryList({iconName + QStringLiteral("_*.png")}, QDir::Files, QDir::Name))
        icon.addFile(folder.filePath(file));
    // When no file matched, the icon stays null and the application icon is not replaced.
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
}

namespace {
void report(const QString& line) { std::fprintf(stderr, "self-check: %s\n", qPrintable(line)); }

QString sizes(const QIcon& icon)
{
    QStringList out;
    for (const QSize& s : icon.availableSizes())
        out << QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
    // An icon with no sizes is reported as "none".
    return out.isEmpty() ? QStringLiteral("none") : out.join(u' ');
}
}

void _SelfCheckIfAsked()
{
    // An unset or empty variable skips the whole check.
    if (qEnvironmentVariableIsEmpty("FRAMEWORK_SELF_CHECK"))
        return;
    const FolderItemPtr exe = ExecutableFile();
    const FolderItemPtr resources = ResourcesFolder();
    report(QStringLiteral("executable ") + (exe ? exe->AbsolutePath() : QStringLiteral("unknown")));
    report(QStringLiteral("resources ") + (resources ? resources->AbsolutePath() : QStringLiteral("unknown")));
    for (Window* w : Runtime::Windows()) {
        const QString name = w->_Widget()->objectName();
        report(QStringLiteral("window %1 icon %2").arg(name, sizes(w->_Widget()->windowIcon())));
        for (::Control* c : w->_Controls()) {
            auto* bar = dynamic_cast<Toolbar*>(c);
            // For controls that are not toolbars, bar is null and the loop body never runs.
            for (Int32 i = 0; bar && i < bar->Count(); ++i) {
                auto* button = dynamic_cast<ToolButton*>(bar->Item(i).get());
                if (button && button->Style() == ToolButton::StylePushButton)
                    report(QStringLiteral("window %1 tool %2 %3")
                               .arg(name, button->Name(), button->Icon() ? "loaded" : "missing"));
            }
        }
    }
    // Flushing first makes sure the report is written out before the program quits.
    std::fflush(stderr);
    Quit(0);
}
