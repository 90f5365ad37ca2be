/*
 * Saves media into a folder per kind and puts text or files on the clipboard. Both save methods
 * take the same path: refuse unusable input, have the folder made, complete the name with an
 * extension, pick an unused name, then write or copy. No state is kept between calls.
 */
#include "platform/media/media_save_targets.h"

#include "platform/media/mime_table.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace halvio::media {

QString MediaSaveTargets::galleryFolder(Kind kind) {
    const auto location = kind == Kind::Image   ? QStandardPaths::PicturesLocation
                          : kind == Kind::Video ? QStandardPaths::MoviesLocation
                                                : QStandardPaths::MusicLocation;
    return QStandardPaths::writableLocation(location) + u"/Halvio"_s;
}

// Asking has an effect: the folder and its parents are made when absent, so the save methods can
// write straight after this check.
bool MediaSaveTargets::hasAccess(Kind kind) {
    const QString folder = galleryFolder(kind);
    if (!QDir().mkpath(folder))
        return false;
    return QFileInfo(folder).isWritable();
}

QString MediaSaveTargets::freeName(const QString& folder, const QString& name) {
    // Only the name's last segment: a name never leaves its folder.
    const QString safe = QFileInfo(name).fileName();
    QString candidate = folder + u'/' + safe;
    const QString ext = MimeTable::extensionOf(safe);
    // The number goes before the extension, which comes back in lower case: when Photo.JPG is
    // taken, the next try is Photo (2).jpg.
    const QString stem = safe.left(safe.size() - ext.size());
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = folder + u'/' + stem + u" ("_s + QString::number(n) + u')' + ext;
    return candidate;
}

QString MediaSaveTargets::saveBytes(const QByteArray& bytes, Kind kind, const QString& baseName) {
    if (bytes.isEmpty() || !hasAccess(kind))
        return {};
    QString name = baseName;
    if (MimeTable::extensionOf(name).isEmpty()) {
        const QString suffix = QMimeDatabase().mimeTypeForData(bytes).preferredSuffix();
        if (!suffix.isEmpty())
            name += u'.' + suffix;
    }
    const QString target = freeName(galleryFolder(kind), name);
    // QSaveFile fills a temporary file and gives it the target name only at commit, so a failed or
    // short write leaves no partial file under that name.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return {};
    return target;
}

QString MediaSaveTargets::saveFile(const QString& path, Kind kind, const QString& baseName) {
    if (!QFileInfo(path).isFile() || !hasAccess(kind))
        return {};
    QString name = baseName;
    if (MimeTable::extensionOf(name).isEmpty())
        name += MimeTable::extensionOf(path);
    const QString target = freeName(galleryFolder(kind), name);
    return QFile::copy(path, target) ? target : QString();
}

void MediaSaveTargets::copyText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

bool MediaSaveTargets::shareFiles(const QStringList& paths, const QString& text) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths) {
        if (!QFileInfo(p).isFile()) {
            // Nobody owns the data until the clipboard takes it below, so this exit must free it.
            // One path that is not a file refuses the whole share and leaves the clipboard as it
            // was.
            delete data;
            return false;
        }
        urls << QUrl::fromLocalFile(QFileInfo(p).absoluteFilePath());
    }
    data->setUrls(urls);
    data->setText(text);
    if (paths.size() == 1) {
        const QImage image(paths.first());
        if (!image.isNull())
            data->setImageData(image);
    }
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

} // namespace halvio::media
