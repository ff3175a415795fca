#pragma once
// The program's pictures, read from the resources folder on first use and kept.
// Each returns nil while its file cannot be read; a later call tries again.

#include "Picture.h"

PicturePtr prefs();
PicturePtr DropboxFile100();
PicturePtr Icon_128();
PicturePtr Arrow();
PicturePtr Clear();
PicturePtr Delete();
PicturePtr Append();  // shares Delete's mask

PicturePtr prefs_mask();
PicturePtr DropboxFile100_mask();
PicturePtr Icon_128_mask();
PicturePtr Arrow_mask();
PicturePtr Clear_mask();
PicturePtr Delete_mask();

// Forgets every kept picture, so the next calls read the files again.
void _ResetPictureCaches();
