#pragma once

#include <QPointF>

#include <optional>

namespace halvio {

// The rectangular crop of a cover: as ProfileImageCropTransform, with the offset's x in units of
// the crop width and its y in units of the crop height.
struct ProfileImageCropRectTransform {
    QPointF offset;
    double scale = 1.0;

    ProfileImageCropRectTransform copyWith(double newScale,
                                           std::optional<QPointF> newOffset = std::nullopt) const {
        return {newOffset.value_or(offset), newScale};
    }
    bool operator==(const ProfileImageCropRectTransform&) const = default;
};

} // namespace halvio
