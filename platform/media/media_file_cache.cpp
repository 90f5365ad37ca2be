/*
 * Fetches media over http(s) into a cache folder and hands back local paths. getSingleFile answers
 * local addresses and cached files at once. Otherwise the first request for an address puts a
 * DownloadWaiter in m_inFlight and runs download, while later ones await that waiter's signal. The
 * path or error must be set on the waiter before the signal goes out, because the others read the
 * outcome from it. Failures are not remembered, so a later request tries again.
 */
#include "platform/media/media_file_cache.h"

#include "platform/async/post_to_event_loop.h"
#include "platform/media/download_waiter.h"
#include "platform/media/media_error.h"
#include "platform/media/mime_table.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace halvio::media {

MediaFileCache& MediaFileCache::instance() {
    static MediaFileCache* cache = deleteWhenApplicationGoes(new MediaFileCache);
    return *cache;
}

MediaFileCache::MediaFileCache()
    : m_network(new QNetworkAccessManager(this)) {
    // In milliseconds: a transfer that moves no bytes for a minute is aborted.
    m_network->setTransferTimeout(60000);
}

QString MediaFileCache::folder() const {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           u"/halvio/media"_s;
}

QString MediaFileCache::pathFor(const QUrl& url) const {
    // The whole address is hashed, query included, so addresses that differ only in their query
    // get separate files.
    const QByteArray hash = QCryptographicHash::hash(url.toString(QUrl::FullyEncoded).toUtf8(),
                                                     QCryptographicHash::Sha1)
                                .toHex();
    QString ext = MimeTable::extensionOf(url.path());
    // Anything longer than 6 characters is dropped, and the file is then named by the hash alone.
    if (ext.size() > 6)
        ext.clear();
    return folder() + u'/' + QString::fromLatin1(hash) + ext;
}

QString MediaFileCache::cachedFile(const QUrl& url) const {
    if (url.isLocalFile())
        return QFileInfo::exists(url.toLocalFile()) ? url.toLocalFile() : QString();
    const QString path = pathFor(url);
    // QFileInfo gives size 0 for a missing file, so one test rules out both missing and empty
    // ones.
    return QFileInfo(path).size() > 0 ? path : QString();
}

void MediaFileCache::clear() {
    QDir(folder()).removeRecursively();
}

QCoro::Task<> MediaFileCache::download(QUrl url, QString target, Progress progress) {
    const QString scheme = url.scheme().toLower();
    if (scheme != u"https"_s && scheme != u"http"_s)
        throw MediaError(MediaError::Kind::BadInput, u"عنوان الملف غير صالح"_s, url.scheme());
    // Counts network requests, including those that fail later; cache hits and refused schemes are
    // not counted.
    ++m_started;
    QNetworkRequest request(url);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QPointer<QNetworkReply> reply = m_network->get(request);
    // The bytes go to a temporary file that takes the target's name only on commit, so cachedFile
    // cannot mistake a partial download for a finished one.
    QSaveFile file(target);
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (!file.open(QIODevice::WriteOnly)) {
        reply->abort();
        reply->deleteLater();
        throw MediaError(MediaError::Kind::Failed, u"تعذر حفظ الملف"_s, target);
    }
    // Other users choose these addresses: a body past the limit is cut off as it arrives.
    constexpr qint64 kMaxDownloadBytes = qint64(1024) * 1024 * 1024;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&file, reply] {
        // abort ends the reply with an error, so the wait below resumes and the failure branch
        // discards what was written.
        if (file.size() + reply->bytesAvailable() > kMaxDownloadBytes) {
            reply->abort();
            return;
        }
        file.write(reply->readAll());
    });
    if (progress) {
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [progress](qint64 received, qint64 total) {
                             // The total is -1 when the server gives no length.
                             if (total > 0)
                                 progress(received, total);
                         });
    }
    co_await qCoro(reply.data()).waitForFinished();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto error = reply->error();
    // Takes the bytes that no readyRead has consumed yet; the checks below decide whether the file
    // is kept.
    file.write(reply->readAll());
    const QString detail = reply->errorString();
    reply->deleteLater();
    if (error != QNetworkReply::NoError || status != 200) {
        file.cancelWriting();
        throw MediaError(MediaError::Kind::Failed, u"تعذر تنزيل الملف"_s,
                         QString::number(status) + u' ' + detail);
    }
    if (file.size() == 0) {
        file.cancelWriting();
        throw MediaError(MediaError::Kind::BadInput, u"الملف فارغ"_s);
    }
    if (!file.commit())
        throw MediaError(MediaError::Kind::Failed, u"تعذر حفظ الملف"_s, target);
}

QCoro::Task<QString> MediaFileCache::getSingleFile(QUrl url) {
    if (url.isLocalFile()) {
        const QString local = url.toLocalFile();
        if (!QFileInfo(local).isFile())
            throw MediaError(MediaError::Kind::BadInput, u"الملف غير موجود"_s, local);
        co_return local;
    }
    const QString cached = cachedFile(url);
    if (!cached.isEmpty())
        co_return cached;
    const QString key = url.toString(QUrl::FullyEncoded);
    // Nothing suspends between this lookup and the insert below, so two requests on this thread
    // cannot both start a download of one address.
    if (auto it = m_inFlight.constFind(key); it != m_inFlight.constEnd()) {
        // A shared pointer of its own keeps the waiter alive after the downloading request removes
        // it from m_inFlight.
        std::shared_ptr<QObject> holder = *it;
        auto* done = static_cast<DownloadWaiter*>(holder.get());
        co_await qCoro(done, &DownloadWaiter::done);
        if (!done->error.isEmpty())
            throw MediaError(MediaError::Kind::Failed, done->error);
        // A copy: co_return of a shared object's member would move it away from the waiters
        // still to read it (the task's promise takes a non-const lvalue by forwarding move).
        const QString path = done->path;
        co_return path;
    }
    auto holder = std::make_shared<DownloadWaiter>();
    m_inFlight.insert(key, holder);
    const QString path = pathFor(url);
    try {
        co_await download(url, path);
        holder->path = path;
    } catch (const MediaError& e) {
        // Only the text is kept: the first request and the waiting ones all get it again with the
        // kind Failed, whatever kind download threw.
        holder->error = e.message();
    }
    // Removed before the signal: a resumed waiter that asks for the address again must not find
    // this entry and wait for a signal that has already gone out.
    m_inFlight.remove(key);
    Q_EMIT holder->done();
    if (!holder->error.isEmpty())
        throw MediaError(MediaError::Kind::Failed, holder->error);
    co_return path;
}

} // namespace halvio::media
