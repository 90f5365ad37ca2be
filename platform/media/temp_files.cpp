/*
 * Hands out unique temporary paths and keeps a set of them until their files are removed. The set
 * is shared behind a mutex. Cleanup runs when the application quits and again when the singleton
 * is destroyed, which catches paths created in between.
 */
#include "platform/media/temp_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace halvio::media {

TempFiles& TempFiles::instance() {
    static TempFiles files;
    return files;
}

TempFiles::TempFiles() {
    // Without an application object at first use, the destructor alone does the final cleanup.
    if (auto* app = QCoreApplication::instance()) {
        QObject::connect(app, &QCoreApplication::aboutToQuit, app,
                         [] { TempFiles::instance().removeAll(); });
    }
}

TempFiles::~TempFiles() {
    removeAll();
}

QString TempFiles::folder() const {
    return QDir::tempPath() + u"/halvio-media"_s;
}

QString TempFiles::create(const QString& prefix, const QString& suffix) {
    QDir().mkpath(folder());
    const QString path =
        folder() + u'/' + prefix + QUuid::createUuid().toString(QUuid::Id128).left(16) + suffix;
    QMutexLocker lock(&m_mutex);
    m_paths.insert(path);
    return path;
}

void TempFiles::remove(const QString& path) {
    if (path.isEmpty())
        return;
    QFile::remove(path);
    QMutexLocker lock(&m_mutex);
    m_paths.remove(path);
}

void TempFiles::removeAll() {
    QSet<QString> paths;
    {
        // Taking the whole set under the lock keeps slow file deletion outside it, and a second
        // call finds nothing left to delete.
        QMutexLocker lock(&m_mutex);
        paths.swap(m_paths);
    }
    for (const QString& path : paths)
        QFile::remove(path);
}

bool TempFiles::holds(const QString& path) const {
    QMutexLocker lock(&m_mutex);
    return m_paths.contains(path);
}

int TempFiles::count() const {
    QMutexLocker lock(&m_mutex);
    return int(m_paths.size());
}

} // namespace halvio::media
