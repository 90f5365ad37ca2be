#pragma once

#include "app/media/upload_job.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

namespace halvio {

class MediaApi;
class PreferenceStore;
class Connectivity;

// Uploads one local file as a stream of UploadProgress records for the composers: while offline
// it says paused, remembers the upload (preference "pending_uploads") and ends; otherwise it
// compresses pictures and videos and sends the file. A stream ends after completed, paused or
// error. Behind it the upload goes on: a paused one starts again when the connection comes back,
// a send that failed on the network is tried again 5 s later, three times at most (the count
// kept in its entry). The address such an upload got is handed to the next uploadFile of the
// same local file, so the composer's next try does not store the file twice.
// Upload ids are UUIDs.
class UploadManagerService : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::chrono::milliseconds tickInterval{100};
        qint64 directLimit = 1048576;
        std::chrono::milliseconds retryDelay{5000};
        int maxRetries = 3;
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
    void _scheduleRetry(const QString& id, const QString& filePath, const QString& fileName);
    void _retryUpload(const QString& id, const QString& filePath, const QString& fileName);
    void resumePending();
    void startBehind(const QString& id, const QString& fileName, const QString& filePath);
    // Gives up the waiting entries of `filePath`: a new upload of it takes over.
    void takeOver(const QString& filePath);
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
    QHash<QString, QTimer*> m_retryTimers;  // upload id -> its armed retry
    QHash<QString, QString> m_storedBehind; // local file -> address
    bool m_lastChunks = false;
};

} // namespace halvio
