#pragma once

#include <QGraphicsEffect>

namespace halvio {

// Draws its widget scaled about its centre (0: nothing, 1: as it is), for an entrance
// animation; the widget's layout place does not change.
class ScaleInEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit ScaleInEffect(QObject* parent = nullptr);

    double scale() const { return m_scale; }
    void setScale(double scale);

protected:
    void draw(QPainter* painter) override;
    QRectF boundingRectFor(const QRectF& rect) const override;

private:
    double m_scale = 1.0;
};

} // namespace halvio
