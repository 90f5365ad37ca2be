/*
 * Swaps a button's icon for arc frames while an endless animation ticks, one turn a second, and
 * restores the saved icon on stop.
 */
#include "app/core/button_spinner.h"

#include "app/core/loading_spinner.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPixmap>
#include <QVariantAnimation>

namespace halvio {

ButtonSpinner::ButtonSpinner(QAbstractButton* button, QColor color, int size)
    : QObject(button)
    , m_button(button)
    , m_color(color)
    , m_size(size)
    , m_turn(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("buttonSpinner"));
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(1000);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { paintFrame(value.toReal()); });
}

void ButtonSpinner::setRunning(bool running) {
    // Without the equality check, a second start would save a spinner frame as the idle icon.
    if (running == m_running || !m_button)
        return;
    m_running = running;
    if (running) {
        m_idleIcon = m_button->icon();
        paintFrame(0);
        m_turn->start();
    } else {
        // Stopped before the icon goes back, so no later tick paints over it.
        m_turn->stop();
        m_button->setIcon(m_idleIcon);
    }
}

void ButtonSpinner::paintFrame(qreal angle) {
    if (!m_button)
        return;
    const qreal dpr = m_button->devicePixelRatioF();
    // Sized in device pixels: size 20 at ratio 2 gives 40 x 40, while painting below stays in
    // logical units.
    QPixmap frame(QSize(m_size, m_size) * dpr);
    frame.setDevicePixelRatio(dpr);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    LoadingSpinner::paintArc(painter, QRectF(0, 0, m_size, m_size), m_color, 2, angle);
    painter.end();
    m_button->setIcon(QIcon(frame));
}

} // namespace halvio
