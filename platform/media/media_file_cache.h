#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace halvio::media {

// Downloads media files once and keeps them in the cache folder (<cache>/halvio/media), named by
// a hash of the address. Concurrent requests for one address share one download. Only http(s)
// addresses are fetched; a local file address is returned as it is.
class MediaFileCache : public QObject {
    Q_OBJECT
public:
    using Progress = std::function<void(qint64 received, qint64 total)>;

    static MediaFileCache& instance();

    // The stored file of the address, downloading it when needed. Throws MediaError on a
    // failed download (status other than 200, network error, empty body).
    QCoro::Task<QString> getSingleFile(QUrl url);
    // The stored path when the address is already cached, else empty.
    QString cachedFile(const QUrl& url) const;

    // Downloads the address into `target` (written atomically); `progress` sees every report
    // with a known total. Throws MediaError.
    QCoro::Task<> download(QUrl url, QString target, Progress progress = {});

    QString folder() const;
    void clear();
    int downloadsStarted() const { return m_started; }

private:
    MediaFileCache();
    QString pathFor(const QUrl& url) const;

    QNetworkAccessManager* m_network;
    QHash<QString, std::shared_ptr<QObject>> m_inFlight; // address → done-signal carrier
    int m_started = 0;
};

} // namespace halvio::media
