/*
 * Turns a JSON file into the settings of the place search: load() reads the file and hands its
 * object to fromJson(), and whatever is absent or unusable keeps the struct's default, so a
 * missing url leaves settings for which isValid() is false.
 */
#include "platform/geocoder/geocoder_settings.h"

#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QUrl>

namespace halvio::geocoder {

QString GeocoderSettings::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/halvio/geocoder_service.json");
}

GeocoderSettings GeocoderSettings::fromJson(const QJsonObject& json) {
    GeocoderSettings s;
    QString url = json.value(QStringLiteral("url")).toString().trimmed();
    while (url.endsWith(u'/'))
        url.chop(1);
    // Only a web address is ever asked.
    const QString scheme = QUrl(url).scheme().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        s.url = url;
    const QString agent = json.value(QStringLiteral("user_agent")).toString().trimmed();
    // isValid() needs an agent, so a blank one leaves the default.
    if (!agent.isEmpty())
        s.userAgent = agent;
    return s;
}

GeocoderSettings GeocoderSettings::load(const QString& filePath) {
    QFile f(filePath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const auto doc = QJsonDocument::fromJson(f.readAll());
    return doc.isObject() ? fromJson(doc.object()) : GeocoderSettings{};
}

} // namespace halvio::geocoder
