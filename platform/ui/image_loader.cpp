/*
 * Fetches pictures over HTTP for several requesters at once and hands each the decoded image or an
 * error text. load() answers from the memory cache if it can; otherwise the caller joins the entry
 * for that address in m_pending, and the first one in starts the request. onFinished() checks the
 * reply and passes its bytes to a worker thread, and deliver() then removes the entry and calls
 * the waiters. An entry is thus in one of two states, with a reply or decoding, and the shared
 * tables are touched outside the worker, which sees nothing but the bytes.
 */
#include "platform/ui/image_loader.h"

#include "platform/async/post_to_event_loop.h"
#include <QBuffer>
#include <QFutureWatcher>
#include <QImageReader>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

Q_LOGGING_CATEGORY(lcImages, "halvio.ui.images")

namespace halvio {

namespace {

const qint64 kDefaultMemoryBytes = 96ll * 1024 * 1024;
const qint64 kDiskBytes = 256ll * 1024 * 1024;
// Larger pictures are scaled down while decoding; no screen shows more.
const int kMaxSide = 4096;

QImage decode(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // The size comes from the header, before any pixels are decoded, so a huge picture need not be
    // held at full size: 8000 x 2000 is read as 4096 x 1024. When the format does not tell its
    // size, the picture is read unscaled. Data that cannot be read gives a null image.
    const QSize size = reader.size();
    if (size.isValid() && qMax(size.width(), size.height()) > kMaxSide)
        reader.setScaledSize(size.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio));
    return reader.read();
}

// The unit must match setMemoryLimit(), which also divides by 1024. The floor of 1 keeps pictures
// under 1 KiB from counting as free and piling up without limit.
qint64 costOf(const QImage& image) {
    return qMax<qint64>(1, image.sizeInBytes() / 1024); // in KiB, so big limits fit
}

// Addresses are logged without their query: signed addresses carry tokens there.
QString forLog(const QUrl& url) {
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

} // namespace

ImageLoader& ImageLoader::instance() {
    static ImageLoader* loader = deleteWhenApplicationGoes(new ImageLoader);
    return *loader;
}

ImageLoader::ImageLoader()
    : m_network(new QNetworkAccessManager(this)) {
    auto* cache = new QNetworkDiskCache(m_network);
    cache->setCacheDirectory(
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
        QStringLiteral("/halvio/images"));
    cache->setMaximumCacheSize(kDiskBytes);
    m_network->setCache(cache);
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    setMemoryLimit(kDefaultMemoryBytes);
}

void ImageLoader::setMemoryLimit(qint64 bytes) {
    m_memory.setMaxCost(qMax<qint64>(1, bytes / 1024));
}

void ImageLoader::clearMemoryCache() {
    m_memory.clear();
}

void ImageLoader::clearDiskCache() {
    if (auto* cache = m_network->cache())
        cache->clear();
}

QImage ImageLoader::cached(const QUrl& url) {
    // The cache owns the object and may delete it at a later insert, so callers get a QImage by
    // value; its pixels are shared, not duplicated.
    if (QImage* image = m_memory.object(url.toString()))
        return *image;
    return {};
}

void ImageLoader::load(const QUrl& url, QObject* context, Callback done) {
    if (!context || !done)
        return;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https")) {
        // Both this answer and the one from memory run the callback before load() returns, so a
        // caller must have its own state ready before the call.
        done({}, QStringLiteral("unsupported address"));
        return;
    }
    const QString key = url.toString();
    if (QImage* image = m_memory.object(key)) {
        done(*image, {});
        return;
    }
    // Creates the entry for the first requester and finds the existing one for later ones. The
    // waiter is added before the test for a running request, so a latecomer is served by the same
    // download or decode.
    Pending& pending = m_pending[key];
    pending.waiters.push_back({context, std::move(done)});
    connect(context, &QObject::destroyed, this,
            [this, key](QObject* gone) { dropIfUnwanted(key, gone); });
    if (pending.reply || pending.decoding)
        return;

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setTransferTimeout(30000);
    ++m_requests;
    QNetworkReply* reply = m_network->get(request);
    pending.reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, key, reply] { onFinished(key, reply); });
    // Other users choose these addresses: a body past the limit (announced or not) is cut off.
    const qint64 cap = m_maxDownloadBytes;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, cap](qint64 got, qint64 total) {
        if (got > cap || total > cap) {
            // Marked before the abort, because aborting can emit finished() inside the call, and
            // onFinished() reads the mark to report the size rather than a cancelled operation.
            reply->setProperty("halvioTooLarge", true);
            reply->abort();
        }
    });
}

void ImageLoader::dropIfUnwanted(const QString& key, QObject* gone) {
    // Runs as a requester dies; a widget's QPointer is not cleared yet at this point.
    auto it = m_pending.find(key);
    if (it == m_pending.end())
        return;
    auto& waiters = it->waiters;
    waiters.erase(
        std::remove_if(waiters.begin(), waiters.end(),
                       [gone](const Waiter& w) { return w.context.isNull() || w.context == gone; }),
        waiters.end());
    if (!waiters.empty() || it->decoding)
        return; // a decoding image still goes to the memory cache
    // The entry goes first and the signals are cut before abort(), so that finished() does not
    // lead back into onFinished(). That method would have scheduled the reply's deletion, hence
    // the deleteLater() here.
    QNetworkReply* reply = std::exchange(it->reply, nullptr);
    m_pending.erase(it);
    if (reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void ImageLoader::onFinished(const QString& key, QNetworkReply* reply) {
    reply->deleteLater();
    auto it = m_pending.find(key);
    // The address may have been dropped and requested anew meanwhile; a reply that is not the
    // entry's current one must not settle it.
    if (it == m_pending.end() || it->reply != reply)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A body that arrived whole before its progress was seen is held to the limit here.
    const bool tooLarge =
        reply->property("halvioTooLarge").toBool() || reply->bytesAvailable() > m_maxDownloadBytes;
    if (tooLarge || reply->error() != QNetworkReply::NoError || (status != 0 && status >= 400)) {
        const QString error = tooLarge        ? QStringLiteral("image too large")
                              : status >= 400 ? QStringLiteral("HTTP %1").arg(status)
                                              : reply->errorString();
        qCDebug(lcImages) << "image failed" << forLog(reply->url()) << error;
        deliver(key, {}, error);
        return;
    }
    const QByteArray data = reply->readAll();
    // From here the decoding flag stands in for the reply: new requesters still join this entry,
    // and dropIfUnwanted() leaves it alone even when its last waiter dies.
    it->reply = nullptr;
    it->decoding = true;
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, key] {
        const QImage image = watcher->result();
        watcher->deleteLater();
        if (image.isNull()) {
            deliver(key, {}, QStringLiteral("undecodable image"));
            return;
        }
        // The cache takes ownership and deletes the object at once if it costs more than the whole
        // limit, so the local image is what gets delivered. Inserting first lets a callback that
        // asks for the same address find it in memory.
        m_memory.insert(key, new QImage(image), costOf(image));
        deliver(key, image, {});
    });
    watcher->setFuture(QtConcurrent::run(decode, data));
}

void ImageLoader::deliver(const QString& key, const QImage& image, const QString& error) {
    auto it = m_pending.find(key);
    if (it == m_pending.end())
        return;
    // The waiters are moved out and the entry erased before any callback runs, since a callback
    // may call load() and change m_pending. After a failure such a call starts a fresh request.
    // Each context is tested just before its turn because an earlier callback may have deleted it.
    std::vector<Waiter> waiters = std::move(it->waiters);
    m_pending.erase(it);
    for (Waiter& w : waiters) {
        if (w.context)
            w.done(image, error);
    }
}

} // namespace halvio
