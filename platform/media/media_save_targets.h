#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace halvio::media {

// Where a desktop keeps saved media, and its share target. The "gallery" is a Halvio folder
// under the user's Pictures, Videos or Music folder; sharing puts the files (and the picture
// itself, for one image) and a text on the clipboard.
class MediaSaveTargets {
public:
    enum class Kind { Image, Video, Audio };

    static QString galleryFolder(Kind kind);
    // Whether the folder exists or can be made, and is writable.
    static bool hasAccess(Kind kind);

    // Writes the bytes under `baseName`, adding the extension the content calls for when the
    // name has none and " (2)", " (3)"… when the name is taken. The saved path, or empty on
    // failure.
    static QString saveBytes(const QByteArray& bytes, Kind kind, const QString& baseName);
    // Copies a file in the same way.
    static QString saveFile(const QString& path, Kind kind, const QString& baseName);

    static void copyText(const QString& text);
    // The clipboard holds the files' addresses and the text; a single picture also as an image.
    static bool shareFiles(const QStringList& paths, const QString& text);

private:
    static QString freeName(const QString& folder, const QString& name);
};

} // namespace halvio::media
