/*
 * Turns a picture file into bytes ready to be stored, or into an Arabic message saying why it was
 * refused. The checks in prepare run from cheap to costly, and the pixels are decoded last,
 * already scaled down. It shares one table of accepted formats with typeOf, so the two agree on
 * what is allowed.
 */
#include "app/communities/community_image_rules.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

std::optional<CommunityImageRules::Type> typeOfFormat(const QByteArray& format) {
    if (format == "jpeg" || format == "jpg")
        return CommunityImageRules::Type{u"jpg"_s, u"image/jpeg"_s};
    if (format == "png")
        return CommunityImageRules::Type{u"png"_s, u"image/png"_s};
    if (format == "webp")
        return CommunityImageRules::Type{u"webp"_s, u"image/webp"_s};
    if (format == "gif")
        return CommunityImageRules::Type{u"gif"_s, u"image/gif"_s};
    return std::nullopt;
}

} // namespace

QString CommunityImageRules::tooLargeText() {
    return u"حجم الصورة كبير جداً (الحد الأقصى 100MB)"_s;
}

QString CommunityImageRules::unsupportedText() {
    return u"نوع الملف غير مدعوم - استخدم JPG أو PNG أو WebP"_s;
}

std::optional<CommunityImageRules::Type> CommunityImageRules::typeOf(const QByteArray& bytes) {
    // QBuffer wants a non-const array; the copy shares its data with the original, so no bytes are
    // duplicated.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    return typeOfFormat(QImageReader::imageFormat(&buffer));
}

std::variant<CommunityImageRules::Prepared, QString>
CommunityImageRules::prepare(const QString& path, const QString& kind) {
    const QFileInfo info(path);
    if (!info.isFile())
        return u"تعذّر فتح الصورة"_s;
    if (info.size() > kMaxFileBytes)
        return tooLargeText();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return u"تعذّر فتح الصورة"_s;
    // The content decides the type; the name is never read.
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    if (!typeOfFormat(reader.format()))
        return unsupportedText();
    reader.setAutoTransform(true);
    // Asks for the dimensions without decoding the pixels. They are those before any rotation,
    // which does no harm below because the limit is a square.
    const QSize size = reader.size();
    if (!size.isValid())
        return u"تعذّر قراءة الصورة: الملف تالف أو غير مدعوم"_s;
    // Widened before multiplying: 50000 x 50000 would overflow an int.
    if (qint64(size.width()) * size.height() > kMaxPixels)
        return u"أبعاد الصورة كبيرة جدًا"_s;
    // Any kind other than "avatar" gets the cover's limit.
    const int side = kind == u"avatar" ? kAvatarSide : kCoverSide;
    // Must be set before read(). A 4000 x 3000 cover becomes 1920 x 1440; smaller pictures are not
    // enlarged.
    if (size.width() > side || size.height() > side)
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull())
        return u"تعذّر قراءة الصورة: الملف تالف أو غير مدعوم"_s;
    Prepared out;
    QBuffer buffer(&out.bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no transparency, so pictures with an alpha channel become PNG. The type reported
    // follows this new encoding, not the source: an opaque WebP comes out as "jpg". A single
    // read() takes one frame, so an animated GIF becomes a still picture.
    const bool alpha = image.hasAlphaChannel();
    const bool saved = alpha ? image.save(&buffer, "PNG")
                             : image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPG", 85);
    if (!saved)
        return u"تعذّر تجهيز الصورة"_s;
    out.type = alpha ? Type{u"png"_s, u"image/png"_s} : Type{u"jpg"_s, u"image/jpeg"_s};
    return out;
}

} // namespace halvio
