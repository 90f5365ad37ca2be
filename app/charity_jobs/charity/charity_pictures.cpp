/*
 * Checks a picked picture file, decodes a small preview and limits how many pictures are kept.
 * problemWith() goes from cheap file checks to a trial decode and returns the message to show, or
 * nothing when the file passes.
 */
#include "app/charity_jobs/charity/charity_pictures.h"

#include <QFileInfo>
#include <QImageReader>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QList<QByteArray> kFormats{"jpeg", "jpg", "png", "webp", "gif", "bmp"};

} // namespace

std::optional<QString> CharityPictures::problemWith(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return u"الملف غير موجود"_s;
    if (info.size() <= 0)
        return u"الملف فارغ"_s;
    if (info.size() > kMaxBytes)
        return u"الصورة كبيرة جداً (الحد الأقصى 10 ميغابايت)"_s;
    QImageReader reader(path);
    // The file name's ending does not count: a text file named a.png is refused, a PNG named a.jpg
    // passes.
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead() || !kFormats.contains(reader.format().toLower()))
        return u"الملف ليس صورة صالحة"_s;
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide ||
        qint64(size.width()) * size.height() > kMaxPixels)
        return u"أبعاد الصورة كبيرة جداً"_s;
    // A small decode proves the contents are whole enough to show.
    reader.setScaledSize(size.scaled(QSize(64, 64), Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    const QImage probe = reader.read();
    if (probe.isNull())
        return u"الصورة تالفة ولا يمكن قراءتها"_s;
    return std::nullopt;
}

QImage CharityPictures::thumbnail(const QString& path, QSize box) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide)
        return {};
    // Covers the box without enlarging: for a 100 by 100 box, 4000 by 3000 becomes 133 by 100,
    // while 50 by 40 stays as it is.
    reader.setScaledSize(
        size.scaled(box, Qt::KeepAspectRatioByExpanding).boundedTo(size).expandedTo(QSize(1, 1)));
    return reader.read();
}

// Cuts from the end, so pictures already chosen win over newly picked ones.
QStringList CharityPictures::merged(const QStringList& current, const QStringList& picked) {
    QStringList out = current + picked;
    while (out.size() > kMaxPictures)
        out.removeLast();
    return out;
}

} // namespace halvio
