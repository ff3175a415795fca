/*
 * Checks for a newer version, either from the Help menu or at open when enabled in settings. The
 * reply body must be exactly five characters, as must the running version; both then have their
 * dots removed and are compared as numbers, and the outcome is reported in a message box. A socket
 * failure reports a generic error instead.
 */
#include "Window1.h"

#include "App.h"
#include "Seams.h"
#include "Settings.h"
#include "Strings.h"

// The version check: the server's whole reply is the newest five-character version.

bool Window1::_HelpCheckUpdate_Action()
{
    UpdateCheck().Get(VersionCheckUrl());
    return false;
}

void Window1::UpdateCheck_Error(Int32)
{
    MsgBox("An error occured" + EndOfLine() + EndOfLine() + "Failed to check for new updates.");
}

void Window1::UpdateCheck_PageReceived(const String&, Int32, const InternetHeaders&, const String& content)
{
    const String running = App()->LongVersion();
    // Both strings must be exactly five characters long, such as "1.0.9"; any other length ends
    // the check with an error message.
    if (Len(running) != 5) {
        MsgBox("An error has occured." + EndOfLine() + EndOfLine() + "Failed to check for new updates...");
        return;
    }
    if (Len(content) != 5) {
        MsgBox("An error occured" + EndOfLine() + EndOfLine() + "Failed to check for new updates.");
        return;
    }
    // "1.0.9" against "1.1.0" compares 109 with 110.
    const double a = Val(ReplaceAll(running, ".", ""));
    const double b = Val(ReplaceAll(content, ".", ""));
    // Only a strictly larger server number reports an update; an equal number counts as up to
    // date.
    if (a < b)
        MsgBox(App()->AppTitle + " Version " + content + " is available.");
    else
        MsgBox("There is no update available.  You are currently running the latest version of " + App()->AppTitle);
}
