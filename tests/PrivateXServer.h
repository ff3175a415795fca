#pragma once
// A real X11 display for the tests that need what the headless platform lacks (the X11
// selection, the accessibility bus): a private X server, and a test run again under it.

#include <QProcess>
#include <QString>

namespace TestSupport {

// A private X server (Xvfb) on a display number it chooses itself, so that parallel runs
// never collide. It ends with this object, or with the test program however that ends.
class PrivateXServer {
public:
    // Starts it and waits until it takes clients; Display() stays empty when it did not.
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;
    // ":N", for DISPLAY.
    QString Display() const { return display_; }
    static bool Installed();

private:
    QProcess server_;
    QString display_;
};

// For a test of what only a real window system has. In the ordinary headless run, it runs
// the current test again in a child of this test program, on the xcb platform under a
// private X server, fails the test with the child's output unless it passed there, and
// returns true: the caller returns. In that child it returns false and the test goes on;
// there the X server is meant to be there, so what the test finds missing is a fault.
// With the accessibility bus, the child runs in a D-Bus session of its own with Qt's
// accessibility on, so that Qt sends its accessibility events as a screen reader gets them.
// Without Xvfb (or D-Bus, when asked for) installed, the test is skipped.
enum class AccessibilityBus { Without, With };
bool RanUnderPrivateXServer(AccessibilityBus bus = AccessibilityBus::Without);

}
