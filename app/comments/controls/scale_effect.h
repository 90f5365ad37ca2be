#pragma once

#include <QGraphicsEffect>

namespace halvio {

// Draws its widget scaled around the widget's centre (and moved down by `dy`), without
// changing the layout: the pulse of the reaction button and the entrance of the strip's items.
class ScaleEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit ScaleEffect(QObject* parent = nullptr);

    qreal scale() const { return m_scale; }
    void setScale(qreal scale);
    qreal offsetY() const { return m_dy; }
    void setOffsetY(qreal dy);

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    qreal m_scale = 1.0;
    qreal m_dy = 0;
};

} // namespace halvio
