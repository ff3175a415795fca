#pragma once
// A timer owned by a window; its Action runs on the event loop.

#include "Control.h"
#include <functional>

class QTimer;

class Timer : public Control {
public:
    // Modes: 0 off, 1 single, 2 multiple (repeating).
    static constexpr Int32 ModeOff = 0;
    static constexpr Int32 ModeSingle = 1;
    static constexpr Int32 ModeMultiple = 2;

    Timer();
    ~Timer() override;
    Int32 Mode() const { return mode_; }
    void SetMode(Int32 m);
    Int32 Period() const { return period_; }
    void SetPeriod(Int32 ms);
    void Reset();
    std::function<void()> Action;
    // The platform's timer: its timeout signal comes after Action has run.
    QTimer* _Timer() const { return timer_; }

private:
    void restart();
    QTimer* timer_;
    Int32 mode_ = ModeOff;
    Int32 period_ = 1000;
};
