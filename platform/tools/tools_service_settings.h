#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace halvio::tools {

// Where the outside services of the personal tools are: <XDG config>/halvio/tools_service.json
// holds {"quran_url", "edition", "audio_hosts", "local", "prayer_url"} (scripts/run writes it
// for the local stand-in). Recitations are played and downloaded only over https from the
// listed hosts; plain http only when the file marks the services as the local stand-in.
struct ToolsServiceSettings {
    QString quranUrl;
    QString edition;
    QStringList audioHosts;
    bool local = false;
    QString prayerUrl;
    // Limits of one request.
    int timeoutMs = 15000;
    qint64 maxReplyBytes = 4 * 1024 * 1024;
    qint64 maxAudioBytes = 20 * 1024 * 1024;

    bool isValid() const { return !quranUrl.isEmpty() && !edition.isEmpty(); }
    // Whether a recitation at `url` may be played or downloaded.
    bool allowsAudio(const QUrl& url) const;

    static QString filePath();
    static ToolsServiceSettings fromJson(const QJsonObject& json);
    // The settings file; defaults (not valid) when it is missing or unreadable.
    static ToolsServiceSettings load();
};

} // namespace halvio::tools
