#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QHttpServer;
class QThread;

namespace halvio::toolsservice {

// The stand-in of the Quran text service and the prayer-times service on 127.0.0.1:
// "/v1/page/<n>/<edition>" and "/v1/surah/<n>/<edition>" for Al-Fatiha, the first page of
// Al-Baqarah and the last three surahs (pages 1, 2 and 604), each ayah's recitation a
// generated tone served under "/audio/",
// and "/v1/timings/<city>" with a fixed table. Other pages and surahs answer 404. The edition
// picks a fault: "late" answers after `lateMs`, "unavailable" 503 (with a page in the body),
// "notjson" an HTML body, "huge" 50 MB, "foreign" and "file" audio on another host or scheme.
class ToolsStandIn : public QObject {
    Q_OBJECT
public:
    explicit ToolsStandIn(QObject* parent = nullptr);
    ~ToolsStandIn() override;

    // Listens on 127.0.0.1 (0: any free port); the port, or 0 when it could not.
    quint16 listen(quint16 port = 0);
    quint16 port() const { return m_port; }
    QString baseUrl() const;
    static QString normalEdition() { return QStringLiteral("ar.test"); }

    void setLateMs(int ms) { m_lateMs = ms; }
    int audioRequests() const { return m_audioRequests; }

    // A page or surah reply of the normal edition (or of a fault edition's content).
    QJsonObject pageReply(int page, const QString& edition) const;
    QJsonObject surahReply(int surah, const QString& edition) const;
    // A WAV tone of a few seconds, its pitch from the ayah number.
    static QByteArray tone(int ayahNumber, int seconds = 2);
    // The client settings for this stand-in: {"quran_url", "edition", "audio_hosts", "local",
    // "prayer_url"}.
    QJsonObject clientSettings(const QString& edition = normalEdition()) const;

private:
    void setUp(quint16 port);

    // The server answers on a thread of its own, so a late answer can wait without holding up
    // the client that shares this process.
    std::unique_ptr<QThread> m_thread;
    QObject* m_context = nullptr;
    QHttpServer* m_server = nullptr;
    quint16 m_port = 0;
    int m_lateMs = 4000;
    std::atomic<int> m_audioRequests = 0;
};

} // namespace halvio::toolsservice
