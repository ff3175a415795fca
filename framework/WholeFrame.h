#pragma once
// Works around Qt 6.4's frames at fractional display scales (125-175 %): a QFrame's
// border is drawn at fractional device pixels, so its right and bottom lines are clipped
// away or covered by a scroll area's viewport and scroll bars, and the control shows an
// open box. Scroll-area controls get the fix by themselves (RectControl); other frames
// ask for it here.

class QFrame;

// Keeps the frame whole: an overlay redraws it on the whole device pixels inside the
// widget, above its children, whenever the frame paints at a fractional scale.
void _KeepFrameWhole(QFrame* frame);
