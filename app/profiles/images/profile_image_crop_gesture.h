#pragma once

#include <QPointF>

namespace halvio {

// The drag-and-pinch rule of the croppers: a gesture remembers where it started and every
// update is computed from that start, so a pointer that overshoots an edge moves the picture
// again only once it is back where the edge was reached.
struct ProfileImageCropGesture {
    static constexpr double kMinScale = 1.0;
    static constexpr double kMaxScale = 4.0;

    double startScale = 1.0;
    QPointF startOffset;     // logical pixels
    QPointF startFocalPoint; // relative to the crop centre

    struct Result {
        double scale;
        QPointF offset; // logical pixels
    };

    void start(double scale, QPointF offsetPixels, QPointF focalPoint) {
        startScale = scale;
        startOffset = offsetPixels;
        startFocalPoint = focalPoint;
    }
    // `factor` is the pinch's scale since its start (1 for a drag).
    Result update(double factor, QPointF focalPoint) const;
};

} // namespace halvio
