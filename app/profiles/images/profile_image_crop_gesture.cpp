#include "app/profiles/images/profile_image_crop_gesture.h"

#include <algorithm>

namespace halvio {

ProfileImageCropGesture::Result ProfileImageCropGesture::update(double factor,
                                                                QPointF focalPoint) const {
    const double scale = std::clamp(startScale * factor, kMinScale, kMaxScale);
    // The picture point under the focal point stays under it while zooming.
    const QPointF offset =
        startOffset + (focalPoint - startFocalPoint) + startFocalPoint * (1 - scale / startScale);
    return {scale, offset};
}

} // namespace halvio
