#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// The checks a picked picture passes before it is read or shown: a real picture by its
// contents (not by its name), not above the size limit, of bounded dimensions, and decodable.
// Decoding is always to a bounded size.
class CharityPictures {
public:
    static constexpr qint64 kMaxBytes = qint64(10) * 1024 * 1024;
    static constexpr int kMaxSide = 10000;
    static constexpr qint64 kMaxPixels = qint64(40) * 1000 * 1000;
    static constexpr int kMaxPictures = 5;

    // The Arabic reason a file cannot be used; none when it can.
    static std::optional<QString> problemWith(const QString& path);
    // The picture scaled to fit `box` (decoded at that size); null when it does not decode.
    static QImage thumbnail(const QString& path, QSize box);
    // The picked list after a new pick: earlier picks first, at most kMaxPictures.
    static QStringList merged(const QStringList& current, const QStringList& picked);
};

} // namespace halvio
