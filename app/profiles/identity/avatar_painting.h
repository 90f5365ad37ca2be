#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace halvio {

// Drawing shared by the avatar views.
namespace AvatarPainting {

inline const QColor grey100{0xF5, 0xF5, 0xF5};
inline const QColor grey200{0xEE, 0xEE, 0xEE};
inline const QColor grey300{0xE0, 0xE0, 0xE0};
inline const QColor grey600{0x75, 0x75, 0x75};
inline const QColor grey700{0x61, 0x61, 0x61};
inline const QColor storyGreen{0x4C, 0xAF, 0x50};
inline const QColor maleGround{0x2F, 0x4F, 0x76};
inline const QColor femaleGround{0x6F, 0x2D, 0x62};

// The default picture tinted dark grey, `side` pixels square; null when it cannot be loaded.
QImage tintedDefaultAvatar(int side, qreal devicePixelRatio);
// `disc` filled white at 90 % with the default picture of `imageSide` centred in it, clipped to
// the disc. False (nothing drawn) when the picture cannot be loaded.
bool paintDefaultAvatar(QPainter& painter, const QRectF& disc, qreal imageSide);
// `image` scaled to cover `disc`, clipped to it, at `opacity`.
void paintCoverImage(QPainter& painter, const QRectF& disc, const QImage& image,
                     qreal opacity = 1.0);
// Centred text in `rect` at `pixelSize`.
void paintCentredText(QPainter& painter, const QRectF& rect, const QString& text,
                      const QColor& color, qreal pixelSize, bool bold = false);

} // namespace AvatarPainting

} // namespace halvio
