/*
 * Fetches videos through the shared file cache and counts the running requests per address. A
 * failed fetch is logged without the address's query and yields an empty string, so one failure
 * does not break a list.
 */
#include "app/media/video_preload_manager.h"

#include "platform/media/media_file_cache.h"

#include <QLoggingCategory>
#include <QUrl>
#include <exception>

namespace halvio {

namespace {
Q_LOGGING_CATEGORY(lcVideoPreload, "halvio.media.preload")
}

QHash<QString, int>& VideoPreloadManager::_inProgress() {
    static QHash<QString, int> table;
    return table;
}

int VideoPreloadManager::inProgress() {
    return int(_inProgress().size());
}

QCoro::Task<QString> VideoPreloadManager::prefetch(QString url) {
    // The cache joins a second request for the same address to the download in flight.
    _inProgress()[url] += 1;
    QString file;
    try {
        file = co_await media::MediaFileCache::instance().getSingleFile(QUrl(url));
    } catch (const std::exception& error) {
        qCDebug(lcVideoPreload) << "prefetch failed" << QUrl(url).adjusted(QUrl::RemoveQuery)
                                << error.what();
    }
    // Two requests for one address count to 2; the entry goes when the second ends, so inProgress
    // counts addresses, not requests.
    if (--_inProgress()[url] <= 0)
        _inProgress().remove(url);
    co_return file;
}

QCoro::Task<QList<QString>> VideoPreloadManager::prefetchList(QStringList urls) {
    std::vector<QCoro::Task<QString>> tasks;
    tasks.reserve(urls.size());
    // QCoro tasks start when they are called, so all downloads are under way before the first is
    // awaited; awaiting them in turn keeps the order.
    for (const QString& url : urls)
        tasks.push_back(prefetch(url));
    QList<QString> files;
    for (auto& task : tasks)
        files.append(co_await std::move(task));
    co_return files;
}

} // namespace halvio
