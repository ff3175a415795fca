#pragma once
// The program's named file types, registered once at start-up.

#include "FileType.h"

namespace FileTypes {
extern Ref<FileType> SpecialAny;
extern Ref<FileType> SpecialFolder;
// Plain-text and RTF files, the two types the drop area takes.
Ref<FileType> Rtf();
Ref<FileType> ApplicationText();

void _Initialize();
// Shut-down: releases the four types, which withdraws their registrations.
void _Release();
}
