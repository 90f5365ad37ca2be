#pragma once

#include "app/profiles/images/profile_image_crop_rect_transform.h"
#include "app/profiles/images/profile_image_cropper.h"

#include <functional>

namespace halvio {

// The cover cropper: a rectangular hole three times as wide as high, with curved corners.
class ProfileCoverCropper : public ProfileImageCropper {
    Q_OBJECT
public:
    using Changed = std::function<void(const ProfileImageCropRectTransform&)>;

    ProfileCoverCropper(QImage image, QSizeF cropSize, Changed onChanged,
                        QWidget* parent = nullptr);

    // W = clamp(min(A, 3 × B) × 0.96, 260, 640), H = clamp(W / 3, 86, 240).
    static QSizeF cropSizeFor(QSizeF freeArea);

    void setCropSize(QSizeF size);
    ProfileImageCropRectTransform value() const { return {normalizedOffset(), scale()}; }

protected:
    void _emit() override;

private:
    Changed m_onChanged;
};

} // namespace halvio
