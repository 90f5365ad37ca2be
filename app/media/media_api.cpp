/*
 * Puts bytes into a storage bucket and gives back their public address, and checks, reads and
 * copies local files for such uploads. The public upload methods all end in upload(), which checks
 * session and size before it sends; they then play the optional sound and pass the address through
 * withCacheBuster(). uploadMediaOptimized() goes through uploadMediaWithProgress() after checking
 * and compressing a file on disk. The size limit, the bucket and the sound come from the shared
 * options. Errors travel as exceptions, also out of the worker thread that reads large files.
 */
#include "app/media/media_api.h"

#include "app/media/file_compression_service.h"
#include "platform/media/media_error.h"
#include "platform/media/mime_table.h"
#include "platform/media/temp_files.h"
#include "platform/supabase/supabase_client.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
Q_LOGGING_CATEGORY(lcMediaApi, "halvio.media.upload")

bool replacesOwnPicture(const QString& storagePath) {
    // Matches the start of the path, case included: "avatars/u1.png" counts,
    // "posts/avatars/u1.png" does not. The answer drives both the overwrite flag in upload() and
    // the "v=" suffix in withCacheBuster(), which belong together: an object replaced under the
    // same path needs a new address to get past cached copies.
    return storagePath.startsWith(u"avatars/"_s) || storagePath.startsWith(u"covers/"_s);
}
} // namespace

MediaApi::MediaApi(supabase::SupabaseClient& client)
    : MediaApi(client, Options{}) {}

// The client is held by reference, here and by the request owner built from it, so it must outlive
// this object.
MediaApi::MediaApi(supabase::SupabaseClient& client, Options options)
    : m_client(client)
    , m_options(std::move(options)) {}

QString MediaApi::withCacheBuster(const QString& address, const QString& storagePath,
                                  qint64 nowMs) {
    if (!replacesOwnPicture(storagePath))
        return address;
    // Joins with "&" when the address already has a query: "a.png" at 1700 becomes "a.png?v=1700",
    // and "a.png?x=1" becomes "a.png?x=1&v=1700".
    return address + (address.contains(u'?') ? u'&' : u'?') + u"v="_s + QString::number(nowMs);
}

namespace {

// Goes from the cheap tests on the directory entry to the one that opens the file, and throws at
// the first that fails. The errors carry the bare file name as detail, not the full path.
void checkFile(const QString& filePath, qint64 maxUploadBytes) {
    using media::MediaError;
    const QFileInfo info(filePath);
    if (!info.isFile())
        throw MediaError(MediaError::Kind::BadInput, u"الملف غير موجود"_s, info.fileName());
    if (info.size() == 0)
        throw MediaError(MediaError::Kind::BadInput, u"الملف فارغ"_s, info.fileName());
    // The limit itself still passes: with the default of 1,073,741,824 bytes, a file of exactly
    // that size is accepted and one byte more is refused.
    if (info.size() > maxUploadBytes)
        throw MediaError(MediaError::Kind::TooLarge,
                         u"الملف أكبر من الحد المسموح للرفع ("_s +
                             FileCompressionService::_formatFileSize(maxUploadBytes) + u')',
                         info.fileName());
    const QString claimed =
        media::MimeTable::kindOfExtension(media::MimeTable::extensionOf(filePath));
    // An extension of no known kind makes no claim that the contents could contradict, so such a
    // file is accepted without being opened.
    if (claimed.isEmpty())
        return;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw MediaError(MediaError::Kind::BadInput, u"تعذر قراءة الملف"_s, info.fileName());
    // The first 4096 bytes are enough for this test, so a large video is not loaded just to be
    // checked.
    const QString real = media::MimeTable::kindOfContent(file.read(4096));
    // Video and audio share containers (an .m4a reads as MP4): only a picture against a
    // recording, or either against a known other type, is a lie.
    const bool av = (claimed == u"video"_s || claimed == u"audio"_s) &&
                    (real == u"video"_s || real == u"audio"_s);
    if (!real.isEmpty() && real != claimed && !av)
        throw MediaError(MediaError::Kind::BadInput, u"نوع الملف لا يطابق امتداده"_s,
                         info.fileName());
    // Unrecognised contents are refused for pictures alone. A file named as video or audio passes
    // here when its kind cannot be told from its first bytes.
    if (real.isEmpty() && claimed == u"image"_s)
        throw MediaError(MediaError::Kind::BadInput, u"نوع الملف لا يطابق امتداده"_s,
                         info.fileName());
}

// Touches no MediaApi object, so that both readLocalFile() and the worker thread can run it. The
// whole file ends up in memory.
QByteArray readFile(const QString& filePath, qint64 maxUploadBytes) {
    checkFile(filePath, maxUploadBytes);
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw media::MediaError(media::MediaError::Kind::BadInput, u"تعذر قراءة الملف"_s,
                                QFileInfo(filePath).fileName());
    return file.readAll();
}

// What the worker hands back: the bytes, or the error it met.
struct ReadResult {
    QByteArray bytes;
    // Null when the read succeeded; otherwise `bytes` stays empty.
    std::exception_ptr error;
};

} // namespace

void MediaApi::checkLocalFile(const QString& filePath) const {
    checkFile(filePath, m_options.maxUploadBytes);
}

QByteArray MediaApi::readLocalFile(const QString& filePath) const {
    return readFile(filePath, m_options.maxUploadBytes);
}

// The limit is copied out first because the lambda runs on another thread and must not reach into
// this object.
QCoro::Task<QByteArray> MediaApi::readLocalFileOffThread(QString filePath) const {
    const qint64 limit = m_options.maxUploadBytes;
    QFuture<ReadResult> job = QtConcurrent::run([filePath, limit] {
        ReadResult out;
        try {
            out.bytes = readFile(filePath, limit);
        } catch (...) {
            // The exception is caught on the worker and carried over as a value, so the awaiting
            // caller gets the same MediaError it would get from readLocalFile().
            out.error = std::current_exception();
        }
        return out;
    });
    ReadResult result = co_await job;
    if (result.error)
        std::rethrow_exception(result.error);
    co_return std::move(result.bytes);
}

// QFile::copy does not overwrite, so an existing file at `to` also gives false.
QCoro::Task<bool> MediaApi::copyFileOffThread(QString from, QString to) {
    QFuture<bool> job = QtConcurrent::run([from, to] { return QFile::copy(from, to); });
    const bool copied = co_await job;
    co_return copied;
}

// The checks run before a request is made, so a missing session or bad size costs no network
// traffic. Size is tested again here because callers may hand over bytes that never passed
// checkFile().
QCoro::Task<QString> MediaApi::upload(QByteArray bytes, QString storagePath, QString contentType) {
    if (!m_client.auth().currentSession())
        throw media::MediaError(media::MediaError::Kind::NotSignedIn,
                                u"سجّل الدخول أولاً لرفع الملفات"_s);
    if (bytes.isEmpty())
        throw media::MediaError(media::MediaError::Kind::BadInput, u"الملف فارغ"_s);
    if (bytes.size() > m_options.maxUploadBytes)
        throw media::MediaError(media::MediaError::Kind::TooLarge,
                                u"الملف أكبر من الحد المسموح للرفع"_s);
    // The type is judged by the extension of the storage path, not by the bytes or the name of the
    // local file.
    const QString ext = media::MimeTable::extensionOf(storagePath);
    const bool executable = media::MimeTable::isExecutable(ext);
    supabase::FileOptions options;
    options.cacheControl = u"3600"_s;
    // Without this flag a second avatar under the same path would be refused; for other paths that
    // refusal protects the object already there.
    options.upsert = replacesOwnPicture(storagePath);
    // Programs and scripts are stored as plain downloads whatever the caller said.
    options.contentType = executable              ? u"application/octet-stream"_s
                          : contentType.isEmpty() ? media::MimeTable::storedContentType(ext)
                                                  : contentType;
    qCDebug(lcMediaApi) << "upload" << storagePath << bytes.size();
    auto bucket = m_requests->bucket(m_options.bucket);
    try {
        co_await bucket.upload(storagePath, bytes, options);
    } catch (const supabase::BackendError& e) {
        qCDebug(lcMediaApi) << "upload failed" << storagePath << e.status << e.message;
        // The error is logged and passed on unchanged, so callers can still read its status and
        // message.
        throw;
    }
    supabase::UrlOptions url;
    if (executable)
        url.download = QString(); // served as an attachment, never opened in place
    const QString address = bucket.getPublicUrl(storagePath, url);
    qCDebug(lcMediaApi) << "uploaded" << storagePath;
    co_return address;
}

// Leaves the content type empty, so upload() derives it from the path's extension. The sound comes
// after the await and is therefore not played when the upload throws.
QCoro::Task<QString> MediaApi::uploadMedia(QByteArray bytes, QString storagePath) {
    QString noType;
    const QString address = co_await upload(std::move(bytes), storagePath, std::move(noType));
    if (m_options.playUploadSound)
        m_options.playUploadSound();
    co_return withCacheBuster(address, storagePath, QDateTime::currentMSecsSinceEpoch());
}

QCoro::Task<QString> MediaApi::uploadMediaWithContentType(QByteArray bytes, QString storagePath,
                                                          QString contentType) {
    const QString address = co_await upload(std::move(bytes), storagePath, contentType);
    if (m_options.playUploadSound)
        m_options.playUploadSound();
    co_return withCacheBuster(address, storagePath, QDateTime::currentMSecsSinceEpoch());
}

QCoro::Task<QString> MediaApi::uploadMediaWithProgress(QByteArray bytes, QString storagePath,
                                                       Progress onProgress) {
    if (onProgress)
        onProgress(0.1);
    QString noType;
    const QString address = co_await upload(std::move(bytes), storagePath, std::move(noType));
    if (onProgress) {
        onProgress(0.9);
        onProgress(1.0);
    }
    if (m_options.playUploadSound)
        m_options.playUploadSound();
    co_return withCacheBuster(address, storagePath, QDateTime::currentMSecsSinceEpoch());
}

QCoro::Task<QString> MediaApi::uploadMediaOptimized(QString filePath, QString storagePath,
                                                    ProgressWithMessage onProgress) {
    // Holds onProgress by reference, and `inner` below holds this lambda the same way. Both live
    // in this coroutine's frame, which stays alive while the awaited upload calls them.
    auto report = [&onProgress](double p, const QString& message) {
        if (onProgress)
            onProgress(p, message);
    };
    try {
        report(0.0, u"بدء الرفع..."_s);
        report(0.1, u"جاري ضغط الملف..."_s);
        // Checks the original before compression, so a file above the limit is refused even if
        // compressing would have made it small enough.
        checkLocalFile(filePath);
        const auto compressed = co_await FileCompressionService::instance().compressFile(filePath);
        QByteArray bytes = FileCompressionService::bytesToSend(compressed, filePath, *this);
        report(0.3, u"جاري الرفع..."_s);
        // Maps the inner 0 to 1 onto the remaining 0.3 to 1.0: the marks 0.1, 0.9 and 1.0 arrive
        // as 0.37, 0.93 and 1.0.
        Progress inner = [&report](double p) { report(0.3 + 0.7 * p, u"جاري الرفع..."_s); };
        const QString address =
            co_await uploadMediaWithProgress(std::move(bytes), storagePath, std::move(inner));
        report(1.0, u"تم الرفع بنجاح"_s);
        co_return address;
    } catch (const media::MediaError& e) {
        // Progress falls back to 0.0 with the reason as its text, and the error still reaches the
        // caller. Exceptions of other types pass through without a report.
        report(0.0, u"فشل الرفع: "_s + e.message());
        throw;
    } catch (const supabase::BackendError& e) {
        report(0.0, u"فشل الرفع: "_s + e.message);
        throw;
    }
}

QCoro::Task<> MediaApi::removeMedia(QStringList storagePaths) {
    // An empty list ends here without a request, so callers need not test for it.
    if (storagePaths.isEmpty())
        co_return;
    auto bucket = m_requests->bucket(m_options.bucket);
    co_await bucket.remove(storagePaths);
}

} // namespace halvio
