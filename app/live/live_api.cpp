/*
 * Turns the live pages' needs into backend calls: tokens for a room, the row that marks a
 * broadcast, a recording's upload and the post afterwards. The calls are coroutines that take
 * their arguments by value, so the values outlive a suspension. The token calls, publishEndPost
 * and createLiveStreamRecord look up the signed-in id first; without one they throw a
 * UserFacingError, except createLiveStreamRecord, which gives an empty id. That id is what
 * endLiveStreamRecord later takes.
 */
#include "app/live/live_api.h"

#include "app/core/api_calls.h"
#include "app/core/user_facing_error.h"
#include "app/live/live_logging.h"
#include "platform/supabase/functions_client.h"
#include "platform/supabase/storage_file_api.h"
#include "platform/supabase/supabase_client.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString kLiveStreams = u"live_streams"_s;
const QString kPosts = u"posts"_s;
const QString kProfiles = u"profiles"_s;
const QString kVideos = u"videos"_s;

// An object comes out as compact JSON and a string as it is; null, an array or a number falls back
// to the raw bytes read as UTF-8.
QString bodyText(const QJsonValue& body, const QByteArray& raw) {
    if (body.isObject())
        return QString::fromUtf8(QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact));
    if (body.isString())
        return body.toString();
    return QString::fromUtf8(raw);
}

} // namespace

LiveApi::LiveApi(supabase::SupabaseClient& client)
    : m_client(client) {}

std::optional<QString> LiveApi::currentUserId() const {
    return api::canonicalUserId(m_client);
}

// User u1 at 1500 ms gives live_streams/u1_1500.mp4: the milliseconds keep one user's recordings
// apart.
QString LiveApi::recordingPath(const QString& userId, qint64 ms) {
    return u"live_streams/"_s + userId + u'_' + QString::number(ms) + u".mp4"_s;
}

QCoro::Task<LiveApi::RoomAccess> LiveApi::livekitToken() {
    const auto me = currentUserId();
    if (!me)
        throw UserFacingError(u"يجب تسجيل الدخول أولاً"_s);
    const QJsonObject body{{u"identity"_s, *me}};
    co_return co_await token(body);
}

QCoro::Task<LiveApi::RoomAccess> LiveApi::watchToken(QString room) {
    const auto me = currentUserId();
    if (!me)
        throw UserFacingError(u"يجب تسجيل الدخول أولاً"_s);
    const QJsonObject body{{u"identity"_s, *me}, {u"room"_s, room}};
    co_return co_await token(body);
}

QCoro::Task<LiveApi::RoomAccess> LiveApi::token(QJsonObject body) {
    supabase::FunctionResponse reply;
    try {
        const supabase::FunctionBody request(body);
        reply = co_await m_requests->invoke(u"livekit_token"_s, request);
    } catch (const supabase::BackendError& e) {
        // Only an error of the Functions kind gets the token message; other kinds go on unchanged
        // to the caller.
        if (e.kind != supabase::BackendError::Kind::Functions)
            throw;
        throw UserFacingError(u"خطأ إنشاء التوكن: "_s + bodyText(e.body, e.rawBody));
    }
    // An empty reply counts as a refusal even with status 200.
    if (reply.status != 200 || reply.raw.isEmpty())
        throw UserFacingError(u"خطأ إنشاء التوكن: "_s + bodyText(reply.data, reply.raw));
    // A reply that is not an object becomes an empty one here, so both values are missing and the
    // check below throws.
    const QJsonObject o = reply.data.toObject();
    const QJsonValue url = o.value(u"url"_s);
    const QJsonValue token = o.value(u"token"_s);
    if (!url.isString() || !token.isString())
        throw UserFacingError(u"ردّ التوكن لا يحمل العنوان والرمز"_s);
    co_return RoomAccess{url.toString(), token.toString()};
}

QCoro::Task<QString> LiveApi::createLiveStreamRecord(QString roomName) {
    const auto me = currentUserId();
    if (!me)
        co_return QString();
    // started_at and status are the server's.
    const QJsonObject row{{u"user_id"_s, *me},
                          {u"room_name"_s, roomName},
                          {u"status"_s, u"active"_s},
                          {u"viewer_count"_s, 0}};
    // single() asks for one object instead of an array, so the id is read straight from the
    // answer.
    auto query = m_requests->from(kLiveStreams).insert(row).select(u"id"_s).single();
    const auto answer = co_await query;
    co_return answer.data.toObject().value(u"id"_s).toString();
}

QCoro::Task<> LiveApi::endLiveStreamRecord(QString id) {
    // The empty id of a row that was never made ends here without a request.
    if (id.isEmpty())
        co_return;
    const QJsonObject change{
        {u"status"_s, u"ended"_s},
        {u"ended_at"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
    auto query = m_requests->from(kLiveStreams).update(change).eq(u"id"_s, id);
    co_await query;
}

QCoro::Task<QString> LiveApi::uploadVideo(QString path, QString userId) {
    const QFileInfo info(path);
    if (!info.exists() || info.size() == 0)
        throw UserFacingError(u"ملف التسجيل غير موجود"_s);
    // 1024 MB is 1,073,741,824 bytes, and exactly that much still passes. The cast comes before
    // the shift because 2048 << 20 would no longer fit an int.
    if (info.size() > qint64(kMaxRecordingMb) << 20)
        throw UserFacingError(u"التسجيل أكبر من الحد المسموح"_s);
    const QString object = recordingPath(userId, QDateTime::currentMSecsSinceEpoch());
    supabase::FileOptions options;
    options.contentType = u"video/mp4"_s;
    const auto bucket = m_requests->bucket(kVideos);
    co_await bucket.uploadFile(object, path, options);
    co_return bucket.getPublicUrl(object);
}

QCoro::Task<std::optional<QString>> LiveApi::profileName(QString userId) {
    // limit(1) with an array answer lets a missing profile come back as no rows, which gives none
    // just as an empty name does.
    auto query =
        m_requests->from(kProfiles).select(u"name,avatar_url"_s).eq(u"id"_s, userId).limit(1);
    const auto answer = co_await query;
    const QJsonArray rows = answer.data.toArray();
    const QJsonValue name =
        rows.isEmpty() ? QJsonValue() : rows.first().toObject().value(u"name"_s);
    if (!name.isString() || name.toString().isEmpty())
        co_return std::nullopt;
    co_return name.toString();
}

// The media address decides the kind of post: with one it is a video, without one it is live_ended
// and both media fields are null.
QCoro::Task<QString> LiveApi::publishEndPost(EndPost post) {
    const auto me = currentUserId();
    if (!me)
        throw UserFacingError(u"يجب تسجيل الدخول أولاً"_s);
    // Times and counters are the server's; "everyone" is the stored name of a public post.
    QJsonObject row{
        {u"user_id"_s, *me},
        {u"content"_s, post.content},
        {u"type"_s, post.mediaUrl ? u"video"_s : u"live_ended"_s},
        {u"posts_privacy"_s, u"everyone"_s},
        {u"media_url"_s, post.mediaUrl ? QJsonValue(*post.mediaUrl) : QJsonValue()},
        {u"media_type"_s, post.mediaUrl ? QJsonValue(u"video"_s) : QJsonValue()},
        {u"duration"_s, post.durationSeconds ? QJsonValue(*post.durationSeconds) : QJsonValue()}};
    auto query = m_requests->from(kPosts).insert(row).select(u"id"_s).single();
    const auto answer = co_await query;
    const QString id = answer.data.toObject().value(u"id"_s).toString();
    qCDebug(lcLive) << "end-of-live post" << id;
    co_return id;
}

} // namespace halvio
