/*
 * Sends, lists, marks and deletes staff messages through Supabase, and signs the addresses of
 * stored media. Messages and read states lie in two tables; getUserSystemMessages joins them, and
 * both the unread count and marking all as read build on its result. Standard exceptions from the
 * requests are caught here and become false, an empty list or nullopt, so an empty list can also
 * mean a failed request. A stored message is followed by a fresh count through unreadCountChanged.
 */
#include "app/notifications/system_messages_service.h"

#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/notifications/notifications_logging.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/storage_file_api.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QPointer>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString messagesTable = u"system_messages"_s;
const QString readsTable = u"system_message_reads"_s;

void logFailure(const QString& prefix, const std::exception& e) {
    qCDebug(lcNotifications).noquote() << prefix + ErrorUtils::errorText(e);
}

} // namespace

SystemMessagesService::SystemMessagesService(supabase::SupabaseClient& client, QObject* parent)
    : QObject(parent)
    , m_client(client) {}

std::optional<QString> SystemMessagesService::signedInUserId() const {
    return api::canonicalUserId(m_client);
}

QString SystemMessagesService::_getShortContent(const QString& text) {
    return text.size() > 100 ? text.left(100) + u"..."_s : text;
}

// The row is written by a database function, and the message counts as sent only when the answer
// carries a non-empty id. An unset target goes out as null, which getUserSystemMessages reads as
// addressed to everyone.
QCoro::Task<bool> SystemMessagesService::sendSystemMessage(QString content, QString senderName,
                                                           std::optional<QString> targetUserId,
                                                           QString title, QString type,
                                                           std::optional<QString> senderAvatar,
                                                           std::optional<QJsonObject> metadata) {
    QPointer self{this};
    try {
        supabase::RpcArguments args;
        args.add(u"p_title"_s, title);
        args.add(u"p_content"_s, content);
        args.add(u"p_type"_s, type);
        args.add(u"p_target_user_id"_s, targetUserId ? QJsonValue(*targetUserId) : QJsonValue());
        args.add(u"p_sender_name"_s, senderName);
        args.add(u"p_sender_avatar"_s, senderAvatar ? QJsonValue(*senderAvatar) : QJsonValue());
        args.add(u"p_metadata"_s, metadata ? QJsonValue(*metadata) : QJsonValue());
        const supabase::PostgrestResponse stored =
            co_await m_requests->rpc(u"send_system_message"_s, args);
        const QString id = stored.data.toObject().value(u"id"_s).toString();
        if (id.isEmpty()) {
            qCDebug(lcNotifications) << "system message not stored";
            co_return false;
        }
    } catch (const std::exception& e) {
        logFailure(u"خطأ في إرسال رسالة النظام: "_s, e);
        co_return false;
    }
    // The message is stored by now, so the result is true even when the service is gone; only the
    // count is skipped.
    if (self)
        co_await _emitUnreadCount();
    co_return true;
}

QCoro::Task<bool> SystemMessagesService::sendMessageToUser(QString content, QString title,
                                                           QString type, QString userId) {
    co_return co_await sendSystemMessage(content, staffName, userId, title, type, std::nullopt,
                                         std::nullopt);
}

// Passing no target is what makes it a message to all.
QCoro::Task<bool> SystemMessagesService::sendAnnouncementToAll(QString content, QString title) {
    co_return co_await sendSystemMessage(content, staffName, std::nullopt, title, u"announcement"_s,
                                         std::nullopt, std::nullopt);
}

// Returns, newest first, the messages without a target and those for the signed-in user. Without a
// signed-in user the list is empty and no request is made.
QCoro::Task<QList<SystemMessage>> SystemMessagesService::getUserSystemMessages() {
    QList<SystemMessage> out;
    const auto me = signedInUserId();
    if (!me)
        co_return out;
    try {
        // The embedded read rows are the user's own: the backend lets no one read another's.
        const supabase::OrderOptions newestFirst{.ascending = false};
        const supabase::PostgrestResponse rows =
            co_await m_requests->from(messagesTable)
                .select(u"*,system_message_reads(is_read)"_s)
                .or_(u"target_user_id.is.null,target_user_id.eq."_s + *me)
                .order(u"created_at"_s, newestFirst);
        // One time for the whole batch, so rows without a valid time all get the same one.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const QJsonValue& v : rows.data.toArray()) {
            QJsonObject row = v.toObject();
            const QJsonArray reads = row.value(u"system_message_reads"_s).toArray();
            // Folds the embedded rows into the flat is_read that fromJson expects: [] gives false,
            // [{"is_read": true}] gives true. A message without a read row therefore counts as
            // unread.
            row.insert(u"is_read"_s,
                       !reads.isEmpty() && reads.first().toObject().value(u"is_read"_s).toBool());
            row.remove(u"system_message_reads"_s);
            out.append(SystemMessage::fromJson(row, now));
        }
    } catch (const std::exception& e) {
        logFailure(u"خطأ في جلب رسائل النظام: "_s, e);
        // Drops rows already converted, so a caller gets the whole list or none of it.
        out.clear();
    }
    co_return out;
}

// Loads the full list to count it, so each call costs that request; a failed load counts as 0.
QCoro::Task<int> SystemMessagesService::getUnreadMessagesCount() {
    const QList<SystemMessage> messages = co_await getUserSystemMessages();
    int unread = 0;
    for (const SystemMessage& m : messages)
        unread += m.isRead ? 0 : 1;
    co_return unread;
}

QCoro::Task<> SystemMessagesService::_emitUnreadCount() {
    QPointer self{this};
    const int count = co_await getUnreadMessagesCount();
    if (self)
        Q_EMIT unreadCountChanged(count);
}

QCoro::Task<bool> SystemMessagesService::markMessageAsRead(QString messageId) {
    const auto me = signedInUserId();
    if (!me)
        co_return false;
    try {
        const QJsonObject row{
            {u"message_id"_s, messageId},
            {u"user_id"_s, *me},
            {u"is_read"_s, true},
            {u"read_at"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
        // Names the pair that identifies a read row: marking the same message again updates that
        // row with a new read_at instead of adding a second.
        supabase::UpsertOptions onePerUser;
        onePerUser.onConflict = u"message_id,user_id"_s;
        co_await m_requests->from(readsTable).upsert(row, onePerUser);
    } catch (const std::exception& e) {
        logFailure(u"خطأ في تمييز الرسالة كمقروءة: "_s, e);
        co_return false;
    }
    co_return true;
}

// Marks one message at a time and stops at the first failure; those marked before it stay marked.
// With three unread and the second failing, one is marked, the third is not tried and the result
// is false.
QCoro::Task<bool> SystemMessagesService::markAllMessagesAsRead() {
    if (!signedInUserId())
        co_return false;
    const QList<SystemMessage> messages = co_await getUserSystemMessages();
    for (const SystemMessage& m : messages) {
        if (m.isRead)
            continue;
        if (!co_await markMessageAsRead(m.id)) {
            qCDebug(lcNotifications).noquote() << u"خطأ في تمييز جميع الرسائل كمقروءة: "_s + m.id;
            co_return false;
        }
    }
    co_return true;
}

// No signed-in user, a missing profile row, a value other than true and a failed request all
// answer false.
QCoro::Task<bool> SystemMessagesService::isAdministrator() {
    const auto me = signedInUserId();
    if (!me)
        co_return false;
    try {
        const supabase::PostgrestResponse row = co_await m_requests->from(u"profiles"_s)
                                                    .select(u"is_admin"_s)
                                                    .eq(u"id"_s, *me)
                                                    .maybeSingle();
        co_return row.data.toObject().value(u"is_admin"_s).toBool();
    } catch (const std::exception&) {
    }
    co_return false;
}

// Sets no target filter and does not join the read rows as getUserSystemMessages does, so it is no
// source for a user's read state.
QCoro::Task<QList<SystemMessage>> SystemMessagesService::getAllSystemMessages() {
    QList<SystemMessage> out;
    try {
        const supabase::OrderOptions newestFirst{.ascending = false};
        const supabase::PostgrestResponse rows = co_await m_requests->from(messagesTable)
                                                     .select(u"*"_s)
                                                     .order(u"created_at"_s, newestFirst);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const QJsonValue& v : rows.data.toArray())
            out.append(SystemMessage::fromJson(v.toObject(), now));
    } catch (const std::exception& e) {
        logFailure(u"خطأ في جلب جميع رسائل النظام: "_s, e);
        out.clear();
    }
    co_return out;
}

// The four keys are there even at zero. Other types count only in the total: two welcome, one
// update and one general message give total 4, welcome 2, announcements 0 and updates 1.
QCoro::Task<QHash<QString, int>> SystemMessagesService::getMessagesStats() {
    const QList<SystemMessage> all = co_await getAllSystemMessages();
    QHash<QString, int> stats{
        {u"total"_s, 0}, {u"welcome"_s, 0}, {u"announcements"_s, 0}, {u"updates"_s, 0}};
    for (const SystemMessage& m : all) {
        ++stats[u"total"_s];
        if (m.type == u"welcome")
            ++stats[u"welcome"_s];
        else if (m.type == u"announcement")
            ++stats[u"announcements"_s];
        else if (m.type == u"update")
            ++stats[u"updates"_s];
    }
    co_return stats;
}

// True only when the database function answers with JSON true; another answer or a failure gives
// false.
QCoro::Task<bool> SystemMessagesService::deleteSystemMessage(QString id) {
    try {
        supabase::RpcArguments args;
        args.add(u"p_id"_s, id);
        const supabase::PostgrestResponse answer =
            co_await m_requests->rpc(u"delete_system_message"_s, args);
        co_return answer.data.toBool();
    } catch (const std::exception& e) {
        logFailure(u"خطأ في حذف رسالة النظام: "_s, e);
    }
    co_return false;
}

QCoro::Task<std::optional<QString>>
SystemMessagesService::createOfficialUpdateSignedUrl(QString bucket, QString path, int expiresIn) {
    try {
        const supabase::UrlOptions plain;
        // An empty bucket name falls back to the same default that SystemMessagesPage::mediaOf
        // uses when the key is absent.
        const QString where = bucket.isEmpty() ? u"official_updates"_s : bucket;
        const supabase::StorageFileApi files = m_requests->bucket(where);
        const QString url = co_await files.createSignedUrl(path, expiresIn, plain);
        // An empty address counts as a failure too and ends as nullopt, which leaves the page's
        // earlier address in place.
        if (!url.isEmpty())
            co_return url;
    } catch (const std::exception& e) {
        logFailure(u"signing "_s + path + u" failed: "_s, e);
    }
    co_return std::nullopt;
}

} // namespace halvio
