// Pictures: reading, masks as transparency, and the program's kept pictures.
#include "FolderItem.h"
#include "Picture.h"
#include "Pictures.h"
#include "TestSupport.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The read log holds one entry per attempt to read a file. A missing file is counted too, as the
// missing-picture test shows.
int Reads(const QString& fileName) { return _PictureReadLog().count(fileName); }

// Alpha of one pixel of the picture's composed image, where the mask has already been turned into
// transparency.
int AlphaAt(const PicturePtr& pic, int x, int y) { return qAlpha(Deref(pic)._Image().pixel(x, y)); }

// 48 x 16: black, mid grey and white columns, each a whole number of 8-pixel JPEG
// blocks so the compression leaves the values alone.
QImage ThreeBandMask()
{
    // Columns 0–15 are black, 16–31 grey 128 and 32–47 white. As a mask this gives alpha 255,
    // about 127 and 0, as MaskGreyBecomesAlpha checks at x = 8, 24 and 40.
    QImage m(48, 16, QImage::Format_Grayscale8);
    m.fill(0);
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 48; ++x)
            m.setPixel(x, y, x < 32 ? qRgb(128, 128, 128) : qRgb(255, 255, 255));
    return m;
}

QImage Solid(int w, int h, QColor c)
{
    // RGB32 has no alpha channel, so any transparency seen later can only come from a mask.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Resets the caches and the read log before each test, so read counts start at zero and no picture
// survives from an earlier test.
class PicturesTest : public testing::Test {
protected:
    void SetUp() override
    {
        _ResetPictureCaches();
        _ClearPictureReadLog();
    }
    void TearDown() override
    {
        _SetExecutableFileForTesting("");
        _ResetPictureCaches();
    }

    // Points the program at an empty resources folder of our own.
    void UseOwnResources()
    {
        ASSERT_TRUE(tmp_.isValid());
        // With the executable placed in tmp/bin, the pictures below are read from tmp/Resources,
        // the folder these helpers write into.
        _SetExecutableFileForTesting(tmp_.path() + "/bin/prog");
        ASSERT_TRUE(QDir().mkpath(Res()));
    }
    QString Res() const { return tmp_.path() + "/Resources"; }
    void Save(const QString& name, const QImage& img, const char* format)
    {
        // Quality 100 keeps JPEG loss as small as the format allows.
        ASSERT_TRUE(img.save(Res() + "/" + name, format, 100)) << name.toStdString();
    }
    // 48 × 16, the size of ThreeBandMask, so mask columns line up with picture columns.
    void SavePicture(const QString& name) { Save(name, Solid(48, 16, Qt::red), "PNG"); }
    void SaveMask(const QString& name) { Save(name, ThreeBandMask(), "JPEG"); }

    QTemporaryDir tmp_;
};

// ---- Picture and Graphics on their own ----

TEST(Picture, MaskStartsOpaqueAndIsTheSameEachTime)
{
    Picture pic(Solid(5, 4, Qt::blue));
    // Mask(false) only reports an existing mask and never makes one.
    EXPECT_EQ(pic.Mask(false), nullptr);
    EXPECT_EQ(AlphaAt(std::make_shared<Picture>(Solid(5, 4, Qt::blue)), 2, 2), 255);

    // Mask(true) makes the mask the first time. Afterwards both calls return that same object.
    PicturePtr mask = pic.Mask(true);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(pic.Mask(true), mask);
    EXPECT_EQ(pic.Mask(false), mask);
    EXPECT_EQ(mask->Width(), 5);
    EXPECT_EQ(mask->Height(), 4);
    const QImage img = pic._Image();
    // Once a mask exists the image carries alpha, in either the plain or the premultiplied ARGB
    // format.
    EXPECT_TRUE(img.format() == QImage::Format_ARGB32 || img.format() == QImage::Format_ARGB32_Premultiplied);
    // A new mask changes nothing visible: every pixel stays opaque blue.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(img.pixel(x, y), qRgba(0, 0, 255, 255));
}

TEST(Picture, DrawingIntoTheMaskSetsAlphaOnlyWhereDrawn)
{
    Picture pic(Solid(4, 2, Qt::green));
    auto white = std::make_shared<Picture>(Solid(2, 2, Qt::white));
    // White drawn into the mask at x = 2 covers columns 2–3, which become fully transparent.
    // Columns 0–1 keep alpha 255.
    pic.Mask(true)->Graphics()->DrawPicture(white, 2, 0);
    const QImage img = pic._Image();
    EXPECT_EQ(qAlpha(img.pixel(1, 1)), 255);
    EXPECT_EQ(qAlpha(img.pixel(2, 1)), 0);
    EXPECT_EQ(qAlpha(img.pixel(3, 0)), 0);
}

TEST(Picture, DrawPictureHonoursSourceAndDestinationRectangles)
{
    QImage src(4, 1, QImage::Format_RGB32);
    // Red rises 0, 60, 120, 180 across the four source pixels, so each one can be told apart at
    // its destination.
    for (int x = 0; x < 4; ++x)
        src.setPixel(x, 0, qRgb(x * 60, 0, 0));
    auto source = std::make_shared<Picture>(src);
    Picture target(Solid(6, 3, Qt::white));

    // Source pixels 2..3 land at (1, 1), unscaled.
    target.Graphics()->DrawPicture(source, 1, 1, 2, 1, 2, 0, 2, 1);
    const QImage out = target._Image();
    EXPECT_EQ(out.pixel(1, 1), qRgb(120, 0, 0));
    EXPECT_EQ(out.pixel(2, 1), qRgb(180, 0, 0));
    EXPECT_EQ(out.pixel(3, 1), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(1, 0), qRgb(255, 255, 255));
}

TEST(Picture, DrawingNothingLeavesTheSurfaceAlone)
{
    Picture target(Solid(3, 3, Qt::white));
    // A null source is ignored in both the short and the full form of DrawPicture.
    target.Graphics()->DrawPicture(nullptr, 0, 0);
    target.Graphics()->DrawPicture(nullptr, 0, 0, 3, 3, 0, 0, 3, 3);
    EXPECT_EQ(target._Image().pixel(1, 1), qRgb(255, 255, 255));
}

// Pictures drawn for twice the size: the mask goes onto both images, each from its own
// mask image where there is one, and the double-size image keeps the logical size.
TEST(Picture, DoubleSizeImageTakesTheMaskDrawnForIt)
{
    struct Case {
        const char* what;
        bool maskHasDoubleSize;
    };
    for (const Case& c : {Case{"own double-size mask", true}, Case{"mask scaled up", false}}) {
        SCOPED_TRACE(c.what);
        Picture pic(Solid(4, 2, Qt::green));
        // Blue for the double-size image and green for the normal one show which image a pixel
        // came from.
        pic._SetDoubleSize(Solid(8, 4, Qt::blue));
        ASSERT_TRUE(pic._HasDoubleSize());
        // 1x mask: right half white. 2x mask (when there is one): only the last column white.
        QImage mask1(4, 2, QImage::Format_RGB32);
        mask1.fill(Qt::black);
        for (int y = 0; y < 2; ++y)
            for (int x = 2; x < 4; ++x)
                mask1.setPixel(x, y, qRgb(255, 255, 255));
        auto mask = std::make_shared<Picture>(mask1);
        if (c.maskHasDoubleSize) {
            QImage mask2(8, 4, QImage::Format_RGB32);
            mask2.fill(Qt::black);
            for (int y = 0; y < 4; ++y)
                mask2.setPixel(7, y, qRgb(255, 255, 255));
            mask->_SetDoubleSize(mask2);
        }
        pic.Mask(true)->Graphics()->DrawPicture(mask, 0, 0, -10000, -10000, 0, 0, -10000, -10000);

        const QImage one = pic._ImageFor(1.0);
        EXPECT_EQ(one.size(), QSize(4, 2));
        EXPECT_EQ(one.pixel(0, 0), qRgba(0, 255, 0, 255));
        // Column 3 lies in mask1's white half, so it is transparent.
        EXPECT_EQ(qAlpha(one.pixel(3, 0)), 0);
        EXPECT_EQ(pic._ImageFor(1.0), pic._Image());

        const QImage two = pic._ImageFor(2.0);
        EXPECT_EQ(two.size(), QSize(8, 4));
        EXPECT_EQ(two.devicePixelRatio(), 2.0);
        EXPECT_EQ(two.deviceIndependentSize(), QSizeF(4, 2));
        EXPECT_EQ(two.pixel(0, 0), qRgba(0, 0, 255, 255));
        // Column 7 is white in mask2, and it is also white when mask1's columns 2–3 are scaled up
        // to 4–7. Both cases make it transparent.
        EXPECT_EQ(qAlpha(two.pixel(7, 3)), 0);
        // x = 5 falls inside scaled-up mask1's white columns 4–7, giving alpha 0. With its own
        // mask2, only column 7 is white, so x = 5 stays opaque.
        EXPECT_EQ(qAlpha(two.pixel(5, 1)), c.maskHasDoubleSize ? 255 : 0);
        // Width and Height stay logical, at 4 × 2, after the double-size image is added.
        EXPECT_EQ(pic.Width(), 4);
        EXPECT_EQ(pic.Height(), 2);
    }
}

TEST(Picture, DoubleSizeImageOfTheWrongSizeIsIgnored)
{
    Picture pic(Solid(4, 2, Qt::green));
    // 7 × 4 is not exactly twice 4 × 2, so it is rejected. The 2.0 request falls back to the
    // normal 4 × 2 image.
    pic._SetDoubleSize(Solid(7, 4, Qt::blue));
    EXPECT_FALSE(pic._HasDoubleSize());
    EXPECT_EQ(pic._ImageFor(2.0).size(), QSize(4, 2));
    pic._SetDoubleSize(QImage());
    EXPECT_FALSE(pic._HasDoubleSize());
}

// ---- The program's own pictures, from the real resources folder ----

TEST_F(PicturesTest, RealResourcesAllLoadMaskedAndAreReadOnce)
{
    struct Case {
        const char* name;
        std::function<PicturePtr()> picture;
        std::function<PicturePtr()> mask;
        int w, h;
    };
    // Append is paired with Delete_mask: the two pictures share one mask file.
    const Case cases[] = {
        {"prefs", prefs, prefs_mask, 32, 32},
        {"DropboxFile100", DropboxFile100, DropboxFile100_mask, 100, 100},
        {"Icon_128", Icon_128, Icon_128_mask, 128, 128},
        {"Arrow", Arrow, Arrow_mask, 50, 30},
        {"Clear", Clear, Clear_mask, 32, 32},
        {"Delete", Delete, Delete_mask, 32, 32},
        {"Append", Append, Delete_mask, 32, 32},
    };
    // Three rounds show that later calls return the cached object and read nothing.
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            PicturePtr pic = c.picture();
            ASSERT_NE(pic, nullptr) << "in " << Deref(ResourcesFolder()).AbsolutePath().toStdString();
            ASSERT_NE(c.mask(), nullptr);
            // Same pointer on the second call: the picture is cached, not reread.
            EXPECT_EQ(c.picture(), pic);
            EXPECT_EQ(pic->Width(), c.w);
            EXPECT_EQ(pic->Height(), c.h);
            EXPECT_EQ(c.mask()->Width(), c.w);
            EXPECT_EQ(c.mask()->Height(), c.h);

            // Every picture is drawn inside its frame: the corner shows through, something doesn't.
            const QImage img = pic->_Image();
            // The corner is nearly transparent. Up to 8 is allowed for JPEG noise in the mask.
            EXPECT_LE(qAlpha(img.pixel(0, 0)), 8);
            bool anyOpaque = false;
            for (int y = 0; y < img.height() && !anyOpaque; ++y)
                for (int x = 0; x < img.width() && !anyOpaque; ++x)
                    anyOpaque = qAlpha(img.pixel(x, y)) >= 250;
            EXPECT_TRUE(anyOpaque);
        }
    }

    // Three rounds, thirteen files, each read once; at 100 % nothing drawn for 2x.
    EXPECT_EQ(_PictureReadLog().size(), 13) << _PictureReadLog().join(", ").toStdString();
    for (const QString& f : _PictureReadLog())
        EXPECT_EQ(Reads(f), 1) << f.toStdString();

    // Plus and minus share one silhouette.
    const QImage plus = Append()->_Image(), minus = Delete()->_Image();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(qAlpha(plus.pixel(x, y)), qAlpha(minus.pixel(x, y))) << x << "," << y;
}

// ---- The program's pictures, from a resources folder the test controls ----

TEST_F(PicturesTest, MaskGreyBecomesAlpha)
{
    UseOwnResources();
    SavePicture("Arrow.png");
    SaveMask("Arrow_mask.jpg");

    PicturePtr pic = Arrow();
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(AlphaAt(pic, 8, 8), 255);
    EXPECT_NEAR(AlphaAt(pic, 24, 8), 127, 2);
    EXPECT_EQ(AlphaAt(pic, 40, 8), 0);
    // The colour survives wherever it shows.
    EXPECT_EQ(qRed(pic->_Image().pixel(8, 8)), 255);
}

TEST_F(PicturesTest, MissingPictureIsTriedAgainAndItsMaskWaitsForIt)
{
    UseOwnResources();
    SaveMask("Arrow_mask.jpg");

    // Each call tries the missing picture again (two reads) and never touches its mask.
    EXPECT_EQ(Arrow(), nullptr);
    EXPECT_EQ(Arrow(), nullptr);
    EXPECT_EQ(Reads("Arrow.png"), 2);
    EXPECT_EQ(Reads("Arrow_mask.jpg"), 0);

    SavePicture("Arrow.png");
    PicturePtr pic = Arrow();
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(AlphaAt(pic, 40, 8), 0);
    EXPECT_EQ(Arrow(), pic);
    // The third read finds the file. The fourth call is served from the cache, so the count stays
    // at 3.
    EXPECT_EQ(Reads("Arrow.png"), 3);
    EXPECT_EQ(Reads("Arrow_mask.jpg"), 1);
}

TEST_F(PicturesTest, AppendAndDeleteShareOneReadOfTheirMask)
{
    UseOwnResources();
    SavePicture("Delete.png");
    SavePicture("Append.png");
    SaveMask("Delete_mask.jpg");

    for (bool appendFirst : {true, false}) {
        SCOPED_TRACE(appendFirst ? "Append first" : "Delete first");
        // Each order starts from empty caches and an empty log, so its counts are its own.
        _ResetPictureCaches();
        _ClearPictureReadLog();
        PicturePtr first = appendFirst ? Append() : Delete();
        PicturePtr second = appendFirst ? Delete() : Append();
        // Repeat calls must not read again.
        Append();
        Delete();
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(Reads("Delete_mask.jpg"), 1);
        EXPECT_EQ(Reads("Append.png"), 1);
        EXPECT_EQ(Reads("Delete.png"), 1);
        // No Append_mask is ever tried, since Append takes Delete's mask.
        EXPECT_FALSE(_PictureReadLog().contains("Append_mask.jpg"));
        EXPECT_EQ(AlphaAt(Append(), 40, 8), 0);
        EXPECT_EQ(AlphaAt(Delete(), 40, 8), 0);
    }
}

TEST_F(PicturesTest, UnreadablePictureIsNilAndLeavesItsMaskUnread)
{
    struct Case {
        const char* what;
        std::function<void(const QString& path)> make;
    };
    const Case cases[] = {
        {"garbage", [](const QString& p) { TestSupport::WriteFile(p, QByteArray("\x89PNG\r\n\x1a\nnot really", 18)); }},
        {"empty", [](const QString& p) { TestSupport::WriteFile(p, QByteArray()); }},
        {"folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }},
    };
    UseOwnResources();
    SaveMask("Clear_mask.jpg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Res() + "/Clear.png";
        // Removes whatever the previous case left at the path, folder or file, before making this
        // case's entry.
        QDir(path).removeRecursively();
        QFile::remove(path);
        c.make(path);
        _ResetPictureCaches();
        _ClearPictureReadLog();

        EXPECT_EQ(Clear(), nullptr);
        EXPECT_EQ(Clear(), nullptr);
        // Each failed call tries the picture again, and the mask is never read while the picture
        // fails.
        EXPECT_EQ(Reads("Clear.png"), 2);
        EXPECT_EQ(Reads("Clear_mask.jpg"), 0);
    }
}

TEST_F(PicturesTest, PictureWithoutItsMaskIsKeptOpaque)
{
    UseOwnResources();
    SavePicture("Clear.png");
    // A mask file that cannot be decoded. The picture must still load, cached after one read.
    TestSupport::WriteFile(Res() + "/Clear_mask.jpg", "not a jpeg");

    PicturePtr pic = Clear();
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(Clear(), pic);
    EXPECT_EQ(Reads("Clear.png"), 1);
    const QImage img = pic->_Image();
    // These columns fall in the black, grey and white bands a mask would have, and all stay
    // opaque.
    for (int x : {0, 24, 47})
        EXPECT_EQ(qAlpha(img.pixel(x, 8)), 255) << x;

    // Missing altogether: the same.
    _ResetPictureCaches();
    QFile::remove(Res() + "/Clear_mask.jpg");
    ASSERT_NE(Clear(), nullptr);
    EXPECT_EQ(AlphaAt(Clear(), 40, 8), 255);
}

}  // namespace
