#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QHash>
#include <QIODevice>
#include <QString>
#include <optional>

namespace halvio::backend {

// The file of an upload request: either the raw body with the request's content type, or the
// first file part of a multipart/form-data body (the official client names it ""), with the
// form's `cacheControl` and `metadata` fields.
struct StorageUploadBody {
    QByteArray data; // the file's bytes, unless they are in `file`
    // A body read from disk leaves the bytes there: [offset, offset + size) of `file`.
    QString file;
    qint64 offset = 0;
    qint64 size = 0;
    QString contentType;
    QString cacheControl; // as sent: "max-age=3600" from a header, "3600" from a form
    QByteArray metadata;  // user metadata JSON text, empty when none

    // nullopt when a multipart body is malformed or carries no file part.
    static std::optional<StorageUploadBody> parse(const QByteArray& body,
                                                  const QByteArray& contentType);
    // The same for a body on disk (mapped, never read whole into memory).
    static std::optional<StorageUploadBody> parseFile(const QString& path,
                                                      const QByteArray& contentType);

    qint64 length() const { return file.isEmpty() ? data.size() : size; }
    // Copies the file's bytes to `out` in pieces, hashing them on the way; false on a
    // read or write failure.
    bool copyTo(QIODevice& out, QCryptographicHash& hash) const;
};

} // namespace halvio::backend
