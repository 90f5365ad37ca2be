/*
 * Shrinks pictures and videos ahead of an upload and yields the bytes to send. compressFile
 * chooses a compressor by file extension and wraps the outcome in a Result: bytes for a picture, a
 * file path for a video, monostate when there is nothing to use. bytesToSend then resolves that
 * Result, falling back to the original file through the MediaApi it is given.
 */
#include "app/media/file_compression_service.h"

#include "app/media/media_api.h"
#include "platform/media/image_compressor.h"
#include "platform/media/media_error.h"
#include "platform/media/mime_table.h"
#include "platform/media/temp_files.h"
#include "platform/media/video_compressor.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
Q_LOGGING_CATEGORY(lcCompression, "halvio.media.compression")

QString savingText(qint64 before, qint64 after) {
    // A zero size before compression would divide by zero, so it reports 0.0. Going from 2000 to
    // 500 bytes gives 75.0, and a result larger than its source gives a negative percentage.
    const double saving = before > 0 ? double(before - after) / double(before) * 100.0 : 0.0;
    return FileCompressionService::_formatFileSize(before) + u" → "_s +
           FileCompressionService::_formatFileSize(after) + u" ("_s +
           QString::number(saving, 'f', 1) + u"%)"_s;
}
} // namespace

FileCompressionService& FileCompressionService::instance() {
    static FileCompressionService service;
    return service;
}

// Units step by 1024, with one decimal above plain bytes: 1536 becomes "1.5 KB". The GB test comes
// before the MB return, which takes what is left.
QString FileCompressionService::_formatFileSize(qint64 n) {
    if (n < 1024)
        return QString::number(n) + u" B"_s;
    if (n < 1048576)
        return QString::number(double(n) / 1024.0, 'f', 1) + u" KB"_s;
    if (n >= 1073741824)
        return QString::number(double(n) / 1073741824.0, 'f', 1) + u" GB"_s;
    return QString::number(double(n) / 1048576.0, 'f', 1) + u" MB"_s;
}

QCoro::Task<FileCompressionService::Result> FileCompressionService::compressFile(QString path) {
    // Entries include the leading dot, so they match only what extensionOf returns in exactly this
    // form. An extension in neither set ends as an empty Result.
    static const QSet<QString> images{u".jpg"_s, u".jpeg"_s, u".png"_s,
                                      u".gif"_s, u".bmp"_s,  u".webp"_s};
    static const QSet<QString> videos{u".mp4"_s, u".mov"_s, u".avi"_s, u".mkv"_s,
                                      u".wmv"_s, u".flv"_s, u".webm"_s};
    const QString ext = media::MimeTable::extensionOf(path);
    if (images.contains(ext)) {
        auto bytes = co_await compressImage(path);
        // A failed compression becomes monostate, which bytesToSend answers with the original
        // file.
        co_return bytes ? Result(*bytes) : Result();
    }
    if (videos.contains(ext)) {
        auto copy = co_await compressVideo(path);
        co_return copy ? Result(*copy) : Result();
    }
    co_return Result();
}

QCoro::Task<std::optional<QByteArray>> FileCompressionService::compressImage(QString path) {
    const QFileInfo info(path);
    if (!info.isFile())
        co_return std::nullopt;
    const qint64 before = info.size();
    auto out =
        co_await media::ImageCompressor::compress(path, media::ImageCompressor::kBalancedQuality);
    if (out)
        qCDebug(lcCompression) << "image" << savingText(before, out->size());
    co_return out;
}

// The returned path names a file that this method leaves on disk. bytesToSend is what deletes it.
QCoro::Task<std::optional<QString>> FileCompressionService::compressVideo(QString path) {
    const QFileInfo info(path);
    if (!info.isFile())
        co_return std::nullopt;
    media::VideoCompressor::Options options;
    options.quality = media::VideoCompressor::Quality::Highest;
    options.frameRate = 30;
    options.includeAudio = true;
    auto out = co_await media::VideoCompressor::instance().compress(path, options);
    if (out)
        qCDebug(lcCompression) << "video" << savingText(info.size(), QFileInfo(*out).size());
    co_return out;
}

QByteArray FileCompressionService::bytesToSend(const Result& result, const QString& originalPath,
                                               const MediaApi& api) {
    if (const auto* bytes = std::get_if<QByteArray>(&result))
        return *bytes;
    // Reading a video Result consumes it: the copy is removed whether or not it could be read. If
    // it could not be opened or was empty, control falls through to the original file, as it would
    // on a second call with the same Result.
    if (const auto* copy = std::get_if<QString>(&result)) {
        QFile file(*copy);
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        // Closed before removal because some platforms refuse to delete an open file.
        file.close();
        media::TempFiles::instance().remove(*copy);
        if (!bytes.isEmpty())
            return bytes;
    }
    return api.readLocalFile(originalPath);
}

} // namespace halvio
