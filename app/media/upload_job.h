#pragma once

#include "app/media/upload_progress.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace halvio {

// The stream of one upload: `progressed` for each record, then `finished` once (after
// completed, paused or an error, or when cancelled).
class UploadJob : public QObject {
    Q_OBJECT
public:
    UploadJob(QString id, QString fileName, QString filePath, QObject* parent = nullptr);

    const QString& id() const { return m_id; }
    const QString& fileName() const { return m_fileName; }
    const QString& filePath() const { return m_filePath; }
    bool isCancelled() const { return m_cancelled; }
    bool isFinished() const { return m_finished; }
    UploadProgress last() const { return m_last; }

    // The listener's cancel: no further records; a file already stored is removed.
    void cancel();

Q_SIGNALS:
    void progressed(const halvio::UploadProgress& record);
    void finished();

private:
    friend class UploadManagerService;
    void emitRecord(const UploadProgress& record);
    void finish();

    QString m_id;
    QString m_fileName;
    QString m_filePath;
    UploadProgress m_last;
    bool m_cancelled = false;
    bool m_finished = false;
    bool m_running = false;
    bool m_behind = false; // a resume or retry that nobody listens to
    QTimer m_ticker;
    QElapsedTimer m_tickClock;
};

} // namespace halvio
