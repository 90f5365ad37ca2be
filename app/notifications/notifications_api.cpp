// Creating notifications and the notify operations of the features.
#include "app/notifications/notifications_api.h"

#include "app/core/api_calls.h"

#include "app/core/error_utils.h"
#include "app/notifications/notifications_logging.h"
#include "app/notifications/notifications_stream.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/functions_client.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/realtime_table_stream.h"
#include "platform/supabase/supabase_client.h"

#include <QDateTime>
#include <QJsonArray>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString notificationsTable = u"notifications"_s;
const QString postsTable = u"posts"_s;
const QString profilesTable = u"profiles"_s;
// The two profile column lists differ in `created_at` alone; shapeRows picks this longer one when
// `shaping.live` is set and the one below otherwise.
const QString liveProfileColumns =
    u"id,full_name,name,username,avatar_url,created_at,is_verified,is_gold_verified"_s;
const QString pageProfileColumns =
    u"id,full_name,name,username,avatar_url,is_verified,is_gold_verified"_s;
// Counts table rows, not finished items: fetchNotifications limits the query with it before
// shapeRows turns the rows into list items.
constexpr int olderPageSize = 50;
// Receivers per backend call of a fan-out: the backend holds one lock per receiver until the
// call's transaction ends.
constexpr qsizetype fanOutBatch = 500;

// Ids may arrive as JSON strings or numbers, so both become text: "abc" stays "abc" and 42 becomes
// "42". A number that is not whole falls to toInteger's default and gives "0". Null, a missing
// key, a bool or an object gives an empty string, which the callers here read as "no value".
QString notifyText(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toInteger());
    return QString();
}

// A user id as the backend's uuid text; none when it is no id.
std::optional<QString> notifyUuid(const QString& text) {
    // Parsing and printing again gives one spelling per id: braces go and the hex digits become
    // lower case. Ids that went through here can therefore be compared as plain strings, which the
    // checks for "sender is me" and "receiver is sender" depend on. Malformed text parses to the
    // null id.
    const QUuid id = QUuid::fromString(text);
    if (id.isNull())
        return std::nullopt;
    return id.toString(QUuid::WithoutBraces);
}

} // namespace

NotificationsApi::NotificationsApi(supabase::SupabaseClient& client)
    : m_client(client) {}

// Gives none without a session, with an empty id, or with an id that is no uuid. The callers
// differ in what they do then: the creating and cleaning operations return quietly, while
// fetchNotifications, markAllNotificationsRead and unreadNotificationsCount throw.
std::optional<QString> NotificationsApi::signedInUserId() const {
    const auto session = m_client.auth().currentSession();
    if (!session || session->user.id.isEmpty())
        return std::nullopt;
    return notifyUuid(session->user.id);
}

// How far back _checkForDuplicateNotification looks for an equal notification. With "chat" at 5
// minutes, a row written at 10:00 holds back another for the same chat at 10:03 but not at 10:06.
// A new type gets the one hour at the end unless it is added here.
std::chrono::seconds NotificationsApi::_getTimeWindowForNotificationType(const QString& type) {
    using namespace std::chrono_literals;
    if (type == u"space_invite")
        return 24h;
    if (type == u"follow" || type == u"follow_accept")
        return 7 * 24h;
    if (type == u"comment" || type == u"reply")
        return 30min;
    if (type == u"share")
        return 6h;
    if (type == u"chat")
        return 5min;
    return 1h; // like, marketplace_favorite and every other type
}

// Maps the type to the name of one switch and blocks only when that switch is the JSON value
// false. "reply" shares the switch of "comment", and "new_message" that of "chat".
bool NotificationsApi::allowedBySettings(const QJsonObject& settings, const QString& type) {
    QString gate;
    if (type == u"follow")
        gate = u"notify_follow"_s;
    else if (type == u"follow_accept")
        gate = u"notify_follow_accept"_s;
    else if (type == u"like")
        gate = u"notify_like"_s;
    else if (type == u"comment" || type == u"reply")
        gate = u"notify_comment"_s;
    else if (type == u"chat" || type == u"new_message")
        gate = u"notify_chat"_s;
    else if (type == u"marketplace_favorite")
        gate = u"notify_marketplace"_s;
    // Types without a switch, such as "mention" or "space_comment", pass whatever the settings
    // hold.
    if (gate.isEmpty())
        return true;
    // A missing key gives an undefined value, which is no bool and so counts as allowed; null or
    // the text "false" is allowed too. An empty settings object therefore lets every type through.
    const QJsonValue value = settings.value(gate);
    return !(value.isBool() && !value.toBool());
}

// True when a row with the same receiver, sender, type and ref exists inside the type's time
// window. The extra data is not compared, so two notifications that differ only in their data
// count as duplicates. A failed query answers false: a repeat is preferred to a lost notification.
QCoro::Task<bool> NotificationsApi::_checkForDuplicateNotification(QString receiverId,
                                                                   std::optional<QString> refId,
                                                                   QString senderId, QString type) {
    // The bound comes from this device's clock in UTC and is compared with the stored
    // `created_at`, so a clock that is off shifts the window by the same amount.
    const QString since = QDateTime::currentDateTimeUtc()
                              .addSecs(-_getTimeWindowForNotificationType(type).count())
                              .toString(Qt::ISODateWithMs);
    try {
        auto query = m_requests->from(notificationsTable)
                         .select(u"id"_s)
                         .eq(u"receiver_id"_s, receiverId)
                         .eq(u"sender_id"_s, senderId)
                         .eq(u"type"_s, type)
                         .gte(u"created_at"_s, since);
        // In SQL nothing equals null, so a notification without a ref needs the `is null` test; an
        // equality test would find no earlier row.
        if (refId)
            query.eq(u"ref_id"_s, *refId);
        else
            query.is(u"ref_id"_s, QJsonValue::Null);
        // The limit has to stay: maybeSingle accepts at most one row, and several earlier matches
        // would otherwise raise an error that the catch below turns into "no duplicate".
        const supabase::PostgrestResponse response = co_await query.limit(1).maybeSingle();
        co_return response.data.isObject();
    } catch (const std::exception& e) {
        qCDebug(lcNotifications).noquote()
            << u"خطأ في فحص الإشعار المكرر: "_s + ErrorUtils::errorText(e);
    }
    co_return false;
}

// The shared path of the operations with one receiver: check the ids, look for a duplicate, read
// the receiver's settings, call the push function, and insert a row directly if that call fails.
// Backend errors are caught at each stage, so the caller gets neither an exception nor a sign of
// whether anything was sent.
QCoro::Task<> NotificationsApi::createNotification(QString receiverId, QString senderId,
                                                   QString type, std::optional<QString> refId,
                                                   std::optional<QJsonObject> data) {
    const auto me = signedInUserId();
    const auto sender = notifyUuid(senderId);
    const auto receiver = notifyUuid(receiverId);
    // These checks need no request and come first. A sender other than the signed-in user, a
    // malformed id or an empty type ends the call without a log line.
    if (!me || !sender || *sender != *me || !receiver || type.isEmpty())
        co_return;
    // Liking or commenting on one's own post ends here, so the notify operations pass the owner on
    // without comparing it with the sender. Both sides are normalised ids, so a difference in
    // letter case cannot hide a match.
    if (*receiver == *sender)
        co_return;
    if (co_await _checkForDuplicateNotification(*receiver, refId, *sender, type)) {
        qCDebug(lcNotifications).noquote()
            << u"تم تجاهل الإشعار المكرر: "_s + type + u" من "_s + *sender + u" إلى "_s + *receiver;
        co_return;
    }
    // The receiver's switches as other users may read them; a failed read lets it through.
    try {
        const QJsonObject args{{u"user_uuid"_s, *receiver}};
        const supabase::PostgrestResponse settings =
            co_await m_requests->rpc(u"get_user_settings"_s, args);
        // The answer may be a list of rows or a single object. For a list the first row counts; an
        // empty list falls to toObject, which gives an empty object for an array, and
        // allowedBySettings then lets the notification through.
        const QJsonArray rows = settings.data.isArray() ? settings.data.toArray() : QJsonArray();
        const QJsonObject row = rows.isEmpty() ? settings.data.toObject() : rows.first().toObject();
        if (!allowedBySettings(row, type))
            co_return;
    } catch (const std::exception&) {
    }

    // A missing ref is sent as an explicit JSON null, so the key is present in the body either
    // way.
    const QJsonValue ref = refId ? QJsonValue(*refId) : QJsonValue(QJsonValue::Null);
    QJsonObject body;
    body.insert(u"receiver_id"_s, *receiver);
    body.insert(u"sender_id"_s, *sender);
    body.insert(u"type"_s, type);
    body.insert(u"ref_id"_s, ref);
    body.insert(u"data"_s, data ? *data : QJsonObject());
    // A call that succeeds returns from inside the try, so the insert below runs only after the
    // call has thrown. Moving the return out would write a second row for each notification sent.
    try {
        co_await m_requests->invoke(u"send-push"_s, supabase::FunctionBody(body));
        qCDebug(lcNotifications).noquote() << u"تم استدعاء Edge Function للإشعار: "_s + type;
        co_return;
    } catch (const std::exception& e) {
        qCDebug(lcNotifications).noquote()
            << u"خطأ في استدعاء Edge Function: "_s + ErrorUtils::errorText(e);
    }
    // The fallback row: the backend stamps its time and applies the same rules.
    QJsonObject row = body;
    // Inserting an existing key replaces its value. The function body carries an empty object when
    // there is no data, whereas the row stores null.
    row.insert(u"data"_s, data ? QJsonValue(*data) : QJsonValue(QJsonValue::Null));
    row.insert(u"created_at"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    row.insert(u"read"_s, false);
    try {
        co_await m_requests->from(notificationsTable).insert(row);
        qCDebug(lcNotifications).noquote() << u"fallback: تم إدراج الإشعار محلياً"_s;
    } catch (const std::exception& e) {
        qCDebug(lcNotifications).noquote() << u"fallback failed: "_s + ErrorUtils::errorText(e);
    }
}

// ---- One receiver ----

QCoro::Task<> NotificationsApi::notifyPostLike(QString senderId, QString postId,
                                               QString postOwnerId) {
    co_await createNotification(postOwnerId, senderId, u"like"_s, postId);
}

// The ref is the post and not the comment, so several comments by one sender on the same post
// within 30 minutes lead to a single notification.
QCoro::Task<> NotificationsApi::notifyPostComment(QString senderId, QString postId,
                                                  QString postOwnerId) {
    co_await createNotification(postOwnerId, senderId, u"comment"_s, postId);
}

// The receiver comes first in this signature and the sender last, unlike notifyPostComment. All
// are plain strings, so the compiler will not notice swapped arguments.
QCoro::Task<> NotificationsApi::notifyCommentReply(QString parentCommentAuthorId, QString postId,
                                                   QString senderId) {
    co_await createNotification(parentCommentAuthorId, senderId, u"reply"_s, postId);
}

// With the chat as the ref, the 5-minute window applies per conversation. A message that was held
// back writes no row, so it does not extend the window.
QCoro::Task<> NotificationsApi::notifyNewMessage(QString chatId, QString otherMemberId,
                                                 QString senderId) {
    co_await createNotification(otherMemberId, senderId, u"chat"_s, chatId);
}

// The sender is the person who accepted and the receiver is the follower who asked. Repeats
// between the same two are held back for 7 days.
QCoro::Task<> NotificationsApi::notifyFollowRequestAccepted(QString senderId, QString followerId) {
    co_await createNotification(followerId, senderId, u"follow_accept"_s);
}

// Sends nothing and leaves a log line. The co_return is what makes the body a coroutine; without
// it the function would have to build and return a Task itself.
QCoro::Task<> NotificationsApi::notifyPostReport(QString postId, QString, QString) {
    qCDebug(lcNotifications).noquote()
        << u"report of post "_s + postId + u" goes to the moderators, not to the author"_s;
    co_return;
}

// The reaction travels in the data, which the duplicate check does not look at. Changing the
// reaction to the same story within an hour therefore sends no second notification.
QCoro::Task<> NotificationsApi::notifyStoryReaction(QString reaction, QString senderId,
                                                    QString storyId, QString storyOwnerId) {
    QJsonObject data;
    data.insert(u"reaction"_s, reaction);
    co_await createNotification(storyOwnerId, senderId, u"story_reaction"_s, storyId, data);
}

// Reads the picture of a space or community from the given table. An empty id, no row, an empty
// value and a failed request all give none, so callers can leave the key out and still send the
// notification.
QCoro::Task<std::optional<QString>> NotificationsApi::placeAvatar(QString table, QString id) {
    if (id.isEmpty())
        co_return std::nullopt;
    try {
        const supabase::PostgrestResponse row =
            co_await m_requests->from(table).select(u"avatar_url"_s).eq(u"id"_s, id).maybeSingle();
        const QString avatar = notifyText(row.data.toObject().value(u"avatar_url"_s));
        if (!avatar.isEmpty())
            co_return avatar;
    } catch (const std::exception&) {
    }
    co_return std::nullopt;
}

// Builds the data for a notification about a post inside a space or community. `avatarKey` has two
// uses: it is the column read from the post and the key written to the data. A failure at any step
// still returns the name, since that needs no request.
QCoro::Task<QJsonObject> NotificationsApi::placeDataFromPost(QString postId, QString nameKey,
                                                             QString name, QString avatarKey,
                                                             QString idColumn, QString placeTable) {
    QJsonObject data;
    data.insert(nameKey, name);
    try {
        const supabase::PostgrestResponse row = co_await m_requests->from(postsTable)
                                                    .select(avatarKey + u',' + idColumn)
                                                    .eq(u"id"_s, postId)
                                                    .maybeSingle();
        const QJsonObject post = row.data.toObject();
        const QString own = notifyText(post.value(avatarKey));
        // The picture stored on the post wins and saves a request. Only when it is empty is the
        // place looked up by its id: for a space post, `space_avatar` is tried first, then
        // `avatar_url` of the `spaces` row named by `space_id`.
        if (!own.isEmpty()) {
            data.insert(avatarKey, own);
            co_return data;
        }
        if (const auto avatar = co_await placeAvatar(placeTable, notifyText(post.value(idColumn))))
            data.insert(avatarKey, *avatar);
    } catch (const std::exception&) {
    }
    co_return data;
}

// The ref here is the space itself, so the picture is read straight from its row instead of
// through a post as in notifySpaceComment.
QCoro::Task<> NotificationsApi::notifySpaceFollow(QString senderId, QString spaceId,
                                                  QString spaceName, QString spaceOwnerId) {
    QJsonObject data;
    data.insert(u"space_name"_s, spaceName);
    if (const auto avatar = co_await placeAvatar(u"spaces"_s, spaceId))
        data.insert(u"space_avatar"_s, *avatar);
    co_await createNotification(spaceOwnerId, senderId, u"space_follow"_s, spaceId, data);
}

QCoro::Task<> NotificationsApi::notifySpaceComment(QString senderId, QString postId,
                                                   QString postOwnerId, QString spaceName) {
    const QJsonObject data = co_await placeDataFromPost(
        postId, u"space_name"_s, spaceName, u"space_avatar"_s, u"space_id"_s, u"spaces"_s);
    co_await createNotification(postOwnerId, senderId, u"space_comment"_s, postId, data);
}

QCoro::Task<> NotificationsApi::notifySpaceReaction(QString postId, QString postOwnerId,
                                                    QString senderId, QString spaceName) {
    const QJsonObject data = co_await placeDataFromPost(
        postId, u"space_name"_s, spaceName, u"space_avatar"_s, u"space_id"_s, u"spaces"_s);
    co_await createNotification(postOwnerId, senderId, u"space_reaction"_s, postId, data);
}

// Community counterpart of notifySpaceComment: the ref stays the post, and the place appears only
// in the data.
QCoro::Task<> NotificationsApi::notifyCommunityComment(QString senderId, QString communityName,
                                                       QString postId, QString postOwnerId) {
    const QJsonObject data =
        co_await placeDataFromPost(postId, u"community_name"_s, communityName,
                                   u"community_avatar"_s, u"community_id"_s, u"communities"_s);
    co_await createNotification(postOwnerId, senderId, u"community_comment"_s, postId, data);
}

QCoro::Task<> NotificationsApi::notifyCommunityReaction(QString communityName, QString postId,
                                                        QString postOwnerId, QString senderId) {
    const QJsonObject data =
        co_await placeDataFromPost(postId, u"community_name"_s, communityName,
                                   u"community_avatar"_s, u"community_id"_s, u"communities"_s);
    co_await createNotification(postOwnerId, senderId, u"community_reaction"_s, postId, data);
}

QCoro::Task<> NotificationsApi::notifyCommunityJoin(QString communityId, QString communityName,
                                                    QString communityOwnerId, QString senderId) {
    QJsonObject data;
    data.insert(u"community_name"_s, communityName);
    if (const auto avatar = co_await placeAvatar(u"communities"_s, communityId))
        data.insert(u"community_avatar"_s, *avatar);
    co_await createNotification(communityOwnerId, senderId, u"community_join"_s, communityId, data);
}

// The ref is the comment, and the post serves to find the names of its community and space. Both
// lookups are optional: if either fails, the notification goes out with the data gathered so far.
QCoro::Task<> NotificationsApi::notifyCommentReaction(QString commentId, QString commentAuthorId,
                                                      std::optional<QString> postId,
                                                      QString senderId) {
    QJsonObject data;
    QString post;
    // An id handed in by the caller also goes into the data as `post_id`. One looked up from the
    // comment is used for the place names below and is not added.
    if (postId && !postId->isEmpty()) {
        post = *postId;
        data.insert(u"post_id"_s, post);
    } else {
        try {
            const supabase::PostgrestResponse row = co_await m_requests->from(u"comments"_s)
                                                        .select(u"post_id"_s)
                                                        .eq(u"id"_s, commentId)
                                                        .maybeSingle();
            post = notifyText(row.data.toObject().value(u"post_id"_s));
        } catch (const std::exception&) {
        }
    }
    if (!post.isEmpty()) {
        try {
            const supabase::PostgrestResponse row = co_await m_requests->from(postsTable)
                                                        .select(u"community_name,space_name"_s)
                                                        .eq(u"id"_s, post)
                                                        .maybeSingle();
            const QJsonObject places = row.data.toObject();
            // A post outside any place has null in these columns. Such keys are left out rather
            // than sent as null, so a key that is present has a value.
            for (const QString& key : QStringList{u"community_name"_s, u"space_name"_s})
                if (places.contains(key) && !places.value(key).isNull())
                    data.insert(key, places.value(key));
        } catch (const std::exception&) {
        }
    }
    // Empty data is passed as none, so a fallback row stores null in `data` instead of an empty
    // object.
    std::optional<QJsonObject> sent;
    if (!data.isEmpty())
        sent = data;
    co_await createNotification(commentAuthorId, senderId, u"comment_reaction"_s, commentId, sent);
}

// ---- Many receivers ----

QCoro::Task<> NotificationsApi::fanOut(QStringList receiverIds, QString senderId, QString type,
                                       QString refId, std::optional<QJsonObject> data) {
    // The arguments built below carry no sender, so this is the one place where the given sender
    // is compared with the signed-in user. Nothing is sent when they differ.
    const auto me = signedInUserId();
    const auto sender = notifyUuid(senderId);
    if (!me || !sender || *sender != *me)
        co_return;
    QJsonArray receivers;
    // Malformed ids and the user's own id are dropped one by one, and the rest still go out.
    // Repeated ids are kept. The duplicate and settings checks of createNotification are not made
    // on this path.
    for (const QString& id : std::as_const(receiverIds))
        if (const auto receiver = notifyUuid(id); receiver && *receiver != *me)
            receivers.append(*receiver);
    // Steps through the list in slices, with the last one cut at the end: 1200 receivers give
    // batches of 500, 500 and 200. An empty list makes no call at all.
    for (qsizetype from = 0; from < receivers.size(); from += fanOutBatch) {
        QJsonArray batch;
        for (qsizetype i = from; i < std::min(receivers.size(), from + fanOutBatch); ++i)
            batch.append(receivers.at(i));
        QJsonObject args;
        args.insert(u"p_receiver_ids"_s, batch);
        args.insert(u"p_type"_s, type);
        args.insert(u"p_ref_id"_s, refId);
        args.insert(u"p_data"_s, data ? QJsonValue(*data) : QJsonValue(QJsonValue::Null));
        // The try sits inside the loop so that a failed batch is logged and the following ones
        // still run. Around the loop, one failure would cost all later receivers their
        // notification.
        try {
            co_await m_requests->rpc(u"notify_users"_s, args);
        } catch (const std::exception& e) {
            qCDebug(lcNotifications).noquote()
                << u"fan-out of "_s + type + u" failed: "_s + ErrorUtils::errorText(e);
        }
    }
}

QCoro::Task<> NotificationsApi::notifyNewPost(std::optional<QJsonObject> extraData,
                                              QStringList receiverIds, QString postId,
                                              QString postTypeName, QString senderId) {
    QJsonObject data;
    data.insert(u"post_type"_s, postTypeName);
    // The extra keys are inserted after `post_type`, so an extra value under that name replaces
    // the one set above.
    if (extraData)
        for (auto it = extraData->begin(); it != extraData->end(); ++it)
            data.insert(it.key(), it.value());
    co_await fanOut(receiverIds, senderId, u"new_post"_s, postId, data);
}

QCoro::Task<> NotificationsApi::notifyNewVideo(std::optional<QJsonObject> extraData,
                                               QStringList receiverIds, QString senderId,
                                               QString postId) {
    // Missing and empty extra data are treated alike, and fanOut sends null for both.
    std::optional<QJsonObject> sent;
    if (extraData && !extraData->isEmpty())
        sent = extraData;
    co_await fanOut(receiverIds, senderId, u"new_video"_s, postId, sent);
}

// The posted item is the ref and there is no data, so `p_data` goes out as null. The operations
// below for the other listings work the same way and differ in their type and in whose id is the
// ref.
QCoro::Task<> NotificationsApi::notifyNewCharityPost(QStringList receiverIds, QString itemId,
                                                     QString senderId) {
    co_await fanOut(receiverIds, senderId, u"new_charity_post"_s, itemId, std::nullopt);
}

QCoro::Task<> NotificationsApi::notifyNewMarriagePost(QStringList receiverIds, QString profileId,
                                                      QString senderId) {
    co_await fanOut(receiverIds, senderId, u"new_marriage_post"_s, profileId, std::nullopt);
}

QCoro::Task<> NotificationsApi::notifyNewMarketplaceProduct(QStringList receiverIds,
                                                            QString productId, QString senderId) {
    co_await fanOut(receiverIds, senderId, u"new_marketplace_product"_s, productId, std::nullopt);
}

QCoro::Task<> NotificationsApi::notifyNewJobSeekerPost(QStringList receiverIds, QString profileId,
                                                       QString senderId) {
    co_await fanOut(receiverIds, senderId, u"new_job_seeker_post"_s, profileId, std::nullopt);
}

QCoro::Task<> NotificationsApi::notifyNewProperty(QStringList receiverIds, QString propertyId,
                                                  QString senderId) {
    co_await fanOut(receiverIds, senderId, u"new_property"_s, propertyId, std::nullopt);
}

// Lists the followers whose request was accepted; pending ones are not included. The result is all
// or nothing: a failure clears the list, so an empty answer can mean no followers or a failed
// request.
QCoro::Task<QStringList> NotificationsApi::getUserFollowers(QString userId) {
    QStringList ids;
    try {
        const supabase::PostgrestResponse rows = co_await m_requests->from(u"follows"_s)
                                                     .select(u"follower_id"_s)
                                                     .eq(u"following_id"_s, userId)
                                                     .eq(u"status"_s, u"accepted"_s);
        for (const QJsonValue& row : rows.data.toArray()) {
            const QString id = notifyText(row.toObject().value(u"follower_id"_s));
            if (!id.isEmpty())
                ids.append(id);
        }
    } catch (const std::exception& e) {
        qCDebug(lcNotifications).noquote()
            << u"خطأ في جلب المتابعين: "_s + ErrorUtils::errorText(e);
        ids.clear();
    }
    co_return ids;
}

// ---- Mentions and post reactions ----

QCoro::Task<> NotificationsApi::_sendMentionNotification(std::optional<QString> commentId,
                                                         QString senderId, QString mentionedUserId,
                                                         QString postId) {
    // The tries are nested so that each failure costs as little as possible: an unreadable place
    // loses its name, an unreadable post loses both names, and the mention is still sent.
    try {
        QJsonObject data;
        data.insert(u"post_id"_s, postId);
        if (commentId && !commentId->isEmpty())
            data.insert(u"comment_id"_s, *commentId);
        try {
            const supabase::PostgrestResponse row = co_await m_requests->from(postsTable)
                                                        .select(u"community_id,space_id"_s)
                                                        .eq(u"id"_s, postId)
                                                        .maybeSingle();
            const QJsonObject post = row.data.toObject();
            // Three parallel lists read by the same index: entry 0 is the community's column,
            // table and data key, entry 1 the space's. A new kind of place needs an entry in each
            // list at the same position.
            const QStringList idColumns{u"community_id"_s, u"space_id"_s};
            const QStringList tables{u"communities"_s, u"spaces"_s};
            const QStringList keys{u"community_name"_s, u"space_name"_s};
            for (qsizetype i = 0; i < idColumns.size(); ++i) {
                const QString id = notifyText(post.value(idColumns.at(i)));
                if (id.isEmpty())
                    continue;
                try {
                    const supabase::PostgrestResponse named =
                        co_await m_requests->from(tables.at(i))
                            .select(u"name"_s)
                            .eq(u"id"_s, id)
                            .maybeSingle();
                    const QJsonValue name = named.data.toObject().value(u"name"_s);
                    // Only a text value is stored, so a row that is gone or has no name leaves the
                    // key out.
                    if (name.isString())
                        data.insert(keys.at(i), name);
                } catch (const std::exception&) {
                }
            }
        } catch (const std::exception&) {
        }
        // The ref is the post even for a mention in a comment; the comment's id is only in the
        // data. Two mentions of one person by the same sender on one post within an hour therefore
        // count as duplicates.
        co_await createNotification(mentionedUserId, senderId, u"mention"_s, postId, data);
        // Reached whenever createNotification returns, also when it held the notification back, so
        // this line does not prove that one was sent.
        qCDebug(lcNotifications).noquote()
            << u"📬 تم إرسال إشعار منشن للمستخدم: "_s + mentionedUserId;
    } catch (const std::exception& e) {
        qCDebug(lcNotifications).noquote()
            << u"⚠️ خطأ في إرسال إشعار المنشن: "_s +
                   ErrorUtils::errorText(e);
    }
}

// Sends one of three notifications, depending on where the post lives: community reaction, space
// reaction or plain like. The post's row supplies the owner, so callers need just the post and the
// reacting user.
QCoro::Task<> NotificationsApi::_sendReactionNotification(QString postId, QString reactingUserId) {
    try {
        // Unlike maybeSingle, single treats a missing row as an error. A deleted post thus jumps
        // to the outer catch and nothing is sent.
        const supabase::PostgrestResponse row = co_await m_requests->from(postsTable)
                                                    .select(u"user_id,community_id,space_id"_s)
                                                    .eq(u"id"_s, postId)
                                                    .single();
        const QJsonObject post = row.data.toObject();
        const QString owner = notifyText(post.value(u"user_id"_s));
        const QString communityId = notifyText(post.value(u"community_id"_s));
        const QString spaceId = notifyText(post.value(u"space_id"_s));
        // The name of a post's place, or the fallback when it has none; none when unreadable.
        auto placeName = [this](QString table, QString id,
                                QString fallback) -> QCoro::Task<std::optional<QString>> {
            try {
                const supabase::PostgrestResponse named = co_await m_requests->from(table)
                                                              .select(u"name"_s)
                                                              .eq(u"id"_s, id)
                                                              .maybeSingle();
                const QString name = notifyText(named.data.toObject().value(u"name"_s));
                co_return name.isEmpty() ? fallback : name;
            } catch (const std::exception&) {
            }
            co_return std::nullopt;
        };
        // The community is tried before the space. An unreadable name does not end the search: the
        // code moves on to the space and finally to the plain like, so the owner still hears of
        // the reaction.
        if (!communityId.isEmpty()) {
            if (const auto name = co_await placeName(u"communities"_s, communityId, u"المجتمع"_s)) {
                // Without a known owner there is nobody to notify, but the place was found, so the
                // return below still stops the later branches from running.
                if (!owner.isEmpty())
                    co_await notifyCommunityReaction(*name, postId, owner, reactingUserId);
                co_return;
            }
        }
        if (!spaceId.isEmpty()) {
            if (const auto name = co_await placeName(u"spaces"_s, spaceId, u"المساحة"_s)) {
                if (!owner.isEmpty())
                    co_await notifySpaceReaction(postId, owner, reactingUserId, *name);
                co_return;
            }
        }
        if (!owner.isEmpty())
            co_await notifyPostLike(reactingUserId, postId, owner);
    } catch (const std::exception& e) {
        qCDebug(lcNotifications).noquote()
            << u"خطأ في إرسال إشعار الإعجاب: "_s + ErrorUtils::errorText(e);
    }
}

// ---- The list ----

NotificationsStream* NotificationsApi::notificationsStream(QObject* parent) {
    return new NotificationsStream(*this, parent);
}

void NotificationsApi::openRowStream(QObject* context, const QString& receiverId,
                                     std::function<void(const QJsonArray&)> onRows,
                                     std::function<void(const QString&)> onError) {
    // The stream is keyed by `id`, limited to the receiver's rows and ordered newest first. Both
    // callbacks are moved in, so the caller's copies must not be used afterwards. An empty
    // `onError` is allowed; the failure is then just logged.
    m_requests->from(notificationsTable)
        .stream({u"id"_s})
        .eq(u"receiver_id"_s, receiverId)
        .order(u"created_at"_s, {.ascending = false})
        .listen(context, std::move(onRows),
                [onError = std::move(onError)](const supabase::BackendError& e) {
                    qCDebug(lcNotifications) << "notifications stream failed:" << e.what();
                    if (onError)
                        onError(ErrorUtils::errorText(e));
                });
}

// Turns raw rows into list items in three steps: pick the usable rows, load their senders'
// profiles in one request, and combine the two. One request for all senders avoids a query per
// row.
QCoro::Task<QList<AppNotification>> NotificationsApi::shapeRows(QJsonArray rows,
                                                                NotificationFeed::Shaping shaping) {
    const QList<QJsonObject> usable = NotificationFeed::usableRows(rows, shaping);
    const QStringList senders = NotificationFeed::senderIds(usable);
    QHash<QString, QJsonObject> profiles;
    // Without senders the request is skipped. If it fails, the map stays empty and the rows are
    // still shaped, so a profile problem does not hide the notifications.
    if (!senders.isEmpty()) {
        try {
            const QString columns = shaping.live ? liveProfileColumns : pageProfileColumns;
            const QJsonArray ids = QJsonArray::fromStringList(senders);
            const supabase::PostgrestResponse answer =
                co_await m_requests->from(profilesTable).select(columns).in(u"id"_s, ids);
            for (const QJsonValue& row : answer.data.toArray()) {
                const QJsonObject profile = row.toObject();
                profiles.insert(notifyText(profile.value(u"id"_s)), profile);
            }
        } catch (const std::exception&) {
        }
    }
    co_return NotificationFeed::shape(usable, profiles, shaping);
}

// Unlike the sending operations, this one throws: without a signed-in user, and also when the
// query fails, since there is no catch. Callers can tell a failed page from an empty one.
QCoro::Task<QList<AppNotification>> NotificationsApi::fetchNotifications(QDateTime before) {
    const auto me = signedInUserId();
    if (!me)
        throw std::runtime_error("no signed-in user");
    // The query asks for rows strictly older than this bound. Passing the time of the oldest row
    // already shown continues after it without returning rows of that same time.
    const QString bound = before.toUTC().toString(Qt::ISODateWithMs);
    const supabase::OrderOptions newestFirst{.ascending = false};
    const supabase::PostgrestResponse answer =
        co_await m_requests->from(notificationsTable)
            .select(u"id,type,ref_id,created_at,read,sender_id,data"_s)
            .eq(u"receiver_id"_s, *me)
            .lt(u"created_at"_s, bound)
            .order(u"created_at"_s, newestFirst)
            .limit(olderPageSize);
    NotificationFeed::Shaping shaping;
    shaping.me = *me;
    const QJsonArray rows = answer.data.toArray();
    co_return co_await shapeRows(rows, shaping);
}

QCoro::Task<QList<AppNotification>> NotificationsApi::fetchOlderNotifications(QDateTime before) {
    co_return co_await fetchNotifications(before.toUTC());
}

// Gives none for a blank id, a missing comment or a failed request. The text "null" in any letter
// case also counts as no post, so it is not passed on as an id.
QCoro::Task<std::optional<QString>> NotificationsApi::fetchCommentPostId(QString commentId) {
    if (commentId.trimmed().isEmpty())
        co_return std::nullopt;
    try {
        const supabase::PostgrestResponse row = co_await m_requests->from(u"comments"_s)
                                                    .select(u"post_id"_s)
                                                    .eq(u"id"_s, commentId.trimmed())
                                                    .maybeSingle();
        const QString post = notifyText(row.data.toObject().value(u"post_id"_s)).trimmed();
        if (!post.isEmpty() && post.compare(u"null"_s, Qt::CaseInsensitive) != 0)
            co_return post;
    } catch (const std::exception&) {
    }
    co_return std::nullopt;
}

// ---- Read state and counts ----

QJsonArray NotificationsApi::itemRowIds(const QString& id) {
    // One list item can stand for several rows, with their ids joined by a bar: "a|b" yields two
    // ids when both parts are uuids. Empty and malformed parts are skipped, so the result may be
    // shorter than the text suggests, or empty.
    QJsonArray ids;
    for (const QString& part : id.split(u'|', Qt::SkipEmptyParts))
        if (const auto row = notifyUuid(part.trimmed()))
            ids.append(*row);
    return ids;
}

// Sets the flag on all rows behind one list item, so a grouped item changes as a whole. Errors are
// logged with the caller's prefix and not passed on. The unread count is not changed here.
QCoro::Task<> NotificationsApi::setRead(QString id, bool read, QString failure) {
    const QJsonArray ids = itemRowIds(id);
    if (ids.isEmpty())
        co_return;
    try {
        const QJsonObject change{{u"read"_s, read}};
        if (ids.size() == 1)
            co_await m_requests->from(notificationsTable)
                .update(change)
                .eq(u"id"_s, ids.first().toString());
        else
            co_await m_requests->from(notificationsTable).update(change).in(u"id"_s, ids);
    } catch (const std::exception& e) {
        qCDebug(lcNotifications).noquote() << failure + ErrorUtils::errorText(e);
    }
}

QCoro::Task<> NotificationsApi::markNotificationRead(QString id) {
    co_await setRead(id, true, u"markNotificationRead failed: "_s);
}

QCoro::Task<> NotificationsApi::setNotificationRead(QString id, bool read) {
    co_await setRead(id, read, u"setNotificationRead failed: "_s);
}

// Throws without a signed-in user and lets backend errors through, unlike markNotificationRead.
// The count is set to zero after the update has succeeded, so a failure leaves the earlier number
// standing.
QCoro::Task<> NotificationsApi::markAllNotificationsRead() {
    const auto me = signedInUserId();
    if (!me)
        throw std::runtime_error("no signed-in user");
    const QJsonObject change{{u"read"_s, true}};
    co_await m_requests->from(notificationsTable).update(change).eq(u"receiver_id"_s, *me);
    m_unreadCount.set(0);
}

// Differs from markAllNotificationsRead in two ways: it returns quietly when nobody is signed in,
// and it updates just the rows that are still unread. A backend error still reaches the caller.
QCoro::Task<> NotificationsApi::markAllAsRead() {
    const auto me = signedInUserId();
    if (!me)
        co_return;
    const QJsonObject change{{u"read"_s, true}};
    co_await m_requests->from(notificationsTable)
        .update(change)
        .eq(u"receiver_id"_s, *me)
        .eq(u"read"_s, false);
    m_unreadCount.set(0);
}

QCoro::Task<int> NotificationsApi::unreadNotificationsCount() {
    const auto me = signedInUserId();
    if (!me)
        throw std::runtime_error("no signed-in user");
    // Unread rows older than the feed's window are left out, so the badge does not count them.
    const QString since = QDateTime::currentDateTimeUtc()
                              .addDays(-NotificationFeed::kWindowDays)
                              .toString(Qt::ISODateWithMs);
    const QJsonArray types = QJsonArray::fromStringList(NotificationFeed::countedTypes());
    // The `or` keeps rows without a sender. In SQL, comparing null with an id is neither true nor
    // false, so the "not me" test alone would drop them. Rows the user sent to themselves are left
    // out.
    const int count = co_await api::countRows(m_requests->from(notificationsTable)
                                                  .select(u"id"_s, api::exactCount())
                                                  .eq(u"receiver_id"_s, *me)
                                                  .eq(u"read"_s, false)
                                                  .or_(u"sender_id.is.null,sender_id.neq."_s + *me)
                                                  .in(u"type"_s, types)
                                                  .gte(u"created_at"_s, since));
    // Published after the query has succeeded; an error leaves the method earlier and the previous
    // count stays.
    m_unreadCount.set(count);
    co_return count;
}

// The backend does the cleaning and the call passes no arguments. Nothing is returned and errors
// end in the log, so callers can start it without handling failure.
QCoro::Task<> NotificationsApi::cleanupDuplicateNotifications() {
    if (!signedInUserId())
        co_return;
    qCDebug(lcNotifications).noquote()
        << u"🧹 بدء تنظيف الإشعارات المكررة..."_s;
    try {
        const supabase::RpcArguments none;
        const supabase::PostgrestResponse answer =
            co_await m_requests->rpc(u"cleanup_duplicate_notifications"_s, none);
        // An answer that is no number converts to 0 and is logged as nothing to clean.
        const qint64 removed = answer.data.toInteger();
        if (removed == 0)
            qCDebug(lcNotifications).noquote() << u"✅ لا توجد إشعارات للتنظيف"_s;
        else
            qCDebug(lcNotifications).noquote()
                << u"✅ تم حذف "_s + QString::number(removed) + u" إشعار مكرر"_s;
    } catch (const std::exception& e) {
        qCDebug(lcNotifications).noquote()
            << u"❌ خطأ في تنظيف الإشعارات المكررة: "_s + ErrorUtils::errorText(e);
    }
}

} // namespace halvio
