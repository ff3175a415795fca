#pragma once
// The application object: the product name, the data folder and its preferences file,
// and the values the windows share.

#include "Application.h"

class App : public Application {
public:
    FolderItemPtr dFdr;   // the data folder; nil when the application-data folder is unavailable
    FolderItemPtr dFdr2;  // Preferences.txt inside it
    String AppTitle;
    String MyText01;  // preference lines as read: left, top, update check
    String MyText02;
    String MyText03;
    Int32 AppLeft = 0;  // the main window's geometry when it opened
    Int32 AppTop = 0;
    Int32 AppWidth = 0;

    void Event_Close() override;
    void Event_Open() override;
    void Event_NewDocument() override;
    bool _FileNew_Action();
    // The program's version, five characters ("1.0.0").
    String LongVersion() const;

private:
    void ReadSettings();
};

// The one application object.
App* App();
