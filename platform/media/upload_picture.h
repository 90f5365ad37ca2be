#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace halvio::media {

// A picture made ready for storage: its kind read from the bytes (JPEG, PNG or WebP, never from
// the file name), its size measured before anything is decoded, then decoded and encoded again
// in its own format (at most 2048 px on its longest side), so what is stored is a plain picture
// of the content type it is stored under.
class UploadPicture {
public:
    enum class Problem { None, NotPicture, TooLarge, TooManyPixels, Unreadable };

    struct Prepared {
        Problem problem = Problem::None;
        QByteArray bytes;
        QString extension;   // "jpg", "png", "webp"
        QString contentType; // "image/jpeg", …
        bool ok() const { return problem == Problem::None; }
    };

    static constexpr qint64 kMaxFileBytes = qint64(20) << 20;
    static constexpr int kMaxSide = 2048;
    static constexpr int kMaxSourceSide = 12000;
    static constexpr qint64 kMaxSourcePixels = qint64(50) * 1000 * 1000;

    // The kind of the bytes ("jpg", "png", "webp"), or empty.
    static QString sniff(const QByteArray& head);
    // Synchronous; any thread.
    static Prepared prepare(const QByteArray& bytes, int quality);
    // A local file, measured before it is read, prepared on a worker thread.
    static QCoro::Task<Prepared> prepareFile(QString path, int quality);
    // The Arabic text of a problem.
    static QString problemText(Problem problem);
};

} // namespace halvio::media
