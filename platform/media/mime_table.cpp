/*
 * Maps file extensions to MIME types and sorts files into image, video or audio, either by
 * extension or by their first bytes. Lookups by extension share one constant table and one normal
 * form, lower case with a leading dot, so callers may pass "JPG", ".jpg" or " jpg ". A separate
 * set of extensions overrides the table when a type is chosen for storage. Nothing changes after
 * the tables are built on first use.
 */
#include "platform/media/mime_table.h"

#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QSet>

using namespace Qt::StringLiterals;

namespace halvio::media {

namespace {

// Keys must be in lower case with their dot, because the lookup normalises only what the caller
// passes; a key written otherwise would never be found.
const QHash<QString, QString>& mimeTableEntries() {
    static const QHash<QString, QString> table{
        {u".jpg"_s, u"image/jpeg"_s},
        {u".jpeg"_s, u"image/jpeg"_s},
        {u".png"_s, u"image/png"_s},
        {u".gif"_s, u"image/gif"_s},
        {u".webp"_s, u"image/webp"_s},
        {u".svg"_s, u"image/svg+xml"_s},
        {u".tiff"_s, u"image/tiff"_s},
        {u".bmp"_s, u"image/bmp"_s},
        {u".mp4"_s, u"video/mp4"_s},
        {u".mov"_s, u"video/quicktime"_s},
        {u".avi"_s, u"video/x-msvideo"_s},
        {u".mkv"_s, u"video/x-matroska"_s},
        {u".mp3"_s, u"audio/mpeg"_s},
        {u".m4a"_s, u"audio/mp4"_s},
        {u".wav"_s, u"audio/wav"_s},
        {u".aac"_s, u"audio/aac"_s},
        {u".ogg"_s, u"audio/ogg"_s},
        {u".pdf"_s, u"application/pdf"_s},
        {u".doc"_s, u"application/msword"_s},
        {u".docx"_s, u"application/vnd.openxmlformats-officedocument.wordprocessingml.document"_s},
        {u".ppt"_s, u"application/vnd.ms-powerpoint"_s},
        {u".pptx"_s,
         u"application/vnd.openxmlformats-officedocument.presentationml.presentation"_s},
        {u".xls"_s, u"application/vnd.ms-excel"_s},
        {u".xlsx"_s, u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s},
        {u".txt"_s, u"text/plain"_s},
        {u".rtf"_s, u"application/rtf"_s},
        {u".odt"_s, u"application/vnd.oasis.opendocument.text"_s},
        {u".csv"_s, u"text/csv"_s},
        {u".zip"_s, u"application/zip"_s},
        {u".rar"_s, u"application/vnd.rar"_s},
        {u".7z"_s, u"application/x-7z-compressed"_s},
        {u".tar"_s, u"application/x-tar"_s},
        {u".gz"_s, u"application/gzip"_s},
        {u".apk"_s, u"application/vnd.android.package-archive"_s},
        {u".exe"_s, u"application/x-msdownload"_s},
        {u".msi"_s, u"application/x-msi"_s},
        {u".dmg"_s, u"application/x-apple-diskimage"_s},
        {u".deb"_s, u"application/vnd.debian.binary-package"_s},
        {u".rpm"_s, u"application/x-rpm"_s},
        {u".json"_s, u"application/json"_s},
        {u".xml"_s, u"application/xml"_s},
        {u".html"_s, u"text/html"_s},
        {u".css"_s, u"text/css"_s},
        {u".js"_s, u"application/javascript"_s},
        {u".ts"_s, u"application/typescript"_s},
        {u".java"_s, u"text/x-java-source"_s},
        {u".kt"_s, u"text/x-kotlin"_s},
        {u".cpp"_s, u"text/x-c"_s},
        {u".py"_s, u"text/x-python"_s},
        {u".php"_s, u"application/x-httpd-php"_s},
        {u".rb"_s, u"application/x-ruby"_s},
        {u".psd"_s, u"image/vnd.adobe.photoshop"_s},
        {u".ai"_s, u"application/postscript"_s},
        {u".xd"_s, u"application/octet-stream"_s},
        {u".fig"_s, u"application/octet-stream"_s},
        {u".sketch"_s, u"application/octet-stream"_s},
        {u".dart"_s, u"text/plain"_s},
        {u".dwg"_s, u"application/acad"_s},
        {u".dxf"_s, u"application/dxf"_s},
        {u".kml"_s, u"application/vnd.google-earth.kml+xml"_s},
        {u".kmz"_s, u"application/vnd.google-earth.kmz"_s},
        {u".gpx"_s, u"application/gpx+xml"_s},
    };
    return table;
}

// Empty input stays empty instead of turning into a lone dot, and so matches no entry.
QString normalisedExtension(const QString& extension) {
    QString e = extension.trimmed().toLower();
    if (!e.isEmpty() && !e.startsWith(u'.'))
        e.prepend(u'.');
    return e;
}

} // namespace

// Nothing is returned for an unknown extension, which keeps it apart from one that is listed as
// application/octet-stream, such as ".xd". Callers choose their own fallback.
std::optional<QString> MimeTable::fromExtension(const QString& extension) {
    const auto& table = mimeTableEntries();
    const auto it = table.constFind(normalisedExtension(extension));
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

// The result keeps its dot and holds only the last part: "archive.tar.gz" gives ".gz". A name that
// merely starts with a dot counts as all extension, so ".profile" gives ".profile".
QString MimeTable::extensionOf(const QString& path) {
    // The last segment only: a dot in a folder name is no extension.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    return name.mid(dot).toLower();
}

// This set is independent of the MIME table and also holds extensions the table lacks, such as
// ".sh" and ".bat". A new entry needs the same lower-case, dotted form.
bool MimeTable::isExecutable(const QString& extension) {
    // Anything a desktop would run or a browser would render as a page.
    static const QSet<QString> executable{
        u".exe"_s,  u".msi"_s, u".apk"_s,      u".deb"_s, u".rpm"_s, u".dmg"_s, u".sh"_s,
        u".bat"_s,  u".cmd"_s, u".com"_s,      u".scr"_s, u".ps1"_s, u".vbs"_s, u".jar"_s,
        u".html"_s, u".htm"_s, u".xhtml"_s,    u".js"_s,  u".mjs"_s, u".php"_s, u".py"_s,
        u".rb"_s,   u".pl"_s,  u".appimage"_s, u".run"_s, u".bin"_s, u".lnk"_s, u".desktop"_s,
        u".reg"_s,  u".hta"_s, u".wsf"_s,      u".app"_s, u".pkg"_s};
    return executable.contains(normalisedExtension(extension));
}

QString MimeTable::storedContentType(const QString& extension) {
    // This test must come before the lookup, because the table knows some of these extensions:
    // ".html" would otherwise be stored as text/html and a browser could render it. With the test
    // it becomes application/octet-stream, while ".jpg" still gives image/jpeg.
    if (isExecutable(extension))
        return u"application/octet-stream"_s;
    return fromExtension(extension).value_or(u"application/octet-stream"_s);
}

// Judges by content alone, so a wrong file name has no influence. Empty input, and content
// recognised as anything other than the three kinds, gives an empty string.
QString MimeTable::kindOfContent(const QByteArray& head) {
    if (head.isEmpty())
        return {};
    const QString name = QMimeDatabase().mimeTypeForData(head).name();
    for (const QString& kind : {u"image"_s, u"video"_s, u"audio"_s}) {
        // The slash makes the whole top-level type match, not just its first letters.
        if (name.startsWith(kind + u'/'))
            return kind;
    }
    return {};
}

QString MimeTable::kindOfExtension(const QString& extension) {
    const QString type = fromExtension(extension).value_or(QString());
    const qsizetype slash = type.indexOf(u'/');
    // For "image/png" the slash is at 5 and "image" remains. An unknown extension has no slash,
    // and left(-1) then returns the whole string, which is empty and falls through to the empty
    // result. So does a known type of another kind, such as application/pdf.
    const QString kind = type.left(slash);
    if (kind == u"image"_s || kind == u"video"_s || kind == u"audio"_s)
        return kind;
    return {};
}

} // namespace halvio::media
