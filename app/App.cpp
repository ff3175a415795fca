#include "App.h"

#include "Settings.h"
#include "TextStreams.h"

class App* App()
{
    return static_cast<class App*>(_RuntimeApp());
}

// A fresh account may not have the data home itself yet (~/.local/share).
static void CreateWithParents(const FolderItemPtr& folder)
{
    if (!folder || folder->Exists())
        return;
    CreateWithParents(folder->Parent());
    folder->CreateAsFolder();
}

void App::Event_Close() { Quit(0); }

void App::Event_Open()
{
    SetAutoQuit(true);
    AppTitle = "Tarlowen";
    FolderItemPtr appData = SpecialFolder::ApplicationData();
    dFdr = appData ? appData->Child(AppTitle) : nullptr;
    if (dFdr) {
        if (dFdr->Exists()) {
            dFdr2 = dFdr->Child("Preferences.txt");
        } else {
            // An empty preferences file is made only together with a new data folder.
            CreateWithParents(dFdr);
            dFdr2 = dFdr->Child("Preferences.txt");
            if (dFdr2) {
                if (Ref<TextOutputStream> out = dFdr2->CreateTextFile())
                    out->Close();
            }
        }
    }
    ReadSettings();
}

void App::Event_NewDocument() {}

String App::LongVersion() const { return ProgramVersion(); }

bool App::_FileNew_Action()
{
    NewDocument();
    return false;
}
