#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace halvio::media {

// Content types by file extension, and the checks an upload makes before it trusts a file.
class MimeTable {
public:
    // "JPG", ".jpeg" → "image/jpeg"; nothing for an extension not in the table.
    static std::optional<QString> fromExtension(const QString& extension);

    // The extension of a path or file name, lower-case with its dot (".mp4"), or empty.
    static QString extensionOf(const QString& path);

    // Programs, installers and scripts: stored as downloads, never opened by the application.
    static bool isExecutable(const QString& extension);

    // The content type to store a file under: executables become "application/octet-stream".
    static QString storedContentType(const QString& extension);

    // The broad kind ("image", "video", "audio") the bytes really are, or empty when unknown.
    static QString kindOfContent(const QByteArray& head);
    // The broad kind the extension claims, or empty for other extensions.
    static QString kindOfExtension(const QString& extension);
};

} // namespace halvio::media
