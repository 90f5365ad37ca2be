#pragma once

#include "app/post_card/body/skeleton_widget.h"

namespace halvio {

// The general placeholder of a post slot while a list loads: author line, media block and two
// text lines on the theme's surface.
class PostSkeleton : public SkeletonWidget {
    Q_OBJECT
public:
    explicit PostSkeleton(QWidget* parent = nullptr);

protected:
    QList<Box> layoutBoxes(int width) const override;
    int contentHeight() const override { return 12 + 40 + 12 + 180 + 12 + 10 + 8 + 10 + 12; }
    QColor baseColor() const override;
    QColor highlightColor() const override;
};

} // namespace halvio
