/*
 * Draws a picture strip and two text lines as grey shimmer boxes, standing in for a listing card.
 */
#include "app/real_estate/property_skeleton.h"

#include "platform/ui/shimmer.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

PropertySkeleton::PropertySkeleton(QWidget* parent)
    : QFrame(parent) {
    setObjectName(u"propertySkeleton"_s);
    setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    auto* shimmer = new Shimmer(this);
    // The sum is 206, where the lowest box ends (194 + 12), so nothing is clipped.
    shimmer->setFixedHeight(160 + 12 + 14 + 8 + 12);
    shimmer->setBoxes({{QRectF(0, 0, 4000, 160), 12},
                       {QRectF(12, 172, 180, 14), 4},
                       {QRectF(12, 194, 120, 12), 4}});
    column->addWidget(shimmer);
}

} // namespace halvio
