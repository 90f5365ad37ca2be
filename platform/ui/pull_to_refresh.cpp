/*
 * Turns wheel and mouse events of a scroll area's viewport into a refresh action. Wheel steps add
 * up while the list is at its top; a drag is measured from its press. Events are only watched and
 * still reach the list.
 */
#include "platform/ui/pull_to_refresh.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QWheelEvent>

namespace halvio {

PullToRefresh::PullToRefresh(QAbstractScrollArea* list, std::function<bool()> atTop,
                             std::function<void()> action)
    : QObject(list)
    , m_atTop(std::move(atTop))
    , m_action(std::move(action)) {
    list->viewport()->installEventFilter(this);
}

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Wheel: {
        const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (dy <= 0 || !m_atTop()) {
            // Turning back or leaving the top discards what was gathered: 120, -120, 120 leaves
            // 120 and does not fire.
            m_wheel = 0;
            break;
        }
        m_wheel += dy;
        if (m_wheel >= kWheelThreshold) {
            m_wheel = 0;
            m_action();
        }
        break;
    }
    case QEvent::MouseButtonPress:
        // The top is tested only at the press, so a drag begun further down cannot fire even if
        // the list reaches its top.
        m_dragging = m_atTop();
        m_fired = false;
        m_dragStart = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        break;
    case QEvent::MouseMove:
        if (m_dragging && !m_fired &&
            static_cast<QMouseEvent*>(event)->globalPosition().toPoint().y() - m_dragStart.y() >=
                kDragThreshold) {
            m_fired = true;
            m_action();
        }
        break;
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace halvio
