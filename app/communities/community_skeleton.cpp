/*
 * Draws a loading placeholder from one Shimmer child, which gets a square and three bars measured
 * again from the widget's width at every resize.
 */
#include "app/communities/community_skeleton.h"

#include "platform/ui/shimmer.h"

#include <QGuiApplication>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace halvio {

CommunitySkeleton::CommunitySkeleton(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"community_skeleton"_s);
    // The 12 is the 6 px margin above and below that resizeEvent() takes off, which leaves the 72
    // px the square needs.
    setFixedHeight(72 + 12);
    m_shimmer = new Shimmer(this);
}

void CommunitySkeleton::resizeEvent(QResizeEvent*) {
    const QRect inner = rect().adjusted(12, 6, -12, -6);
    m_shimmer->setGeometry(inner);
    const qreal w = inner.width();
    const qreal screen = window() && window()->screen() ? window()->screen()->size().width() : w;
    // The square and a 12 px gap come off first: an inner width of 348 leaves 264 for the bars. On
    // a screen 400 wide the second bar is 160 long and starts at 104, so its right end meets the
    // first bar's.
    const qreal bars = std::max<qreal>(0, w - 72 - 12);
    // Right to left: the square at the start edge, the bars beside it.
    static_cast<Shimmer*>(m_shimmer)->setBoxes({
        {QRectF(w - 72, 0, 72, 72), 12},
        {QRectF(0, 6, bars, 14), 4},
        {QRectF(std::max<qreal>(0, bars - std::min(bars, screen * 0.4)), 6 + 14 + 8,
                std::min(bars, screen * 0.4), 12),
         4},
        {QRectF(std::max<qreal>(0, bars - std::min(bars, screen * 0.6)), 6 + 14 + 8 + 12 + 6,
                std::min(bars, screen * 0.6), 10),
         4},
    });
}

} // namespace halvio
