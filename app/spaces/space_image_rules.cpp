/*
 * Turns a picture file into JPEG bytes ready for upload, or into a message that says why it was
 * refused. The file and pixel limits are checked before read decodes the picture, so an oversized
 * one is refused early.
 */
#include "app/spaces/space_image_rules.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

using namespace Qt::StringLiterals;

namespace halvio {

std::variant<QByteArray, QString> SpaceImageRules::prepare(const QString& path, int maxSide) {
    const QFileInfo file(path);
    if (!file.isFile())
        return u"تعذّر فتح الصورة"_s;
    if (file.size() > kMaxFileBytes)
        return u"الصورة كبيرة جدًا: الحد 10 ميغابايت"_s;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid())
        return u"تعذّر قراءة الصورة: الملف تالف أو غير مدعوم"_s;
    // Multiplied in 64 bits: 50000 by 50000 is 2.5 billion, more than a 32-bit int holds.
    if (qint64(size.width()) * size.height() > kMaxPixels)
        return u"أبعاد الصورة كبيرة جدًا"_s;
    // Smaller pictures are never enlarged.
    if (size.width() > maxSide || size.height() > maxSide)
        reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull())
        return u"تعذّر قراءة الصورة: الملف تالف أو غير مدعوم"_s;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPG", 85))
        return u"تعذّر تجهيز الصورة"_s;
    return bytes;
}

} // namespace halvio
