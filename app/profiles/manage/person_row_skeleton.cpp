#include "app/profiles/manage/person_row_skeleton.h"

namespace halvio {

PersonRowSkeleton::PersonRowSkeleton(QWidget* parent)
    : SkeletonWidget(parent) {
    setObjectName(QStringLiteral("personRowSkeleton"));
}

QList<SkeletonWidget::Box> PersonRowSkeleton::layoutBoxes(int width) const {
    // Right to left: the picture at the right edge, the lines to its left.
    const qreal avatar = 48;
    const qreal right = width - 16 - avatar;
    const qreal lineEnd = right - 12;
    return {{QRectF(right, 12, avatar, avatar), avatar / 2},
            {QRectF(lineEnd - 160, 20, 160, 12), 4},
            {QRectF(lineEnd - 100, 42, 100, 10), 4}};
}

} // namespace halvio
