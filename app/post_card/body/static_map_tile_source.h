#pragma once

#include "app/post_card/body/map_tile_source.h"

#include <QString>

namespace halvio {

// A static map image service at a configured address (setting "static_map_url", for example
// "https://maps.example"): "/staticmap.php" with centre, zoom 15, size, a red pushpin marker
// and the mapnik style. An empty address configures nothing.
class StaticMapTileSource : public MapTileSource {
public:
    explicit StaticMapTileSource(QUrl base);
    // The source named by this process's settings.
    static const StaticMapTileSource& fromSettings();

    QUrl base() const { return m_base; }
    QUrl imageUrl(double latitude, double longitude, QSize pixels) const override;

    // The address text on `base`; query values percent-encoded (commas included).
    static QString buildOsmStaticMapUrl(const QUrl& base, double latitude, double longitude,
                                        int width, int height);
    // The shortest decimal that reads back as the same number, with ".0" on whole numbers.
    static QString coordinateText(double value);

private:
    QUrl m_base;
};

} // namespace halvio
