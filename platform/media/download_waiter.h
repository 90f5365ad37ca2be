#pragma once

#include <QObject>
#include <QString>

namespace halvio::media {

// The end of one shared download, signalled to every request that waits for it.
class DownloadWaiter : public QObject {
    Q_OBJECT
public:
    QString path;
    QString error;
Q_SIGNALS:
    void done();
};

} // namespace halvio::media
