/*
 * Maps a screen index to the available geometry of that Qt screen, and each accessor looks it up
 * afresh.
 */
#include "Screen.h"

#include <QGuiApplication>
#include <QScreen>

static QRect available(Int32 index)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* s = nullptr;
    // Index 0 is the primary screen rather than screens[0]; a negative or too-large index yields
    // an empty rectangle, so every accessor returns 0.
    if (index == 0)
        s = QGuiApplication::primaryScreen();
    else if (index > 0 && index < screens.size())
        s = screens[index];
    return s ? s->availableGeometry() : QRect();
}

Int32 ScreenInfo::AvailableLeft() const { return available(index_).x(); }
Int32 ScreenInfo::AvailableTop() const { return available(index_).y(); }
Int32 ScreenInfo::AvailableWidth() const { return available(index_).width(); }
Int32 ScreenInfo::AvailableHeight() const { return available(index_).height(); }

ScreenInfo Screen(Int32 index) { return ScreenInfo(index); }
