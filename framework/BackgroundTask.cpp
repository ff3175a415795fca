#include "BackgroundTask.h"

#include "ProgramCall.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <utility>

namespace {
bool g_inLoop = false;       // a loop has yielded; control has not been back in its event loop since
int g_loopLevel = 0;         // the event-loop level the loop's handler runs in
int g_yieldDepth = 0;        // inside a loop's own processEvents
bool g_checkAfterYield = false;
bool g_busyShown = false;
QList<std::function<void()>> g_whenIdle;
QPointer<QTimer> g_idleTimer;

void idleCheck();

void armIdleCheck(int ms)
{
    if (!g_idleTimer) {
        g_idleTimer = new QTimer(qApp);
        g_idleTimer->setSingleShot(true);
        QObject::connect(g_idleTimer, &QTimer::timeout, idleCheck);
    }
    if (!g_idleTimer->isActive() || g_idleTimer->remainingTime() > ms)
        g_idleTimer->start(ms);
}

// Fires once control is back in an event loop. Inside the loop's own yield the loop is not
// over: look again when that yield returns. In a message box the handler opened after its
// loop, look again a little later. Neither spins, so a message box costs no CPU.
void idleCheck()
{
    if (g_inLoop) {
        if (g_yieldDepth > 0) {
            g_checkAfterYield = true;
            return;
        }
        if (QThread::currentThread()->loopLevel() > g_loopLevel) {
            armIdleCheck(50);
            return;
        }
        g_inLoop = false;
        if (g_busyShown) {
            QApplication::restoreOverrideCursor();
            g_busyShown = false;
        }
    }
    const QList<std::function<void()>> due = std::exchange(g_whenIdle, {});
    for (const auto& f : due)
        _CallProgram(f);
}

struct Yield {
    Yield() { ++g_yieldDepth; }
    ~Yield()
    {
        if (--g_yieldDepth == 0 && g_checkAfterYield) {
            g_checkAfterYield = false;
            armIdleCheck(0);
        }
    }
    Yield(const Yield&) = delete;
    Yield& operator=(const Yield&) = delete;
};

}

void _DropIdleWork() { g_whenIdle.clear(); }

bool _LongLoopRunning()
{
    // Between two yields nothing is delivered, so an event that comes with no yield under
    // way and no message box above the loop's level comes after its handler returned.
    return g_inLoop && (g_yieldDepth > 0 || QThread::currentThread()->loopLevel() > g_loopLevel);
}

void _WhenIdle(std::function<void()> f)
{
    g_whenIdle << std::move(f);
    armIdleCheck(0);
}

void BackgroundTask()
{
    static QElapsedTimer sincePaint;
    static QElapsedTimer loopStart;
    static unsigned calls = 0;
    // Reading a clock a million times is cheap, but not free: look every 64 passes.
    if ((++calls & 63) != 0)
        return;
    if (!g_inLoop) {
        // A long loop has begun: show at once what it changed so far, then every 50 ms.
        g_inLoop = true;
        g_loopLevel = QThread::currentThread()->loopLevel();
        loopStart.start();
        armIdleCheck(0);
    } else if (sincePaint.elapsed() < 50) {
        return;
    }
    if (!g_busyShown && loopStart.elapsed() > 300) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        g_busyShown = true;
    }
    // Timers and paints, but no clicks or keys: the loop's handler must not be re-entered.
    // Closes and drops still come through; windows and controls hold them back while
    // _LongLoopRunning. Measured from the start of the last yield, so the window repaints
    // every 50 ms however long a yield takes.
    sincePaint.restart();
    const Yield yield;
    // A handler that raises in the yield ends the long loop with it.
    _RunNestedLoop([] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Updates the pass above asked for are painted now, not a pass later.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    });
}
