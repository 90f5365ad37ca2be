/*
 * Draws a filled circle of fixed size in one colour and runs an optional callback when the left
 * button is released on it.
 */
#include "app/communities/community_ring.h"

#include <QMouseEvent>
#include <QPainter>

namespace halvio {

CommunityRing::CommunityRing(int diameter, QColor colour, QWidget* parent,
                             std::function<void()> tap)
    : QWidget(parent)
    , m_colour(std::move(colour))
    , m_tap(std::move(tap)) {
    setFixedSize(diameter, diameter);
}

void CommunityRing::setColour(QColor c) {
    m_colour = std::move(c);
    update();
}

void CommunityRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_colour);
    p.drawEllipse(rect());
}

void CommunityRing::mouseReleaseEvent(QMouseEvent* e) {
    // Calling an empty std::function throws, so a ring made without a tap ignores the click.
    if (e->button() == Qt::LeftButton && m_tap)
        m_tap();
}

} // namespace halvio
