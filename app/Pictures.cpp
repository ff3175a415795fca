/*
 * Serves each picture from a file-level cache entry, which reads its file from the resources
 * folder on the first call and keeps it. A picture's entry carries a pointer to its mask's getter,
 * so reading a picture can also read the mask through the mask's own cache entry. The mask entries
 * carry no mask. _ResetPictureCaches empties all thirteen entries, so the next calls read the
 * files again.
 */
#include "Pictures.h"

#include "FolderItem.h"

namespace {
// One entry: a file name, an optional mask getter and the picture once read. picture stays nil
// while reading fails, so Get tries again on each call.
struct CachedPicture {
    const char* fileName;
    PicturePtr (*mask)();  // nil for the masks themselves
    PicturePtr picture;

    PicturePtr Get()
    {
        if (picture)
            return picture;
        const FolderItemPtr resources = ResourcesFolder();
        // Without a resources folder, this returns the still-nil picture and reads nothing.
        if (!resources)
            return picture;
        const FolderItemPtr file = resources->Child(fileName);
        // A missing child or an unreadable file leaves picture nil, and the mask step is then
        // skipped.
        picture = file ? file->OpenAsPicture() : nullptr;
        // Kept before the mask goes on, and kept even when the mask cannot be read:
        // an opaque picture is better than none.
        if (picture && mask)
            picture->Mask(true)->Graphics()->DrawPicture(mask(), 0, 0, -10000, -10000, 0, 0, -10000, -10000);
        return picture;
    }
};

CachedPicture prefsCache{"prefs.png", prefs_mask, nullptr};
CachedPicture dropboxCache{"DropboxFile100.png", DropboxFile100_mask, nullptr};
CachedPicture iconCache{"Icon_128.tif", Icon_128_mask, nullptr};
CachedPicture arrowCache{"Arrow.png", Arrow_mask, nullptr};
CachedPicture clearCache{"Clear.png", Clear_mask, nullptr};
CachedPicture deleteCache{"Delete.png", Delete_mask, nullptr};
// Append takes Delete's mask because it has no mask file of its own.
CachedPicture appendCache{"Append.png", Delete_mask, nullptr};

CachedPicture prefsMaskCache{"prefs_mask.jpg", nullptr, nullptr};
CachedPicture dropboxMaskCache{"DropboxFile100_mask.jpg", nullptr, nullptr};
CachedPicture iconMaskCache{"Icon_128_mask.jpg", nullptr, nullptr};
CachedPicture arrowMaskCache{"Arrow_mask.jpg", nullptr, nullptr};
CachedPicture clearMaskCache{"Clear_mask.jpg", nullptr, nullptr};
CachedPicture deleteMaskCache{"Delete_mask.jpg", nullptr, nullptr};
}  // namespace

PicturePtr prefs() { return prefsCache.Get(); }
PicturePtr DropboxFile100() { return dropboxCache.Get(); }
PicturePtr Icon_128() { return iconCache.Get(); }
PicturePtr Arrow() { return arrowCache.Get(); }
PicturePtr Clear() { return clearCache.Get(); }
PicturePtr Delete() { return deleteCache.Get(); }
PicturePtr Append() { return appendCache.Get(); }

PicturePtr prefs_mask() { return prefsMaskCache.Get(); }
PicturePtr DropboxFile100_mask() { return dropboxMaskCache.Get(); }
PicturePtr Icon_128_mask() { return iconMaskCache.Get(); }
PicturePtr Arrow_mask() { return arrowMaskCache.Get(); }
PicturePtr Clear_mask() { return clearMaskCache.Get(); }
PicturePtr Delete_mask() { return deleteMaskCache.Get(); }

void _ResetPictureCaches()
{
    for (CachedPicture* c : {&prefsCache, &dropboxCache, &iconCache, &arrowCache, &clearCache, &deleteCache,
                             &appendCache, &prefsMaskCache, &dropboxMaskCache, &iconMaskCache, &arrowMaskCache,
                             &clearMaskCache, &deleteMaskCache})
        c->picture.reset();
}
