#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace halvio::backend {

// The file of an upload request: either the raw body with the request's content type, or the
// first file part of a multipart/form-data body (the official client names it ""), with the
// form's `cacheControl` and `metadata` fields.
struct StorageUploadBody {
    QByteArray data;
    QString contentType;
    QString cacheControl; // as sent: "max-age=3600" from a header, "3600" from a form
    QByteArray metadata;  // user metadata JSON text, empty when none

    // nullopt when a multipart body is malformed or carries no file part.
    static std::optional<StorageUploadBody> parse(const QByteArray& body,
                                                  const QByteArray& contentType);
};

} // namespace halvio::backend
