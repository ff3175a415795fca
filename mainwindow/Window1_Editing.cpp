#include "Window1.h"

#include "App.h"
#include "Controls.h"
#include "FileTypes.h"
#include "Listbox.h"
#include "SaveAsDialog.h"
#include "Seams.h"
#include "Strings.h"
#include "TextArea.h"
#include "TextStreams.h"

void Window1::Canvas1_Open()
{
    Canvas1().AcceptFileDrop(FileTypes::Rtf()->Operator_Convert());
    Canvas1().AcceptFileDrop(FileTypes::ApplicationText()->Operator_Convert());
}

void Window1::Canvas1_DropObject(DragItem& obj, Int32)
{
    MyList = obj.FolderItem();
    if (!MyList) {
        SetTitle(App()->AppTitle);
        return;
    }
    SetTitle(App()->AppTitle + ": " + MyList->DisplayName());
    if (!MyList->Exists())
        return;
    Ref<TextInputStream> in = MyList->OpenAsTextFile();
    if (!in) {
        // A folder, a pipe or an unreadable file must not look loaded.
        Beep();
        MsgBox("Could not read the file.");
        return;
    }
    Listbox& list = Listbox1();
    while (!in->EndOfFile()) {
        const String line = in->ReadLine();
        // The line ending a row would get first goes with the trim anyway: not added,
        // so no temporary text is made per line.
        list.AddRow(Trim(line));
        BackgroundTask();
    }
    const bool failed = in->ReadError();
    in->Close();
    if (failed) {
        Beep();
        MsgBox("Could not read the file.");
    }
}

void Window1::GoButton1_Action()
{
    bool addMode = GoButton1().Caption() == "Tarlowen";
    if (addMode && !RadioButton1(0).Value() && !RadioButton1(1).Value()) {
        Beep();
        return;
    }
    if (!MyList) {
        Beep();
        MsgBox("Import a text file.");
        return;
    }
    if (AddField1().Text().isEmpty()) {
        Beep();
        MsgBox("Define a phrase to add.");
        return;
    }
    if (Listbox1().ListCount() == 0) {
        Beep();
        MsgBox("The list is empty.");
        return;
    }
    OutputArea1().SetText("");
    addMode = GoButton1().Caption() == "Tarlowen";
    // The controls are looked up once, not on every pass of a loop over a million rows.
    Listbox& list = Listbox1();
    TextField& field = AddField1();
    TextArea& output = OutputArea1();
    // Each output line goes in as its parts, one after the other: no temporary text per row.
    const String lineEnd = EndOfLine();
    if (addMode) {
        const bool atBeginning = RadioButton1(0).Value();
        for (Int32 i = 0; i <= list.ListCount() - 1; ++i) {
            const String phrase = field.Text();
            const String row = list.Cell(i, 0);
            if (atBeginning) {
                output.AppendText(phrase);
                output.AppendText(row);
            } else {
                output.AppendText(row);
                output.AppendText(phrase);
            }
            output.AppendText(lineEnd);
            BackgroundTask();
        }
    } else {
        for (Int32 i = 0; i <= list.ListCount() - 1; ++i) {
            const String row = list.Cell(i, 0);
            const String phrase = field.Text();
            if (InStr(row, phrase) != 0)
                output.AppendText(Replace(row, phrase, ""));
            else
                output.AppendText(row);
            output.AppendText(lineEnd);
            BackgroundTask();
        }
    }
}

void Window1::ExportButton1_Action()
{
    SaveAsDialog dialog;
    dialog.PromptText = "Save";
    dialog.SuggestedFileName = "Output.txt";
    FolderItemPtr file = dialog.ShowModalWithin(this);
    if (!file)
        return;
    const String failure = "Export Error" + EndOfLine() + EndOfLine() + "Could not create the query file.";
    Ref<TextOutputStream> out = file->CreateTextFile();
    if (!out) {
        Beep();
        MsgBox(failure);
        return;
    }
    out->WriteLine(Trim(OutputArea1().Text()));
    // A write that fails (disk full) must not pass for a saved file; the old file stays.
    if (!out->Close()) {
        Beep();
        MsgBox(failure);
    }
}
