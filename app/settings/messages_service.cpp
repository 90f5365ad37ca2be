/*
 * Sends support messages, reads them back and marks them read, with the requests going through
 * m_requests. After a successful send or a mark that went through, _emitCountAfterSend() asks the
 * backend for the number of new messages and pushes it to the unread stream. The count is queried
 * afresh each time, not adjusted locally. Each operation catches standard exceptions, logs them
 * and returns a fallback, so callers look at the result and need no handler of their own.
 */
#include "app/settings/messages_service.h"

#include "app/settings/settings_logging.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString kTable = u"support_messages"_s;

} // namespace

MessagesService::MessagesService(supabase::SupabaseClient& client)
    : MessagesService(client, Options{}) {}

// m_requests is built by its default initializer from client() and m_options.requestOwner, so
// m_client and m_options must stay declared before it.
MessagesService::MessagesService(supabase::SupabaseClient& client, Options options)
    : m_client(client)
    , m_options(options) {}

QCoro::Task<bool> MessagesService::sendMessage(QString content, QString page, QString senderEmail,
                                               QString senderName) {
    // The row goes through the server's procedure: it alone sets the owner, the time, the
    // sender and the status.
    const QString function = u"send_support_message"_s;
    // An empty e-mail is sent as JSON null; the key itself is still present in the arguments.
    const supabase::RpcArguments args{
        {u"page"_s, page},
        {u"sender_name"_s, senderName},
        {u"sender_email"_s, senderEmail.isEmpty() ? QJsonValue() : QJsonValue(senderEmail)},
        {u"content"_s, content}};
    try {
        co_await m_requests->rpc(function, args);
    } catch (const std::exception& e) {
        qCDebug(lcSettings) << "❌ Failed to send message:" << e.what();
        co_return false;
    }
    const supabase::RequestScope scope = m_requests.scope();
    // The message is stored by now, so the outcome of the count does not affect the result.
    co_await _emitCountAfterSend();
    if (!scope.ended())
        qCDebug(lcSettings) << "ℹ️ sendMessage: emitted unread count after insert";
    co_return true;
}

QCoro::Task<bool> MessagesService::_emitCountAfterSend() {
    // The scope is taken before the wait, so that a count arriving after the scope has ended is
    // dropped instead of pushed to the stream.
    const supabase::RequestScope scope = m_requests.scope();
    const int count = co_await getUnreadMessagesCount();
    if (scope.ended())
        co_return false;
    unreadCountStream().push(count);
    co_return true;
}

QCoro::Task<QList<SpaceMessage>> MessagesService::fetchMessages(QString page) {
    try {
        // The false in the order options asks for descending time, which puts the newest message
        // first.
        const supabase::PostgrestFilterBuilder query =
            m_requests->from(kTable)
                .select()
                .eq(u"page"_s, page)
                .order(u"created_at"_s, supabase::OrderOptions{false, {}, {}});
        const auto resp = co_await query;
        // Malformed rows are left out and counted, so one bad row does not cost the caller the
        // rest of the list.
        int skipped = 0;
        QList<SpaceMessage> list = SpaceMessage::listFromRows(resp.data.toArray(), &skipped);
        if (skipped > 0)
            qCDebug(lcSettings) << "support messages skipped as malformed:" << skipped;
        co_return list;
    } catch (const std::exception& e) {
        qCDebug(lcSettings) << "❌ Failed to fetch messages:" << e.what();
    }
    co_return QList<SpaceMessage>();
}

QCoro::Task<bool> MessagesService::markAsRead(QString id) {
    qCDebug(lcSettings) << "ℹ️ markAsRead: trying to mark" << id << "as read";
    bool changed = false;
    try {
        // The filter on "new" makes the update apply once, and select() makes the backend return
        // the ids it changed. The first call for a new message gets one row back and gives true; a
        // second call matches nothing, gets an empty array and gives false without pushing a
        // count.
        const supabase::PostgrestFilterBuilder query =
            m_requests->from(kTable)
                .update(QJsonObject{{u"status"_s, u"read"_s}})
                .eq(u"id"_s, id)
                .eq(u"status"_s, u"new"_s)
                .select(u"id"_s);
        const auto resp = co_await query;
        changed = !resp.data.toArray().isEmpty();
    } catch (const std::exception& e) {
        qCDebug(lcSettings) << "❌ Failed to mark read:" << e.what();
        co_return false;
    }
    if (!changed) {
        qCDebug(lcSettings) << "ℹ️ markAsRead: no-op for" << id << "(not new)";
        co_return false;
    }
    qCDebug(lcSettings) << "✅ markAsRead: update succeeded for" << id;
    co_await _emitCountAfterSend();
    co_return true;
}

// Unlike markAsRead(), this does not look at the returned rows: with no new messages the result is
// still true and the count is still pushed.
QCoro::Task<bool> MessagesService::markAllAsRead() {
    try {
        const supabase::PostgrestFilterBuilder query =
            m_requests->from(kTable)
                .update(QJsonObject{{u"status"_s, u"read"_s}})
                .eq(u"status"_s, u"new"_s)
                .select(u"id"_s);
        co_await query;
    } catch (const std::exception& e) {
        qCDebug(lcSettings) << "❌ Failed to mark all as read:" << e.what();
        co_return false;
    }
    co_await _emitCountAfterSend();
    co_return true;
}

QCoro::Task<int> MessagesService::getUnreadMessagesCount() {
    try {
        // A head request with an exact count brings back the number of matching rows without the
        // rows themselves.
        supabase::SelectOptions options;
        options.count = supabase::Count::Exact;
        options.head = true;
        const supabase::PostgrestFilterBuilder query =
            m_requests->from(kTable).select(u"id"_s, options).eq(u"status"_s, u"new"_s);
        const auto resp = co_await query;
        const int count = static_cast<int>(resp.count.value_or(0));
        qCDebug(lcSettings) << "ℹ️ getUnreadMessagesCount ->" << count;
        co_return count;
    } catch (const std::exception& e) {
        qCDebug(lcSettings) << "❌ Failed to get unread count:" << e.what();
    }
    co_return 0;
}

QCoro::Task<QHash<QString, MessagesService::SenderProfile>>
MessagesService::fetchSenderProfiles(QStringList senderIds) {
    QHash<QString, SenderProfile> out;
    // Duplicates and empty ids are removed first, so "a", "", "a" asks for "a" alone. If nothing
    // remains, the empty map is returned without a request.
    senderIds.removeDuplicates();
    senderIds.removeAll(QString());
    if (senderIds.isEmpty())
        co_return out;
    try {
        const supabase::PostgrestFilterBuilder query =
            m_requests->from(u"profiles"_s)
                .select(u"id,avatar_url,display_name"_s)
                .in(u"id"_s, QJsonArray::fromStringList(senderIds));
        const auto resp = co_await query;
        for (const QJsonValue& v : resp.data.toArray()) {
            // A row without a text id cannot be keyed and is skipped. A null avatar or name turns
            // into an empty string, and ids the backend does not return are simply absent from the
            // map.
            const QJsonObject row = v.toObject();
            const QString id = row.value(u"id"_s).toString();
            if (id.isEmpty())
                continue;
            out.insert(id, SenderProfile{row.value(u"avatar_url"_s).toString(),
                                         row.value(u"display_name"_s).toString()});
        }
    } catch (const std::exception& e) {
        qCDebug(lcSettings) << "sender profiles not read:" << e.what();
        // Clearing keeps the failure result empty, never a partly filled map.
        out.clear();
    }
    co_return out;
}

} // namespace halvio
