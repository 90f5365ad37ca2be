/*
 * Draws an empty rounded card and lays a Shimmer child over it, whose boxes are recomputed from
 * the row's width on each resize.
 */
#include "app/notifications/notification_skeleton.h"

#include "app/core/app_theme.h"
#include "platform/ui/shimmer.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
constexpr int kSkeletonHeight = 76;
constexpr int kSkeletonPad = 12;
} // namespace

NotificationSkeleton::NotificationSkeleton(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"notification_skeleton"_s);
    setFixedHeight(kSkeletonHeight);
    m_shimmer = new Shimmer(this);
}

void NotificationSkeleton::resizeEvent(QResizeEvent*) {
    const QRect inner = rect().adjusted(kSkeletonPad, kSkeletonPad, -kSkeletonPad, -kSkeletonPad);
    m_shimmer->setGeometry(inner);
    const qreal w = inner.width();
    // Right to left: the circle at the right edge, the bars beside it.
    const qreal barRight = w - 40 - 12;
    // Boxes count from the padded inner rect. In a row 400 wide, w is 376: the circle starts at
    // 336, the long bar spans 0 to 324 and the short one 174 to 324. The clamps to 0 keep a narrow
    // row from giving negative widths or positions.
    static_cast<Shimmer*>(m_shimmer)->setBoxes(
        {{QRectF(w - 40, 6, 40, 40), 20},
         {QRectF(0, 10, std::max<qreal>(0, barRight), 14), 4},
         {QRectF(std::max<qreal>(0, barRight - 150), 32, 150, 12), 4}});
}

void NotificationSkeleton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::getSurfaceColor(this));
    p.drawRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 12, 12);
}

} // namespace halvio
