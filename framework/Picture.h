#pragma once
// Pictures read from image files, with a mask that gives them transparency.

#include "Types.h"
#include <QImage>
#include <QStringList>

class Picture;
using PicturePtr = Ref<Picture>;

// A picture's drawing surface.
class Graphics {
public:
    explicit Graphics(Picture* target) : target_(target) {}
    // Draws pic into this surface at (x, y). A size of -10000 means the image's own size.
    // A picture drawn for twice the size draws into the target's double-size image too.
    void DrawPicture(const PicturePtr& pic, Int32 x, Int32 y, Int32 destWidth = -10000, Int32 destHeight = -10000,
                     Int32 sourceX = 0, Int32 sourceY = 0, Int32 sourceWidth = -10000, Int32 sourceHeight = -10000);

private:
    Picture* target_;
};

class Picture {
public:
    explicit Picture(const QImage& image);
    Int32 Width() const;
    Int32 Height() const;

    // The picture's mask: a greyscale picture of the same size; black is opaque, white
    // transparent, grey in between. With create, a mask is made (all black, opaque) when
    // there is none. Drawing into the mask changes the picture's transparency.
    PicturePtr Mask(bool create = true);
    ::Graphics* Graphics();  // the drawing surface of this picture

    // The picture with its mask applied as alpha.
    QImage _Image() const;

    // The same picture drawn at twice the size, for screens with more than one device
    // pixel per logical pixel; null when there is none. Width and Height stay logical.
    void _SetDoubleSize(const QImage& image);
    bool _HasDoubleSize() const { return !double_.isNull(); }
    // The image to show at a device pixel ratio: the double-size one (with its device
    // pixel ratio set to 2, so its logical size is the picture's) above 1, when there is one.
    QImage _ImageFor(qreal devicePixelRatio) const;

private:
    friend class ::Graphics;
    static QImage Masked(const QImage& image, const Picture* mask, bool doubleSize);

    QImage image_;
    QImage double_;
    PicturePtr mask_;
    std::unique_ptr<::Graphics> graphics_;
};

