#include "app/awards/scale_in_effect.h"

#include <QPainter>

namespace halvio {

ScaleInEffect::ScaleInEffect(QObject* parent)
    : QGraphicsEffect(parent) {}

void ScaleInEffect::setScale(double scale) {
    if (qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    update();
}

// An overshoot draws past the widget's own rectangle: the effect's area grows with it.
QRectF ScaleInEffect::boundingRectFor(const QRectF& rect) const {
    if (m_scale <= 1.0)
        return rect;
    const QPointF centre = rect.center();
    return QRectF(centre - QPointF(rect.width(), rect.height()) * m_scale / 2,
                  rect.size() * m_scale);
}

void ScaleInEffect::draw(QPainter* painter) {
    if (qFuzzyCompare(m_scale, 1.0)) {
        drawSource(painter);
        return;
    }
    if (m_scale <= 0.0)
        return;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, NoPad);
    if (pixmap.isNull())
        return;
    const QSizeF size = pixmap.deviceIndependentSize();
    const QPointF centre = QPointF(offset) + QPointF(size.width(), size.height()) / 2;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(centre);
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

} // namespace halvio
