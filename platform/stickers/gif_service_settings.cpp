/*
 * Reads the sticker service's settings from a JSON file in the user's config folder; a file that
 * does not open or hold an object gives defaults, which isValid() rejects.
 */
#include "platform/stickers/gif_service_settings.h"

#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>

namespace halvio::stickers {

QString GifServiceSettings::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/halvio/gif_service.json");
}

GifServiceSettings GifServiceSettings::fromJson(const QJsonObject& json) {
    GifServiceSettings s;
    s.url = json.value(QStringLiteral("url")).toString().trimmed();
    // Request paths begin with a slash, so trailing ones are cut to avoid doubling: "host//"
    // becomes "host".
    while (s.url.endsWith(u'/'))
        s.url.chop(1);
    s.apiKey = json.value(QStringLiteral("api_key")).toString().trimmed();
    // A missing, non-integer, zero or negative value keeps the default of 2 MiB.
    if (const qint64 max = json.value(QStringLiteral("max_download_bytes")).toInteger(); max > 0)
        s.maxDownloadBytes = max;
    return s;
}

GifServiceSettings GifServiceSettings::load(const QString& filePath) {
    QFile f(filePath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const auto doc = QJsonDocument::fromJson(f.readAll());
    return doc.isObject() ? fromJson(doc.object()) : GifServiceSettings{};
}

} // namespace halvio::stickers
