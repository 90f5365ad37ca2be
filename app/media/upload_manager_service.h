#pragma once

#include "app/media/upload_job.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <chrono>

namespace halvio {

class MediaApi;
class PreferenceStore;
class Connectivity;

// Uploads one local file as a stream of UploadProgress records for the composers: while offline
// it says paused, remembers the upload (preference "pending_uploads") and ends; otherwise it
// compresses pictures and videos and sends the file. A failure ends the stream with an error
// record: the composer that asked gives up its publish there, so nothing is retried behind it.
// Upload ids are UUIDs.
class UploadManagerService : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::chrono::milliseconds tickInterval{100};
        qint64 directLimit = 1048576;
    };

    static constexpr const char* kPendingUploadsKey = "pending_uploads";

    UploadManagerService(MediaApi& api, PreferenceStore& store, Connectivity& connectivity,
                         QObject* parent = nullptr);
    UploadManagerService(MediaApi& api, PreferenceStore& store, Connectivity& connectivity,
                         Options options, QObject* parent = nullptr);

    // `fileName` is the storage path, `filePath` the local file. The job belongs to this
    // service and is deleted soon after it finishes.
    UploadJob* uploadFile(const QString& fileName, const QString& filePath);

    // Which path the last send took (tests): true for the chunk path.
    bool lastUsedChunks() const { return m_lastChunks; }

private:
    QCoro::Task<> run(QPointer<UploadJob> job);
    QCoro::Task<QString> _uploadDirect(QByteArray bytes, QString fileName, UploadJob* job);
    QCoro::Task<QString> _uploadWithChunks(QByteArray bytes, QString fileName, UploadJob* job);
    void _savePendingUpload(const QString& id, const QString& filePath, const QString& fileName);
    void _removePendingUpload(const QString& id);
    QJsonObject readPending() const;
    void writePending(const QJsonObject& pending);
    void end(UploadJob* job);
    void spawnRun(UploadJob* job);

    MediaApi& m_api;
    PreferenceStore& m_store;
    Connectivity& m_connectivity;
    Options m_options;
    QHash<QString, QPointer<UploadJob>> m_activeUploads;
    bool m_lastChunks = false;
};

} // namespace halvio
