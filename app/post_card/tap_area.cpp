/*
 * Turns a left press into either a tap or, when a delay is set, a long press: the press starts the
 * timer and the release stops it, so whichever comes first decides.
 */
#include "app/post_card/tap_area.h"

#include <QMouseEvent>

namespace halvio {

TapArea::TapArea(QWidget* parent)
    : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
}

void TapArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_longFired = false;
    m_pressGlobal = event->globalPosition().toPoint();
    if (m_longPressMs > 0)
        m_timer = startTimer(m_longPressMs);
    event->accept();
}

void TapArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    if (m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
    event->accept();
    // The release after a long press is not a tap as well, and letting go outside the area cancels
    // the tap.
    if (!m_longFired && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

void TapArea::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timer)
        return QWidget::timerEvent(event);
    killTimer(m_timer);
    m_timer = 0;
    m_longFired = true;
    Q_EMIT longPressed(m_pressGlobal);
}

} // namespace halvio
