#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

class QPainter;

namespace halvio {

// The shared busy indicator: a three-quarter arc turning clockwise once a second. The common
// form is 24 px grey; buttons that wait show 16 px white in place of their label. It turns only
// while shown: a spinner on a hidden page wakes nothing.
class LoadingSpinner : public QWidget {
    Q_OBJECT
public:
    explicit LoadingSpinner(int size = 24, QColor color = QColor(0x9E, 0x9E, 0x9E),
                            qreal strokeWidth = 2, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {m_size, m_size}; }
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    // Current turn in degrees (0..360).
    qreal angle() const { return m_angle; }
    // The spinner's arc at `angle`, drawn into `box` (also for icons of busy buttons).
    static void paintArc(QPainter& painter, const QRectF& box, const QColor& color,
                         qreal strokeWidth, qreal angle);

    // Whether the arc is turning: only while the spinner is shown.
    bool isTurning() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_size;
    QColor m_color;
    qreal m_strokeWidth;
    qreal m_angle = 0;
    QVariantAnimation* m_controller;
};

} // namespace halvio
