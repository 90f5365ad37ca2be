/*
 * Runs the stored callback when the left button is released within the widget, so dragging out
 * before letting go cancels the tap.
 */
#include "app/communities/community_tap_area.h"

#include <QMouseEvent>

namespace halvio {

CommunityTapArea::CommunityTapArea(std::function<void()> tap, QWidget* parent)
    : QWidget(parent)
    , m_tap(std::move(tap)) {
    setCursor(Qt::PointingHandCursor);
}

void CommunityTapArea::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && m_tap)
        m_tap();
}

} // namespace halvio
