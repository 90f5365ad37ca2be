#pragma once

#include <QPointF>

#include <optional>

namespace halvio {

// The square crop of a profile picture: the picture's centre displaced from the crop centre by
// `offset` in units of the crop side, zoomed by `scale` on top of the scale that just covers the
// crop (1: just covers it).
struct ProfileImageCropTransform {
    QPointF offset;
    double scale = 1.0;

    ProfileImageCropTransform copyWith(double newScale,
                                       std::optional<QPointF> newOffset = std::nullopt) const {
        return {newOffset.value_or(offset), newScale};
    }
    bool operator==(const ProfileImageCropTransform&) const = default;
};

} // namespace halvio
