/*
 * Draws a fixed-height loading placeholder whose boxes are recomputed from the width on each
 * resize.
 */
#include "app/marketplace/product_skeleton.h"

#include "platform/ui/shimmer.h"

#include <QResizeEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

class SkeletonShimmer : public Shimmer {
public:
    using Shimmer::Shimmer;

protected:
    void resizeEvent(QResizeEvent* event) override {
        Shimmer::resizeEvent(event);
        const qreal w = event->size().width();
        // The bars are placed from the right edge: at a width of 300 they start at 142 and 192 and
        // both end at 292. The lower one ends at 222, inside the fixed height of 230.
        setBoxes({{QRectF(0, 0, w, 180), 8},
                  {QRectF(w - 8 - 150, 192, 150, 12), 4},
                  {QRectF(w - 8 - 100, 210, 100, 12), 4}});
    }
};

} // namespace

ProductSkeleton::ProductSkeleton(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"productSkeleton"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* shimmer = new SkeletonShimmer(this);
    shimmer->setFixedHeight(230);
    layout->addWidget(shimmer);
}

} // namespace halvio
