#include "ProgramCall.h"

#include <QCoreApplication>
#include <QThread>
#include <utility>

namespace {
std::exception_ptr g_pending;

// Keeps it pending: the run still ends with it.
void raisePending()
{
    if (g_pending)
        std::rethrow_exception(g_pending);
}
}

bool _CallProgram(const std::function<void()>& f)
{
    if (g_pending)
        return false;
    if (!f)
        return true;
    try {
        f();
        return true;
    } catch (...) {
        if (!g_pending)
            g_pending = std::current_exception();
        // Ends the innermost loop and every one below it, as an escaping exception would.
        if (QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0)
            QCoreApplication::exit(1);
        return false;
    }
}

bool _ExceptionPending() { return bool(g_pending); }

void _RunNestedLoop(const std::function<void()>& loop)
{
    raisePending();
    loop();
    raisePending();
}

std::exception_ptr _TakePendingException() { return std::exchange(g_pending, nullptr); }
