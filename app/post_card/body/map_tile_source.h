#pragma once

#include <QSize>
#include <QUrl>

namespace halvio {

// Where a place's map picture comes from. No map service is assumed: a source that is not
// configured answers an invalid address and the preview draws its own offline map.
class MapTileSource {
public:
    virtual ~MapTileSource() = default;
    // The picture of the place at `pixels`, or an invalid address when there is none.
    virtual QUrl imageUrl(double latitude, double longitude, QSize pixels) const = 0;
};

} // namespace halvio
