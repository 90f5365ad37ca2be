/*
 * Turns picked bytes into an image, and an image with a crop transform into encoded bytes. A
 * transform's offset is a fraction of the crop area, and its scale multiplies the factor at which
 * the picture just covers that area, so a crop chosen on screen holds unchanged at the output
 * size. Both render functions clamp the transform first and then draw through one shared routine.
 * The coroutines wait for nothing but one another, so decoding and encoding occupy the calling
 * thread.
 */
#include "app/profiles/images/profile_image_processing_service.h"

#include "app/core/user_facing_error.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The clamp's result before it is wrapped in the square or the rectangular transform type; the
// offset is in fractions of the area.
struct CropState {
    QPointF offset;
    double scale;
};

// Both clamps: the scale raised to 1, the offset kept where the picture still covers the area.
CropState clampToCover(QSizeF area, QSize imageSize, QPointF offset, double scale) {
    const double s = scale < 1 ? 1.0 : scale;
    // A null image measures 0 × 0; raising the sides to 1 avoids a division by zero.
    const double w = std::max(1, imageSize.width());
    const double h = std::max(1, imageSize.height());
    const double base = std::max(area.width() / w, area.height() / h);
    // Half of what sticks out is how far a centred picture can move before its edge enters the
    // area. Take an area of 300 × 300 and a picture of 600 × 300 at scale 1: the base is 1, limitX
    // is 150 and limitY is 0, so an offset of (0.8, 0.2) becomes (0.5, 0). The lower bound of 0
    // absorbs rounding below zero, since std::clamp needs its limits in order.
    const double limitX = std::max(0.0, (w * base * s - area.width()) / 2);
    const double limitY = std::max(0.0, (h * base * s - area.height()) / 2);
    const double px = std::clamp(offset.x() * area.width(), -limitX, limitX);
    const double py = std::clamp(offset.y() * area.height(), -limitY, limitY);
    // A limit of 0 gives exactly 0 (never -0 or a rounding residue).
    return {QPointF(limitX == 0 ? 0.0 : px / area.width(), limitY == 0 ? 0.0 : py / area.height()),
            s};
}

// The painter applies the steps to the picture in reverse: centre it on the origin, scale it,
// shift it by the offset, move it to the middle of the output. The shift comes before scale() in
// the code so that it counts output pixels; an offset of 0.5 at a width of 512 moves the picture
// by 256 at whatever zoom.
QImage renderCrop(const QImage& image, QSize output, QPointF offset, double scale, double base) {
    QImage out(output, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels until it is filled.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(output.width() / 2.0, output.height() / 2.0);
    painter.translate(offset.x() * output.width(), offset.y() * output.height());
    painter.scale(base * scale, base * scale);
    painter.drawImage(QPointF(-image.width() / 2.0, -image.height() / 2.0), image);
    painter.end();
    return out;
}

QByteArray encodePng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        throw UserFacingError(u"تعذر ترميز الصورة: "_s + writer.errorString());
    return bytes;
}

} // namespace

// The bytes are taken by value, so the buffer reads from a copy that belongs to the coroutine.
QCoro::Task<QImage> ProfileImageProcessingService::decode(QByteArray bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Turns the picture upright by its stored orientation when it is read. The size checked below
    // is the one before that turn, which does no harm: neither the pixel count nor the longer side
    // changes when the sides swap.
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    if (format.isEmpty() || !reader.canRead())
        throw UserFacingError(u"الملف ليس صورة صالحة أو أنه تالف"_s);
    // The header's size, read before a single pixel is decoded.
    const QSize size = reader.size();
    if (size.isValid()) {
        // Widened before multiplying, as two int sides can overflow: 100,000 × 100,000 is
        // 10,000,000,000.
        if (qint64(size.width()) * size.height() > kMaxSourcePixels)
            throw UserFacingError(
                u"أبعاد الصورة كبيرة جداً (%1 × %2). الحد الأقصى %3 مليون نقطة."_s.arg(size.width())
                    .arg(size.height())
                    .arg(kMaxSourcePixels / 1'000'000));
        // A picture of 8000 × 6000 has 48 million pixels and passes the limit above, then is read
        // at 4096 × 3072.
        if (std::max(size.width(), size.height()) > kMaxDecodedSide)
            reader.setScaledSize(
                size.scaled(kMaxDecodedSide, kMaxDecodedSide, Qt::KeepAspectRatio));
    }
    QImage image;
    // Reading can still fail after a good header, for instance when the file is cut short.
    if (!reader.read(&image) || image.isNull())
        throw UserFacingError(u"الملف ليس صورة صالحة أو أنه تالف"_s);
    co_return image;
}

ProfileImageCropTransform ProfileImageProcessingService::clampTransformToCover(
    QSize imageSize, ProfileImageCropTransform transform, double cropSide) {
    const CropState c =
        clampToCover(QSizeF(cropSide, cropSide), imageSize, transform.offset, transform.scale);
    return {c.offset, c.scale};
}

ProfileImageCropTransform ProfileImageProcessingService::clampTransformToCover(
    const QImage& image, ProfileImageCropTransform transform, double cropSide) {
    return clampTransformToCover(image.size(), transform, cropSide);
}

ProfileImageCropRectTransform
ProfileImageProcessingService::clampTransformToCoverRect(QSizeF cropArea, QSize imageSize,
                                                         ProfileImageCropRectTransform transform) {
    const CropState c = clampToCover(cropArea, imageSize, transform.offset, transform.scale);
    return {c.offset, c.scale};
}

ProfileImageCropRectTransform
ProfileImageProcessingService::clampTransformToCoverRect(QSizeF cropArea, const QImage& image,
                                                         ProfileImageCropRectTransform transform) {
    return clampTransformToCoverRect(cropArea, image.size(), transform);
}

// The same formula as the base in clampToCover(). The two must agree, or an offset clamped with
// one would uncover an edge when drawn with the other.
double ProfileImageProcessingService::_baseScaleRect(QSizeF cropArea, QSize imageSize) {
    return std::max(cropArea.width() / std::max(1, imageSize.width()),
                    cropArea.height() / std::max(1, imageSize.height()));
}

QImage ProfileImageProcessingService::renderSquare(const QImage& image,
                                                   ProfileImageCropTransform transform,
                                                   double cropSide) {
    // Clamping again here means that an unclamped transform leaves no gap in the output. The
    // fractions come out the same for each positive cropSide, because the base grows in step with
    // it.
    const auto t = clampTransformToCover(image, transform, cropSide);
    // The base of the output side: the same as the on-screen base times 512 / S.
    const double base = _baseScaleRect(QSizeF(kAvatarSide, kAvatarSide), image.size());
    return renderCrop(image, QSize(kAvatarSide, kAvatarSide), t.offset, t.scale, base);
}

QImage ProfileImageProcessingService::renderRect(const QImage& image,
                                                 ProfileImageCropRectTransform transform) {
    // No on-screen size is needed: in fractions, the limits are equal for all areas of the same
    // 3:1 shape.
    const auto t = clampTransformToCoverRect(QSizeF(kCoverSize), image, transform);
    const double base = _baseScaleRect(QSizeF(kCoverSize), image.size());
    return renderCrop(image, kCoverSize, t.offset, t.scale, base);
}

QByteArray ProfileImageProcessingService::encodeJpegOnWhite(const QImage& image, int quality) {
    // JPEG has no transparency: what was transparent becomes white, not black.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    // Spends more time on encoding to get a smaller file.
    writer.setOptimizedWrite(true);
    if (!writer.write(flat))
        throw UserFacingError(u"تعذر ترميز الصورة: "_s + writer.errorString());
    return bytes;
}

QCoro::Task<QByteArray>
ProfileImageProcessingService::cropSquarePng(QImage image, ProfileImageCropTransform transform,
                                             double cropSide) {
    co_return encodePng(renderSquare(image, transform, cropSide));
}

QCoro::Task<QByteArray>
ProfileImageProcessingService::cropSquareJpeg(QImage image, ProfileImageCropTransform transform,
                                              double cropSide) {
    // PNG is lossless, so the detour through it costs time but no picture quality.
    const QByteArray png = co_await cropSquarePng(image, transform, cropSide);
    QImage rendered;
    if (!rendered.loadFromData(png, "png"))
        throw UserFacingError(u"تعذر ترميز الصورة"_s);
    co_return encodeJpegOnWhite(rendered);
}

QCoro::Task<QByteArray>
ProfileImageProcessingService::cropRectPng(QImage image, ProfileImageCropRectTransform transform) {
    co_return encodePng(renderRect(image, transform));
}

} // namespace halvio
