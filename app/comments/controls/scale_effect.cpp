/*
 * Paints a pixmap of the source through a painter transform. Each setter stores its value, then
 * has the bounding rectangle worked out again before it asks for a repaint.
 */
#include "app/comments/controls/scale_effect.h"

#include <QPainter>

namespace halvio {

ScaleEffect::ScaleEffect(QObject* parent)
    : QGraphicsEffect(parent) {}

void ScaleEffect::setScale(qreal scale) {
    if (qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    updateBoundingRect();
    update();
}

void ScaleEffect::setOffsetY(qreal dy) {
    // The added 1 keeps the fuzzy comparison usable around zero, where a purely relative one
    // fails.
    if (qFuzzyCompare(dy + 1, m_dy + 1))
        return;
    m_dy = dy;
    updateBoundingRect();
    update();
}

QRectF ScaleEffect::boundingRectFor(const QRectF& rect) const {
    const qreal s = std::max<qreal>(m_scale, 1.0);
    const QPointF c = rect.center();
    QRectF grown(0, 0, rect.width() * s, rect.height() * s);
    grown.moveCenter(c + QPointF(0, m_dy));
    // The union keeps the unscaled area in the bounds: a 100 by 40 rect at scale 1.2 grows to 120
    // by 48.
    return grown.united(rect);
}

void ScaleEffect::draw(QPainter* painter) {
    if (m_scale <= 0.001)
        return;
    if (qFuzzyCompare(m_scale, 1.0) && qFuzzyIsNull(m_dy)) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
    const QRectF box = sourceBoundingRect(Qt::LogicalCoordinates);
    const QPointF c = box.center();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // For a point this reads backwards: centre to the origin, scale, then back to the lowered
    // centre.
    painter->translate(c.x(), c.y() + m_dy);
    painter->scale(m_scale, m_scale);
    painter->translate(-c.x(), -c.y());
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

} // namespace halvio
