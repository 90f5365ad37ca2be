#include "app/chats/message_stream.h"

#include "app/chats/chats_api.h"
#include "app/chats/chats_logging.h"
#include "app/core/error_utils.h"
#include "app/core/json_row.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_stream_builder.h"
#include "platform/ui/spawn.h"

#include <QJsonObject>
#include <QPointer>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
// Reaction changes that come together (several taps, a change and its undo) are read once.
constexpr int kBurstMs = 40;
} // namespace

MessageStream::MessageStream(ChatsApi& api, QString chatId, int limit, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_chatId(std::move(chatId))
    , m_limit(limit) {
    m_burst.setSingleShot(true);
    m_burst.setInterval(kBurstMs);
    connect(&m_burst, &QTimer::timeout, this, [this] { spawn(read(), u"chat messages"_s); });
}

void MessageStream::listen(ListCallback onList, ErrorCallback onError) {
    m_onList = std::move(onList);
    m_onError = std::move(onError);
    supabase::SupabaseClient& client = m_api.client();
    const supabase::OrderOptions newest{.ascending = false};
    // The backend sends each subscriber only rows of its own chats.
    client.from(u"messages"_s)
        .stream({u"id"_s})
        .eq(u"chat_id"_s, m_chatId)
        .order(u"created_at"_s, newest)
        .limit(m_limit)
        .listen(
            this, [this](const QJsonArray& rows) { applyMessageRows(rows); },
            [this](const supabase::BackendError& e) {
                if (m_onError)
                    m_onError(std::make_exception_ptr(e));
            });
    // Reactions carry no chat: the stream is of every chat the user is in, and only the rows of
    // this chat's messages are looked at.
    client.from(u"message_reactions"_s)
        .stream({u"id"_s})
        .order(u"created_at"_s, newest)
        .limit(m_limit)
        .listen(this, [this](const QJsonArray& rows) { applyReactionRows(rows); });
}

void MessageStream::reload() {
    m_burst.stop();
    spawn(read(), u"chat messages"_s);
}

void MessageStream::reactionAnswered(const QString& messageId, const std::optional<QString>& mine,
                                     const QMap<QString, int>& counts) {
    m_answeredAfter.insert(messageId, m_reads);
    // Rows take their reactions from here, a message no read has brought yet too.
    Message& known = m_known[messageId];
    known.id = messageId;
    known.currentUserReaction = mine;
    known.reactionCounts = counts;
}

QList<QString> MessageStream::listedIds() const {
    QList<QString> ids = m_known.keys();
    if (m_rows)
        for (const QJsonValue& row : *m_rows)
            ids.append(row.toObject().value(u"id"_s).toString());
    return ids;
}

bool MessageStream::composeFromRows(QList<Message>& out) const {
    out.clear();
    bool complete = true;
    QHash<QString, std::shared_ptr<const Message>> listed;
    for (const auto& row : membersOf(*m_rows)) {
        if (!row)
            continue;
        std::optional<Message> m = Message::fromRow(row->map());
        if (!m) {
            qCDebug(lcChats) << "unreadable message row skipped";
            continue;
        }
        if (const auto known = m_known.constFind(m->id); known != m_known.constEnd()) {
            m->reactionCounts = known->reactionCounts;
            m->currentUserReaction = known->currentUserReaction;
        }
        listed.insert(m->id, std::make_shared<const Message>(*m));
        out.append(std::move(*m));
    }
    std::reverse(out.begin(), out.end());
    for (Message& m : out) {
        if (!m.replyToId)
            continue;
        if (auto reply = m_replies.value(*m.replyToId))
            m.replyTo = std::move(reply);
        else if (auto inList = listed.value(*m.replyToId))
            m.replyTo = std::move(inList);
        else
            complete = false;
    }
    return complete;
}

void MessageStream::applyMessageRows(const QJsonArray& rows) {
    m_rows = rows;
    m_rowLists.next();
    // Until the opening read answered, the reactions of these rows are not known: it shows
    // them.
    if (!m_readOnce)
        return;
    QList<Message> list;
    const bool complete = composeFromRows(list);
    ++m_rowDeliveries;
    if (m_onList)
        m_onList(list);
    // A reply to a message older than the list: its quote comes with one read.
    if (!complete)
        m_burst.start();
}

void MessageStream::applyReactionRows(const QJsonArray& rows) {
    const QList<QString> ids = listedIds();
    const QSet<QString> ours(ids.cbegin(), ids.cend());
    QHash<QString, QString> mine;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        const QString message = row.value(u"message_id"_s).toString();
        if (!ours.contains(message))
            continue;
        mine.insert(row.value(u"id"_s).toString(), message + u'|' +
                                                       row.value(u"user_id"_s).toString() + u'|' +
                                                       row.value(u"type"_s).toString());
    }
    // The first list may hold a reaction made after the opening read: it is read once more.
    const bool changed = !m_reactionRows || *m_reactionRows != mine;
    m_reactionRows = std::move(mine);
    if (changed)
        m_burst.start();
}

QCoro::Task<> MessageStream::read() {
    QPointer self{this};
    // The opening read and a later one overlap: the first answer shows.
    const Generation::Ticket ticket = m_reads_.next();
    const int serial = ++m_reads;
    const Generation::Ticket rowsBefore = m_rowLists.current();
    try {
        QList<Message> messages = co_await m_api.fetchMessages(m_chatId, m_limit);
        if (!self || !ticket.show())
            co_return;
        for (Message& m : messages) {
            // A reaction answered after this read was sent is newer than what it brings.
            if (const auto answered = m_answeredAfter.constFind(m.id);
                answered != m_answeredAfter.constEnd() && *answered >= serial) {
                if (const auto known = m_known.constFind(m.id); known != m_known.constEnd()) {
                    m.reactionCounts = known->reactionCounts;
                    m.currentUserReaction = known->currentUserReaction;
                }
            } else if (answered != m_answeredAfter.constEnd()) {
                m_answeredAfter.erase(answered);
            }
            m_known.insert(m.id, m);
            if (m.replyTo)
                m_replies.insert(m.replyTo->id, m.replyTo);
        }
        m_readOnce = true;
        // Rows that came while it was on its way are newer than its list.
        QList<Message> list = messages;
        if (m_rows && !rowsBefore.isCurrent())
            composeFromRows(list);
        if (m_onList)
            m_onList(list);
    } catch (const std::exception& e) {
        if (!self || !ticket.isCurrent())
            co_return;
        qCDebug(lcChats) << "chat_messages_stream_error:" << ErrorUtils::errorText(e);
        if (m_onError)
            m_onError(std::current_exception());
    }
}

} // namespace halvio
