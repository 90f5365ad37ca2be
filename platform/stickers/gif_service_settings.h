#pragma once

#include <QJsonObject>
#include <QString>

namespace halvio::stickers {

// Where the GIF and sticker service lives and the key it wants. Read from
// <XDG config>/halvio/gif_service.json: {"url", "api_key", "local"} (scripts/run writes it for
// the local stand-in). The key is never built into the program and never logged.
struct GifServiceSettings {
    QString url; // e.g. https://api.example.com, without a trailing slash
    QString apiKey;
    // No single download (a page or an image) may be larger than this.
    qint64 maxDownloadBytes = 2 * 1024 * 1024;
    int pageSize = 24;
    int timeoutMs = 15000;

    bool isValid() const { return !url.isEmpty() && !apiKey.isEmpty(); }

    static QString defaultFilePath();
    static GifServiceSettings fromJson(const QJsonObject& json);
    // Empty (invalid) settings when the file is missing or unreadable.
    static GifServiceSettings load(const QString& filePath = defaultFilePath());
};

} // namespace halvio::stickers
