/*
 * Wraps a QTimer that each setter restarts from the stored mode and period. On timeout, single
 * mode is switched off before Action runs through _CallProgram, so Action already sees ModeOff.
 */
#include "Timer.h"

#include "ProgramCall.h"

#include <QTimer>

Timer::Timer() : timer_(new QTimer)
{
    QObject::connect(timer_, &QTimer::timeout, [this] {
        if (mode_ == ModeSingle)
            mode_ = ModeOff;
        _CallProgram(Action);
    });
}

Timer::~Timer() { delete timer_; }

void Timer::SetMode(Int32 m)
{
    mode_ = m;
    restart();
}

void Timer::SetPeriod(Int32 ms)
{
    period_ = ms;
    restart();
}

void Timer::Reset() { restart(); }

void Timer::restart()
{
    timer_->stop();
    if (mode_ == ModeOff)
        return;
    timer_->setSingleShot(mode_ == ModeSingle);
    timer_->start(period_);
}
