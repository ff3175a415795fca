#pragma once
// What the benchmarks share: a generated input, the action, and what they measure besides
// time (the process's memory and the paints of the window).

#include "Controls.h"
#include "Listbox.h"
#include "TestSupport.h"
#include "TextArea.h"
#include "Window1.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QList>
#include <QObject>
#include <QRadioButton>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <vector>

namespace Bench {

// About 30 characters a line, as bench/run's files.
inline bool WriteLines(const QString& path, int lines)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const char* const words[] = {"alpha", "bravo", "delta", "gamma", "kilo", "lima", "oscar", "tango"};
    QByteArray chunk;
    for (int i = 1; i <= lines; ++i) {
        chunk += QByteArray::number(i).rightJustified(7, '0') + ' ' + words[i % 8] + " item " + words[i / 8 % 8] +
                 " col" + QByteArray::number(i % 997) + '\n';
        if (chunk.size() > (1 << 20) || i == lines) {
            if (f.write(chunk) != chunk.size())
                return false;
            chunk.clear();
        }
    }
    return f.flush();
}

// Starts the program as its own start-up does, with the seams recording, and lets it
// settle; its main window, or nullptr (said on stderr) when none opened.
inline class Window1* StartProgram()
{
    TestSupport::InstallRecorders();
    TestSupport::StartProgram();
    TestSupport::ProcessEvents(200);
    class Window1* w = Window1();
    if (!w)
        std::fprintf(stderr, "no main window\n");
    return w;
}

// The readiness check as its timer runs it, then the action button; false (said on stderr,
// the program stopped) when the button stays disabled. The output may still be pending.
inline bool PushAction(class Window1* w)
{
    w->Timer1_Action();
    if (!w->GoButton1().Enabled()) {
        std::fprintf(stderr, "the action button stays disabled\n");
        TestSupport::StopProgram();
        return false;
    }
    w->GoButton1().Push();
    return true;
}

// The output of the lines in input as the user makes it: the file dropped, Beginning
// chosen on the radio button's indicator, the phrase "re" typed, the action pushed and its
// output shown. False (said on stderr, the program stopped) when any of it fails.
inline bool MakeOutput(class Window1* w, const QString& input, int lines)
{
    if (!TestSupport::DropFiles(w->Canvas1(), {input})) {
        std::fprintf(stderr, "the drop was refused\n");
        TestSupport::StopProgram();
        return false;
    }
    TestSupport::WaitFor([&] { return w->Listbox1().ListCount() == lines; }, 600000);
    QRadioButton* radio = w->RadioButton1(0)._Button();
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
    TestSupport::TypeText(w->AddField1(), "re");
    TestSupport::ProcessEvents();
    if (!PushAction(w))
        return false;
    TestSupport::ProcessEvents();
    w->OutputArea1()._Flush();
    TestSupport::ProcessEvents();
    return true;
}

// Kilobytes from /proc/self/status ("VmRSS", "VmHWM").
inline long StatusKiB(const char* key)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray want = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(want))
            return line.mid(want.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The paints in a stretch of time and the longest stretch without one, the ends included;
// end: where the longest stretch ended, in ms from the stretch's start.
struct Paints {
    int count = 0;
    qint64 longestGap = 0;
    qint64 gapEnd = 0;
};

// Records the times of real paints (an update request that paints nothing is no frame on
// screen) of the watched widgets, or of every widget when none is named.
class PaintClock : public QObject {
public:
    QElapsedTimer clock;
    std::vector<qint64> paints;  // ms since the clock started
    QList<QObject*> watched;
    PaintClock() { clock.start(); }
    qint64 Now() const { return clock.elapsed(); }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && o->isWidgetType() && (watched.isEmpty() || watched.contains(o)))
            paints.push_back(clock.elapsed());
        return false;
    }

    Paints Between(qint64 from, qint64 to) const
    {
        Paints p;
        qint64 last = from;
        auto stretch = [&](qint64 t) {
            if (t - last > p.longestGap) {
                p.longestGap = t - last;
                p.gapEnd = t - from;
            }
        };
        for (qint64 t : paints) {
            if (t < from || t > to)
                continue;
            ++p.count;
            stretch(t);
            last = t;
        }
        stretch(to);
        return p;
    }
};

}
