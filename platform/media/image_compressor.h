#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace halvio::media {

// Re-encodes a JPEG, PNG or WebP picture in its own format at a balanced quality, at most
// 2048 px on its longest side, off the UI thread. Other formats are left alone.
class ImageCompressor {
public:
    static constexpr int kBalancedQuality = 80;
    static constexpr int kMaxSide = 2048;

    // The smaller bytes, or nothing when the file is missing, not a picture, or not made smaller.
    static QCoro::Task<std::optional<QByteArray>> compress(QString path,
                                                           int quality = kBalancedQuality);

    // The same on bytes in memory, synchronously (any thread).
    static std::optional<QByteArray> compressBytes(const QByteArray& bytes, int quality);
};

} // namespace halvio::media
