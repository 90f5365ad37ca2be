#include "app/post_card/body/post_skeleton.h"

#include "app/core/app_theme.h"

namespace halvio {

PostSkeleton::PostSkeleton(QWidget* parent)
    : SkeletonWidget(parent) {
    setObjectName(QStringLiteral("postSkeleton"));
    setFixedHeight(contentHeight());
}

QList<SkeletonWidget::Box> PostSkeleton::layoutBoxes(int width) const {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal inner = width - 24;
    const auto at = [&](qreal x, qreal y, qreal w, qreal h, qreal r) {
        // Mirrored in right-to-left reading: the author line starts at the right.
        return Box{QRectF(rtl ? width - x - w : x, y, w, h), r, false};
    };
    // The short text line is 60 % of the window's width, as in a full-width feed.
    const qreal shortLine = qMin(inner, window()->width() * 0.6);
    return {at(12, 12, 40, 40, 20), at(60, 26, 140, 12, 6), at(12, 64, inner, 180, 8),
            at(12, 256, inner, 10, 5), at(12, 274, shortLine, 10, 5)};
}

QColor PostSkeleton::baseColor() const {
    return AppTheme::isDark(this) ? QColor(0x3A, 0x3B, 0x3C) : QColor(0xE0, 0xE0, 0xE0);
}

QColor PostSkeleton::highlightColor() const {
    return AppTheme::isDark(this) ? QColor(0x0B, 0x0B, 0x0B) : QColor(0xF5, 0xF5, 0xF5);
}

} // namespace halvio
