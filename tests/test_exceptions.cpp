// An exception the program's code lets escape never unwinds Qt: the framework keeps it,
// ends every event loop and the long loop it came through, and calls the program no more
// until the run has handed it to the last-resort handler. The real executable's side is in
// test_lifecycle.cpp.
#include "TestSupport.h"

#include "BackgroundTask.h"
#include "Menus.h"
#include "ProgramCall.h"
#include "SaveAsDialog.h"
#include "Seams.h"
#include "Timer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <stdexcept>
#include <vector>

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

// A handler opens a nested loop and a timer raises inside it: the loop ends, the code
// after it never runs (no dialog answers "cancelled"), and the run ends with the timer's
// exception. The seams run the real message box, save dialog and menu here.
TEST(ProgramCall, ARaiseInsideANestedLoopUnwindsTheCodeThatOpenedIt)
{
    const Seams::Hooks recorders = Seams::Current();
    const Seams::Hooks real = Seams::Real();
    auto menu = std::make_shared<MenuItem>();
    menu->SetText("Edit");
    auto item = std::make_shared<MenuItem>();
    item->SetName("EditCopy");
    item->SetText("Copy");
    menu->Append(item);
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    const std::vector<Case> cases = {
        {"message box", [&] {
             Seams::Current().msgBox = real.msgBox;
             MsgBox("Working");
         }},
        {"save dialog", [&] {
             Seams::Current().saveDialog = real.saveDialog;
             SaveAsDialog dialog;
             dialog.PromptText = "Save as";
             dialog.ShowModalWithin(nullptr);
         }},
        {"pop-up menu", [&] {
             Seams::Current().popUp = real.popUp;
             menu->PopUp();
         }},
        {"long loop", [] {
             for (long i = 0; i < 100'000'000; ++i)
                 BackgroundTask();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Timer failing;
        failing.Action = [] { throw std::runtime_error("the timer failed"); };
        failing.SetPeriod(0);
        bool after = false;
        QTimer::singleShot(0, [&] {
            _CallProgram([&] {
                failing.SetMode(Timer::ModeSingle);
                c.open();
                after = true;
            });
        });
        // Should the loops not end, this ends the run with another code.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        guard.start(30000);
        // The program's own run: an ended run lets no loop start until the next one.
        EXPECT_EQ(QCoreApplication::exec(), 1);
        EXPECT_FALSE(after);
        EXPECT_EQ(Message(_TakePendingException()), "the timer failed");
        Seams::Current() = recorders;
    }
}

}  // namespace
