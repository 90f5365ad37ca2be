#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QTimer>
#include <QWidget>

class QPainter;

namespace halvio {

// Placeholder boxes with a light band sweeping across them while content loads. All shimmers
// share one clock, so boxes on screen sweep together. The timer runs only while shown.
class Shimmer : public QWidget {
    Q_OBJECT
public:
    struct Box {
        QRectF rect;
        qreal radius = 4;
    };

    explicit Shimmer(QWidget* parent = nullptr);

    // Boxes in widget coordinates. With none, the whole widget is one box.
    void setBoxes(const QList<Box>& boxes);
    QList<Box> boxes() const { return m_boxes; }
    // Radius of the whole-widget box (and circle when `circle`).
    void setRadius(qreal radius);
    void setCircle(bool circle);
    bool isAnimating() const { return m_timer.isActive(); }

    // Paints `boxes` at the shared clock's phase, for widgets that draw their own placeholder.
    static void paintBoxes(QPainter& painter, const QList<Box>& boxes, const QRectF& sweepArea,
                           const QPalette& palette);
    // 0..1 position of the band, from the shared clock.
    static qreal phase();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QList<Box> m_boxes;
    qreal m_radius = 4;
    bool m_circle = false;
    QTimer m_timer;
};

} // namespace halvio
