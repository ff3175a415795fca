// Drives the real main window offscreen as a user would, on one generated file and in one
// mode, and prints how long each stage took, how often the window painted and the peak
// memory. bench/run starts it once per file and mode, so the peak is that run's own.
//
//   bench_mainwindow FILE begin|end|delete PHRASE EXPORT_PATH
#include "Application.h"
#include "BenchSupport.h"
#include "TestSupport.h"

#include "Controls.h"
#include "Listbox.h"
#include "TextArea.h"
#include "Toolbar.h"
#include "Toolbar1.h"
#include "Window1.h"

#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

struct Stage {
    const char* name;
    qint64 from = 0, to = 0;
    double ms() const { return double(to - from); }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s FILE begin|end|delete PHRASE EXPORT_PATH\n", argv[0]);
        return 2;
    }
    QTemporaryDir home;
    TestSupport::PrepareHeadless(home);
    QApplication qapp(argc, argv);
    const QString input = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QByteArray mode = argv[2];
    const QString phrase = QString::fromLocal8Bit(argv[3]);
    const QString exportPath = QFileInfo(QString::fromLocal8Bit(argv[4])).absoluteFilePath();
    if (mode != "begin" && mode != "end" && mode != "delete") {
        std::fprintf(stderr, "unknown mode %s\n", mode.constData());
        return 2;
    }

    class Window1* w = Bench::StartProgram();
    if (!w)
        return 1;
    const long idleKiB = Bench::StatusKiB("VmRSS");

    Bench::PaintClock counter;
    qapp.installEventFilter(&counter);
    auto now = [&counter] { return counter.Now(); };
    QAbstractItemView* listView = w->Listbox1()._View();
    QWidget* editor = w->OutputArea1()._Editor();
    auto showNow = [](QWidget* widget) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
            area->viewport()->repaint();
        else
            widget->repaint();
    };

    // Drop: until the list's view holds every row and has shown them.
    Stage drop{"drop"};
    drop.from = now();
    if (!TestSupport::DropFiles(w->Canvas1(), {input})) {
        std::fprintf(stderr, "the drop was refused\n");
        TestSupport::StopProgram();
        return 1;
    }
    const int rows = w->Listbox1().ListCount();
    TestSupport::WaitFor([&] { return listView->model()->rowCount() == rows; }, 600000);
    showNow(listView);
    drop.to = now();
    const long dropPeakKiB = Bench::StatusKiB("VmHWM");

    // The user's choices: a position, the phrase, the mode.
    // On the indicator: the middle of the control may lie past a short caption.
    QRadioButton* radio = w->RadioButton1(mode == "end" ? 1 : 0)._Button();
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
    TestSupport::TypeText(w->AddField1(), phrase);
    if (mode == "delete") {
        // The toolbar's own Delete button; a program whose switch does not work fails here.
        Toolbar1& bar = w->Toolbar1();
        auto* button = qobject_cast<QToolButton*>(bar._ToolBar()->widgetForAction(bar.ToolItemDelete->_Action()));
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
        TestSupport::ProcessEvents();
        if (w->GoButton1().Caption() != "Brisquel") {
            std::fprintf(stderr, "the toolbar's Delete did not switch to the delete mode\n");
            TestSupport::StopProgram();
            return 1;
        }
    }
    TestSupport::ProcessEvents();
    w->Timer1_Action();
    if (!w->GoButton1().Enabled()) {
        std::fprintf(stderr, "the action button stays disabled\n");
        TestSupport::StopProgram();
        return 1;
    }

    // Action: until the output area has all the text and has shown it.
    Stage action{"action"};
    action.from = now();
    w->GoButton1().Push();
    TestSupport::ProcessEvents();
    w->OutputArea1()._Flush();
    showNow(editor);
    action.to = now();
    const long actionPeakKiB = Bench::StatusKiB("VmHWM");

    // What the once-a-second readiness timer costs on the full output.
    QElapsedTimer textRead;
    textRead.start();
    w->Timer2_Action();
    const double timerMs = textRead.nsecsElapsed() / 1e6;

    // Export: until the file is closed.
    TestSupport::Rec().nextSaveAnswer = exportPath;
    Stage exportStage{"export"};
    exportStage.from = now();
    w->ExportButton1().Push();
    exportStage.to = now();
    const long peakKiB = Bench::StatusKiB("VmHWM");

    const bool problems = !TestSupport::Rec().messages.isEmpty();
    const Bench::Paints dropPaints = counter.Between(drop.from, drop.to);
    if (qEnvironmentVariableIsSet("BENCH_PAINTS")) {
        for (qint64 t : counter.paints)
            if (t >= drop.from && t <= action.to)
                std::fprintf(stderr, "%s %lld\n", t <= drop.to ? "drop" : "action",
                             t - (t <= drop.to ? drop.from : action.from));
    }
    const Bench::Paints actionPaints = counter.Between(action.from, action.to);
    const double total = drop.ms() + action.ms() + exportStage.ms();
    const double fileMiB = QFileInfo(input).size() / 1048576.0;

    std::printf("RESULT rows=%d mode=%s drop_ms=%.0f action_ms=%.0f export_ms=%.0f total_ms=%.0f"
                " timer2_ms=%.1f idle_mib=%.1f peak_mib=%.1f drop_peak_mib=%.1f action_peak_mib=%.1f file_mib=%.1f"
                " drop_paints=%d drop_gap_ms=%lld action_paints=%d action_gap_ms=%lld"
                " drop_gap_end_ms=%lld action_gap_end_ms=%lld messages=%d\n",
                rows, mode.constData(), drop.ms(), action.ms(), exportStage.ms(), total, timerMs,
                idleKiB / 1024.0, peakKiB / 1024.0, dropPeakKiB / 1024.0, actionPeakKiB / 1024.0, fileMiB, dropPaints.count, qint64(dropPaints.longestGap), actionPaints.count,
                qint64(actionPaints.longestGap), qint64(dropPaints.gapEnd), qint64(actionPaints.gapEnd),
                int(TestSupport::Rec().messages.size()));
    if (problems)
        for (const QString& m : TestSupport::Rec().messages)
            std::fprintf(stderr, "message: %s\n", qPrintable(m));
    std::fflush(stdout);
    TestSupport::StopProgram();
    return problems ? 1 : 0;
}
