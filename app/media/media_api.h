#pragma once

#include "platform/supabase/request_owner.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace halvio::supabase {
class SupabaseClient;
}

namespace halvio {

// The storage upload operations: bytes into the bucket `media`, the public address back.
// Failures pass on as BackendError (storage, network) or media::MediaError (no session, bad file).
// Only avatars and covers replace an existing object (the user's own: the storage policies let
// only the owner replace a file); every other upload refuses to overwrite.
class MediaApi {
public:
    struct Options {
        QString bucket = QStringLiteral("media");
        // The interface's upload sound (SoundService::playUploadSound); not awaited.
        std::function<void()> playUploadSound{};
        // Larger files are refused before they are read.
        qint64 maxUploadBytes = qint64(1) << 30;
    };

    using Progress = std::function<void(double)>;
    using ProgressWithMessage = std::function<void(double, const QString&)>;

    explicit MediaApi(supabase::SupabaseClient& client);
    MediaApi(supabase::SupabaseClient& client, Options options);

    QCoro::Task<QString> uploadMedia(QByteArray bytes, QString storagePath);
    QCoro::Task<QString> uploadMediaWithContentType(QByteArray bytes, QString storagePath,
                                                    QString contentType);
    QCoro::Task<QString> uploadMediaWithProgress(QByteArray bytes, QString storagePath,
                                                 Progress onProgress);
    QCoro::Task<QString> uploadMediaOptimized(QString filePath, QString storagePath,
                                              ProgressWithMessage onProgress);
    // Removes objects this user stored (a post that failed after its files went up).
    QCoro::Task<> removeMedia(QStringList storagePaths);

    // Checks a local file before it is read for an upload: present, not empty, not above the
    // limit, and not a picture, video or sound whose contents say otherwise. Throws MediaError.
    void checkLocalFile(const QString& filePath) const;
    // The file's bytes after checkLocalFile. Throws MediaError.
    QByteArray readLocalFile(const QString& filePath) const;
    // The same, checked and read on a worker thread so that a large attachment does not hold
    // the interface; the worker keeps nothing of this object.
    QCoro::Task<QByteArray> readLocalFileOffThread(QString filePath) const;
    // Copies a file on a worker thread; false when it could not be copied.
    static QCoro::Task<bool> copyFileOffThread(QString from, QString to);

    // The address with "v=<ms>" for avatars and covers, unchanged otherwise.
    static QString withCacheBuster(const QString& address, const QString& storagePath,
                                   qint64 nowMs);

    const Options& options() const { return m_options; }
    supabase::SupabaseClient& client() const { return m_client; }

private:
    QCoro::Task<QString> upload(QByteArray bytes, QString storagePath, QString contentType);

    supabase::SupabaseClient& m_client;
    Options m_options;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
