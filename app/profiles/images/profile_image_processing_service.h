#pragma once

#include "app/profiles/images/profile_image_crop_rect_transform.h"
#include "app/profiles/images/profile_image_crop_transform.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QSize>
#include <QSizeF>

namespace halvio {

// The pure image operations of the picture editors: decoding a picked file, keeping a crop
// inside the bounds where the picture covers the crop area, and rendering the chosen crop at
// the fixed output size. No state is kept between calls.
class ProfileImageProcessingService {
public:
    static constexpr int kAvatarSide = 512;
    static constexpr QSize kCoverSize{1200, 400};
    // Pictures are measured before decoding: above this many pixels they are refused (a small
    // file can claim a huge picture), and a longer side than kMaxDecodedSide is decoded scaled.
    static constexpr qint64 kMaxSourcePixels = 100'000'000;
    static constexpr int kMaxDecodedSide = 4096;

    // The decoded picture. Throws UserFacingError for bytes that are no picture or a picture
    // too large to open.
    static QCoro::Task<QImage> decode(QByteArray bytes);

    static ProfileImageCropTransform clampTransformToCover(const QImage& image,
                                                           ProfileImageCropTransform transform,
                                                           double cropSide);
    static ProfileImageCropRectTransform
    clampTransformToCoverRect(QSizeF cropArea, const QImage& image,
                              ProfileImageCropRectTransform transform);
    // The same on a picture's pixel size (the croppers and tests need no pixels).
    static ProfileImageCropTransform
    clampTransformToCover(QSize imageSize, ProfileImageCropTransform transform, double cropSide);
    static ProfileImageCropRectTransform
    clampTransformToCoverRect(QSizeF cropArea, QSize imageSize,
                              ProfileImageCropRectTransform transform);
    // max(W / w, H / h): the factor at which the picture just covers the area.
    static double _baseScaleRect(QSizeF cropArea, QSize imageSize);

    // The 512 × 512 profile picture as PNG / as JPEG (composited on white: no transparency
    // turns black), and the 1200 × 400 cover as PNG. Throw UserFacingError when encoding fails.
    static QCoro::Task<QByteArray> cropSquarePng(QImage image, ProfileImageCropTransform transform,
                                                 double cropSide);
    static QCoro::Task<QByteArray> cropSquareJpeg(QImage image, ProfileImageCropTransform transform,
                                                  double cropSide);
    static QCoro::Task<QByteArray> cropRectPng(QImage image,
                                               ProfileImageCropRectTransform transform);

    // The rendered pictures themselves, before encoding.
    static QImage renderSquare(const QImage& image, ProfileImageCropTransform transform,
                               double cropSide);
    static QImage renderRect(const QImage& image, ProfileImageCropRectTransform transform);
    // `image` over white, as a JPEG.
    static QByteArray encodeJpegOnWhite(const QImage& image, int quality = 90);
};

} // namespace halvio
