#include "app/chats_list/chats_list_stream.h"

#include "app/chats_list/chats_list_api.h"
#include "app/chats_list/chats_list_logging.h"
#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/core/json_row.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_stream_builder.h"
#include "platform/ui/spawn.h"

#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
// Changes the rows cannot tell, coming together (a read mark over many messages), are read once.
constexpr int kChatsBurstMs = 60;
// The newest rows each stream keeps: enough to see every new message of a burst.
constexpr int kMessageWindow = 50;
constexpr int kChatWindow = 20;

const QString kId = u"id"_s;

struct RowChanges {
    QList<QJsonObject> added;
    QList<QPair<QJsonObject, QJsonObject>> changed; // before, after
    bool unreadable = false;                        // a change the rows do not show
};

QDateTime timeOf(const QJsonObject& row, const QString& column) {
    return JsonRow(row).time(column);
}

// What one delivery of a stream ordered by `timeColumn`, newest first, changed against the one
// before it. A row that left the window below its oldest row is not a change.
RowChanges changesOf(const QHash<QString, QJsonObject>& before, const QJsonArray& rows,
                     const QString& timeColumn, int window) {
    RowChanges out;
    QHash<QString, QJsonObject> now;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        now.insert(row.value(kId).toString(), row);
    }
    const auto oldest = [&](const QHash<QString, QJsonObject>& set) {
        QDateTime at;
        for (const QJsonObject& row : set) {
            const QDateTime t = timeOf(row, timeColumn);
            if (!at.isValid() || (t.isValid() && t < at))
                at = t;
        }
        return at;
    };
    const QDateTime oldestBefore = oldest(before);
    const QDateTime oldestNow = oldest(now);
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const auto was = before.constFind(it.key());
        if (was == before.cend()) {
            // A row coming up from below the window: the stream read its page again.
            if (before.size() >= window && timeOf(*it, timeColumn) < oldestBefore)
                out.unreadable = true;
            else
                out.added.append(*it);
        } else if (*was != *it) {
            out.changed.append({*was, *it});
        }
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (now.contains(it.key()))
            continue;
        const bool fellOff = now.size() >= window && timeOf(*it, timeColumn) <= oldestNow;
        if (!fellOff)
            out.unreadable = true;
    }
    // A delivery showing no change: a row beyond the window changed, or the stream read again.
    if (out.added.isEmpty() && out.changed.isEmpty())
        out.unreadable = true;
    return out;
}

QHash<QString, QJsonObject> rowsById(const QJsonArray& rows) {
    QHash<QString, QJsonObject> out;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        out.insert(row.value(kId).toString(), row);
    }
    return out;
}
} // namespace

ChatsListStream::ChatsListStream(ChatsListApi& api, QObject* parent)
    : QObject(parent)
    , m_api(api) {
    m_burst.setSingleShot(true);
    m_burst.setInterval(kChatsBurstMs);
    connect(&m_burst, &QTimer::timeout, this, [this] { spawn(read(), u"chats list"_s); });
    // A message and its chat's new label come on two streams: the page is told once.
    m_delivery.setSingleShot(true);
    m_delivery.setInterval(0);
    connect(&m_delivery, &QTimer::timeout, this, &ChatsListStream::deliver);
}

void ChatsListStream::listen(ListCallback onList, ErrorCallback onError) {
    m_onList = std::move(onList);
    m_onError = std::move(onError);
    m_burst.start();
    supabase::SupabaseClient& client = m_api.client();
    m_me = api::canonicalUserId(client).value_or(QString());
    const supabase::OrderOptions newest{.ascending = false, .nullsFirst = false};
    // The backend sends each subscriber only rows of its own chats.
    client.from(u"chats"_s)
        .stream({kId})
        .order(u"last_message_at"_s, newest)
        .limit(kChatWindow)
        .listen(this, [this](const QJsonArray& rows) { applyChatRows(rows); });
    client.from(u"messages"_s)
        .stream({kId})
        .order(u"created_at"_s, newest)
        .limit(kMessageWindow)
        .listen(this, [this](const QJsonArray& rows) { applyMessageRows(rows); });
    if (!m_me.isEmpty())
        client.from(u"chat_visibility"_s)
            .stream({u"chat_id"_s, u"user_id"_s})
            .eq(u"user_id"_s, m_me)
            .listen(this, [this](const QJsonArray&) { readAgain(); });
}

void ChatsListStream::reload() {
    m_burst.stop();
    spawn(read(), u"chats list"_s);
}

void ChatsListStream::readAgain() {
    m_burst.start();
}

Chat* ChatsListStream::chatOf(const QString& chatId) {
    if (!m_chats)
        return nullptr;
    for (Chat& chat : *m_chats)
        if (chat.id == chatId)
            return &chat;
    return nullptr;
}

void ChatsListStream::applyMessageRows(const QJsonArray& rows) {
    const bool first = !m_messageRows;
    const RowChanges changes =
        first ? RowChanges{} : changesOf(*m_messageRows, rows, u"created_at"_s, kMessageWindow);
    m_messageRows = rowsById(rows);
    // The first delivery may hold a message sent after the opening read; a read that is on its
    // way may or may not hold these rows.
    if (first || changes.unreadable || !changes.changed.isEmpty() || m_readsInFlight > 0 ||
        !m_chats) {
        readAgain();
        return;
    }
    for (const QJsonObject& row : changes.added) {
        if (!applyNewMessage(row)) {
            readAgain();
            return;
        }
    }
    m_delivery.start();
}

void ChatsListStream::applyChatRows(const QJsonArray& rows) {
    const bool first = !m_chatRows;
    const RowChanges changes =
        first ? RowChanges{} : changesOf(*m_chatRows, rows, u"last_message_at"_s, kChatWindow);
    m_chatRows = rowsById(rows);
    if (first || changes.unreadable || m_readsInFlight > 0 || !m_chats) {
        readAgain();
        return;
    }
    QList<QJsonObject> touched = changes.added;
    for (const auto& change : changes.changed)
        touched.append(change.second);
    for (const QJsonObject& row : std::as_const(touched)) {
        if (!applyChatRow(row)) {
            readAgain();
            return;
        }
    }
    m_delivery.start();
}

bool ChatsListStream::applyNewMessage(const QJsonObject& value) {
    const JsonRow row(value);
    Chat* chat = chatOf(row.text(u"chat_id"));
    // The official chat counts its unread messages from the caller's read mark, not per message.
    if (!chat || chat->isOfficial)
        return false;
    const QDateTime at = row.time(u"created_at");
    if (!at.isValid())
        return false;
    const QDateTime readThrough = m_readThrough.value(chat->id);
    if (readThrough.isValid() && at <= readThrough)
        return true; // the last read counted it already
    const bool readAlready = row.has(u"read_at");
    if (row.text(u"receiver_id") == m_me && !readAlready)
        ++chat->unreadCount;
    if (!chat->lastMessageAt || at >= *chat->lastMessageAt) {
        chat->lastMessageAt = at;
        chat->lastMessageIsMine = row.text(u"sender_id") == m_me;
        chat->lastMessageRead = readAlready;
        // The chat's own label comes with its row; a text message is its own label.
        const QString text = row.text(u"content").trimmed();
        if (!text.isEmpty())
            chat->lastMessage = text;
    }
    return true;
}

bool ChatsListStream::applyChatRow(const QJsonObject& value) {
    const JsonRow row(value);
    Chat* chat = chatOf(row.text(kId));
    if (!chat)
        return false;
    const QDateTime at = row.time(u"last_message_at");
    if (at.isValid() && (!chat->lastMessageAt || at >= *chat->lastMessageAt)) {
        chat->lastMessageAt = at;
        chat->lastMessage = row.text(u"last_message");
    }
    return true;
}

void ChatsListStream::deliver() {
    if (!m_chats)
        return;
    // Newest first, as the list is read; chats without a message last.
    std::stable_sort(m_chats->begin(), m_chats->end(), [](const Chat& a, const Chat& b) {
        if (!a.lastMessageAt || !b.lastMessageAt)
            return a.lastMessageAt.has_value() && !b.lastMessageAt.has_value();
        return *a.lastMessageAt > *b.lastMessageAt;
    });
    if (m_onList)
        m_onList(*m_chats);
}

QCoro::Task<> ChatsListStream::read() {
    QPointer self{this};
    // The opening read and those of the first live changes overlap: the first answer shows.
    const Generation::Ticket ticket = m_generation.next();
    ++m_reads;
    ++m_readsInFlight;
    try {
        const QList<Chat> chats = co_await m_api.fetchConversations();
        if (!self)
            co_return;
        --m_readsInFlight;
        if (!ticket.show())
            co_return;
        m_delivery.stop();
        m_chats = chats;
        m_readThrough.clear();
        for (const Chat& chat : chats)
            if (chat.lastMessageAt)
                m_readThrough.insert(chat.id, *chat.lastMessageAt);
        if (m_onList)
            m_onList(chats);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        --m_readsInFlight;
        if (!ticket.isCurrent())
            co_return;
        qCDebug(lcChatsList) << "modern_chats_stream_error: " << ErrorUtils::errorText(e);
        if (m_onError)
            m_onError(std::current_exception());
    }
}

} // namespace halvio
