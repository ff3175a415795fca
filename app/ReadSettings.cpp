#include "App.h"

#include "Placement.h"
#include "Preferences.h"
#include "Strings.h"
#include "Window1.h"
#include "WindowP.h"

#include <exception>

// Reads the preferences file and places the windows. A broken file must never stop
// the program from starting, so any failure ends the reading quietly.
void App::ReadSettings()
{
    try {
        Preferences prefs;
        if (dFdr2 && !prefs.Read(dFdr2))
            return;
        MyText01 = prefs.left;
        MyText02 = prefs.top;
        MyText03 = prefs.updateCheck;

        if (MyText01.isEmpty() && MyText02.isEmpty()) {
            const WindowPosition pos = DefaultWindowPosition();
            prefs.left = Str(pos.left);
            prefs.top = Str(pos.top);
        }
        class Window1* main = Window1();
        main->SetLeft(ToInt32(Val(prefs.left)));
        main->SetTop(ToInt32(Val(prefs.top)));
        WindowP()->ShowPreferences(prefs);
    } catch (const std::exception&) {
    } catch (...) {
    }
}
