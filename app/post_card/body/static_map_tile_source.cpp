/*
 * Builds the address of a still map picture from a point and a pixel size. imageUrl refuses a base
 * without a host, then hands the rest to the static text builders and parses their result
 * strictly.
 */
#include "app/post_card/body/static_map_tile_source.h"

#include "app/core/app_config.h"

#include <QLocale>

namespace halvio {

StaticMapTileSource::StaticMapTileSource(QUrl base)
    : m_base(std::move(base)) {}

const StaticMapTileSource& StaticMapTileSource::fromSettings() {
    // Built on the first call and kept for the process, so a later change of the setting is not
    // seen.
    static const StaticMapTileSource source(
        QUrl(AppConfig::instance().raw.value(u"static_map_url").toString().trimmed()));
    return source;
}

QString StaticMapTileSource::coordinateText(double value) {
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // 24.0 is formatted as "24" and becomes "24.0"; 24.7 stays as it is.
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

QString StaticMapTileSource::buildOsmStaticMapUrl(const QUrl& base, double latitude,
                                                  double longitude, int width, int height) {
    const auto encoded = [](const QString& v) {
        return QString::fromLatin1(QUrl::toPercentEncoding(v));
    };
    const QString centre = coordinateText(latitude) + u',' + coordinateText(longitude);
    QString root = base.toString(QUrl::FullyEncoded);
    while (root.endsWith(u'/'))
        root.chop(1);
    return root + QStringLiteral("/staticmap.php?center=") + encoded(centre) +
           QStringLiteral("&zoom=15&size=") +
           encoded(QStringLiteral("%1x%2").arg(width).arg(height)) + QStringLiteral("&markers=") +
           encoded(centre + QStringLiteral(",red-pushpin")) + QStringLiteral("&maptype=mapnik");
}

QUrl StaticMapTileSource::imageUrl(double latitude, double longitude, QSize pixels) const {
    // An empty setting ends here, and the caller gets an empty address.
    if (!m_base.isValid() || m_base.host().isEmpty())
        return {};
    return QUrl(buildOsmStaticMapUrl(m_base, latitude, longitude, pixels.width(), pixels.height()),
                QUrl::StrictMode);
}

} // namespace halvio
