#include "TestSupport.h"

#include "Menus.h"
#include "Seams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace TestSupport {

Recorder& Rec()
{
    static Recorder r;
    return r;
}

void ResetRecorder() { Rec() = Recorder(); }

void InstallRecorders()
{
    Seams::Hooks& h = Seams::Current();
    h.msgBox = [](const String& t) {
        Rec().messages << t;
        Rec().events << "msg:" + t;
    };
    h.beep = [] {
        ++Rec().beeps;
        Rec().events << "beep";
    };
    h.showURL = [](const String& u) { Rec().urls << u; };
    h.launch = [](const String& p, bool) { Rec().launches << p; };
    h.saveDialog = [](Window*, const String&, const String&) {
        ++Rec().saveDialogs;
        return Rec().nextSaveAnswer;
    };
    h.popUp = [](MenuItem* m) -> Ref<MenuItem> {
        Rec().popUps << m->Name();
        return nullptr;
    };
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

}
