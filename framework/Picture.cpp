#include "Picture.h"

#include "FolderItem.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <algorithm>

namespace {
QStringList& ReadLog()
{
    static QStringList log;
    return log;
}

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

const QStringList& _PictureReadLog() { return ReadLog(); }
void _ClearPictureReadLog() { ReadLog().clear(); }

void Graphics::DrawPicture(const PicturePtr& pic, Int32 x, Int32 y, Int32 destWidth, Int32 destHeight,
                           Int32 sourceX, Int32 sourceY, Int32 sourceWidth, Int32 sourceHeight)
{
    if (!pic || !target_ || target_->isNull())
        return;
    const QImage image = pic->_Image();
    if (image.isNull())
        return;
    constexpr Int32 ownSize = -10000;
    if (sourceWidth == ownSize)
        sourceWidth = image.width();
    if (sourceHeight == ownSize)
        sourceHeight = image.height();
    if (destWidth == ownSize)
        destWidth = image.width();
    if (destHeight == ownSize)
        destHeight = image.height();
    if (destWidth <= 0 || destHeight <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return;

    QPainter painter(target_);
    if (destWidth != sourceWidth || destHeight != sourceHeight)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(x, y, destWidth, destHeight), image, QRect(sourceX, sourceY, sourceWidth, sourceHeight));
}

Picture::Picture(const QImage& image) : image_(Paintable(image)) {}

Int32 Picture::Width() const { return image_.width(); }
Int32 Picture::Height() const { return image_.height(); }

PicturePtr Picture::Mask(bool create)
{
    if (!mask_ && create) {
        QImage black(image_.size(), QImage::Format_RGB32);
        black.fill(Qt::black);
        mask_ = std::make_shared<Picture>(black);
    }
    return mask_;
}

::Graphics* Picture::Graphics()
{
    if (!graphics_)
        graphics_ = std::make_unique<::Graphics>(&image_);
    return graphics_.get();
}

QImage Picture::_Image() const
{
    if (!mask_)
        return image_.convertToFormat(QImage::Format_ARGB32);
    QImage out = image_.convertToFormat(QImage::Format_ARGB32);
    const QImage& mask = mask_->image_;
    const int w = std::min(out.width(), mask.width());
    const int h = std::min(out.height(), mask.height());
    for (int y = 0; y < h; ++y) {
        auto* px = reinterpret_cast<QRgb*>(out.scanLine(y));
        const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // The mask only takes opacity away: a picture with its own alpha keeps its holes.
            const int alpha = qAlpha(px[x]) * (255 - qGray(m[x])) / 255;
            px[x] = qRgba(qRed(px[x]), qGreen(px[x]), qBlue(px[x]), alpha);
        }
    }
    return out;
}

Ref<Picture> FolderItem::OpenAsPicture() const
{
    const QFileInfo info(AbsolutePath());
    ReadLog() << info.fileName();
    if (!info.isFile())
        return nullptr;
    QImageReader reader(info.absoluteFilePath());
    const QImage image = reader.read();
    if (image.isNull())
        return nullptr;
    return std::make_shared<Picture>(image);
}
