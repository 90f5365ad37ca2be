#include "backend/server/storage_upload_body.h"

#include <QList>

namespace halvio::backend {

namespace {

// Value of a `key=value` parameter in a header such as Content-Type or Content-Disposition.
std::optional<QByteArray> headerParam(const QByteArray& header, const QByteArray& key) {
    const QList<QByteArray> parts = header.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts[i].trimmed();
        const qsizetype eq = p.indexOf('=');
        if (eq <= 0 || p.left(eq).trimmed().toLower() != key)
            continue;
        QByteArray v = p.mid(eq + 1).trimmed();
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2);
        return v;
    }
    return std::nullopt;
}

} // namespace

std::optional<StorageUploadBody> StorageUploadBody::parse(const QByteArray& body,
                                                          const QByteArray& contentType) {
    const QByteArray mime = contentType.split(';').first().trimmed().toLower();
    if (mime != "multipart/form-data") {
        StorageUploadBody raw;
        raw.data = body;
        raw.contentType = contentType.isEmpty() ? QStringLiteral("application/octet-stream")
                                                : QString::fromLatin1(contentType.trimmed());
        return raw;
    }
    const auto boundary = headerParam(contentType, "boundary");
    if (!boundary || boundary->isEmpty() || boundary->size() > 200)
        return std::nullopt;
    const QByteArray delimiter = QByteArray("--" + *boundary);
    const QByteArray nextDelimiter = QByteArray("\r\n" + delimiter);

    StorageUploadBody out;
    bool haveFile = false;
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0)
        return std::nullopt;
    while (true) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break; // closing delimiter
        if (body.mid(pos, 2) != "\r\n")
            return std::nullopt;
        pos += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
        if (headersEnd < 0)
            return std::nullopt;
        const qsizetype next = body.indexOf(nextDelimiter, headersEnd + 4);
        if (next < 0)
            return std::nullopt;
        const QList<QByteArray> headerLines = body.mid(pos, headersEnd - pos).split('\n');
        const QByteArray content = body.mid(headersEnd + 4, next - headersEnd - 4);
        QByteArray disposition, partType;
        for (const QByteArray& line : headerLines) {
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-disposition")
                disposition = value;
            else if (name == "content-type")
                partType = value;
        }
        const QByteArray fieldName = headerParam(disposition, "name").value_or(QByteArray());
        const bool isFile = headerParam(disposition, "filename").has_value();
        if (isFile && !haveFile) {
            haveFile = true;
            out.data = content;
            out.contentType = partType.isEmpty() ? QStringLiteral("application/octet-stream")
                                                 : QString::fromLatin1(partType);
        } else if (!isFile && fieldName == "cacheControl") {
            out.cacheControl = QString::fromUtf8(content);
        } else if (!isFile && fieldName == "metadata") {
            out.metadata = content;
        }
        pos = next + 2;
    }
    if (!haveFile)
        return std::nullopt;
    return out;
}

} // namespace halvio::backend
