#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace halvio {

// Brings video files into the media file cache before they play, shared by every player and
// the video tabs: concurrent requests for one address wait for the same download.
class VideoPreloadManager {
public:
    // The cached file, or empty when the download failed.
    static QCoro::Task<QString> prefetch(QString url);
    // Every address at once, the results in the order of `urls`.
    static QCoro::Task<QList<QString>> prefetchList(QStringList urls);
    // Addresses being fetched now.
    static int inProgress();

private:
    static QHash<QString, int>& _inProgress();
};

} // namespace halvio
