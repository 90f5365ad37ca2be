/*
 * Draws a busy arc whose angle comes from an endlessly looping animation: each new value is stored
 * and a repaint requested. Show and hide events start, resume and pause that animation. `paintArc`
 * uses no widget state, so other painters can draw the same arc.
 */
#include "app/core/loading_spinner.h"

#include <QPainter>
#include <QVariantAnimation>

namespace halvio {

LoadingSpinner::LoadingSpinner(int size, QColor color, qreal strokeWidth, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_color(color)
    , m_strokeWidth(strokeWidth)
    , m_controller(new QVariantAnimation(this)) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    m_controller->setStartValue(0.0);
    m_controller->setEndValue(360.0);
    m_controller->setDuration(1000);
    // -1 loops until stopped; 360 and 0 degrees look the same, so the wrap is not visible.
    m_controller->setLoopCount(-1);
    connect(m_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_angle = v.toReal();
        update();
    });
}

bool LoadingSpinner::isTurning() const {
    return m_controller->state() == QAbstractAnimation::Running;
}

void LoadingSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Resuming goes on from the angle where hiding paused it, while `start` begins at 0, as on the
    // first show.
    if (m_controller->state() == QAbstractAnimation::Paused)
        m_controller->resume();
    else
        m_controller->start();
}

void LoadingSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_controller->state() == QAbstractAnimation::Running)
        m_controller->pause();
}

void LoadingSpinner::setColor(const QColor& color) {
    m_color = color;
    update();
}

void LoadingSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintArc(p, QRectF(rect()), m_color, m_strokeWidth, m_angle);
}

void LoadingSpinner::paintArc(QPainter& painter, const QRectF& box, const QColor& color,
                              qreal strokeWidth, qreal angle) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The pen is centred on the path, so half its width is taken off each side to keep the stroke
    // inside the box.
    const qreal inset = strokeWidth / 2;
    // Qt angles run counter-clockwise from three o'clock in 1/16 degree; negative spans and a
    // decreasing start turn the arc clockwise, whatever the layout direction.
    const int start = qRound((90.0 - angle) * 16);
    // Angle 0 gives a start of 1440, twelve o'clock; angle 90 gives 0, three o'clock.
    painter.drawArc(box.adjusted(inset, inset, -inset, -inset), start, -270 * 16);
    painter.restore();
}

} // namespace halvio
