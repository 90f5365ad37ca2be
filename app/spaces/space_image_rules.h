#pragma once

#include <QByteArray>
#include <QString>

#include <variant>

namespace halvio {

// A picture chosen for a space's cover or avatar, checked before it is decoded: a file over
// 10 MiB, one larger than 40 megapixels or one that does not decode is refused with its Arabic
// message; an accepted one is scaled to fit `maxSide` and sent as JPEG.
class SpaceImageRules {
public:
    static constexpr qint64 kMaxFileBytes = 10 * 1024 * 1024;
    static constexpr qint64 kMaxPixels = 40'000'000;
    // The JPEG bytes, or the message.
    static std::variant<QByteArray, QString> prepare(const QString& path, int maxSide);
};

} // namespace halvio
