/*
 * Creates the program's four file types at start-up and drops them at shut-down. Two of them are
 * public variables, and the other two are reached through accessor functions. Rtf and
 * ApplicationText return nil until _Initialize has run.
 */
#include "FileTypes.h"

namespace FileTypes {
Ref<FileType> SpecialAny;
Ref<FileType> SpecialFolder;
static Ref<FileType> mRtf;
static Ref<FileType> mApplicationText;

Ref<FileType> Rtf() { return mRtf; }
Ref<FileType> ApplicationText() { return mApplicationText; }

static void make(Ref<FileType>& member, const String& name, const String& extensions, const String& macType,
                 const String& macCreator)
{
    // This replaces any type already held in member, so calling _Initialize a second time swaps in
    // fresh objects.
    member = std::make_shared<FileType>();
    member->SetName(name);
    member->SetExtensions(extensions);
    member->SetMacType(macType);
    member->SetMacCreator(macCreator);
    (void)member->Operator_Convert();  // registers it
}

void _Initialize()
{
    make(SpecialAny, "special/any", "????", "????", "");
    make(SpecialFolder, "special/folder", "", "fold", "MACS");
    make(mRtf, "application/rtf", ".rtf", "TEXT", "MSWD");
    make(mApplicationText, "application/text", ".1st;.nfo;.readme;readme", "TEXT", "text");
}

void _Release()
{
    SpecialAny.reset();
    SpecialFolder.reset();
    mRtf.reset();
    mApplicationText.reset();
}
}
