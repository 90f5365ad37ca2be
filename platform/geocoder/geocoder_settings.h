#pragma once

#include <QJsonObject>
#include <QString>

namespace halvio::geocoder {

// Where the place-search service lives and how this program names itself to it. Read from
// <XDG config>/halvio/geocoder_service.json: {"url", "user_agent", "local"} (scripts/run
// writes it for the local stand-in). Without a file no outside search is made.
struct GeocoderSettings {
    QString url; // e.g. https://geocoder.example.org, without a trailing slash
    QString userAgent = QStringLiteral("Halvio/1.0 (desktop)");
    // Every answer is given up after this long, and cut off past this size.
    int timeoutMs = 6000;
    qint64 maxBytes = 1024 * 1024;

    bool isValid() const { return !url.isEmpty() && !userAgent.isEmpty(); }

    static QString defaultFilePath();
    static GeocoderSettings fromJson(const QJsonObject& json);
    // Invalid settings when the file is missing or unreadable.
    static GeocoderSettings load(const QString& filePath = defaultFilePath());
};

} // namespace halvio::geocoder
