/*
 * Decodes a picture, shrinks it if needed and encodes it again, giving a result only when that
 * saves bytes. compress reads the file on the calling thread and hands the bytes to compressBytes
 * on the thread pool, resuming when the future is done.
 */
#include "platform/media/image_compressor.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

namespace halvio::media {

std::optional<QByteArray> ImageCompressor::compressBytes(const QByteArray& bytes, int quality) {
    QBuffer input;
    input.setData(bytes);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    // Applies the stored orientation to the pixels while reading.
    reader.setAutoTransform(true);
    // Writing back a single image would lose the other frames.
    if (reader.supportsAnimation() && reader.imageCount() > 1)
        return std::nullopt;
    // Keep the source's format: the stored name and content type were chosen for it.
    const QByteArray format = reader.format().toLower();
    if (format != "jpeg" && format != "jpg" && format != "png" && format != "webp")
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Keeps the proportions: 4000×3000 becomes 2048×1536, while 1600×1200 stays as it is.
    if (image.width() > kMaxSide || image.height() > kMaxSide)
        image = image.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    bool ok = false;
    // PNG is lossless, so quality is not used: 0 asks for the strongest compression.
    if (format == "png")
        ok = image.save(&buffer, "PNG", 0);
    else if (format == "webp")
        ok = image.save(&buffer, "WEBP", quality);
    else
        ok = image.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPEG", quality);
    // An equal size counts as no gain, and the caller keeps the original.
    if (!ok || out.isEmpty() || out.size() >= bytes.size())
        return std::nullopt;
    return out;
}

QCoro::Task<std::optional<QByteArray>> ImageCompressor::compress(QString path, int quality) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.isEmpty())
        co_return std::nullopt;
    // A named future: GCC 12 mishandles temporaries that live across a suspension.
    QFuture<std::optional<QByteArray>> job = QtConcurrent::run(
        [bytes, quality] { return ImageCompressor::compressBytes(bytes, quality); });
    std::optional<QByteArray> result = co_await job;
    co_return result;
}

} // namespace halvio::media
