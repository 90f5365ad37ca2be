/*
 * Turns operations on one bucket's objects into HTTP requests to the storage service and the
 * answers into Qt values. Raw uploads go through uploadOrUpdate and JSON calls through json();
 * both stamp the owner on the request with withOwner and send it with sendChecked, which throws on
 * a missing transport or a failed status. The coroutines read members and reference parameters
 * before their first co_await and keep local copies of what they need later, because the caller's
 * arguments and this object may be gone on resumption. New code has to keep that order.
 */
#include "platform/supabase/storage_file_api.h"

#include "platform/supabase/backend_error.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/query_encoding.h"
#include "platform/supabase/supabase_logging.h"

#include <QFile>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace halvio::supabase {

using namespace Qt::StringLiterals;

namespace {

// Keeps the characters a URL path may carry; spaces, non-ASCII, `#`, `?` and `%` are escaped.
QByteArray encodePath(const QString& path) {
    // The slash stays, so folders remain separate segments: a b/c.png becomes a%20b/c.png.
    return QUrl::toPercentEncoding(path, "/!$&'()*+,;=:@~-._");
}

// What encodeURI leaves alone in a finished address.
QByteArray encodeUri(const QString& url) {
    // Applied after the query is attached, so ?, & and = have to stay as they are.
    return QUrl::toPercentEncoding(url, ";,/?:@&=+$-_.!~*'()#");
}

// //a/b becomes a/b, and a path of slashes alone becomes empty; slashes further in are kept.
QString stripLeading(const QString& path) {
    QString out = path;
    while (out.startsWith(u'/'))
        out.remove(0, 1);
    return out;
}

// Normalises the name an upload is stored under: /a//b/ becomes a/b. The upload methods report
// this form back, not the path they were given.
QString uploadPath(const QString& path) {
    static const QRegularExpression repeated(u"/+"_s);
    QString out = stripLeading(path);
    while (out.endsWith(u'/'))
        out.chop(1);
    return out.replace(repeated, u"/"_s);
}

// Query-string form of the options, in a fixed order with unset ones left out. The test is for
// presence, so a width of 0 is still sent. transformObject covers the same options for JSON
// bodies; a new option belongs in both.
QList<QPair<QString, QString>> transformParams(const TransformOptions& t) {
    QList<QPair<QString, QString>> params;
    if (t.width)
        params.append({u"width"_s, QString::number(*t.width)});
    if (t.height)
        params.append({u"height"_s, QString::number(*t.height)});
    if (!t.resize.isEmpty())
        params.append({u"resize"_s, t.resize});
    if (!t.format.isEmpty())
        params.append({u"format"_s, t.format});
    if (t.quality)
        params.append({u"quality"_s, QString::number(*t.quality)});
    return params;
}

QJsonObject transformObject(const TransformOptions& t) {
    QJsonObject o;
    if (t.width)
        o.insert(u"width", *t.width);
    if (t.height)
        o.insert(u"height", *t.height);
    if (!t.resize.isEmpty())
        o.insert(u"resize", t.resize);
    if (!t.format.isEmpty())
        o.insert(u"format", t.format);
    if (t.quality)
        o.insert(u"quality", *t.quality);
    return o;
}

// A value that is neither array nor object, null included, comes out as {}, because toObject then
// gives an empty object.
QByteArray jsonBytes(const QJsonValue& value) {
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

QJsonValue parse(const HttpResponse& response) {
    // QJsonDocument only takes an object or array at the top, so the body is wrapped in brackets
    // and the single element taken out. An empty body gives [] and a body like 1,2 gives two
    // elements; both are refused.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + response.body + "]");
    if (!doc.isArray() || doc.array().size() != 1)
        throw BackendError(BackendError::Kind::Storage, response.status,
                           u"unreadable answer from the storage service"_s, u"unreadable_answer"_s);
    return doc.array().at(0);
}

// Returns the answer only when its status is ok; a failed one becomes a BackendError made from the
// status and body. Taking both arguments by value keeps them alive in the coroutine while it is
// suspended.
QCoro::Task<HttpResponse> sendChecked(QPointer<HttpTransport> transport, HttpRequest request) {
    if (!transport)
        throw BackendError(BackendError::Kind::Client, 0, u"client is gone"_s);
    HttpResponse response = co_await transport->send(std::move(request));
    if (!response.ok())
        throw BackendError::fromStorage(response.status, response.body);
    co_return response;
}

// The path comes from the caller, the id and full path from the answer's Id and Key; a key that is
// absent leaves its string empty.
FileUploadResponse uploadResult(const QString& path, const HttpResponse& response) {
    const QJsonObject json = parse(response).toObject();
    FileUploadResponse result;
    result.path = path;
    result.id = json.value(u"Id").toString();
    result.fullPath = json.value(u"Key").toString();
    return result;
}

// Drops each underscore and raises the letter after it: bucket_id becomes bucketId. Two in a row
// act as one, and a leading one raises the first letter.
QString camelCase(const QString& key) {
    QString out;
    bool upper = false;
    for (const QChar c : key) {
        if (c == u'_') {
            upper = true;
            continue;
        }
        out.append(upper ? c.toUpper() : c);
        upper = false;
    }
    return out;
}

} // namespace

StorageFileApi::StorageFileApi(QPointer<HttpTransport> transport, QString storageUrl,
                               QString bucket)
    : m_transport(std::move(transport))
    , m_storageUrl(std::move(storageUrl))
    , m_bucket(std::move(bucket)) {}

// A null pointer here means no owner at all, so the calls run unowned. The QPointer overload
// treats null as an owner already gone.
StorageFileApi StorageFileApi::owner(QObject* context) const {
    StorageFileApi copy = *this;
    copy.m_owner = context;
    copy.m_hasOwner = context != nullptr;
    return copy;
}

StorageFileApi StorageFileApi::owner(const QPointer<QObject>& context) const {
    StorageFileApi copy = *this;
    copy.m_owner = context;
    // Set even when the pointer is null, so that withOwner can pass on a vanished owner as
    // distinct from none.
    copy.m_hasOwner = true;
    return copy;
}

HttpRequest StorageFileApi::withOwner(HttpRequest request) const {
    if (m_hasOwner) {
        request.owner = m_owner;
        request.hasOwner = true;
    }
    return request;
}

// Common path of upload, uploadFile, update and uploadToSignedUrl. An empty query selects the
// plain object address, a filled one the signed-upload address. The parameters are values because
// those callers are not coroutines and return the task at once, so references to their arguments
// could dangle.
QCoro::Task<FileUploadResponse> StorageFileApi::uploadOrUpdate(QByteArray method, QString path,
                                                               QByteArray data, FileOptions options,
                                                               QByteArray query,
                                                               QString localFile) const {
    const QString cleanPath = uploadPath(path);
    HttpRequest request;
    request.method = method;
    const QByteArray prefix = query.isEmpty() ? "/object/" : "/object/upload/sign/";
    request.url = m_storageUrl.toUtf8() + prefix + encodePath(m_bucket + u'/' + cleanPath);
    if (!query.isEmpty())
        request.url += '?' + query;
    request.setHeader("cache-control", "max-age=" + options.cacheControl.toUtf8());
    request.setHeader("content-type", options.contentType.isEmpty()
                                          ? QByteArrayLiteral("text/plain;charset=UTF-8")
                                          : options.contentType.toUtf8());
    // A POST or a signed upload states whether an existing object may be replaced; a plain PUT
    // from update sends no such header.
    if (method == "POST" || !query.isEmpty())
        request.setHeader("x-upsert", options.upsert ? "true" : "false");
    // Base64 keeps the JSON's quotes and non-ASCII text out of the header value.
    if (options.metadata)
        request.setHeader(
            "x-metadata",
            QJsonDocument(*options.metadata).toJson(QJsonDocument::Compact).toBase64());
    request.body = std::move(data);
    request.bodyFile = localFile;
    const HttpResponse response = co_await sendChecked(m_transport, withOwner(std::move(request)));
    co_return uploadResult(cleanPath, response);
}

QCoro::Task<FileUploadResponse> StorageFileApi::upload(const QString& path, const QByteArray& data,
                                                       const FileOptions& options) const {
    return uploadOrUpdate("POST", path, data, options, {});
}

QCoro::Task<FileUploadResponse> StorageFileApi::uploadFile(const QString& path,
                                                           const QString& localFile,
                                                           FileOptions options) const {
    // This is not a coroutine, so an unreadable file throws at the call itself, before a task
    // exists. The file is opened only to check that it can be read and to detect its type.
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly))
        throw BackendError(BackendError::Kind::Client, 0, u"cannot read the file to upload"_s);
    // The type is told by the name and the first bytes; the file goes from the disk.
    if (options.contentType.isEmpty())
        options.contentType =
            QMimeDatabase().mimeTypeForFileNameAndData(localFile, file.peek(4096)).name();
    file.close();
    return uploadOrUpdate("POST", path, {}, options, {}, localFile);
}

QCoro::Task<FileUploadResponse> StorageFileApi::uploadForm(const QString& path,
                                                           const QByteArray& data,
                                                           const QString& fileName,
                                                           const FileOptions& options) const {
    const QString cleanPath = uploadPath(path);
    // A random 64-bit value in hex makes it very unlikely that the data contains the boundary,
    // which would cut the file part short.
    const QByteArray boundary =
        "----halvio" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    QByteArray body;
    auto field = [&](const QByteArray& name, const QByteArray& value) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
                "\"\r\n\r\n" + value + "\r\n";
    };
    field("cacheControl", options.cacheControl.toUtf8());
    if (options.metadata)
        field("metadata", QJsonDocument(*options.metadata).toJson(QJsonDocument::Compact));
    QByteArray safeName = fileName.isEmpty() ? QByteArrayLiteral("blob") : fileName.toUtf8();
    // A quote or line break would end the quoted name or the header line: a"b.png becomes
    // a%22b.png, and CR and LF are dropped.
    safeName.replace('"', "%22").replace('\r', "").replace('\n', "");
    // The file part comes last and closes the body: the boundary followed by two more dashes marks
    // the end.
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"\"; filename=\"" +
            safeName + "\"\r\nContent-Type: " +
            (options.contentType.isEmpty() ? QByteArrayLiteral("application/octet-stream")
                                           : options.contentType.toUtf8()) +
            "\r\n\r\n" + data + "\r\n--" + boundary + "--\r\n";

    HttpRequest request;
    request.method = "POST";
    request.url = m_storageUrl.toUtf8() + "/object/" + encodePath(m_bucket + u'/' + cleanPath);
    request.setHeader("content-type", "multipart/form-data; boundary=" + boundary);
    request.setHeader("x-upsert", options.upsert ? "true" : "false");
    request.body = body;
    const HttpResponse response = co_await sendChecked(m_transport, withOwner(std::move(request)));
    co_return uploadResult(cleanPath, response);
}

QCoro::Task<FileUploadResponse> StorageFileApi::update(const QString& path, const QByteArray& data,
                                                       const FileOptions& options) const {
    return uploadOrUpdate("PUT", path, data, options, {});
}

QCoro::Task<FileUploadResponse>
StorageFileApi::uploadToSignedUrl(const QString& path, const QString& token, const QByteArray& data,
                                  const FileOptions& options) const {
    // The token= prefix means the query is never empty, so uploadOrUpdate takes the signed-upload
    // branch. The token is encoded because it becomes part of a query string.
    return uploadOrUpdate("PUT", path, data, options,
                          "token=" + QueryEncoding::encodeComponent(token));
}

QCoro::Task<QByteArray>
StorageFileApi::download(const QString& path,
                         const std::optional<TransformOptions>& transform) const {
    HttpRequest request;
    request.method = "GET";
    // Options that are present but empty count as no transform, so the object is fetched from the
    // plain address.
    const bool render = transform && !transform->isEmpty();
    request.url = m_storageUrl.toUtf8() + (render ? "/render/image/authenticated/" : "/object/") +
                  encodePath(m_bucket + u'/' + stripLeading(path));
    if (render)
        request.url += '?' + QueryEncoding::encode(transformParams(*transform));
    const HttpResponse response = co_await sendChecked(m_transport, withOwner(std::move(request)));
    co_return response.body;
}

// Only builds the address; nothing is sent, so a missing object is not noticed. For bucket b, path
// /x y.png, download n and width 100 the result ends in
// /render/image/public/b/x%20y.png?download=n&width=100.
QString StorageFileApi::getPublicUrl(const QString& path, const UrlOptions& options) const {
    const bool render = options.transform && !options.transform->isEmpty();
    QString url = m_storageUrl + (render ? u"/render/image/public/"_s : u"/object/public/"_s) +
                  m_bucket + u'/' + stripLeading(path);
    QStringList query;
    if (options.download)
        query.append(u"download="_s + *options.download);
    if (render) {
        for (const auto& [key, value] : transformParams(*options.transform))
            query.append(key + u'=' + value);
    }
    if (!query.isEmpty())
        url += u'?' + query.join(u'&');
    return QString::fromLatin1(encodeUri(url));
}

// Sends a JSON request and returns the parsed answer. An undefined body sends none, while an empty
// object is sent as {}. The path is encoded here, so callers pass it unencoded.
QCoro::Task<QJsonValue> StorageFileApi::json(QByteArray method, QString path, QJsonValue body,
                                             QList<QPair<QByteArray, QByteArray>> headers) const {
    HttpRequest request;
    request.method = method;
    request.url = m_storageUrl.toUtf8() + encodePath(path);
    request.setHeader("content-type", "application/json");
    for (const auto& header : headers)
        request.headers.append(header);
    if (!body.isUndefined())
        request.body = jsonBytes(body);
    const HttpResponse response = co_await sendChecked(m_transport, withOwner(std::move(request)));
    co_return parse(response);
}

QCoro::Task<QString> StorageFileApi::createSignedUrl(QString path, int expiresIn,
                                                     const UrlOptions& options) const {
    QJsonObject body{{u"expiresIn"_s, expiresIn}};
    if (options.transform && !options.transform->isEmpty())
        body.insert(u"transform", transformObject(*options.transform));
    const QString storageUrl = m_storageUrl;
    const std::optional<QString> download = options.download;
    const QJsonValue answer =
        co_await json("POST", u"/object/sign/"_s + m_bucket + u'/' + stripLeading(path), body);
    // The answer's address is joined to the storage root and taken to carry a query already, which
    // is why download is added with & and not ?.
    QString url = storageUrl + answer.toObject().value(u"signedURL").toString();
    if (download)
        url += u"&download="_s + *download;
    co_return QString::fromLatin1(encodeUri(url));
}

QCoro::Task<QList<SignedUrl>> StorageFileApi::createSignedUrls(const QStringList& paths,
                                                               int expiresIn,
                                                               const UrlOptions& options) const {
    const QString storageUrl = m_storageUrl;
    const std::optional<QString> download = options.download;
    const QJsonObject body{{u"expiresIn"_s, expiresIn},
                           {u"paths"_s, QJsonArray::fromStringList(paths)}};
    const QJsonValue answer = co_await json("POST", u"/object/sign/"_s + m_bucket, body);
    QList<SignedUrl> result;
    for (const QJsonValue& value : answer.toArray()) {
        const QJsonObject entry = value.toObject();
        SignedUrl signedUrl;
        signedUrl.path = entry.value(u"path").toString();
        signedUrl.error = entry.value(u"error").toString();
        const QString relative = entry.value(u"signedURL").toString();
        // An entry without an address keeps signedUrl empty and is still appended with its path
        // and error, so one failed path does not lose the others.
        if (!relative.isEmpty()) {
            QString url = storageUrl + relative;
            if (download)
                url += u"&download="_s + *download;
            signedUrl.signedUrl = QString::fromLatin1(encodeUri(url));
        }
        result.append(signedUrl);
    }
    co_return result;
}

QCoro::Task<SignedUploadUrl> StorageFileApi::createSignedUploadUrl(const QString& path,
                                                                   bool upsert) const {
    const QString storageUrl = m_storageUrl;
    const QString cleanPath = uploadPath(path);
    QList<QPair<QByteArray, QByteArray>> headers;
    if (upsert)
        headers.append(qMakePair(QByteArray("x-upsert"), QByteArray("true")));
    const QJsonValue answer = co_await json(
        "POST", u"/object/upload/sign/"_s + m_bucket + u'/' + cleanPath, QJsonObject(), headers);
    const QString relative = answer.toObject().value(u"url").toString();
    SignedUploadUrl result;
    result.signedUrl = QString::fromLatin1(encodeUri(storageUrl + relative));
    result.path = cleanPath;
    // Taken out of the address so that the caller can hand path and token to uploadToSignedUrl.
    result.token = QUrlQuery(QUrl(result.signedUrl).query()).queryItemValue(u"token"_s);
    co_return result;
}

QCoro::Task<QJsonArray> StorageFileApi::list(const QString& prefix,
                                             const SearchOptions& options) const {
    QJsonObject body{{u"limit"_s, options.limit},
                     {u"offset"_s, options.offset},
                     {u"sortBy"_s, QJsonObject{{u"column"_s, options.sortColumn},
                                               {u"order"_s, options.sortOrder}}},
                     {u"prefix"_s, prefix}};
    // Tested for presence, so an empty search text is still sent.
    if (options.search)
        body.insert(u"search", *options.search);
    const QJsonValue answer = co_await json("POST", u"/object/list/"_s + m_bucket, body);
    co_return answer.toArray();
}

QCoro::Task<QJsonArray> StorageFileApi::remove(const QStringList& paths) const {
    QJsonObject body;
    // The paths travel in the request body, so a single DELETE covers the whole list.
    body.insert(u"prefixes", QJsonArray::fromStringList(paths));
    const QJsonValue answer = co_await json("DELETE", u"/object/"_s + m_bucket, body);
    co_return answer.toArray();
}

QCoro::Task<> StorageFileApi::move(const QString& from, const QString& to,
                                   const QString& destinationBucket) const {
    QJsonObject body{{u"bucketId"_s, m_bucket}, {u"sourceKey"_s, from}, {u"destinationKey"_s, to}};
    if (!destinationBucket.isEmpty())
        body.insert(u"destinationBucket", destinationBucket);
    // The answer is dropped, but json still parses it, so an unreadable one throws.
    co_await json("POST", u"/object/move"_s, body);
}

QCoro::Task<QString> StorageFileApi::copy(const QString& from, const QString& to,
                                          const QString& destinationBucket) const {
    QJsonObject body{{u"bucketId"_s, m_bucket}, {u"sourceKey"_s, from}, {u"destinationKey"_s, to}};
    if (!destinationBucket.isEmpty())
        body.insert(u"destinationBucket", destinationBucket);
    const QJsonValue answer = co_await json("POST", u"/object/copy"_s, body);
    co_return answer.toObject().value(u"Key").toString();
}

QCoro::Task<QJsonObject> StorageFileApi::info(const QString& path) const {
    HttpRequest request;
    request.method = "GET";
    request.url =
        m_storageUrl.toUtf8() + "/object/info/" + encodePath(m_bucket + u'/' + stripLeading(path));
    const HttpResponse response = co_await sendChecked(m_transport, withOwner(std::move(request)));
    const QJsonObject row = parse(response).toObject();
    QJsonObject out;
    // Only the top-level keys are renamed; names inside nested objects stay as sent.
    for (auto it = row.begin(); it != row.end(); ++it)
        out.insert(camelCase(it.key()), it.value());
    co_return out;
}

QCoro::Task<bool> StorageFileApi::exists(const QString& path) const {
    // Sends directly instead of through sendChecked, because a failed status can be an answer here
    // and not an error; the transport therefore needs its own check.
    if (!m_transport)
        throw BackendError(BackendError::Kind::Client, 0, u"client is gone"_s);
    HttpRequest request;
    request.method = "HEAD";
    request.url =
        m_storageUrl.toUtf8() + "/object/" + encodePath(m_bucket + u'/' + stripLeading(path));
    const HttpResponse response = co_await m_transport->send(withOwner(std::move(request)));
    if (response.ok())
        co_return true;
    // 400 counts as absent along with 404; other failures throw, so a 500 is not mistaken for a
    // missing object.
    if (response.status == 400 || response.status == 404)
        co_return false;
    throw BackendError::fromStorage(response.status, response.body);
}

} // namespace halvio::supabase
