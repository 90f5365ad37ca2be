/*
 * Finds the uploaded file inside a request body, whether that body is in memory or on disk. Both
 * entry points share one multipart scanner, which notes the file part as an offset and size; parse
 * then turns that range into bytes of its own, while parseFile keeps the range and adds the path.
 * copyTo later reads from whichever place holds the bytes, choosing by whether the path is empty.
 */
#include "backend/server/storage_upload_body.h"

#include <QFile>
#include <QList>

namespace halvio::backend {

namespace {

// Value of a `key=value` parameter in a header such as Content-Type or Content-Disposition.
std::optional<QByteArray> headerParam(const QByteArray& header, const QByteArray& key) {
    const QList<QByteArray> parts = header.split(';');
    // Piece 0 is the header's main value, such as form-data, so parameters start at 1.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts[i].trimmed();
        const qsizetype eq = p.indexOf('=');
        // Only the header's side is lowercased, so callers must pass the key in lower case.
        if (eq <= 0 || p.left(eq).trimmed().toLower() != key)
            continue;
        QByteArray v = p.mid(eq + 1).trimmed();
        // Quotes go only as a pair: "photo" becomes photo, and a lone quote character stays as it
        // is.
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2);
        return v;
    }
    return std::nullopt;
}

} // namespace

namespace {

// Parameters such as the boundary are cut off before comparing, and letter case is ignored.
bool isMultipart(const QByteArray& contentType) {
    return contentType.split(';').first().trimmed().toLower() == "multipart/form-data";
}

QString rawType(const QByteArray& contentType) {
    return contentType.isEmpty() ? QStringLiteral("application/octet-stream")
                                 : QString::fromLatin1(contentType.trimmed());
}

// The parts of a multipart body; the file part is given by its place in `body`, so a mapped
// body is never copied.
std::optional<StorageUploadBody> parseMultipart(const QByteArray& body,
                                                const QByteArray& contentType) {
    const auto boundary = headerParam(contentType, "boundary");
    if (!boundary || boundary->isEmpty() || boundary->size() > 200)
        return std::nullopt;
    const QByteArray delimiter = QByteArray("--" + *boundary);
    // Later delimiters include the line break before them, so that break is not counted as part of
    // the content.
    const QByteArray nextDelimiter = QByteArray("\r\n" + delimiter);

    StorageUploadBody out;
    bool haveFile = false;
    // The first delimiter may open the body with no line break ahead of it, so it is searched for
    // without one.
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
        // Searching from the first content byte lets an empty part match at once, giving size 0.
        const qsizetype next = body.indexOf(nextDelimiter, headersEnd + 4);
        if (next < 0)
            return std::nullopt;
        // Splitting on the newline leaves a carriage return on the lines, which the trimming below
        // removes.
        const QList<QByteArray> headerLines = body.mid(pos, headersEnd - pos).split('\n');
        // Form fields are small; the file part is never copied here.
        auto content = [&] { return body.mid(headersEnd + 4, next - headersEnd - 4); };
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
        // The presence of filename marks a file, even when its value is empty.
        const bool isFile = headerParam(disposition, "filename").has_value();
        // Only the first file part is taken; later ones match neither this branch nor the field
        // branches and are skipped.
        if (isFile && !haveFile) {
            haveFile = true;
            // With headersEnd at 100 and next at 150, the content starts at 104 and is 46 bytes
            // long.
            out.offset = headersEnd + 4;
            out.size = next - headersEnd - 4;
            out.contentType = partType.isEmpty() ? QStringLiteral("application/octet-stream")
                                                 : QString::fromLatin1(partType);
        } else if (!isFile && fieldName == "cacheControl") {
            out.cacheControl = QString::fromUtf8(content());
        } else if (!isFile && fieldName == "metadata") {
            out.metadata = content();
        }
        // Skips the line break so pos stands on the delimiter itself, which the top of the loop
        // then steps over.
        pos = next + 2;
    }
    if (!haveFile)
        return std::nullopt;
    return out;
}

} // namespace

std::optional<StorageUploadBody> StorageUploadBody::parse(const QByteArray& body,
                                                          const QByteArray& contentType) {
    if (!isMultipart(contentType)) {
        StorageUploadBody raw;
        raw.data = body;
        raw.contentType = rawType(contentType);
        return raw;
    }
    auto out = parseMultipart(body, contentType);
    if (out) {
        // The offset counts from the start of body, so it means nothing once data holds the part
        // alone; both range fields are reset.
        out->data = body.mid(out->offset, out->size);
        out->offset = 0;
        out->size = 0;
    }
    return out;
}

std::optional<StorageUploadBody> StorageUploadBody::parseFile(const QString& path,
                                                              const QByteArray& contentType) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (!isMultipart(contentType)) {
        StorageUploadBody raw;
        // The offset stays 0, so the range covers the whole file.
        raw.file = path;
        raw.size = f.size();
        raw.contentType = rawType(contentType);
        return raw;
    }
    if (f.size() == 0)
        return std::nullopt;
    uchar* mapped = f.map(0, f.size());
    if (!mapped)
        return std::nullopt;
    // The view borrows the mapped bytes, so unmapping has to wait until parsing ends. The result
    // outlives the mapping because it carries just numbers and copied fields.
    auto out = parseMultipart(
        QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), f.size()), contentType);
    f.unmap(mapped);
    if (out)
        out->file = path;
    return out;
}

bool StorageUploadBody::copyTo(QIODevice& out, QCryptographicHash& hash) const {
    if (file.isEmpty()) {
        hash.addData(data);
        return out.write(data) == data.size();
    }
    QFile in(file);
    // Seeking skips the form headers and fields that precede the file's bytes.
    if (!in.open(QIODevice::ReadOnly) || !in.seek(offset))
        return false;
    constexpr qint64 kPiece = 1024 * 1024;
    for (qint64 left = size; left > 0;) {
        // A range of 2.5 MiB is read as 1, 1 and 0.5 MiB. An empty read while bytes are still due
        // means an error or a file shorter than its range, and failing here also keeps the loop
        // from spinning. On false, out may already hold earlier pieces.
        const QByteArray piece = in.read(qMin(kPiece, left));
        if (piece.isEmpty() || out.write(piece) != piece.size())
            return false;
        hash.addData(piece);
        left -= piece.size();
    }
    return true;
}

} // namespace halvio::backend
