// An exception the program's code lets escape never unwinds Qt: the framework keeps it,
// ends every event loop and the long loop it came through, and calls the program no more
// until the run has handed it to the last-resort handler. The real executable's side is in
// test_lifecycle.cpp.
#include "TestSupport.h"

#include "BackgroundTask.h"
#include "ProgramCall.h"
#include "Timer.h"

#include <QEventLoop>
#include <QTimer>

#include <stdexcept>

namespace {

std::string Message(std::exception_ptr e)
{
    try {
        if (e)
            std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    }
    return "(none)";
}

TEST(ProgramCall, ARaiseInALongLoopsYieldEndsThatLoop)
{
    Timer failing;
    failing.Action = [] { throw std::runtime_error("the timer failed"); };
    failing.SetPeriod(0);
    failing.SetMode(Timer::ModeSingle);
    bool finished = false;
    long passes = 0;
    EXPECT_FALSE(_CallProgram([&] {
        for (long i = 0; i < 100'000'000; ++i) {
            ++passes;
            BackgroundTask();
        }
        finished = true;
    }));
    EXPECT_FALSE(finished) << passes << " passes";
    // Nothing of the program runs while the run ends.
    bool called = false;
    EXPECT_FALSE(_CallProgram([&] { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_EQ(Message(_TakePendingException()), "the timer failed");
    EXPECT_FALSE(_ExceptionPending());
    EXPECT_TRUE(_CallProgram([&] { called = true; }));
    EXPECT_TRUE(called);
}

TEST(ProgramCall, ARaiseInANestedLoopEndsEveryLoop)
{
    QEventLoop outer;
    bool innerEnded = false;
    QTimer::singleShot(0, [&] {
        QEventLoop inner;
        QTimer::singleShot(0, [] { _CallProgram([] { throw std::runtime_error("inside"); }); });
        inner.exec();
        innerEnded = true;
    });
    // Should the loops not end, this ends the outer one with another code.
    QTimer::singleShot(30000, &outer, [&] { outer.exit(7); });
    EXPECT_EQ(outer.exec(), 1);
    EXPECT_TRUE(innerEnded);
    EXPECT_EQ(Message(_TakePendingException()), "inside");
}

}  // namespace
