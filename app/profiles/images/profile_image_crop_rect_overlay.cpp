/*
 * Replaces the round hole of the base veil with a rounded rectangle; the base class's paintEvent()
 * picks it up through holePath(), and does all the painting.
 */
#include "app/profiles/images/profile_image_crop_rect_overlay.h"

namespace halvio {

ProfileImageCropRectOverlay::ProfileImageCropRectOverlay(QSizeF cropSize, QWidget* parent)
    : ProfileImageCropOverlay(cropSize, parent) {}

void ProfileImageCropRectOverlay::setCropSize(QSizeF size) {
    // Setting the same size again costs no repaint.
    if (size == m_cropSize)
        return;
    m_cropSize = size;
    update();
}

QPainterPath ProfileImageCropRectOverlay::holePath() const {
    QPainterPath path;
    path.addRoundedRect(holeRect(), kCornerRadius, kCornerRadius);
    return path;
}

} // namespace halvio
