/*
 * Answers the object storage calls under /storage/v1, keeping one database row per object and its
 * bytes in a file named by the row's id. A request is split into decoded path segments, matched to
 * a bucket or object handler, and mostly run as SQL with the caller's own rights; public and
 * signed downloads and the reading of bucket limits use the server's rights instead. Uploads,
 * object deletes, moves and copies hold the name locks across the row change and the file change.
 * registerRoutes must run first, since it sets the folders and the signer that the handlers share.
 */
#include "backend/server/storage_service.h"

#include "backend/server/pg_result.h"
#include "backend/server/server.h"
#include "backend/server/storage_header_values.h"
#include "backend/server/storage_path.h"
#include "backend/server/storage_upload_body.h"
#include "backend/server/worker.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QUrl>
#include <QUuid>

#include <cstdio>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcStorage, "halvio.backend.storage")

using namespace Qt::StringLiterals;

namespace halvio::backend {

namespace {

// Used both to register the routes and to strip the path in segmentsOf, so the two cannot drift
// apart.
const QString kPrefix = u"/storage/v1"_s;

// The reason comes from the StoragePath checks, so the client learns which rule its name broke.
HttpResponse invalidKey(const QString& why) {
    return HttpResponse::storageError(400, u"InvalidKey"_s, u"Invalid key: "_s + why);
}

// A row that the caller's policies hide comes back as no row and ends here too, so a hidden object
// and a missing one give the same answer.
HttpResponse notFound(const QString& what = u"Object not found"_s) {
    return HttpResponse::storageError(404, u"not_found"_s, what);
}

HttpResponse badRequest(const QString& message) {
    return HttpResponse::storageError(400, u"InvalidRequest"_s, message);
}

QByteArray utf8(const QString& s) {
    return s.toUtf8();
}

// Callers without a user id get SQL NULL as the owner; an empty string would fail the cast to uuid
// in the statements.
std::optional<QByteArray> uuidOrNull(const RequestContext& ctx) {
    if (ctx.userId.isEmpty())
        return std::nullopt;
    return ctx.userId.toUtf8();
}

// Path segments after the service prefix, each percent-decoded on its own so that an encoded
// '/' can never become a separator. nullopt when a decoded segment hides one.
std::optional<QStringList> segmentsOf(const QByteArray& rawPath) {
    // Splitting comes before decoding: "b/a%2Fc" gives the segments "b" and "a/c", and the second
    // is refused because of the slash it now holds. Decoding first would have made three segments
    // of it.
    const QByteArray prefix = kPrefix.toUtf8();
    if (!rawPath.startsWith(prefix))
        return std::nullopt;
    QStringList out;
    const QList<QByteArray> parts = rawPath.mid(prefix.size()).split('/');
    // "/object/pics/a%20b.png" splits into "", "object", "pics" and "a%20b.png", so the loop
    // starts at 1. The bare prefix yields an empty list, and a trailing '/' yields an empty last
    // segment that the later checks refuse.
    for (qsizetype i = 1; i < parts.size(); ++i) { // parts[0] is before the first '/'
        const QString seg = QString::fromUtf8(QByteArray::fromPercentEncoding(parts[i]));
        // A NUL would end the path early in C file calls, so it is refused here together with both
        // kinds of slash.
        if (seg.contains(u'/') || seg.contains(u'\\') || seg.contains(QChar(0)))
            return std::nullopt;
        out << seg;
    }
    return out;
}

// An empty or blank body counts as an empty object with ok set, so calls without a body read
// defaults. Broken JSON or a top-level array clears ok but also returns an empty object, so
// callers must look at ok to tell the cases apart.
QJsonObject bodyObject(const HttpRequest& req, bool* ok) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(req.body, &error);
    *ok =
        req.body.trimmed().isEmpty() || (error.error == QJsonParseError::NoError && doc.isObject());
    return doc.object();
}

// Drops parameters and case for comparison: "Text/HTML; charset=utf-8" becomes "text/html".
QString mimeOf(const QString& contentType) {
    return contentType.section(u';', 0, 0).trimmed().toLower();
}

bool mimeAllowed(const QString& mime, const QJsonArray& allowed) {
    if (allowed.isEmpty())
        return true;
    for (const QJsonValue& v : allowed) {
        const QString pattern = v.toString().toLower();
        if (pattern == mime || (pattern.endsWith(u"/*") && mime.startsWith(pattern.chopped(1))))
            return true;
    }
    return false;
}

// The C locale keeps day and month names in English whatever the server's language, and the
// conversion to UTC is what makes the fixed 'GMT' true.
QString httpDate(const QDateTime& t) {
    return QLocale::c().toString(t.toUTC(), u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s);
}

HttpResponse notStored() {
    return HttpResponse::storageError(500, u"internal"_s, u"The file could not be stored"_s);
}

} // namespace

// Sets the folders and the signer before any route is added, because a request may use them as
// soon as its route exists. The handler captures this, so the service must live as long as the
// server can call it.
void StorageService::registerRoutes(Server& server) {
    m_root = QDir(server.settings().dataDir).absoluteFilePath(u"storage"_s);
    QDir().mkpath(m_root);
    // Bytes are kept by object id, so no name (a file named like another's folder, a top-level
    // name taken on a fresh deployment) can stand in the way of another upload.
    m_objects = QDir(server.settings().dataDir).absoluteFilePath(u"storage-objects"_s);
    QDir().mkpath(m_objects);
    // Uploads wait here (same file system, outside every bucket) until their row is in.
    m_staging = QDir(server.settings().dataDir).absoluteFilePath(u"storage-staging"_s);
    QDir().mkpath(m_staging);
    m_signer = std::make_unique<StorageSigner>(server.settings().jwtSecret);
    // Keyed and open addresses share one handler, which is not told which options let the request
    // in. A call that needs a key under an open address must therefore check for it itself, as
    // POST on /object/sign does in handle.
    const auto handler = [this](const HttpRequest& req, const RequestContext& ctx, Worker& w) {
        return handle(req, ctx, w);
    };
    server.addRoute(kPrefix, handler,
                    Server::RouteOptions{.requireApiKey = true,
                                         .rejectBadToken = true,
                                         .shape = Server::ErrorShape::Storage});
    // Public and signed addresses are fetched by image loaders and browsers without a key.
    for (const QString& open : {u"/object/public"_s, u"/object/sign"_s, u"/render/image/public"_s,
                                u"/render/image/sign"_s})
        server.addRoute(kPrefix + open, handler,
                        Server::RouteOptions{.requireApiKey = false,
                                             .rejectBadToken = false,
                                             .shape = Server::ErrorShape::Storage});
}

// Matches on the decoded segments, with the fixed words under "object" tested first and the plain
// bucket and name form last. POST /object/pics/a/b.png gives the segments object, pics, a and
// b.png; no fixed word fits, so key(1) yields bucket "pics" and name "a/b.png" for upload.
// Anything that fits no form gets a 404.
HttpResponse StorageService::handle(const HttpRequest& req, const RequestContext& ctx,
                                    Worker& w) const {
    const auto segs = segmentsOf(req.rawPath);
    if (!segs)
        return invalidKey(u"encoded separator"_s);
    const QStringList& s = *segs;
    const QByteArray& m = req.method;
    if (s.isEmpty())
        return notFound(u"Route not found"_s);

    // Object address: bucket then name, from segment `from` on.
    const auto key = [&](qsizetype from, QString* bucket,
                         QString* name) -> std::optional<HttpResponse> {
        // At least one segment must follow the bucket: with from = 1, the two segments of
        // /object/pics are too few.
        if (s.size() <= from + 1)
            return invalidKey(u"missing object name"_s);
        *bucket = s[from];
        // createBucket refuses such ids as well, so the answer is the same as for a bucket that
        // does not exist.
        if (!StoragePath::isValidBucketId(*bucket))
            return notFound(u"Bucket not found"_s);
        QString why;
        // The segments were decoded one by one, so every '/' put in by this join was a real
        // separator in the address.
        const auto checked = StoragePath::checkName(s.mid(from + 1).join(u'/'), &why);
        if (!checked)
            return invalidKey(why);
        *name = *checked;
        return std::nullopt;
    };

    if (s[0] == u"bucket") {
        if (s.size() == 1 && m == "GET")
            return listBuckets(req, ctx, w);
        if (s.size() == 1 && m == "POST")
            return createBucket(req, ctx, w);
        // Every call below works on one bucket, so the id is checked once here before a handler
        // can use it in a folder path.
        if (s.size() < 2 || !StoragePath::isValidBucketId(s[1]))
            return notFound(u"Bucket not found"_s);
        if (s.size() == 2 && m == "GET")
            return getBucket(s[1], ctx, w);
        if (s.size() == 2 && m == "PUT")
            return updateBucket(s[1], req, ctx, w);
        if (s.size() == 2 && m == "DELETE")
            return deleteBucket(s[1], ctx, w);
        if (s.size() == 3 && s[2] == u"empty" && m == "POST")
            return emptyBucket(s[1], ctx, w);
        return notFound(u"Route not found"_s);
    }
    // Image transforms are not done here: the rendering addresses serve the original.
    if (s[0] == u"render" && s.size() > 3 && s[1] == u"image" && (m == "GET" || m == "HEAD")) {
        // The bucket is the fourth segment, after render, image and the kind of access.
        QString bucket, name;
        if (auto bad = key(3, &bucket, &name))
            return *bad;
        // The public and signed forms read with the server's rights after their own test, while
        // the authenticated form reads with the caller's.
        if (s[2] == u"public")
            return downloadPublic(bucket, name, req, w);
        if (s[2] == u"sign")
            return downloadSigned(bucket, name, req, w);
        if (s[2] == u"authenticated")
            return download(bucket, name, req, ctx, w);
        return notFound(u"Route not found"_s);
    }
    if (s[0] != u"object" || s.size() < 2)
        return notFound(u"Route not found"_s);

    QString bucket, name;
    const QString& op = s[1];
    // Move and copy carry both object addresses in the body, so the path ends at the verb.
    if (op == u"move" && s.size() == 2 && m == "POST")
        return moveOrCopy(false, req, ctx, w);
    if (op == u"copy" && s.size() == 2 && m == "POST")
        return moveOrCopy(true, req, ctx, w);
    if (op == u"list" && s.size() == 3 && m == "POST") {
        if (!StoragePath::isValidBucketId(s[2]))
            return notFound(u"Bucket not found"_s);
        return list(s[2], req, ctx, w);
    }
    if (op == u"sign") {
        // Creating a signed address is a keyed call like any other.
        if (m == "POST") {
            // The address is registered as open so that a GET with a token works without a key.
            // These are the same options as on the keyed route, applied by hand; a status of 0
            // means the caller passed.
            const Server::RouteOptions keyed{.requireApiKey = true,
                                             .rejectBadToken = true,
                                             .shape = Server::ErrorShape::Storage};
            if (HttpResponse rejected = w.server().rejection(ctx, keyed); rejected.status != 0)
                return rejected;
        }
        // The segment count picks the form: POST /object/sign/pics signs the paths listed in the
        // body, while POST /object/sign/pics/a.png signs that one object.
        if (s.size() == 3 && m == "POST") {
            if (!StoragePath::isValidBucketId(s[2]))
                return notFound(u"Bucket not found"_s);
            return signMany(s[2], req, ctx, w);
        }
        if (auto bad = key(2, &bucket, &name))
            return *bad;
        if (m == "POST")
            return sign(bucket, name, req, ctx, w);
        if (m == "GET" || m == "HEAD")
            return downloadSigned(bucket, name, req, w);
        return notFound(u"Route not found"_s);
    }
    if (op == u"public" || op == u"authenticated" || op == u"info") {
        if (m != "GET" && m != "HEAD")
            return notFound(u"Route not found"_s);
        if (auto bad = key(2, &bucket, &name))
            return *bad;
        if (op == u"public")
            return downloadPublic(bucket, name, req, w);
        if (op == u"info")
            return info(bucket, name, ctx, w);
        return download(bucket, name, req, ctx, w);
    }
    // A delete names its objects in the body. DELETE with a name in the path is not a route and
    // falls through to the 404 at the end.
    if (s.size() == 2 && m == "DELETE") {
        if (!StoragePath::isValidBucketId(s[1]))
            return notFound(u"Bucket not found"_s);
        return remove(s[1], req, ctx, w);
    }
    if (auto bad = key(1, &bucket, &name))
        return *bad;
    // POST creates and gives a 409 for a taken name unless x-upsert is "true"; PUT replaces an
    // existing object and creates a missing one.
    if (m == "POST")
        return upload(bucket, name, req.header("x-upsert").toLower() == "true", req, ctx, w);
    if (m == "PUT")
        return upload(bucket, name, true, req, ctx, w);
    if (m == "GET" || m == "HEAD")
        return download(bucket, name, req, ctx, w);
    return notFound(u"Route not found"_s);
}

// Only a text that parses as a non-null UUID becomes a path, and the parsed form is written out
// again, so case and braces do not matter. 7c9e6679-7425-40de-944b-e07fc1f90ae7 lies in folder
// "7c" under its full id; the two hex digits spread the files over at most 256 folders.
std::optional<QString> StorageService::objectFile(const QString& id) const {
    const QUuid uuid = QUuid::fromString(id);
    if (uuid.isNull())
        return std::nullopt;
    const QString text = uuid.toString(QUuid::WithoutBraces);
    return m_objects + u'/' + text.left(2) + u'/' + text;
}

std::optional<QString> StorageService::storedFile(const QString& id, const QString& bucket,
                                                  const QString& name) const {
    // The path by id wins when a file is there. Otherwise a file still kept under bucket and name
    // is moved to it on first use. The returned path does not prove that a file exists: the rename
    // result is not looked at, so readers find out when they open it, and upload uses the path as
    // its target.
    const auto file = objectFile(id);
    if (!file || QFileInfo::exists(*file))
        return file;
    const auto legacy = StoragePath::fileFor(bucketRoot(bucket), name);
    if (legacy && QFileInfo(*legacy).isFile() && QDir().mkpath(QFileInfo(*file).absolutePath()))
        QFile::rename(*legacy, *file);
    return file;
}

// Files are only touched after the database agreed; a failure to do so is logged.
void StorageService::removeStored(const QString& id, const QString& bucket,
                                  const QString& name) const {
    // Both places are tried because a file that storedFile has not moved yet still lies under its
    // name. A file missing from either place is no error. Both callers hold the lock for the name,
    // so no upload can put new bytes there in between.
    for (const auto& file : {objectFile(id), StoragePath::fileFor(bucketRoot(bucket), name)})
        if (file && QFileInfo(*file).isFile() && !QFile::remove(*file))
            qCWarning(lcStorage) << "could not remove a stored file";
}

// Maps the PostgreSQL error state to the answer the client sees. For a refused statement an
// anonymous caller gets 401, since signing in may help, and a known one gets 403. A foreign key
// error is read as a missing bucket, which fits inserts and updates of objects; deleteBucket
// handles that state itself, because there it means the opposite.
HttpResponse StorageService::dbError(const PgResult& r, const RequestContext& ctx) {
    const QByteArray state = r.sqlState();
    if (state == "42501")
        return HttpResponse::storageError(ctx.isAnon() ? 401 : 403, u"Unauthorized"_s,
                                          u"new row violates row-level security policy"_s);
    if (state == "23505")
        return HttpResponse::storageError(409, u"Duplicate"_s, u"The resource already exists"_s);
    if (state == "23503")
        return HttpResponse::storageError(404, u"not_found"_s, u"Bucket not found"_s);
    if (state.startsWith("22") || state == "23502" || state == "23514")
        return badRequest(u"Invalid input"_s);
    // The details go to the log alone; the client gets a fixed text.
    qCWarning(lcStorage) << "storage statement failed" << state << r.message();
    return HttpResponse::storageError(500, u"internal"_s, u"Internal server error"_s);
}

// ---- buckets ---------------------------------------------------------------------------

HttpResponse StorageService::listBuckets(const HttpRequest& req, const RequestContext& ctx,
                                         Worker& w) const {
    // A column name and a sort direction cannot be bound as parameters and are pasted into the
    // statement, so only these fixed words may get through. An unknown column falls back to name
    // here, whereas list refuses it.
    static const QStringList columns{u"id"_s, u"name"_s, u"created_at"_s, u"updated_at"_s};
    const QString sortColumn = req.param(u"sortColumn"_s, u"name"_s);
    const QString order =
        req.param(u"sortOrder"_s, u"asc"_s).toLower() == u"desc" ? u"desc"_s : u"asc"_s;
    const QString column = columns.contains(sortColumn) ? sortColumn : u"name"_s;
    // A missing, malformed or negative limit is sent as NULL, which PostgreSQL takes as no limit;
    // an unusable offset becomes 0.
    bool okLimit = false, okOffset = false;
    const int limit = req.param(u"limit"_s).toInt(&okLimit);
    const int offset = req.param(u"offset"_s).toInt(&okOffset);
    // The search ignores case and matches anywhere in the name, so "PIC" finds "my-pics". json_agg
    // over no rows gives NULL, hence the fallback to an empty array.
    const QByteArray sql =
        utf8(u"select coalesce(json_agg(b), '[]') from (select * from storage.buckets"
             u" where $1 = '' or position(lower($1) in lower(name)) > 0"
             u" order by "_s +
             column + u' ' + order + u" limit $2 offset $3) b"_s);
    const PgResult r =
        w.runAs(ctx, sql,
                {utf8(req.param(u"search"_s)),
                 okLimit && limit >= 0 ? std::optional(QByteArray::number(limit)) : std::nullopt,
                 QByteArray::number(okOffset && offset > 0 ? offset : 0)});
    if (!r.ok())
        return dbError(r, ctx);
    return HttpResponse::rawJson(200, r.value(0, 0));
}

HttpResponse StorageService::getBucket(const QString& id, const RequestContext& ctx,
                                       Worker& w) const {
    const PgResult r =
        w.runAs(ctx, "select row_to_json(b) from storage.buckets b where id = $1", {utf8(id)});
    if (!r.ok())
        return dbError(r, ctx);
    // No row means that the bucket is absent or that the caller's policies hide it.
    if (r.rows() == 0)
        return notFound(u"Bucket not found"_s);
    return HttpResponse::rawJson(200, r.value(0, 0));
}

HttpResponse StorageService::createBucket(const HttpRequest& req, const RequestContext& ctx,
                                          Worker& w) const {
    bool ok = false;
    const QJsonObject body = bodyObject(req, &ok);
    const QString name = body.value(u"name"_s).toString();
    // The id falls back to the name when it is missing or not a string, so {"name":"pics"} creates
    // the bucket with id "pics".
    const QString id = body.value(u"id"_s).toString(name);
    if (!ok || !StoragePath::isValidBucketId(id) || !StoragePath::isValidBucketId(name))
        return badRequest(u"Invalid bucket name"_s);
    // A limit that is not a number is stored as NULL, which upload reads as unlimited. The types
    // travel as one JSON text and are unpacked in SQL; array_agg over no elements gives NULL, so
    // an empty list also means no restriction.
    const QJsonValue limit = body.value(u"file_size_limit"_s);
    const QJsonValue types = body.value(u"allowed_mime_types"_s);
    const PgResult r = w.runAs(
        ctx,
        "insert into storage.buckets (id, name, owner, public, file_size_limit, allowed_mime_types)"
        " values ($1, $2, $3::uuid, $4::boolean, $5::bigint,"
        " (select array_agg(x) from jsonb_array_elements_text($6::jsonb) x))",
        {utf8(id), utf8(name), uuidOrNull(ctx),
         body.value(u"public"_s).toBool() ? QByteArray("true") : QByteArray("false"),
         limit.isDouble() ? std::optional(QByteArray::number(limit.toInteger())) : std::nullopt,
         types.isArray()
             ? std::optional(QJsonDocument(types.toArray()).toJson(QJsonDocument::Compact))
             : std::nullopt});
    if (!r.ok())
        return dbError(r, ctx);
    // The folder is made after the row is accepted, so a refused or duplicate bucket leaves
    // nothing on disk.
    QDir().mkpath(bucketRoot(id));
    return HttpResponse::json(200, QJsonObject{{u"name"_s, id}});
}

HttpResponse StorageService::updateBucket(const QString& id, const HttpRequest& req,
                                          const RequestContext& ctx, Worker& w) const {
    bool ok = false;
    const QJsonObject body = bodyObject(req, &ok);
    if (!ok)
        return badRequest(u"Invalid body"_s);
    const QJsonValue pub = body.value(u"public"_s);
    const QJsonValue limit = body.value(u"file_size_limit"_s);
    const QJsonValue types = body.value(u"allowed_mime_types"_s);
    // Two of the fields need to tell "absent" from "null", so each travels with a flag saying
    // whether its key was in the body. {"file_size_limit":null} clears the limit, while {} keeps
    // the old one. For public, anything but a boolean keeps the stored value.
    const PgResult r = w.runAs(
        ctx,
        "update storage.buckets set public = coalesce($2::boolean, public),"
        " file_size_limit = case when $3::boolean then $4::bigint else file_size_limit end,"
        " allowed_mime_types = case when $5::boolean then"
        "   (select array_agg(x) from jsonb_array_elements_text($6::jsonb) x)"
        "   else allowed_mime_types end,"
        " updated_at = now() where id = $1",
        {utf8(id),
         pub.isBool() ? std::optional(QByteArray(pub.toBool() ? "true" : "false")) : std::nullopt,
         QByteArray(body.contains(u"file_size_limit"_s) ? "true" : "false"),
         limit.isDouble() ? std::optional(QByteArray::number(limit.toInteger())) : std::nullopt,
         QByteArray(body.contains(u"allowed_mime_types"_s) ? "true" : "false"),
         types.isArray()
             ? std::optional(QJsonDocument(types.toArray()).toJson(QJsonDocument::Compact))
             : std::nullopt});
    if (!r.ok())
        return dbError(r, ctx);
    // An update that matches no row is not an SQL error, so the count has to be checked to notice
    // an unknown or hidden bucket.
    if (r.affected() == 0)
        return notFound(u"Bucket not found"_s);
    return HttpResponse::json(200, QJsonObject{{u"message"_s, u"Successfully updated"_s}});
}

HttpResponse StorageService::emptyBucket(const QString& id, const RequestContext& ctx,
                                         Worker& w) const {
    // The names are known only once the delete returns them, too late to lock them one by one, so
    // all stripes are taken first.
    const auto held = m_locks.lockAll();
    const PgResult r = w.runAs(
        ctx, "delete from storage.objects where bucket_id = $1 returning id, name", {utf8(id)});
    if (!r.ok())
        return dbError(r, ctx);
    // Only rows that were really deleted come back, so an object the caller may not delete keeps
    // both its row and its file.
    for (int i = 0; i < r.rows(); ++i)
        removeStored(r.text(i, 0), id, r.text(i, 1));
    return HttpResponse::json(200, QJsonObject{{u"message"_s, u"Successfully emptied"_s}});
}

HttpResponse StorageService::deleteBucket(const QString& id, const RequestContext& ctx,
                                          Worker& w) const {
    const PgResult r = w.runAs(ctx, "delete from storage.buckets where id = $1", {utf8(id)});
    if (!r.ok()) {
        // Here the foreign key error means that objects still refer to the bucket. It must be
        // caught before dbError, which would answer that the bucket was not found.
        if (r.sqlState() == "23503")
            return HttpResponse::storageError(409, u"InvalidRequest"_s,
                                              u"The bucket you tried to delete is not empty"_s);
        return dbError(r, ctx);
    }
    if (r.affected() == 0)
        return notFound(u"Bucket not found"_s);
    // Runs only after the row is gone, so a bucket that still has objects keeps its folder.
    QDir(bucketRoot(id)).removeRecursively();
    return HttpResponse::json(200, QJsonObject{{u"message"_s, u"Successfully deleted"_s}});
}

// ---- objects ---------------------------------------------------------------------------

HttpResponse StorageService::upload(const QString& bucket, const QString& name, bool upsert,
                                    const HttpRequest& req, const RequestContext& ctx,
                                    Worker& w) const {
    // Works in a fixed order: read the body, check it against the bucket, stage the bytes, lock
    // the name, write the row in an open transaction, put the file in place, commit. Everything up
    // to the lock can fail without touching the row or the stored file. Both parsers give the same
    // kind of body, so the later steps need not know whether it came from a file or from memory.
    const auto body = req.bodyFile
                          ? StorageUploadBody::parseFile(*req.bodyFile, req.header("content-type"))
                          : StorageUploadBody::parse(req.body, req.header("content-type"));
    if (!body)
        return badRequest(u"The upload carries no file"_s);

    // The bucket's own limits (read with the server's rights: callers may not see buckets).
    const PgResult b = w.admin().exec("select file_size_limit, array_to_json(allowed_mime_types) "
                                      "from storage.buckets where id = $1",
                                      {utf8(bucket)});
    if (!b.ok())
        return dbError(b, ctx);
    if (b.rows() == 0)
        return notFound(u"Bucket not found"_s);
    // NULL means no limit, and a body of exactly the limit passes: with 1000, a length of 1000 is
    // accepted and 1001 gets the 413.
    if (!b.isNullAt(0, 0) && body->length() > b.value(0, 0).toLongLong())
        return HttpResponse::storageError(413, u"Payload too large"_s,
                                          u"The object exceeded the maximum allowed size"_s);
    // The value is stored with the row and later sent back as a response header by serveFile, so
    // it has to be a valid header value now.
    const auto contentType = StorageHeaderValues::contentType(body->contentType);
    if (!contentType)
        return HttpResponse::storageError(400, u"invalid_mime_type"_s,
                                          u"Invalid Content-Type header"_s);
    // Only the bare type is matched against the bucket's list; the full value with its parameters
    // is what gets stored.
    const QString mime = mimeOf(*contentType);
    if (!b.isNullAt(0, 1) && !mimeAllowed(mime, QJsonDocument::fromJson(b.value(0, 1)).array()))
        return HttpResponse::storageError(415, u"invalid_mime_type"_s,
                                          u"mime type "_s + mime + u" is not supported"_s);

    // The value in the upload body comes first, then the request's own header, then "no-cache". A
    // given value is checked because downloads repeat it as a header; a bad one refuses the upload
    // instead of being replaced.
    QString cacheControl = body->cacheControl;
    if (cacheControl.isEmpty())
        cacheControl = QString::fromLatin1(req.header("cache-control"));
    if (cacheControl.trimmed().isEmpty()) {
        cacheControl = u"no-cache"_s;
    } else {
        const auto checked = StorageHeaderValues::cacheControl(cacheControl);
        if (!checked)
            return badRequest(u"Invalid cacheControl"_s);
        cacheControl = *checked;
    }
    // Metadata in the body wins over the x-metadata header, which carries its JSON in base64. With
    // neither, the column is set to NULL.
    QByteArray userMeta = body->metadata;
    if (userMeta.isEmpty() && !req.header("x-metadata").isEmpty())
        userMeta = QByteArray::fromBase64(req.header("x-metadata"));
    if (!userMeta.isEmpty() && !QJsonDocument::fromJson(userMeta).isObject())
        return badRequest(u"metadata must be a JSON object"_s);

    // The bytes wait in the staging folder; the file appears only once the row is accepted,
    // and the row commits only once the file is in place. They are copied there in pieces and
    // hashed on the way, so a large body is never whole in memory.
    QTemporaryFile staged(m_staging + u"/upload-XXXXXX"_s);
    QCryptographicHash md5(QCryptographicHash::Md5);
    // copyTo also feeds the hash, so the ETag covers the bytes that were staged. The flush matters
    // because the file is later moved by its name while still open here, and buffered bytes would
    // be missing from it.
    if (!staged.open() || !body->copyTo(staged, md5) || !staged.flush()) {
        qCWarning(lcStorage) << "an upload could not be staged";
        return notStored();
    }
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    // The quotes belong to the HTTP entity tag and are stored with it, so serveFile can send the
    // value as it is.
    const QString etag = u'"' + QString::fromLatin1(md5.result().toHex()) + u'"';
    const QJsonObject metadata{{u"eTag"_s, etag},
                               {u"size"_s, body->length()},
                               {u"mimetype"_s, *contentType},
                               {u"cacheControl"_s, cacheControl},
                               {u"lastModified"_s, now},
                               {u"contentLength"_s, body->length()},
                               {u"httpStatusCode"_s, 200}};

    // On a replace the conflicting row keeps its id and its owner, and the returned id is the
    // existing one, so the new bytes go to the same path as the old. The plain insert fails on a
    // taken name instead, which dbError turns into the 409.
    const QByteArray sql =
        upsert ? QByteArray(
                     "insert into storage.objects as o (bucket_id, name, owner, owner_id, metadata,"
                     " user_metadata, version) values ($1, $2, $3::uuid, $3, $4::jsonb, $5::jsonb,"
                     " gen_random_uuid()::text)"
                     " on conflict (bucket_id, name) do update set metadata = excluded.metadata,"
                     " user_metadata = excluded.user_metadata, version = excluded.version,"
                     " updated_at = now(), last_accessed_at = now()"
                     " returning id")
               : QByteArray(
                     "insert into storage.objects (bucket_id, name, owner, owner_id, metadata,"
                     " user_metadata, version) values ($1, $2, $3::uuid, $3, $4::jsonb, $5::jsonb,"
                     " gen_random_uuid()::text) returning id");
    // Taken after staging, so a slow copy holds up nobody, and before the row, so that two uploads
    // of one name cannot commit their rows in one order and place their files in the other. The
    // locks are held until the method returns, past the commit and the cleanup.
    const auto held = m_locks.lock(bucket, {name});
    const auto rs = w.runAs(ctx,
                            {{sql,
                              {utf8(bucket), utf8(name), uuidOrNull(ctx),
                               QJsonDocument(metadata).toJson(QJsonDocument::Compact),
                               userMeta.isEmpty() ? std::nullopt : std::optional(userMeta)}}},
                            Worker::RunOptions{.readOnly = false, .keepOpen = true});
    // keepOpen leaves the transaction open after the statement, so each return from here on must
    // first end it with finish.
    if (rs.empty() || !rs.back().ok()) {
        w.finish(false);
        return rs.empty() ? notStored() : dbError(rs.back(), ctx);
    }
    const QString id = rs.back().text(0, 0);
    // On a replace this also brings bytes still kept under bucket and name to the path by id,
    // where the link below can hold on to them.
    const auto file = storedFile(id, bucket, name);
    if (!file || !QDir().mkpath(QFileInfo(*file).absolutePath())) {
        w.finish(false);
        qCWarning(lcStorage) << "no place for an uploaded file";
        return notStored();
    }
    // The old bytes stay reachable until the row commits, so a failed commit restores them.
    const QString kept = staged.fileName() + u".old"_s;
    // A hard link gives the old bytes a second name in the staging folder without copying them.
    // The rename below then takes away only their first name. For a staged file upload-Ab12Cd the
    // second name is upload-Ab12Cd.old.
    const bool hadOld =
        QFileInfo::exists(*file) &&
        ::link(QFile::encodeName(*file).constData(), QFile::encodeName(kept).constData()) == 0;
    // std::rename replaces an existing target in one step, so a reader opens either the old or the
    // new bytes, whereas QFile::rename refuses a target that exists. Like the link, it works only
    // within one file system.
    if (std::rename(QFile::encodeName(staged.fileName()).constData(),
                    QFile::encodeName(*file).constData()) != 0) {
        w.finish(false);
        if (hadOld)
            QFile::remove(kept);
        qCWarning(lcStorage) << "an uploaded file could not be stored";
        return notStored();
    }
    // The staged file now lives under its final name and belongs to the row, so the temporary file
    // object must no longer delete anything when it goes out of scope.
    staged.setAutoRemove(false);
    PgResult failure;
    // The row change is lost when the commit fails, so the file change is taken back too: the kept
    // bytes return over the new ones, or, with no old file, the new file goes, since no row would
    // point to it.
    if (!w.finish(true, &failure)) {
        if (hadOld)
            std::rename(QFile::encodeName(kept).constData(), QFile::encodeName(*file).constData());
        else
            QFile::remove(*file);
        return dbError(failure, ctx);
    }
    if (hadOld)
        QFile::remove(kept);
    return HttpResponse::json(
        200, QJsonObject{{u"Key"_s, QString(bucket + u'/' + name)}, {u"Id"_s, id}});
}

// Builds the response for a row that the caller has already been allowed to see; no access check
// happens here. rowJson must be an object with "id" and "metadata", the shape that all three
// download queries produce.
HttpResponse StorageService::serveFile(const QString& bucket, const QString& name,
                                       const QByteArray& rowJson, const HttpRequest& req) const {
    const QJsonObject row = QJsonDocument::fromJson(rowJson).object();
    const QJsonObject meta = row.value(u"metadata"_s).toObject();
    const auto file = storedFile(row.value(u"id"_s).toString(), bucket, name);
    // The file test comes before the open, so the empty fallback name is not opened. A row whose
    // file is missing gets the same 404 as a missing object.
    QFile f(file.value_or(QString()));
    if (!file || !f.open(QIODevice::ReadOnly))
        return notFound();
    // Stored values are checked on upload; rows from before that are checked again here.
    QString type = StorageHeaderValues::contentType(meta.value(u"mimetype"_s).toString())
                       .value_or(u"application/octet-stream"_s);
    HttpResponse r = HttpResponse::bytes(200, f.readAll(), type.toUtf8());
    const QString cache = meta.value(u"cacheControl"_s).toString();
    // A stored value that is empty or not fit for a header is replaced by "no-cache" rather than
    // failing the download.
    r.header("Cache-Control", cache.isEmpty() || !StorageHeaderValues::isSafe(cache)
                                  ? QByteArray("no-cache")
                                  : cache.toUtf8());
    // An unfit ETag is left out, as there is no sensible value to put in its place.
    const QString etag = meta.value(u"eTag"_s).toString();
    if (!etag.isEmpty() && StorageHeaderValues::isSafe(etag))
        r.header("ETag", etag.toUtf8());
    // The date is that of the file, not of the row, so a move, which changes the row alone, leaves
    // it as it was.
    r.header("Last-Modified", httpDate(QFileInfo(f).lastModified()).toUtf8());
    // User files come from this backend's origin: never sniffed, and anything that is not
    // plain media is handed over as a download rather than rendered.
    r.header("X-Content-Type-Options", "nosniff");
    // The parameter alone forces a download under the object's own last segment, so "a/b/cat.png"
    // is saved as "cat.png"; a value in it gives the file another name. Percent-encoding keeps
    // quotes and line breaks out of the header and carries other scripts: "é.png" is sent as
    // "%C3%A9.png".
    if (req.hasParam(u"download"_s) || !StorageHeaderValues::servedInline(type)) {
        QString fileName = req.param(u"download"_s);
        if (fileName.isEmpty())
            fileName = name.section(u'/', -1);
        r.header("Content-Disposition",
                 "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(fileName));
    }
    return r;
}

// Runs the lookup as the caller, so the database policies decide who can read; the file is opened
// only once a row came back.
HttpResponse StorageService::download(const QString& bucket, const QString& name,
                                      const HttpRequest& req, const RequestContext& ctx,
                                      Worker& w) const {
    const PgResult r =
        w.runAs(ctx,
                "select json_build_object('id', id, 'metadata', metadata) from storage.objects"
                " where bucket_id = $1 and name = $2",
                {utf8(bucket), utf8(name)});
    if (!r.ok())
        return dbError(r, ctx);
    if (r.rows() == 0)
        return notFound();
    return serveFile(bucket, name, r.value(0, 0), req);
}

// There is no caller to check, so the query runs with the server's rights and b.public is the only
// gate. It must stay in the statement: without it the objects of private buckets would be served.
// An object in a private bucket looks like a missing one.
HttpResponse StorageService::downloadPublic(const QString& bucket, const QString& name,
                                            const HttpRequest& req, Worker& w) const {
    const PgResult r = w.admin().exec(
        "select json_build_object('id', o.id, 'metadata', o.metadata) from storage.objects o"
        " join storage.buckets b on b.id = o.bucket_id"
        " where o.bucket_id = $1 and o.name = $2 and b.public",
        {utf8(bucket), utf8(name)});
    // dbError needs a caller to choose between 401 and 403, and whoever fetches such an address
    // counts as anonymous.
    if (!r.ok())
        return dbError(r, RequestContext::forRole(u"anon"_s));
    if (r.rows() == 0)
        return notFound();
    return serveFile(bucket, name, r.value(0, 0), req);
}

// The token replaces the caller's rights: sign and signMany checked read access when they handed
// it out, so the lookup runs with the server's rights. It must therefore be verified before the
// query, against this very bucket and name. If the object has been deleted since, the result is a
// plain 404.
HttpResponse StorageService::downloadSigned(const QString& bucket, const QString& name,
                                            const HttpRequest& req, Worker& w) const {
    if (!m_signer->verify(req.param(u"token"_s), bucket, name))
        return HttpResponse::storageError(400, u"InvalidSignature"_s,
                                          u"The signature is invalid or has expired"_s);
    const PgResult r = w.admin().exec(
        "select json_build_object('id', id, 'metadata', metadata) from storage.objects"
        " where bucket_id = $1 and name = $2",
        {utf8(bucket), utf8(name)});
    if (!r.ok())
        return dbError(r, RequestContext::forRole(u"anon"_s));
    if (r.rows() == 0)
        return notFound();
    return serveFile(bucket, name, r.value(0, 0), req);
}

HttpResponse StorageService::info(const QString& bucket, const QString& name,
                                  const RequestContext& ctx, Worker& w) const {
    // The ->> operator yields text, hence the cast that makes the size a number again. The
    // "metadata" in the answer is what the uploader supplied, not the system values that are
    // spread over the other fields.
    const PgResult r = w.runAs(
        ctx,
        "select json_build_object('id', id, 'name', name, 'bucket_id', bucket_id,"
        " 'version', version, 'size', (metadata->>'size')::bigint,"
        " 'content_type', metadata->>'mimetype', 'cache_control', metadata->>'cacheControl',"
        " 'etag', metadata->>'eTag', 'last_modified', updated_at, 'created_at', created_at,"
        " 'metadata', coalesce(user_metadata, '{}'::jsonb))"
        " from storage.objects where bucket_id = $1 and name = $2",
        {utf8(bucket), utf8(name)});
    if (!r.ok())
        return dbError(r, ctx);
    if (r.rows() == 0)
        return notFound();
    return HttpResponse::rawJson(200, r.value(0, 0));
}

HttpResponse StorageService::sign(const QString& bucket, const QString& name,
                                  const HttpRequest& req, const RequestContext& ctx,
                                  Worker& w) const {
    bool ok = false;
    const QJsonObject body = bodyObject(req, &ok);
    // A missing field, or one that is not a number, reads as 0 and is refused together with zero
    // and negative values, so an empty body ends here too.
    const qint64 expiresIn = body.value(u"expiresIn"_s).toInteger();
    if (!ok || expiresIn <= 0)
        return badRequest(u"expiresIn must be a positive number of seconds"_s);
    // Only what the caller may read can be handed out.
    const PgResult r =
        w.runAs(ctx, "select 1 from storage.objects where bucket_id = $1 and name = $2",
                {utf8(bucket), utf8(name)});
    if (!r.ok())
        return dbError(r, ctx);
    if (r.rows() == 0)
        return notFound();
    // The address starts after the service prefix, so a client has to put /storage/v1 in front of
    // it. A GET on it is routed to downloadSigned.
    const QString url = u"/object/sign/"_s + bucket + u'/' + name + u"?token="_s +
                        m_signer->sign(bucket, name, expiresIn);
    return HttpResponse::json(200, QJsonObject{{u"signedURL"_s, url}});
}

// Checks all the paths with one query and then answers for each in the order asked, so one unknown
// path does not fail the others.
HttpResponse StorageService::signMany(const QString& bucket, const HttpRequest& req,
                                      const RequestContext& ctx, Worker& w) const {
    bool ok = false;
    const QJsonObject body = bodyObject(req, &ok);
    const qint64 expiresIn = body.value(u"expiresIn"_s).toInteger();
    const QJsonArray paths = body.value(u"paths"_s).toArray();
    if (!ok || expiresIn <= 0 || !body.value(u"paths"_s).isArray())
        return badRequest(u"expiresIn and paths are required"_s);
    // The paths travel as one JSON parameter, so the statement stays the same however many there
    // are. It runs as the caller, and a name that comes back is one the caller may read.
    const PgResult r =
        w.runAs(ctx,
                "select coalesce(json_agg(name), '[]') from storage.objects"
                " where bucket_id = $1 and name in (select jsonb_array_elements_text($2::jsonb))",
                {utf8(bucket), QJsonDocument(paths).toJson(QJsonDocument::Compact)});
    if (!r.ok())
        return dbError(r, ctx);
    QSet<QString> visible;
    for (const QJsonValue& v : QJsonDocument::fromJson(r.value(0, 0)).array())
        visible.insert(v.toString());
    QJsonArray out;
    // With paths ["a.png", "x.png"] and only the first readable, the answer is a 200 with two
    // entries: one with an address and a null error, one with a null address and the error text. A
    // path given twice is answered twice.
    for (const QJsonValue& p : paths) {
        const QString path = p.toString();
        if (visible.contains(path)) {
            out.append(QJsonObject{
                {u"path"_s, path},
                {u"signedURL"_s, QString(u"/object/sign/"_s + bucket + u'/' + path + u"?token="_s +
                                         m_signer->sign(bucket, path, expiresIn))},
                {u"error"_s, QJsonValue::Null}});
        } else {
            out.append(QJsonObject{
                {u"path"_s, path},
                {u"signedURL"_s, QJsonValue::Null},
                {u"error"_s,
                 u"Either the object does not exist or you do not have access to it"_s}});
        }
    }
    return HttpResponse::json(200, out);
}

HttpResponse StorageService::list(const QString& bucket, const HttpRequest& req,
                                  const RequestContext& ctx, Worker& w) const {
    bool ok = false;
    const QJsonObject body = bodyObject(req, &ok);
    if (!ok)
        return badRequest(u"Invalid body"_s);
    QString why;
    // Both "docs" and "docs/" come out as "docs". An absent prefix comes out empty, which is valid
    // and means the top of the bucket.
    const auto prefix = StoragePath::checkPrefix(body.value(u"prefix"_s).toString(), &why);
    if (!prefix)
        return invalidKey(why);
    // The defaults, 100 and 0, apply when a field is missing or not a number. Negative values are
    // refused here, as PostgreSQL would fail on them.
    const qint64 limit = body.value(u"limit"_s).toInteger(100);
    const qint64 offset = body.value(u"offset"_s).toInteger(0);
    if (limit < 0 || offset < 0)
        return badRequest(u"limit and offset must not be negative"_s);
    static const QStringList columns{u"name"_s, u"created_at"_s, u"updated_at"_s,
                                     u"last_accessed_at"_s};
    const QJsonObject sortBy = body.value(u"sortBy"_s).toObject();
    const QString column = sortBy.value(u"column"_s).toString(u"name"_s);
    // The column is pasted into the statement below, so nothing outside the fixed list may pass.
    if (!columns.contains(column))
        return badRequest(u"Invalid sort column"_s);
    // Folder entries have null dates, and PostgreSQL sorts nulls last when ascending and first
    // when descending, so a sort by date groups the folders at one end. The name is the second
    // sort key, which keeps pages stable when dates are equal.
    const QString order =
        sortBy.value(u"order"_s).toString(u"asc"_s).toLower() == u"desc" ? u"desc"_s : u"asc"_s;
    // Direct children of the prefix: objects, and folders (with null fields) for deeper ones.
    const QByteArray sql = utf8(
        u"with objs as (select substr(name, length($2) + 1) as rel, id, created_at, updated_at,"
        u"   last_accessed_at, metadata from storage.objects"
        u"   where bucket_id = $1 and ($2 = '' or starts_with(name, $2))),"
        u" entries as ("
        u"   select split_part(rel, '/', 1) as name, null::uuid as id,"
        u"     null::timestamptz as updated_at, null::timestamptz as created_at,"
        u"     null::timestamptz as last_accessed_at, null::jsonb as metadata"
        u"   from objs where position('/' in rel) > 0 group by 1"
        u"   union all"
        u"   select rel, id, updated_at, created_at, last_accessed_at, metadata"
        u"   from objs where position('/' in rel) = 0)"
        u" select coalesce(json_agg(e), '[]') from (select * from entries"
        u"   where $3 = '' or starts_with(lower(name), lower($3))"
        u"   order by "_s +
        column + u' ' + order + u", name limit $4 offset $5) e"_s);
    // The slash keeps "docs" from matching "docs2/x". With docs/a.txt, docs/old/b.txt and
    // docs/old/c.txt, the folder "docs/" leaves "a.txt", "old/b.txt" and "old/c.txt"; the first is
    // listed as an object and the other two fold into one entry "old". The search text is then
    // compared, ignoring case, with the start of these short names, not with the full ones.
    const QString folder = prefix->isEmpty() ? QString() : *prefix + u'/';
    const PgResult r =
        w.runAs(ctx, sql,
                {utf8(bucket), utf8(folder), utf8(body.value(u"search"_s).toString()),
                 QByteArray::number(limit), QByteArray::number(offset)});
    if (!r.ok())
        return dbError(r, ctx);
    return HttpResponse::rawJson(200, r.value(0, 0));
}

HttpResponse StorageService::remove(const QString& bucket, const HttpRequest& req,
                                    const RequestContext& ctx, Worker& w) const {
    bool ok = false;
    const QJsonObject body = bodyObject(req, &ok);
    if (!ok || !body.value(u"prefixes"_s).isArray())
        return badRequest(u"prefixes is required"_s);
    const QJsonArray names = body.value(u"prefixes"_s).toArray();
    // All names are checked before anything is deleted, so one bad name refuses the whole call
    // instead of leaving it half done.
    for (const QJsonValue& v : names) {
        QString why;
        if (!StoragePath::checkName(v.toString(), &why))
            return invalidKey(why);
    }
    QStringList lockNames;
    for (const QJsonValue& v : names)
        lockNames << v.toString();
    // All names are locked in one call, because the lock class can then take them in its fixed
    // order; locking them one after another here could deadlock with a delete that lists the same
    // names the other way round.
    const auto held = m_locks.lock(bucket, lockNames);
    // Rows the caller may not delete are simply not deleted (and not listed).
    const PgResult r = w.runAs(
        ctx,
        "with gone as (delete from storage.objects where bucket_id = $1"
        " and name in (select jsonb_array_elements_text($2::jsonb)) returning *)"
        " select coalesce(json_agg(json_build_object('bucket_id', bucket_id, 'name', name, 'id', "
        "id,"
        " 'owner', owner, 'metadata', metadata, 'created_at', created_at, 'updated_at', updated_at,"
        " 'last_accessed_at', last_accessed_at)), '[]') from gone",
        {utf8(bucket), QJsonDocument(names).toJson(QJsonDocument::Compact)});
    if (!r.ok())
        return dbError(r, ctx);
    // The rows returned by the delete serve twice: as the answer to the client and as the list of
    // files to remove. Names that were asked for but not deleted appear in neither.
    const QByteArray json = r.value(0, 0);
    for (const QJsonValue& v : QJsonDocument::fromJson(json).array())
        removeStored(v.toObject().value(u"id"_s).toString(), bucket,
                     v.toObject().value(u"name"_s).toString());
    return HttpResponse::rawJson(200, json);
}

HttpResponse StorageService::moveOrCopy(bool copy, const HttpRequest& req,
                                        const RequestContext& ctx, Worker& w) const {
    bool ok = false;
    const QJsonObject body = bodyObject(req, &ok);
    const QString bucket = body.value(u"bucketId"_s).toString();
    // Without a destination bucket the object stays in its own bucket, and only the name changes.
    const QString destBucket = body.value(u"destinationBucket"_s).toString(bucket);
    if (!ok || !StoragePath::isValidBucketId(bucket) || !StoragePath::isValidBucketId(destBucket))
        return notFound(u"Bucket not found"_s);
    QString why;
    const auto from = StoragePath::checkName(body.value(u"sourceKey"_s).toString(), &why);
    if (!from)
        return invalidKey(why);
    const auto to = StoragePath::checkName(body.value(u"destinationKey"_s).toString(), &why);
    if (!to)
        return invalidKey(why);
    // Both ends are locked together: a move from a to b and one from b to a would otherwise each
    // hold one name and wait for the other.
    const auto held = m_locks.lock({bucket + u'/' + *from, destBucket + u'/' + *to});
    // The source as the caller may read it.
    const PgResult source =
        w.runAs(ctx, "select id from storage.objects where bucket_id = $1 and name = $2",
                {utf8(bucket), utf8(*from)});
    if (!source.ok())
        return dbError(source, ctx);
    if (source.rows() == 0)
        return notFound();
    const QString sourceId = source.text(0, 0);

    if (!copy) {
        // The file is kept by id: a move changes the row alone.
        const auto rs = w.runAs(ctx,
                                "update storage.objects set bucket_id = $3, name = $4, "
                                "updated_at = now() where id = $1::uuid and bucket_id = $2 "
                                "returning id",
                                {utf8(sourceId), utf8(bucket), utf8(destBucket), utf8(*to)});
        // A taken destination name shows up here as a unique error and gives the 409, and an
        // unknown destination bucket as a foreign key error and gives the 404.
        if (!rs.ok())
            return dbError(rs, ctx);
        // The caller could read the source a moment ago, so no row here can mean that the policies
        // let them see the object but not change it.
        if (rs.rows() == 0)
            return notFound();
        return HttpResponse::json(200, QJsonObject{{u"message"_s, u"Successfully moved"_s}});
    }

    // The source is opened before the insert, so a row without a file ends the copy while no
    // transaction is open.
    const auto fromFile = storedFile(sourceId, bucket, *from);
    QFile src(fromFile.value_or(QString()));
    if (!fromFile || !src.open(QIODevice::ReadOnly))
        return notFound();
    // Row and file change together: the row commits only once the file is in place. Reading
    // the source and writing the copy both go through the caller's policies.
    const auto rs =
        w.runAs(ctx,
                {{"insert into storage.objects (bucket_id, name, owner, owner_id, metadata, "
                  "user_metadata, version) select $3, $4, $5::uuid, $5, metadata, user_metadata, "
                  "gen_random_uuid()::text"
                  " from storage.objects where bucket_id = $1 and name = $2 returning id",
                  {utf8(bucket), utf8(*from), utf8(destBucket), utf8(*to), uuidOrNull(ctx)}}},
                Worker::RunOptions{.readOnly = false, .keepOpen = true});
    // The insert takes its values from a select, so a source that yields no row inserts nothing
    // and raises no error; the row count is what reveals it. The transaction was kept open and has
    // to be ended on each way out, as in upload.
    if (rs.empty() || !rs.back().ok() || rs.back().rows() == 0) {
        w.finish(false);
        return rs.empty() ? notStored() : rs.back().ok() ? notFound() : dbError(rs.back(), ctx);
    }
    // The copy has an id of its own, so its bytes go to a new path, and there can be no older file
    // under its name to look for.
    const QString copyId = rs.back().text(0, 0);
    const auto toFile = objectFile(copyId);
    if (!toFile || !QDir().mkpath(QFileInfo(*toFile).absolutePath())) {
        w.finish(false);
        return notStored();
    }
    // QSaveFile writes to a temporary file and gives it the final name on commit, so a failed
    // write leaves no partial file at the target.
    QSaveFile out(*toFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(src.readAll()) < 0 || !out.commit()) {
        w.finish(false);
        return notStored();
    }
    PgResult failure;
    // No earlier bytes can exist under the new id, so undoing a failed commit takes only the
    // removal of the new file, with nothing to restore as in upload.
    if (!w.finish(true, &failure)) {
        QFile::remove(*toFile);
        return dbError(failure, ctx);
    }
    return HttpResponse::json(
        200, QJsonObject{{u"Key"_s, QString(destBucket + u'/' + *to)}, {u"Id"_s, copyId}});
}

HALVIO_BACKEND_SERVICE(StorageService);

} // namespace halvio::backend
