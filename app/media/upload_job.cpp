#include "app/media/upload_job.h"

namespace halvio {

UploadJob::UploadJob(QString id, QString fileName, QString filePath, QObject* parent)
    : QObject(parent)
    , m_id(std::move(id))
    , m_fileName(std::move(fileName))
    , m_filePath(std::move(filePath)) {}

void UploadJob::emitRecord(const UploadProgress& record) {
    if (m_cancelled || m_finished)
        return;
    m_last = record;
    Q_EMIT progressed(record);
}

void UploadJob::finish() {
    if (m_finished)
        return;
    m_ticker.stop();
    m_finished = true;
    Q_EMIT finished();
}

void UploadJob::cancel() {
    if (m_finished)
        return;
    m_cancelled = true;
    m_ticker.stop();
    // A running upload finishes the job when it returns (and removes what it stored).
    if (!m_running)
        finish();
}

} // namespace halvio
