#pragma once

#include "app/profiles/images/profile_image_crop_overlay.h"

namespace halvio {

// The cover cropper's veil: a rectangular hole of the crop size with corners of radius 18.
class ProfileImageCropRectOverlay : public ProfileImageCropOverlay {
    Q_OBJECT
public:
    ProfileImageCropRectOverlay(QSizeF cropSize, QWidget* parent = nullptr);

    void setCropSize(QSizeF size);
    QSizeF cropSize() const { return m_cropSize; }
    static constexpr double kCornerRadius = 18;

protected:
    QPainterPath holePath() const override;
};

} // namespace halvio
