#pragma once
// The screens. Screen(0) is the main screen.

#include "Types.h"

class ScreenInfo {
public:
    explicit ScreenInfo(Int32 index) : index_(index) {}
    // The area windows may use: the screen less the system's bars and docks.
    Int32 AvailableLeft() const;
    Int32 AvailableTop() const;
    Int32 AvailableWidth() const;
    Int32 AvailableHeight() const;

private:
    Int32 index_;
};

ScreenInfo Screen(Int32 index);
