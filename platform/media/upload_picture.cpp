/*
 * Checks an uploaded picture and encodes it anew. prepareFile() looks at the file's size, then
 * reads and prepares it on a worker thread; prepare() goes from byte count to signature to header
 * dimensions, and decodes pixels only after these pass. Each check that fails sets a problem and
 * returns early, so the bytes, extension and content type are filled in only on success.
 * problemText() turns the problem into a message for the user.
 */
#include "platform/media/upload_picture.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace halvio::media {

QString UploadPicture::sniff(const QByteArray& head) {
    if (head.startsWith("\xFF\xD8\xFF"))
        return u"jpg"_s;
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return u"png"_s;
    // A WebP is a RIFF container: bytes 4 to 7 hold its length and are skipped, and the "WEBP" tag
    // follows at byte 8.
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return u"webp"_s;
    return {};
}

UploadPicture::Prepared UploadPicture::prepare(const QByteArray& bytes, int quality) {
    Prepared out;
    if (bytes.size() > kMaxFileBytes) {
        out.problem = Problem::TooLarge;
        return out;
    }
    const QString kind = sniff(bytes.left(16));
    if (kind.isEmpty()) {
        out.problem = Problem::NotPicture;
        return out;
    }
    QBuffer input;
    input.setData(bytes);
    input.open(QIODevice::ReadOnly);
    const QByteArray format = kind == u"jpg"_s ? "jpeg" : kind.toLatin1();
    // Naming the format ties the reader to the kind found in the bytes.
    QImageReader reader(&input, format);
    // The orientation stored in the picture is applied to the pixels on reading, so the new copy
    // does not depend on that tag.
    reader.setAutoTransform(true);
    // The header's size, before a single pixel is decoded; a PNG's stands in its first chunk.
    QSize size = reader.size();
    if (kind == u"png"_s && bytes.size() >= 24 && bytes.mid(12, 4) == "IHDR") {
        // PNG stores its numbers with the highest byte first. After the 8-byte signature, a 4-byte
        // length and the "IHDR" tag, the width starts at byte 16 and the height at 20. Unsigned
        // values keep a huge side from turning negative and slipping under the limit.
        const auto be = [&bytes](int at) {
            return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16) |
                   (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
        };
        const quint32 w = be(16);
        const quint32 h = be(20);
        if (w > quint32(kMaxSourceSide) || h > quint32(kMaxSourceSide)) {
            out.problem = Problem::TooManyPixels;
            return out;
        }
    }
    if (!size.isValid()) {
        out.problem = Problem::Unreadable;
        return out;
    }
    // Both limits are needed: 12000 × 12000 passes the side check but has 144 million pixels, over
    // the 50 million allowed. The product is taken in 64 bits so that it cannot overflow.
    if (size.width() > kMaxSourceSide || size.height() > kMaxSourceSide ||
        qint64(size.width()) * size.height() > kMaxSourcePixels) {
        out.problem = Problem::TooManyPixels;
        return out;
    }
    // The reader delivers the smaller size itself: 4000 × 3000 becomes 2048 × 1536. The box is
    // square, so a quarter turn from the orientation still fits. Smaller pictures are not
    // enlarged.
    if (size.width() > kMaxSide || size.height() > kMaxSide)
        reader.setScaledSize(size.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) {
        out.problem = Problem::Unreadable;
        return out;
    }
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    bool saved = false;
    QString extension = kind;
    if (kind == u"png"_s) {
        saved = image.save(&buffer, "PNG", quality);
    } else if (kind == u"webp"_s && QImageWriter::supportedImageFormats().contains("webp")) {
        saved = image.save(&buffer, "WEBP", quality);
    } else {
        // A WebP this machine cannot write goes out as a JPEG, named and typed as one.
        extension = u"jpg"_s;
        // JPEG has no alpha channel, so the picture is reduced to plain RGB first.
        saved = image.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPEG", quality);
    }
    if (!saved || encoded.isEmpty()) {
        out.problem = Problem::Unreadable;
        return out;
    }
    out.bytes = encoded;
    out.extension = extension;
    out.contentType = extension == u"jpg"_s   ? u"image/jpeg"_s
                      : extension == u"png"_s ? u"image/png"_s
                                              : u"image/webp"_s;
    return out;
}

QCoro::Task<UploadPicture::Prepared> UploadPicture::prepareFile(QString path, int quality) {
    Prepared out;
    const QFileInfo info(path);
    if (!info.isFile()) {
        out.problem = Problem::Unreadable;
        co_return out;
    }
    if (info.size() > kMaxFileBytes) {
        out.problem = Problem::TooLarge;
        co_return out;
    }
    QFuture<Prepared> job = QtConcurrent::run([path, quality] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return Prepared{Problem::Unreadable, {}, {}, {}};
        // One byte over the limit is enough for prepare() to report TooLarge if the file grew
        // after its size was checked, without reading all of it.
        const QByteArray bytes = file.read(kMaxFileBytes + 1);
        return prepare(bytes, quality);
    });
    Prepared result = co_await job;
    co_return result;
}

QString UploadPicture::problemText(Problem problem) {
    switch (problem) {
    case Problem::None:
        return {};
    case Problem::NotPicture:
        return u"الملف ليس صورة (JPEG أو PNG أو WebP)"_s;
    case Problem::TooLarge:
        return u"حجم الصورة أكبر من 20 ميغابايت"_s;
    case Problem::TooManyPixels:
        return u"أبعاد الصورة كبيرة جداً"_s;
    case Problem::Unreadable:
        return u"تعذرت قراءة الصورة، قد تكون تالفة"_s;
    }
    return {};
}

} // namespace halvio::media
