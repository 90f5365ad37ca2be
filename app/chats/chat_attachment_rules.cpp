/*
 * Decides whether a file, a picture or a sticker may be sent, and gives either a refusal text to
 * show or nothing. One extension list feeds both the dialog's filter and fileRefusal(), so an
 * extension added there reaches both. imageRefusal() opens the file itself, while the other checks
 * judge only the values handed to them.
 */
#include "app/chats/chat_attachment_rules.h"

#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace halvio {

const QStringList& ChatAttachmentRules::allowedExtensions() {
    static const QStringList list{
        u"pdf"_s, u"doc"_s,  u"docx"_s,   u"ppt"_s,  u"pptx"_s, u"xls"_s,  u"xlsx"_s, u"txt"_s,
        u"rtf"_s, u"odt"_s,  u"csv"_s,    u"zip"_s,  u"rar"_s,  u"7z"_s,   u"tar"_s,  u"gz"_s,
        u"apk"_s, u"exe"_s,  u"msi"_s,    u"dmg"_s,  u"deb"_s,  u"rpm"_s,  u"mp3"_s,  u"wav"_s,
        u"m4a"_s, u"aac"_s,  u"ogg"_s,    u"mp4"_s,  u"mov"_s,  u"avi"_s,  u"mkv"_s,  u"png"_s,
        u"jpg"_s, u"jpeg"_s, u"webp"_s,   u"svg"_s,  u"tiff"_s, u"bmp"_s,  u"psd"_s,  u"ai"_s,
        u"xd"_s,  u"fig"_s,  u"sketch"_s, u"json"_s, u"xml"_s,  u"html"_s, u"css"_s,  u"js"_s,
        u"ts"_s,  u"dart"_s, u"java"_s,   u"kt"_s,   u"cpp"_s,  u"py"_s,   u"php"_s,  u"rb"_s,
        u"dwg"_s, u"dxf"_s,  u"kml"_s,    u"kmz"_s,  u"gpx"_s,
    };
    return list;
}

QString ChatAttachmentRules::fileDialogFilter() {
    QStringList patterns;
    // Both cases are listed for dialogs that match patterns by case: "pdf" gives "*.pdf *.PDF".
    for (const QString& ext : allowedExtensions())
        patterns << u"*."_s + ext << u"*."_s + ext.toUpper();
    return u"الملفات ("_s + patterns.join(u' ') + u')';
}

std::optional<QString> ChatAttachmentRules::fileRefusal(const QString& fileName, qint64 size) {
    // A file of exactly 1,048,576,000 bytes still passes.
    if (size > kMaxFileBytes)
        return u"حجم الملف أكبر من الحد المسموح (1000MB)"_s;
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // Only the last suffix counts, in lower case: "a.tar.GZ" is judged as "gz". A name without a
    // dot has an empty extension, which is not in the list, and is refused.
    const QString ext = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    if (!allowedExtensions().contains(ext))
        return u"نوع الملف غير مدعوم: ."_s + ext;
    return std::nullopt;
}

std::optional<QString> ChatAttachmentRules::imageRefusal(const QString& path) {
    QImageReader reader(path);
    // The content decides the format, so a PNG named ".jpg" is still read.
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid())
        return u"تعذّر قراءة الصورة: الملف تالف أو ليس صورة"_s;
    if (size.width() > kMaxImageSide || size.height() > kMaxImageSide)
        return u"أبعاد الصورة كبيرة جدًا"_s;
    // The header can be whole while the data is not: decode a small copy to be sure.
    reader.setScaledSize(size.scaled(64, 64, Qt::KeepAspectRatio));
    if (reader.read().isNull())
        return u"تعذّر قراءة الصورة: الملف تالف أو ليس صورة"_s;
    return std::nullopt;
}

std::optional<QString> ChatAttachmentRules::stickerRefusal(const QString& address,
                                                           const QString& localServiceUrl) {
    const QUrl url(address.trimmed());
    const QString refusal = u"عنوان الملصق غير صالح"_s;
    if (!url.isValid() || url.host().isEmpty())
        return refusal;
    // Over https the host does not matter; the local service is compared only for other schemes.
    if (url.scheme() == u"https"_s)
        return std::nullopt;
    const QUrl local(localServiceUrl);
    const bool loopback = local.host() == u"127.0.0.1"_s || local.host() == u"localhost"_s ||
                          local.host() == u"::1"_s;
    // Host and port must equal the service's own, so another port on the same machine is refused.
    if (url.scheme() == u"http"_s && loopback && local.scheme() == u"http"_s &&
        url.host() == local.host() && url.port() == local.port())
        return std::nullopt;
    return refusal;
}

} // namespace halvio
