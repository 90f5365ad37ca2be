/*
 * Runs file uploads as jobs and keeps unfinished ones in the preference store, so that they can be
 * tried again after a delay or when the network returns. A job goes from uploadFile() or
 * startBehind() into run(), which checks the network, compresses, sends and ends with finish();
 * that signal leads to end(), which drops the job. A failure worth another try goes through
 * _scheduleRetry() and _retryUpload() back to startBehind() under the same id. Such a job has no
 * listener, so its address waits in m_storedBehind for the next upload of the same path.
 */
#include "app/media/upload_manager_service.h"

#include "app/media/file_compression_service.h"
#include "app/media/media_api.h"
#include "platform/device/connectivity.h"
#include "platform/media/media_error.h"
#include "platform/store/preference_store.h"
#include "platform/supabase/backend_error.h"
#include "platform/ui/spawn.h"

#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
Q_LOGGING_CATEGORY(lcUploads, "halvio.media.uploads")

QString pendingKey() {
    return QString::fromLatin1(UploadManagerService::kPendingUploadsKey);
}

// The network or the server's trouble is worth another try; a refusal or a bad file is not.
bool worthRetrying(const supabase::BackendError& e) {
    // For example, a status of 503 or 0 gives another try, while 404 does so only if the kind is
    // Network or Timeout.
    return e.kind == supabase::BackendError::Kind::Network ||
           e.kind == supabase::BackendError::Kind::Timeout || e.status >= 500 || e.status == 0;
}
} // namespace

UploadManagerService::UploadManagerService(MediaApi& api, PreferenceStore& store,
                                           Connectivity& connectivity, QObject* parent)
    : UploadManagerService(api, store, connectivity, Options{}, parent) {}

UploadManagerService::UploadManagerService(MediaApi& api, PreferenceStore& store,
                                           Connectivity& connectivity, Options options,
                                           QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_store(store)
    , m_connectivity(connectivity)
    , m_options(options) {
    connect(&m_connectivity, &Connectivity::connectivityChanged, this,
            [this](const QStringList& kinds) {
                // Each change that does not report "none" starts the waiting uploads, so
                // resumePending() must cope with being called many times in a row.
                if (!kinds.contains(Connectivity::none()))
                    resumePending();
            });
}

UploadJob* UploadManagerService::uploadFile(const QString& fileName, const QString& filePath) {
    takeOver(filePath);
    auto* job =
        new UploadJob(QUuid::createUuid().toString(QUuid::WithoutBraces), fileName, filePath, this);
    m_activeUploads.insert(job->id(), job);
    connect(job, &UploadJob::finished, this, [this, job] { end(job); });
    // Started on the next turn of the loop so the caller can connect to the job first.
    QTimer::singleShot(0, job, [this, job] { spawnRun(job); });
    return job;
}

// A fresh upload of a path replaces the stored tries for it: their entries and waiting timers go,
// so the same file is not sent again later under an old id. The match is by path, since the new
// job gets a new id.
void UploadManagerService::takeOver(const QString& filePath) {
    QJsonObject pending = readPending();
    bool changed = false;
    for (auto it = pending.begin(); it != pending.end();) {
        if (it.value().toObject().value(u"filePath"_s).toString() != filePath) {
            ++it;
            continue;
        }
        if (QTimer* timer = m_retryTimers.take(it.key()))
            timer->deleteLater();
        it = pending.erase(it);
        changed = true;
    }
    if (changed)
        writePending(pending);
}

void UploadManagerService::startBehind(const QString& id, const QString& fileName,
                                       const QString& filePath) {
    // One job per id: a second one would replace the first in m_activeUploads, and the end of
    // either would remove the entry of the other.
    if (m_activeUploads.value(id))
        return;
    auto* job = new UploadJob(id, fileName, filePath, this);
    job->m_behind = true;
    m_activeUploads.insert(id, job);
    connect(job, &UploadJob::finished, this, [this, job] { end(job); });
    QTimer::singleShot(0, job, [this, job] { spawnRun(job); });
}

void UploadManagerService::resumePending() {
    // The loop walks its own copy, because _retryUpload() rewrites the stored object on each pass.
    const QJsonObject pending = readPending();
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        // Ids that are already running or waiting for their timer are left alone, so a flickering
        // network does not use up their tries.
        if (m_activeUploads.value(it.key()) || m_retryTimers.contains(it.key()))
            continue;
        const QJsonObject entry = it.value().toObject();
        _retryUpload(it.key(), entry.value(u"filePath"_s).toString(),
                     entry.value(u"fileName"_s).toString());
    }
}

void UploadManagerService::_scheduleRetry(const QString& id, const QString& filePath,
                                          const QString& fileName) {
    // The entry carries the count of tries, so the budget holds across retries.
    if (!readPending().contains(id))
        _savePendingUpload(id, filePath, fileName);
    if (QTimer* old = m_retryTimers.take(id))
        old->deleteLater();
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer, id, filePath, fileName] {
        // Only the timer still registered may clear the slot; one that was replaced would
        // otherwise remove its successor. If takeOver() dropped the entry meanwhile,
        // _retryUpload() finds no id and does nothing.
        if (m_retryTimers.value(id) == timer)
            m_retryTimers.remove(id);
        timer->deleteLater();
        _retryUpload(id, filePath, fileName);
    });
    m_retryTimers.insert(id, timer);
    timer->start(m_options.retryDelay);
}

void UploadManagerService::_retryUpload(const QString& id, const QString& filePath,
                                        const QString& fileName) {
    QJsonObject pending = readPending();
    if (!pending.contains(id))
        return;
    QJsonObject entry = pending.value(id).toObject();
    const int retries = entry.value(u"retries"_s).toInt(0);
    // With maxRetries at 3, stored counts 0, 1 and 2 each start a job, and a count of 3 removes
    // the entry.
    if (retries >= m_options.maxRetries) {
        qCDebug(lcUploads) << "upload given up after" << retries << "retries";
        _removePendingUpload(id);
        return;
    }
    // Counted and written before the job starts, so a try cut short by the program ending still
    // counts, as does one that finds no network.
    entry.insert(u"retries"_s, retries + 1);
    pending.insert(id, entry);
    writePending(pending);
    startBehind(id, fileName, filePath);
}

void UploadManagerService::spawnRun(UploadJob* job) {
    spawn(run(job), u"upload"_s);
}

// Deleted later, not here: this runs inside the job's own finished signal, and run() may still
// touch the job after a listener cancelled it from a record.
void UploadManagerService::end(UploadJob* job) {
    m_activeUploads.remove(job->id());
    job->deleteLater();
}

QCoro::Task<> UploadManagerService::run(QPointer<UploadJob> job) {
    QPointer self{this};
    if (!job || job->isCancelled() || job->isFinished())
        co_return;
    // From here on cancel() only sets its flag and leaves finish() to this coroutine, so each way
    // out below has to clear m_running and finish the job.
    job->m_running = true;
    // Taken, not read, so an address is handed out once; the job then completes without sending
    // anything.
    const QString handed = m_storedBehind.take(job->filePath());
    if (!handed.isEmpty()) {
        job->m_running = false;
        job->emitRecord({UploadStatus::completed, 1.0, handed, u"تم الرفع بنجاح"_s});
        job->finish();
        co_return;
    }
    const QStringList kinds = co_await m_connectivity.checkConnectivity();
    // The service or the job may be destroyed during any co_await, so both are checked after each
    // one before a member is used.
    if (!self || !job)
        co_return;
    if (kinds.contains(Connectivity::none())) {
        job->m_running = false;
        job->emitRecord({UploadStatus::paused, 0, std::nullopt, u"لا يوجد اتصال بالإنترنت"_s});
        // The listener may cancel while it handles the paused record, and then nothing is kept for
        // later.
        if (!job->isCancelled())
            _savePendingUpload(job->id(), job->filePath(), job->fileName());
        job->finish();
        co_return;
    }

    QString failure;
    bool retry = false;
    QString address;
    try {
        job->emitRecord({UploadStatus::starting, 0, std::nullopt, u"بدء الرفع..."_s});
        job->emitRecord({UploadStatus::compressing, 0.1, std::nullopt, u"جاري ضغط الملف..."_s});
        m_api.checkLocalFile(job->filePath());
        const auto compressed =
            co_await FileCompressionService::instance().compressFile(job->filePath());
        if (!self || !job)
            co_return;
        // Nothing has been sent at this point, so there is no stored file to remove.
        if (job->isCancelled()) {
            job->m_running = false;
            job->finish();
            co_return;
        }
        QByteArray bytes = FileCompressionService::bytesToSend(compressed, job->filePath(), m_api);
        job->emitRecord({UploadStatus::uploading, 0.2, std::nullopt, u"جاري الرفع..."_s});
        // A file of exactly directLimit bytes still goes direct. Both branches send a single
        // request and differ only in the value m_lastChunks ends with.
        if (bytes.size() <= m_options.directLimit)
            address = co_await _uploadDirect(std::move(bytes), job->fileName(), job);
        else
            address = co_await _uploadWithChunks(std::move(bytes), job->fileName(), job);
    } catch (const media::MediaError& e) {
        failure = e.message();
    } catch (const supabase::BackendError& e) {
        failure = e.message.isEmpty() ? u"تعذر الاتصال بالخادم"_s : e.message;
        // Only this branch can set retry; after a MediaError it stays false and no new try is
        // scheduled.
        retry = worthRetrying(e);
    }
    if (!self || !job)
        co_return;
    job->m_running = false;
    job->m_ticker.stop();
    if (failure.isEmpty() && job->isCancelled()) {
        // Cancelled while the bytes were on their way: nothing stays half-stored.
        QStringList paths{job->fileName()};
        spawn(m_api.removeMedia(paths), u"remove cancelled upload"_s);
        job->finish();
        co_return;
    }
    if (failure.isEmpty()) {
        job->emitRecord({UploadStatus::completed, 1.0, address, u"تم الرفع بنجاح"_s});
        _removePendingUpload(job->id());
        if (job->m_behind)
            m_storedBehind.insert(job->filePath(), address);
        job->finish();
        co_return;
    }
    qCDebug(lcUploads) << "upload failed" << failure;
    // Decided before the record: the listener that gives up on it does not stop the retry.
    const bool retrying = retry && !job->isCancelled();
    // After a cancel emitRecord() drops this record, retrying is false and the stored entry is
    // removed below.
    job->emitRecord({UploadStatus::error, 0, std::nullopt, u"خطأ في الرفع: "_s + failure});
    if (retrying)
        _scheduleRetry(job->id(), job->filePath(), job->fileName());
    else
        _removePendingUpload(job->id());
    job->finish();
}

QCoro::Task<QString> UploadManagerService::_uploadDirect(QByteArray bytes, QString fileName,
                                                         UploadJob* job) {
    m_lastChunks = false;
    // The raw job pointer must not be used after the await, as the job may be gone by then; the
    // guard tells.
    QPointer<UploadJob> guard(job);
    job->m_tickClock.start();
    job->m_ticker.setInterval(m_options.tickInterval);
    // Drops the connection of an earlier call for this job, which would otherwise emit a second
    // record on each tick.
    job->m_ticker.disconnect(this);
    connect(&job->m_ticker, &QTimer::timeout, this, [job] {
        // The progress is estimated from time, not from bytes sent: 100 ms gives 0.05, raised to
        // 0.2; 1000 ms gives 0.5; from 1800 ms it stays at 0.9 until the request returns.
        const double p = qBound(0.2, double(job->m_tickClock.elapsed()) / 2000.0, 0.9);
        job->emitRecord({UploadStatus::uploading, p, std::nullopt, u"جاري الرفع..."_s});
    });
    job->m_ticker.start();
    try {
        QString address = co_await m_api.uploadMedia(std::move(bytes), fileName);
        if (guard)
            guard->m_ticker.stop();
        co_return address;
    } catch (...) {
        if (guard)
            guard->m_ticker.stop();
        // Passed on so that the catch blocks in run() choose the message and decide about a retry.
        throw;
    }
}

QCoro::Task<QString> UploadManagerService::_uploadWithChunks(QByteArray bytes, QString fileName,
                                                             UploadJob* job) {
    // One request as well: the storage service takes the whole file.
    QString address = co_await _uploadDirect(std::move(bytes), fileName, job);
    // Set after the await because _uploadDirect() clears the flag when it starts; a failed request
    // leaves it false.
    m_lastChunks = true;
    co_return address;
}

QJsonObject UploadManagerService::readPending() const {
    const QString text = m_store.getString(pendingKey()).value_or(u"{}"_s);
    // Missing or malformed text gives an empty object. The result is a copy, so a change counts
    // only once writePending() has stored it.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

void UploadManagerService::writePending(const QJsonObject& pending) {
    // A failed write is only logged and the callers carry on, so the store then still holds the
    // previous entries.
    if (!m_store.setString(
            pendingKey(), QString::fromUtf8(QJsonDocument(pending).toJson(QJsonDocument::Compact))))
        qCDebug(lcUploads) << "pending uploads not written";
}

void UploadManagerService::_savePendingUpload(const QString& id, const QString& filePath,
                                              const QString& fileName) {
    QJsonObject pending = readPending();
    // Saving an id again keeps its count, so going offline does not renew the tries; a new id
    // starts at 0.
    const int retries = pending.value(id).toObject().value(u"retries"_s).toInt(0);
    pending.insert(id, QJsonObject{{u"filePath"_s, filePath},
                                   {u"fileName"_s, fileName},
                                   {u"compress"_s, true},
                                   {u"useChunks"_s, true},
                                   {u"timestamp"_s, double(QDateTime::currentMSecsSinceEpoch())},
                                   {u"retries"_s, retries}});
    writePending(pending);
}

void UploadManagerService::_removePendingUpload(const QString& id) {
    QJsonObject pending = readPending();
    if (!pending.contains(id))
        return;
    pending.remove(id);
    writePending(pending);
}

} // namespace halvio
