#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace halvio {

// Loads images over http(s) for NetworkImage: one network manager with a disk cache
// (<XDG cache>/halvio/images), decoding off the UI thread, and an in-memory LRU of decoded images
// bounded in bytes. Concurrent loads of one address share one request; a request whose every
// requester is gone is aborted.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(const QImage& image, const QString& error)>;

    static ImageLoader& instance();

    // Calls `done` once, while `context` is alive: at once for an image in memory, later
    // otherwise. A failure gives a null image and a short error text.
    void load(const QUrl& url, QObject* context, Callback done);

    // The decoded image when it is in memory (moves it to the front of the LRU).
    QImage cached(const QUrl& url);

    void setMemoryLimit(qint64 bytes);
    // The most an image may weigh on the wire; a larger one is aborted as it arrives.
    void setMaxDownloadBytes(qint64 bytes) { m_maxDownloadBytes = bytes; }
    static constexpr qint64 kDefaultMaxDownloadBytes = 20 * 1024 * 1024;
    void clearMemoryCache();
    // Also empties the disk cache.
    void clearDiskCache();
    // Requests sent to the network layer (a disk cache hit counts: it is served there).
    int requestCount() const { return m_requests; }
    QNetworkAccessManager* network() const { return m_network; }

private:
    ImageLoader();

    struct Waiter {
        QPointer<QObject> context;
        Callback done;
    };
    struct Pending {
        QNetworkReply* reply = nullptr;
        bool decoding = false;
        std::vector<Waiter> waiters;
    };

    void onFinished(const QString& key, QNetworkReply* reply);
    void deliver(const QString& key, const QImage& image, const QString& error);
    void dropIfUnwanted(const QString& key, QObject* gone);

    QNetworkAccessManager* m_network;
    qint64 m_maxDownloadBytes = kDefaultMaxDownloadBytes;
    QCache<QString, QImage> m_memory;
    QHash<QString, Pending> m_pending;
    int m_requests = 0;
};

} // namespace halvio
