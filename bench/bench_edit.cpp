// What a key costs in the output area of a long output, side by side with QPlainTextEdit
// holding the same text: the real main window makes the output of a generated file
// (Bench::MakeOutput); then at the top, the middle and the end of it a letter, Enter,
// Backspace and Undo are typed in turn, each handled and painted before the next, the two
// widgets taking rounds in turn. Prints the median and the slowest key of each widget at
// each place, and one letter typed right after the once-a-second readiness timer has read
// the whole text (QPlainTextEdit: after toPlainText, what the same timer would ask it).
//
//   bench_edit [LINES [ROUNDS]]      (1,000,000 lines, 25 rounds of four keys per place)
#include "BenchSupport.h"
#include "TestSupport.h"

#include "PlainTextView.h"
#include "TextArea.h"
#include "Window1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

struct Timing {
    double medianMs = 0, slowestMs = 0;
};

Timing Summary(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// One key, handled and painted.
double TimedKey(QAbstractScrollArea* target, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QElapsedTimer t;
    t.start();
    QTest::keyClick(target, key, modifiers);
    target->viewport()->repaint();
    return t.nsecsElapsed() / 1e6;
}

void Round(QAbstractScrollArea* target, std::vector<double>& ms)
{
    ms.push_back(TimedKey(target, Qt::Key_A));
    ms.push_back(TimedKey(target, Qt::Key_Return));
    ms.push_back(TimedKey(target, Qt::Key_Backspace));
    ms.push_back(TimedKey(target, Qt::Key_Z, Qt::ControlModifier));
}

}  // namespace

int main(int argc, char** argv)
{
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 25;
    QTemporaryDir home;
    TestSupport::PrepareHeadless(home);
    QApplication qapp(argc, argv);
    const QString input = home.path() + "/lines.txt";
    if (lines <= 0 || rounds <= 0 || !Bench::WriteLines(input, lines)) {
        std::fprintf(stderr, "usage: %s [LINES [ROUNDS]]\n", argv[0]);
        return 2;
    }
    class Window1* w = Bench::StartProgram();
    if (!w || !Bench::MakeOutput(w, input, lines))
        return 1;
    auto* view = qobject_cast<PlainTextView*>(w->OutputArea1()._Editor());
    if (!view || view->lineCount() < lines) {
        std::fprintf(stderr, "the output area holds %lld lines\n", view ? (long long)view->lineCount() : 0LL);
        TestSupport::StopProgram();
        return 1;
    }

    QElapsedTimer fill;
    fill.start();
    QPlainTextEdit qt;
    qt.setFont(view->font());
    qt.resize(view->size());
    qt.setHorizontalScrollBarPolicy(view->horizontalScrollBarPolicy());
    qt.setVerticalScrollBarPolicy(view->verticalScrollBarPolicy());
    qt.setPlainText(view->text());
    qt.show();
    if (!QTest::qWaitForWindowExposed(&qt)) {
        std::fprintf(stderr, "QPlainTextEdit did not show\n");
        TestSupport::StopProgram();
        return 1;
    }
    const qint64 fillMs = fill.elapsed();
    TestSupport::ProcessEvents();

    struct Place {
        const char* name;
        std::function<qsizetype()> pos;
    };
    const Place places[] = {
        {"top", [] { return qsizetype(0); }},
        {"middle", [&] { return qsizetype(qt.document()->findBlockByNumber(qt.document()->blockCount() / 2).position()); }},
        {"end", [&] { return view->text().size(); }},
    };
    for (const Place& p : places) {
        const qsizetype pos = p.pos();
        view->setCursorPosition(pos);
        QTextCursor c(qt.document());
        c.setPosition(int(pos));
        qt.setTextCursor(c);
        std::vector<double> ours, theirs;
        for (int r = 0; r < rounds; ++r) {
            Round(view, ours);
            Round(&qt, theirs);
        }
        w->Timer2_Action();
        const double oursAfterTimer = TimedKey(view, Qt::Key_A);
        (void)qt.toPlainText();
        const double theirsAfterTimer = TimedKey(&qt, Qt::Key_A);
        if (view->text() != qt.toPlainText()) {
            std::fprintf(stderr, "the texts differ after the keys at the %s\n", p.name);
            TestSupport::StopProgram();
            return 1;
        }
        const Timing a = Summary(ours), b = Summary(theirs);
        std::printf("RESULT lines=%d characters=%lld place=%s keys=%d this_median_ms=%.3f this_max_ms=%.3f"
                    " qt_median_ms=%.3f qt_max_ms=%.3f this_after_timer_ms=%.3f qt_after_timer_ms=%.3f qt_fill_ms=%lld\n",
                    lines, (long long)view->text().size(), p.name, int(ours.size()), a.medianMs, a.slowestMs,
                    b.medianMs, b.slowestMs, oursAfterTimer, theirsAfterTimer, fillMs);
        std::fflush(stdout);
    }
    TestSupport::StopProgram();
    return 0;
}
