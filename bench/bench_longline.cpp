// Drives the real main window offscreen on a file that is one very long line: drop, End
// mode with a phrase, action, a resize, export, then typing in the output area. While it
// runs, the list and the output area are asked to repaint every 16 ms, as a moving pointer
// or a scroll would; the longest stretch without a paint of them is the longest freeze.
//
//   bench_longline FILE EXPORT_PATH        (BENCH_KEYS: keys to type, 20 unless set)
#include "Application.h"
#include "BenchSupport.h"
#include "TestSupport.h"

#include "Controls.h"
#include "Listbox.h"
#include "TextArea.h"
#include "Window1.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using Bench::StatusKiB;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE EXPORT_PATH\n", argv[0]);
        return 2;
    }
    QTemporaryDir home;
    TestSupport::PrepareHeadless(home);
    QApplication qapp(argc, argv);
    const QString input = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString exportPath = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();

    class Window1* w = Bench::StartProgram();
    if (!w)
        return 1;
    const long idleKiB = StatusKiB("VmRSS");

    QAbstractItemView* list = w->Listbox1()._View();
    auto* editor = qobject_cast<QAbstractScrollArea*>(w->OutputArea1()._Editor());
    Bench::PaintClock watch;
    watch.watched = {list->viewport(), editor->viewport()};
    qapp.installEventFilter(&watch);
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        list->viewport()->update();
        editor->viewport()->update();
    });
    ticker.start(16);
    auto now = [&watch] { return watch.Now(); };

    const qint64 start = now();
    // Drop: until the list holds the row and has shown it.
    if (!TestSupport::DropFiles(w->Canvas1(), {input})) {
        std::fprintf(stderr, "the drop was refused\n");
        TestSupport::StopProgram();
        return 1;
    }
    TestSupport::WaitFor([&] { return list->model()->rowCount() == 1; }, 600000);
    list->viewport()->repaint();
    const qint64 dropped = now();

    // Action in End mode: until the output area has the text and has shown it.
    w->RadioButton1(1).SetValue(true);
    w->AddField1().SetText("END");
    if (!Bench::PushAction(w))
        return 1;
    TestSupport::ProcessEvents();
    w->OutputArea1()._Flush();
    editor->viewport()->repaint();
    const qint64 acted = now();

    // A resize: both views show again at the new size.
    w->SetSize(900, 700);
    TestSupport::ProcessEvents();
    list->viewport()->repaint();
    editor->viewport()->repaint();
    const qint64 resized = now();

    // Export: until the file is closed.
    TestSupport::Rec().nextSaveAnswer = exportPath;
    w->Timer2_Action();
    w->ExportButton1().Push();
    const qint64 exported = now();
    TestSupport::ProcessEvents(100);
    const Bench::Paints paints = watch.Between(start, now());
    const qint64 gap = paints.longestGap, gapEnd = paints.gapEnd;
    const long peakKiB = StatusKiB("VmHWM");

    // Typing at the end of the line, each key until it shows; every other key comes right
    // after the once-a-second readiness timer has read the whole text.
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    std::vector<double> keys;
    const int keyCount = qMax(1, qEnvironmentVariableIntValue("BENCH_KEYS") ? qEnvironmentVariableIntValue("BENCH_KEYS") : 20);
    for (int i = 0; i < keyCount; ++i) {
        if (i % 2)
            w->Timer2_Action();
        QElapsedTimer key;
        key.start();
        QTest::keyClick(editor, Qt::Key_A);
        editor->viewport()->repaint();
        keys.push_back(key.nsecsElapsed() / 1e6);
    }
    std::sort(keys.begin(), keys.end());

    ticker.stop();
    qapp.removeEventFilter(&watch);
    const bool problems = !TestSupport::Rec().messages.isEmpty() || !QFileInfo::exists(exportPath);
    const double fileMiB = QFileInfo(input).size() / 1048576.0;
    std::printf("RESULT drop_ms=%lld action_ms=%lld resize_ms=%lld export_ms=%lld total_ms=%lld gap_ms=%lld"
                " gap_end_ms=%lld idle_mib=%.1f peak_mib=%.1f file_mib=%.1f key_median_ms=%.1f key_max_ms=%.1f messages=%d\n",
                dropped - start, acted - dropped, resized - acted, exported - resized, exported - start, gap, gapEnd,
                idleKiB / 1024.0, peakKiB / 1024.0, fileMiB, keys[keys.size() / 2], keys.back(),
                int(TestSupport::Rec().messages.size()));
    for (const QString& m : TestSupport::Rec().messages)
        std::fprintf(stderr, "message: %s\n", qPrintable(m));
    std::fflush(stdout);
    TestSupport::StopProgram();
    return problems ? 1 : 0;
}
