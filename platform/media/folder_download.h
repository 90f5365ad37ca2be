#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace halvio {

// Saves a file another user points at into a folder: never over a file already there (a free
// numbered name is taken the moment the download starts, so two downloads of one name keep
// both), never past a size limit, and only a whole answer is kept. Saved without the
// executable bit: the reader decides what to do with it.
class FolderDownload : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultMaxBytes = qint64(512) * 1024 * 1024;

    // Starts at once; the object is deleted with its answer after `finished`. Null when no
    // file could be made in the folder.
    static FolderDownload* start(QNetworkAccessManager& network, const QUrl& url,
                                 const QString& fileName, const QString& folder,
                                 qint64 maxBytes = kDefaultMaxBytes);

    // The name as SafeDownload makes it safe.
    static QString safeFileName(const QString& name);
    // Creates an empty file in `folder` named after `name`, numbered ("name (1).ext", …) when
    // that is taken, and gives its path; empty when none could be made.
    static QString reserveFreePath(const QString& folder, const QString& name);

Q_SIGNALS:
    // `saved`: the whole file is at `path`; otherwise nothing of it is left there.
    void finished(bool saved, const QString& path);

private:
    explicit FolderDownload(QString path);
    QString m_path;
};

} // namespace halvio
