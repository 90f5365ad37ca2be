#include "app/core/default_avatar.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace halvio {

QPixmap defaultAvatarPixmap(int diameter, qreal devicePixelRatio) {
    static const QImage source(QStringLiteral(":/assets/images/default_avatar.png"));
    if (source.isNull() || diameter <= 0)
        return {};
    const int side = qRound(diameter * devicePixelRatio);
    // Every avatar without a picture paints this on each frame; scaling the large source down
    // each time cost more than the rest of a card's paint.
    const QString key =
        QStringLiteral("halvio_default_avatar_%1_%2").arg(side).arg(devicePixelRatio);
    QPixmap out;
    if (QPixmapCache::find(key, &out))
        return out;
    out = QPixmap(side, side);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, side, side));
    painter.setClipPath(circle);
    painter.drawImage(QRect(0, 0, side, side), source);
    painter.end();
    out.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, out);
    return out;
}

} // namespace halvio
