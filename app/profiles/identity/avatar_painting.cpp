/*
 * Offers the painting steps for round avatars: the tinted default picture, a picture filling a
 * disc, and centred text. The painters save and restore the caller's painter, so their clip, pen,
 * font and opacity do not leak out. Tinted default pictures are kept in a static cache without a
 * lock, so calls must stay on one thread.
 */
#include "app/profiles/identity/avatar_painting.h"

#include "app/core/default_avatar.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>

namespace halvio::AvatarPainting {

QImage tintedDefaultAvatar(int side, qreal devicePixelRatio) {
    // Painted on every frame by each avatar without a picture: keep the few sizes in use.
    static QCache<QString, QImage> tinted(32);
    // The pixel ratio is part of the key, so one side length on two screens gives two entries,
    // such as 40@1 and 40@2.
    const QString key =
        QString::number(side) + QLatin1Char('@') + QString::number(devicePixelRatio);
    if (const QImage* cached = tinted.object(key))
        return *cached;
    const QPixmap source = defaultAvatarPixmap(side, devicePixelRatio);
    // A missing picture is not cached, so the next call tries to load it again.
    if (source.isNull())
        return {};
    QImage out = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    // SourceIn keeps the picture's transparency and replaces its colours with the grey.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(out.rect(), grey700);
    painter.end();
    out.setDevicePixelRatio(devicePixelRatio);
    // The cache owns the image it is given and may delete it on a later insert, which is why
    // callers receive a copy.
    tinted.insert(key, new QImage(out));
    return out;
}

bool paintDefaultAvatar(QPainter& painter, const QRectF& disc, qreal imageSide) {
    const QImage image =
        tintedDefaultAvatar(qRound(imageSide), painter.device()->devicePixelRatioF());
    // False means nothing was painted and the painter is unchanged, so the caller can draw
    // something else.
    if (image.isNull())
        return false;
    painter.save();
    painter.setPen(Qt::NoPen);
    QColor white(Qt::white);
    white.setAlphaF(0.9);
    painter.setBrush(white);
    painter.drawEllipse(disc);
    QPainterPath clip;
    clip.addEllipse(disc);
    // Intersecting keeps any clip the caller had already set.
    painter.setClipPath(clip, Qt::IntersectClip);
    const QRectF target(disc.center().x() - imageSide / 2, disc.center().y() - imageSide / 2,
                        imageSide, imageSide);
    painter.drawImage(target, image);
    painter.restore();
    return true;
}

void paintCoverImage(QPainter& painter, const QRectF& disc, const QImage& image, qreal opacity) {
    // A null image has zero width and height, which would make the scale divide by zero.
    if (image.isNull() || disc.isEmpty())
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addEllipse(disc);
    painter.setClipPath(clip, Qt::IntersectClip);
    // The larger ratio covers the disc without gaps: a 200 by 100 image on a disc of 50 scales by
    // 0.5 to 100 by 50, losing 25 at each side.
    const qreal scale = std::max(disc.width() / image.width(), disc.height() / image.height());
    const QSizeF size(image.width() * scale, image.height() * scale);
    const QRectF target(disc.center().x() - size.width() / 2, disc.center().y() - size.height() / 2,
                        size.width(), size.height());
    painter.drawImage(target, image);
    painter.restore();
}

void paintCentredText(QPainter& painter, const QRectF& rect, const QString& text,
                      const QColor& color, qreal pixelSize, bool bold) {
    painter.save();
    QFont font = painter.font();
    // The size never falls below 6 pixels, since Qt needs a pixel size above zero: 4.4 rounds to 4
    // and becomes 6.
    font.setPixelSize(std::max(6, qRound(pixelSize)));
    font.setBold(bold);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace halvio::AvatarPainting
