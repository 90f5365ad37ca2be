#pragma once

#include "app/profiles/images/profile_image_crop_transform.h"
#include "app/profiles/images/profile_image_cropper.h"

#include <functional>

namespace halvio {

// The profile-picture cropper: a round hole of side S over the picture.
class ProfileAvatarCropper : public ProfileImageCropper {
    Q_OBJECT
public:
    using Changed = std::function<void(const ProfileImageCropTransform&)>;

    ProfileAvatarCropper(QImage image, double cropSide, Changed onChanged,
                         QWidget* parent = nullptr);

    // The host's sizing rule: S = clamp(min(A, B) × 0.86, 220, 420) for a free area A × B.
    static double cropSideFor(QSizeF freeArea);

    void setCropSide(double side);
    double cropSide() const { return cropSize().width(); }
    ProfileImageCropTransform value() const { return {normalizedOffset(), scale()}; }

protected:
    void _emit() override;

private:
    Changed m_onChanged;
};

} // namespace halvio
