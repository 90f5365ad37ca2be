/*
 * Keeps the picture covering a rectangular crop area and reports each corrected position to the
 * host through the callback.
 */
#include "app/profiles/images/profile_cover_cropper.h"

#include "app/profiles/images/profile_image_crop_rect_overlay.h"
#include "app/profiles/images/profile_image_processing_service.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

ProfileCoverCropper::ProfileCoverCropper(QImage image, QSizeF cropSize, Changed onChanged,
                                         QWidget* parent)
    : ProfileImageCropper(std::move(image), cropSize, new ProfileImageCropRectOverlay(cropSize),
                          parent)
    , m_onChanged(std::move(onChanged)) {
    setObjectName(u"coverCropper"_s);
}

QSizeF ProfileCoverCropper::cropSizeFor(QSizeF freeArea) {
    // Three times the height is the widest 3 : 1 hole that fits: 900 × 100 gives 300 × 0.96 = 288
    // by 96. With a width of 260 to 640, a third lies between 86.7 and 213.3, so the height limits
    // do not disturb the ratio.
    const double w =
        std::clamp(std::min(freeArea.width(), 3 * freeArea.height()) * 0.96, 260.0, 640.0);
    return {w, std::clamp(w / 3, 86.0, 240.0)};
}

void ProfileCoverCropper::setCropSize(QSizeF size) {
    // The cast relies on the overlay type the constructor passes to the base; change both
    // together.
    static_cast<ProfileImageCropRectOverlay*>(overlay())->setCropSize(size);
    changeCropSize(size);
}

void ProfileCoverCropper::_emit() {
    const auto clamped = ProfileImageProcessingService::clampTransformToCoverRect(
        cropSize(), image(), ProfileImageCropRectTransform{normalizedOffset(), scale()});
    // Stored before the report, so value() and the callback's argument agree.
    setClamped(clamped.offset, clamped.scale);
    if (m_onChanged)
        m_onChanged(clamped);
}

} // namespace halvio
