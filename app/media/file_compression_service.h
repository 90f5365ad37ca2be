#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <variant>

namespace halvio {

class MediaApi;

// Best-effort compression before an upload: pictures through the image compressor, videos
// through the video compressor (one job at a time). Nothing means "send the file as it is".
class FileCompressionService {
public:
    // Compressed bytes (pictures), the path of a compressed temporary copy (videos), or nothing.
    using Result = std::variant<std::monostate, QByteArray, QString>;

    // Process-wide: the device's compression work, no user's state.
    static FileCompressionService& instance();

    QCoro::Task<Result> compressFile(QString path);
    QCoro::Task<std::optional<QByteArray>> compressImage(QString path);
    QCoro::Task<std::optional<QString>> compressVideo(QString path);

    static QString _formatFileSize(qint64 bytes);

    // The bytes an upload sends for a result: the compressed bytes, the compressed copy's
    // content (the copy is removed), or the original file's (checked by `api`).
    static QByteArray bytesToSend(const Result& result, const QString& originalPath,
                                  const MediaApi& api);

private:
    FileCompressionService() = default;
};

} // namespace halvio
