#include "platform/media/folder_download.h"

#include "platform/media/safe_download.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>

#include <memory>

using namespace Qt::StringLiterals;

namespace halvio {

FolderDownload::FolderDownload(QString path)
    : m_path(std::move(path)) {}

QString FolderDownload::safeFileName(const QString& name) {
    return media::SafeDownload::safeFileName(name);
}

QString FolderDownload::reserveFreePath(const QString& folder, const QString& name) {
    const QDir dir(folder);
    const QString safe = safeFileName(name);
    const QFileInfo info(safe);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    // Made with NewOnly, so a name taken meanwhile by another download is never shared.
    for (int n = 0; n < 10000; ++n) {
        const QString candidate =
            n == 0 ? dir.filePath(safe)
                   : dir.filePath(base + u" ("_s + QString::number(n) + u')' + suffix);
        QFile file(candidate);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return candidate;
        if (!QFileInfo::exists(candidate))
            return QString(); // not for want of a free name: the folder takes no file
    }
    return QString();
}

FolderDownload* FolderDownload::start(QNetworkAccessManager& network, const QUrl& url,
                                      const QString& fileName, const QString& folder,
                                      qint64 maxBytes) {
    const QString path = reserveFreePath(folder, fileName);
    if (path.isEmpty())
        return nullptr;
    // The bytes stream into a temporary file that only a complete answer within the limit
    // becomes; the reserved empty file goes when nothing is kept.
    auto file = std::make_shared<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly)) {
        QFile::remove(path);
        return nullptr;
    }
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    // The job goes with its answer (and the answer with the network, at the latest).
    auto* job = new FolderDownload(path);
    job->setParent(reply);
    QObject::connect(reply, &QNetworkReply::readyRead, job, [reply, file, maxBytes] {
        if (file->size() + reply->bytesAvailable() > maxBytes) {
            reply->abort();
            return;
        }
        file->write(reply->readAll());
    });
    QObject::connect(reply, &QNetworkReply::finished, job, [job, reply, file, maxBytes] {
        bool saved = false;
        if (reply->error() == QNetworkReply::NoError) {
            const QByteArray rest = reply->readAll();
            if (file->size() + rest.size() <= maxBytes) {
                file->write(rest);
                saved = file->commit();
            }
        }
        if (!saved) {
            file->cancelWriting();
            QFile::remove(job->m_path);
        }
        Q_EMIT job->finished(saved, job->m_path);
        reply->deleteLater();
    });
    return job;
}

} // namespace halvio
