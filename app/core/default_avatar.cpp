#include "app/core/default_avatar.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace halvio {

QPixmap defaultAvatarPixmap(int diameter, qreal devicePixelRatio) {
    static const QImage source(QStringLiteral(":/assets/images/default_avatar.png"));
    if (source.isNull() || diameter <= 0)
        return {};
    const int side = qRound(diameter * devicePixelRatio);
    QPixmap out(side, side);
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
    return out;
}

} // namespace halvio
