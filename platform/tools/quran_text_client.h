#pragma once

#include "platform/tools/tools_service_settings.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>

#include <optional>

class QNetworkAccessManager;

namespace halvio::tools {

// Requests to the Quran text service ("/v1/page/<n>/<edition>", "/v1/surah/<n>/<edition>"),
// recitation downloads and the prayer-times service. Every request has a time limit, a status
// check and a size cap; a failure of any kind gives none. Replies still on their way are
// aborted with the client.
class QuranTextClient : public QObject {
    Q_OBJECT
public:
    explicit QuranTextClient(ToolsServiceSettings settings, QObject* parent = nullptr);
    ~QuranTextClient() override;

    const ToolsServiceSettings& settings() const { return m_settings; }

    // The reply's "data"."ayahs" list.
    QCoro::Task<std::optional<QJsonArray>> fetchPage(int page);
    QCoro::Task<std::optional<QJsonArray>> fetchSurah(int surah);
    // The bytes of a recitation the settings allow.
    QCoro::Task<std::optional<QByteArray>> download(QUrl url);
    // The timings of a city ("data"."timings").
    QCoro::Task<std::optional<QJsonObject>> fetchPrayerTimes(QString city);

private:
    QCoro::Task<std::optional<QByteArray>> get(QUrl url, qint64 cap);
    QCoro::Task<std::optional<QJsonArray>> fetchAyahs(QString path);

    ToolsServiceSettings m_settings;
    QNetworkAccessManager* m_network;
};

} // namespace halvio::tools
