#include "backend/server/functions_service.h"

#include "backend/server/functions_room_token.h"
#include "backend/server/jwt.h"
#include "backend/server/server.h"
#include "backend/server/worker.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUuid>

Q_LOGGING_CATEGORY(lcFunctions, "halvio.backend.functions")

namespace halvio::backend {

namespace {

HttpResponse fail(int status, const QString& message) {
    return HttpResponse::json(status, QJsonObject{{QStringLiteral("error"), message}});
}

std::optional<QJsonObject> jsonBody(const HttpRequest& req) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(req.body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

bool isUuid(const QString& s) {
    return !QUuid::fromString(s).isNull();
}

} // namespace

void FunctionsService::registerRoutes(Server& server) {
    Server::RouteOptions options;
    options.shape = Server::ErrorShape::Message;
    server.addRoute(QStringLiteral("/functions/v1"), &FunctionsService::dispatch, options);
    // The live media server asks here before it lets a stream in or out. It sends no key:
    // the room token in the stream address is what decides.
    Server::RouteOptions media;
    media.requireApiKey = false;
    media.rejectBadToken = false;
    media.shape = Server::ErrorShape::Message;
    server.addRoute(QStringLiteral("/live/v1/media-check"), &FunctionsService::mediaCheck, media);
}

HttpResponse FunctionsService::dispatch(const HttpRequest& req, const RequestContext& ctx,
                                        Worker& w) {
    const QString name = req.path.mid(int(qstrlen("/functions/v1/")));
    if (name == QLatin1String("send-push"))
        return sendPush(req, ctx, w);
    if (name == QLatin1String("livekit_token"))
        return roomToken(req, ctx, w);
    return HttpResponse::messageError(404, QStringLiteral("Requested function was not found"));
}

HttpResponse FunctionsService::sendPush(const HttpRequest& req, const RequestContext& ctx,
                                        Worker& w) {
    if (req.method != "POST")
        return fail(405, QStringLiteral("method not allowed"));
    if (!ctx.isUser())
        return fail(401, QStringLiteral("a signed-in user is required"));
    const auto body = jsonBody(req);
    if (!body)
        return fail(400, QStringLiteral("the body must be a JSON object"));
    const QString receiver = body->value(QLatin1String("receiver_id")).toString();
    const QString sender = body->value(QLatin1String("sender_id")).toString();
    const QString type = body->value(QLatin1String("type")).toString();
    const QJsonValue ref = body->value(QLatin1String("ref_id"));
    const QJsonValue data = body->value(QLatin1String("data"));
    if (!isUuid(receiver) || !isUuid(sender) || type.isEmpty() || type.size() > 100)
        return fail(400, QStringLiteral("receiver_id, sender_id and type are required"));
    // The function acts for the caller: it sends in no one else's name.
    if (QUuid::fromString(sender) != QUuid::fromString(ctx.userId))
        return fail(403, QStringLiteral("sender_id must be the signed-in user"));
    if (!ref.isNull() && !ref.isUndefined() && !ref.isString() && !ref.isDouble())
        return fail(400, QStringLiteral("ref_id must be text or null"));
    if (!data.isNull() && !data.isUndefined() && !data.isObject())
        return fail(400, QStringLiteral("data must be an object"));
    const std::optional<QByteArray> refText =
        ref.isString()   ? std::optional<QByteArray>(ref.toString().toUtf8())
        : ref.isDouble() ? std::optional<QByteArray>(QByteArray::number(ref.toDouble(), 'g', 17))
                         : std::nullopt;
    const QByteArray dataJson = QJsonDocument(data.isObject() ? data.toObject() : QJsonObject{})
                                    .toJson(QJsonDocument::Compact);

    // The receiver's notification row, written as the caller so its policies decide.
    const PgResult cols = w.admin().exec(
        QByteArrayLiteral("select array_agg(column_name::text) from information_schema.columns "
                          "where table_schema = 'public' and table_name = 'notifications' and "
                          "column_name in ('receiver_id', 'sender_id', 'type', 'ref_id', 'data', "
                          "'read')"));
    if (!cols.ok())
        return fail(500, QStringLiteral("push could not be recorded"));
    // Without a notifications table no design says who may notify whom: only the caller
    // themselves.
    if (cols.isNullAt(0, 0) && QUuid::fromString(receiver) != QUuid::fromString(ctx.userId))
        return fail(403, QStringLiteral("not allowed to notify"));
    if (!cols.isNullAt(0, 0)) {
        const QByteArray list = cols.value(0, 0).mid(1).chopped(1); // {a,b} -> a,b
        QJsonObject row{
            {QStringLiteral("receiver_id"), receiver},
            {QStringLiteral("sender_id"), sender},
            {QStringLiteral("type"), type},
            {QStringLiteral("ref_id"),
             refText ? QJsonValue(QString::fromUtf8(*refText)) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("data"), data.isObject() ? data : QJsonValue(QJsonObject{})},
            {QStringLiteral("read"), false}};
        // The column names come from the catalogue (a fixed set), never from the request.
        const QByteArray sql = "insert into public.notifications (" + list + ") select " + list +
                               " from json_populate_record(null::public.notifications, $1::json)";
        const PgResult r = w.runAs(ctx, sql, {QJsonDocument(row).toJson(QJsonDocument::Compact)});
        if (!r.ok()) {
            qCDebug(lcFunctions) << "send-push: notification row refused:" << r.sqlState();
            const bool denied = r.sqlState() == "42501";
            return fail(denied ? 403 : 400, denied ? QStringLiteral("not allowed to notify")
                                                   : QStringLiteral("notification refused"));
        }
        // A row the backend dropped (block, the receiver's switch, a repeat) reaches no device.
        if (r.affected() == 0)
            return HttpResponse::json(200, QJsonObject{{QStringLiteral("ok"), true}});
    }
    const PgResult out = w.admin().exec(
        // The push carries what the stored row keeps, not what the caller sent.
        QByteArrayLiteral("insert into public.push_outbox (receiver_id, sender_id, type, ref_id, "
                          "data) values ($1::uuid, $2::uuid, $3, $4, coalesce("
                          "private.notification_data($3, $4, $2::uuid, $5::jsonb), '{}')) "
                          "returning id"),
        {receiver.toUtf8(), sender.toUtf8(), type.toUtf8(), refText, dataJson});
    if (!out.ok()) {
        if (out.sqlState() == "23503")
            return fail(400, QStringLiteral("unknown receiver"));
        qCWarning(lcFunctions) << "send-push: outbox insert failed:" << out.sqlState();
        return fail(500, QStringLiteral("push could not be recorded"));
    }
    return HttpResponse::json(200,
                              QJsonObject{{QStringLiteral("ok"), true},
                                          {QStringLiteral("id"), out.value(0, 0).toLongLong()}});
}

HttpResponse FunctionsService::roomToken(const HttpRequest& req, const RequestContext& ctx,
                                         Worker& w) {
    if (req.method != "POST")
        return fail(405, QStringLiteral("method not allowed"));
    if (!ctx.isUser())
        return fail(401, QStringLiteral("a signed-in user is required"));
    const auto body = jsonBody(req);
    if (!body)
        return fail(400, QStringLiteral("the body must be a JSON object"));
    const QString identity = body->value(QLatin1String("identity")).toString();
    if (identity.isEmpty())
        return fail(400, QStringLiteral("identity is required"));
    // A token names its holder: nobody gets one in another user's name.
    if (identity != ctx.userId)
        return fail(403, QStringLiteral("identity must be the signed-in user"));
    const QString ownRoom = QStringLiteral("live_") + identity;
    QString room = body->value(QLatin1String("room")).toString();
    if (room.isEmpty())
        room = ownRoom;
    if (room.size() > 200)
        return fail(400, QStringLiteral("room name too long"));
    // Live rooms are named after their broadcaster: the owner publishes, anyone else may
    // only watch, and rooms of any other shape belong to nobody who could let one in.
    if (room != ownRoom &&
        (!room.startsWith(QLatin1String("live_")) || !isUuid(room.mid(5)) ||
         QUuid::fromString(room.mid(5)).toString(QUuid::WithoutBraces) != room.mid(5)))
        return fail(403, QStringLiteral("no membership of this room"));
    const Settings& s = w.server().settings();
    if (s.livekitApiKey.isEmpty() || s.livekitApiSecret.isEmpty())
        return fail(500, QStringLiteral("live rooms are not configured"));
    // Everyone may watch a room; only its owner broadcasts in it.
    const QByteArray token =
        FunctionsRoomToken::create(s.livekitApiKey, s.livekitApiSecret, identity, room,
                                   room == ownRoom, QDateTime::currentSecsSinceEpoch());
    return HttpResponse::json(200,
                              QJsonObject{{QStringLiteral("url"), s.livekitUrl},
                                          {QStringLiteral("token"), QString::fromLatin1(token)},
                                          {QStringLiteral("room"), room}});
}

HttpResponse FunctionsService::mediaCheck(const HttpRequest& req, const RequestContext&,
                                          Worker& w) {
    if (req.method != "POST")
        return fail(405, QStringLiteral("method not allowed"));
    if (req.body.size() > 8192)
        return fail(413, QStringLiteral("body too large"));
    // The media server posts a form: call, app, name (the stream) and the address's own query.
    QHash<QString, QString> form;
    for (const auto& [key, value] : HttpRequest::parseQuery(req.body))
        if (!form.contains(key))
            form.insert(key, value);
    const QString call = form.value(QStringLiteral("call"));
    const QString stream = form.value(QStringLiteral("name"));
    const bool publishing = call == QLatin1String("publish");
    if ((!publishing && call != QLatin1String("play")) ||
        form.value(QStringLiteral("app")) != QLatin1String("live") || stream.isEmpty())
        return fail(403, QStringLiteral("not a live stream"));
    const Settings& s = w.server().settings();
    if (s.livekitApiKey.isEmpty() || s.livekitApiSecret.isEmpty())
        return fail(403, QStringLiteral("live rooms are not configured"));
    Jwt::Error error = Jwt::Error::None;
    // The media server keeps at most 255 characters a field, so a token comes in three pieces:
    // the connection's swf address, what follows the "?" of its own address, then the stream's
    // "token" argument.
    const QString tcUrl = form.value(QStringLiteral("tcurl"));
    const qsizetype mark = tcUrl.indexOf(QLatin1Char('?'));
    const QString token = form.value(QStringLiteral("swfurl")) +
                          (mark < 0 ? QString() : tcUrl.mid(mark + 1)) +
                          form.value(QStringLiteral("token"));
    const auto claims = Jwt(s.livekitApiSecret).verify(token.toLatin1(), &error);
    if (!claims || claims->value(QLatin1String("iss")).toString().toLatin1() != s.livekitApiKey)
        return fail(403, QStringLiteral("no valid room token"));
    const QJsonObject video = claims->value(QLatin1String("video")).toObject();
    const QString identity = claims->value(QLatin1String("sub")).toString();
    if (video.value(QLatin1String("room")).toString() != stream ||
        !video.value(QLatin1String("roomJoin")).toBool())
        return fail(403, QStringLiteral("the token is for another room"));
    // Only the room's owner broadcasts in it, whatever a token claims.
    if (publishing && (!video.value(QLatin1String("canPublish")).toBool() ||
                       stream != QStringLiteral("live_") + identity))
        return fail(403, QStringLiteral("this token may only watch"));
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("ok"), true}});
}

HALVIO_BACKEND_SERVICE(FunctionsService);

} // namespace halvio::backend
