/*
 * Keeps the picture covering a square crop area and reports each corrected position to the host
 * through the callback.
 */
#include "app/profiles/images/profile_avatar_cropper.h"

#include "app/profiles/images/profile_image_crop_overlay.h"
#include "app/profiles/images/profile_image_processing_service.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

ProfileAvatarCropper::ProfileAvatarCropper(QImage image, double cropSide, Changed onChanged,
                                           QWidget* parent)
    : ProfileImageCropper(std::move(image), QSizeF(cropSide, cropSide),
                          new ProfileImageCropOverlay(cropSide), parent)
    , m_onChanged(std::move(onChanged)) {
    setObjectName(u"avatarCropper"_s);
}

double ProfileAvatarCropper::cropSideFor(QSizeF freeArea) {
    // A free area of 400 × 600 gives 400 × 0.86 = 344. A shorter side of 200 gives 172, raised to
    // 220, so the hole can be larger than the free area.
    return std::clamp(std::min(freeArea.width(), freeArea.height()) * 0.86, 220.0, 420.0);
}

void ProfileAvatarCropper::setCropSide(double side) {
    // The overlay and the base each hold the size and must change together.
    overlay()->setCropSide(side);
    changeCropSize(QSizeF(side, side));
}

void ProfileAvatarCropper::_emit() {
    const auto clamped = ProfileImageProcessingService::clampTransformToCover(
        image(), ProfileImageCropTransform{normalizedOffset(), scale()}, cropSide());
    // The corrected values are stored before the report, so value() and the callback's argument
    // agree.
    setClamped(clamped.offset, clamped.scale);
    if (m_onChanged)
        m_onChanged(clamped);
}

} // namespace halvio
