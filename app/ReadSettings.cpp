#include "App.h"

#include "Controls.h"
#include "Placement.h"
#include "Strings.h"
#include "TextStreams.h"
#include "Window1.h"
#include "WindowP.h"

#include <exception>

// Reads the preferences file and places the windows. A broken file must never stop
// the program from starting, so any failure ends the reading quietly.
void App::ReadSettings()
{
    try {
        if (dFdr2) {
            if (!dFdr2->Exists())
                return;
            const Ref<TextInputStream> in = dFdr2->OpenAsTextFile();
            if (!in)
                return;
            // Groups of three lines; the last group wins. A line past the end reads as "".
            while (!in->EndOfFile()) {
                MyText01 = Trim(in->ReadLine() + EndOfLine());
                MyText02 = Trim(in->ReadLine() + EndOfLine());
                MyText03 = Trim(in->ReadLine() + EndOfLine());
                BackgroundTask();
            }
            in->Close();
        }

        class Window1* main = Window1();
        if (MyText01.isEmpty() && MyText02.isEmpty()) {
            const WindowPosition pos = DefaultWindowPosition();
            main->SetLeft(pos.left);
            main->SetTop(pos.top);
            class WindowP* prefs = WindowP();
            prefs->SetLeft(pos.left);
            prefs->SetTop(pos.top);
            prefs->ExField1().SetText(Str(pos.left));
            prefs->ExField2().SetText(Str(pos.top));
        } else {
            const Int32 left = ToInt32(Val(MyText01));
            const Int32 top = ToInt32(Val(MyText02));
            main->SetLeft(left);
            main->SetTop(top);
            class WindowP* prefs = WindowP();
            prefs->SetLeft(left);
            prefs->SetTop(top);
            prefs->ExField1().SetText(MyText01);
            prefs->ExField2().SetText(MyText02);
        }
        WindowP()->CheckBox1().SetValue(Val(MyText03) == 1.0);
    } catch (const std::exception&) {
    } catch (...) {
    }
}
