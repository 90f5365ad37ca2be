#pragma once

#include "app/post_card/body/skeleton_widget.h"

namespace halvio {

// The loading placeholder of one person row: a round picture and two lines.
class PersonRowSkeleton : public SkeletonWidget {
    Q_OBJECT
public:
    explicit PersonRowSkeleton(QWidget* parent = nullptr);

protected:
    QList<Box> layoutBoxes(int width) const override;
    int contentHeight() const override { return 72; }
};

} // namespace halvio
