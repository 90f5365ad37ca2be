/*
 * Builds a fixed 282 by 70 shimmer, a 70 wide circle and three bars, and places both by the
 * reading direction of the card or its parent.
 */
#include "app/marriage/marriage_profile_skeleton.h"

#include "platform/ui/shimmer.h"

#include <QHBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

MarriageProfileSkeleton::MarriageProfileSkeleton(QWidget* parent)
    : QFrame(parent) {
    setObjectName(u"marriageProfileSkeleton"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    auto* shimmer = new Shimmer(this);
    shimmer->setFixedSize(200 + 70 + 12, 70);
    const bool rtl = layoutDirection() == Qt::RightToLeft || parent == nullptr ||
                     parent->layoutDirection() == Qt::RightToLeft;
    // Right to left, the circle starts at 282 - 70 = 212, the bars start at 20, and the shorter
    // ones shift by 30 and 80 so that all end at x = 200.
    const qreal circleX = rtl ? 212 : 0;
    const qreal barsX = rtl ? 212 - 12 - 180 : 82;
    shimmer->setBoxes({{QRectF(circleX, 0, 70, 70), 35},
                       {QRectF(barsX + (rtl ? 30 : 0), 6, 150, 14), 4},
                       {QRectF(barsX + (rtl ? 80 : 0), 28, 100, 12), 4},
                       {QRectF(barsX, 48, 180, 12), 4}});
    row->addWidget(shimmer);
    row->addStretch(1);
}

} // namespace halvio
