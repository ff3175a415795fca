/*
 * Keeps a picture as an image in one of two paintable formats, plus an optional mask picture and
 * an optional double-size image for high-density screens. The mask is applied to the alpha channel
 * only when the image is read through _Image or _ImageFor, so the stored pixels stay unmasked and
 * the mask can still be drawn into later. DrawPicture draws into a target picture and, when the
 * target has a double-size image, repeats the drawing there at twice the coordinates.
 * OpenAsPicture reads a file through the reading seam and, on a high-density screen, attaches the
 * "@2x" file beside it when that file is exactly twice the size.
 */
#include "Picture.h"

#include "FolderItem.h"
#include "Seams.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>

#include <algorithm>

namespace {
// Readers hand back all sorts of formats (a greyscale JPEG is Grayscale8); two formats
// keep drawing into a picture and reading its pixels simple.
QImage Paintable(const QImage& image)
{
    if (image.isNull())
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}
}  // namespace

namespace {
void drawInto(QImage& target, const QImage& image, QRect dest, QRect source)
{
    QPainter painter(&target);
    // Smoothing is used only when scaling; a same-size copy stays pixel-exact.
    if (dest.size() != source.size())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(dest, image, source);
}
}  // namespace

void Graphics::DrawPicture(const PicturePtr& pic, Int32 x, Int32 y, Int32 destWidth, Int32 destHeight,
                           Int32 sourceX, Int32 sourceY, Int32 sourceWidth, Int32 sourceHeight)
{
    if (!pic || !target_ || target_->image_.isNull())
        return;
    const QImage image = pic->_Image();
    if (image.isNull())
        return;
    // Any of the four sizes passed as ownSize takes the picture's own size. For example, a 40x30
    // picture drawn at 5,5 with all four sizes set to ownSize copies the whole 40x30 image to
    // (5,5,40,30).
    constexpr Int32 ownSize = -10000;
    if (sourceWidth == ownSize)
        sourceWidth = image.width();
    if (sourceHeight == ownSize)
        sourceHeight = image.height();
    if (destWidth == ownSize)
        destWidth = image.width();
    if (destHeight == ownSize)
        destHeight = image.height();
    // A size that is zero or negative after substitution draws nothing.
    if (destWidth <= 0 || destHeight <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return;

    const QRect dest(x, y, destWidth, destHeight), source(sourceX, sourceY, sourceWidth, sourceHeight);
    drawInto(target_->image_, image, dest, source);
    if (target_->double_.isNull())
        return;
    // The double-size image takes the same drawing at twice the coordinates, from the
    // source's own double-size image when it has one.
    const QRect dest2(dest.topLeft() * 2, dest.size() * 2);
    // For example, dest (5,5,40,30) becomes (10,10,80,60). A source with its own double image
    // supplies the matching doubled region, masked at double size; otherwise the single-size image
    // is scaled up into dest2.
    if (pic->_HasDoubleSize())
        drawInto(target_->double_, Picture::Masked(pic->double_, pic->mask_.get(), true), dest2,
                 QRect(source.topLeft() * 2, source.size() * 2));
    else
        drawInto(target_->double_, image, dest2, source);
}

Picture::Picture(const QImage& image) : image_(Paintable(image)) {}

Int32 Picture::Width() const { return image_.width(); }
Int32 Picture::Height() const { return image_.height(); }

PicturePtr Picture::Mask(bool create)
{
    // The new mask is all black, and black leaves opacity untouched (255 minus gray 0 is 255), so
    // making a mask changes nothing until something is drawn into it; it also gets a double-size
    // image when the picture has one.
    if (!mask_ && create) {
        QImage black(image_.size(), QImage::Format_RGB32);
        black.fill(Qt::black);
        mask_ = std::make_shared<Picture>(black);
        if (!double_.isNull()) {
            QImage black2(double_.size(), QImage::Format_RGB32);
            black2.fill(Qt::black);
            mask_->double_ = black2;
        }
    }
    return mask_;
}

::Graphics* Picture::Graphics()
{
    if (!graphics_)
        graphics_ = std::make_unique<::Graphics>(this);
    return graphics_.get();
}

QImage Picture::Masked(const QImage& image, const Picture* mask, bool doubleSize)
{
    // Unpremultiplied ARGB32 lets the loop below set alpha per pixel while leaving the colour
    // channels as they are.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    if (!mask)
        return out;
    QImage m = mask->image_;
    if (doubleSize)
        m = !mask->double_.isNull() ? mask->double_
                                    : m.scaled(m.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Only the overlap is masked; pixels outside a smaller mask keep their alpha.
    const int w = std::min(out.width(), m.width());
    const int h = std::min(out.height(), m.height());
    for (int y = 0; y < h; ++y) {
        auto* px = reinterpret_cast<QRgb*>(out.scanLine(y));
        const auto* mp = reinterpret_cast<const QRgb*>(m.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // The mask only takes opacity away: a picture with its own alpha keeps its holes.
            const int alpha = qAlpha(px[x]) * (255 - qGray(mp[x])) / 255;
            // For example, a white mask pixel (gray 255) gives alpha 0, and gray 128 over an
            // opaque pixel gives 255*127/255 = 127.
            px[x] = qRgba(qRed(px[x]), qGreen(px[x]), qBlue(px[x]), alpha);
        }
    }
    return out;
}

QImage Picture::_Image() const { return Masked(image_, mask_.get(), false); }

void Picture::_SetDoubleSize(const QImage& image)
{
    // Only an image exactly twice the size is kept: for a 40x30 picture that means 80x60, and
    // anything else, including a null image, clears double_.
    double_ = image.size() == image_.size() * 2 ? Paintable(image) : QImage();
    if (mask_ && !double_.isNull() && mask_->double_.isNull()) {
        // A mask drawn before the double-size image came keeps its shape, scaled.
        mask_->double_ = mask_->image_.scaled(double_.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
}

QImage Picture::_ImageFor(qreal devicePixelRatio) const
{
    // At ratio 1, or with no double image, the single-size image is returned and any scaling is
    // left to the caller.
    if (devicePixelRatio <= 1.0 || double_.isNull())
        return _Image();
    QImage out = Masked(double_, mask_.get(), true);
    // A ratio of 2 makes Qt draw the 2x image in the same logical size as the single one.
    out.setDevicePixelRatio(2.0);
    return out;
}

namespace {
// name.png -> name@2x.png
QString doubleSizeName(const QFileInfo& info)
{
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(u'.');
    // A name with no dot just gets "@2x" appended.
    return dot < 0 ? name + "@2x" : name.left(dot) + "@2x" + name.mid(dot);
}

bool screensWantDoubleSize()
{
    // Confirms that a GUI application exists before asking for its pixel ratio.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && qApp->devicePixelRatio() > 1.0;
}
}  // namespace

Ref<Picture> FolderItem::OpenAsPicture() const
{
    const QFileInfo info(AbsolutePath());
    const QImage image = Seams::Current().readPicture(info.absoluteFilePath());
    // An unreadable file gives nil.
    if (image.isNull())
        return nullptr;
    auto picture = std::make_shared<Picture>(image);
    // On a high-density screen the picture drawn at twice the size, beside it, goes with it.
    if (screensWantDoubleSize()) {
        const QFileInfo twice(info.dir(), doubleSizeName(info));
        // A missing @2x file leaves the picture single-size; one that fails to read gives a null
        // image, which _SetDoubleSize drops.
        if (twice.isFile())
            picture->_SetDoubleSize(Seams::Current().readPicture(twice.absoluteFilePath()));
    }
    return picture;
}
