/*
 * Reads and writes the three preference lines through text streams. Read overwrites the fields one
 * group at a time, and Write puts them back in the same order.
 */
#include "Preferences.h"

#include "BackgroundTask.h"
#include "Strings.h"
#include "TextStreams.h"

// The update check is on only when Val reads the text as 1.
bool Preferences::UpdateCheckOn() const { return Val(updateCheck) == 1.0; }

bool Preferences::Read(const FolderItemPtr& file)
{
    if (!file || !file->Exists())
        return false;
    const Ref<TextInputStream> in = file->OpenAsTextFile();
    if (!in)
        return false;
    // The end is looked for only before a group, never inside one.
    while (!in->EndOfFile()) {
        left = Trim(in->ReadLine() + EndOfLine());
        top = Trim(in->ReadLine() + EndOfLine());
        updateCheck = Trim(in->ReadLine() + EndOfLine());
        BackgroundTask();
    }
    in->Close();
    return true;
}

bool Preferences::Write(const FolderItemPtr& file) const
{
    if (!file)
        return false;
    const Ref<TextOutputStream> out = file->CreateTextFile();
    if (!out)
        return false;
    out->WriteLine(Trim(left));
    out->WriteLine(Trim(top));
    out->WriteLine(Trim(updateCheck));
    // The result is Close's, so a write that fails only at closing still returns false.
    return out->Close();
}
