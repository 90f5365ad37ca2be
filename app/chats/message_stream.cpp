#include "app/chats/message_stream.h"

#include "app/chats/chats_api.h"
#include "app/chats/chats_logging.h"
#include "app/core/error_utils.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_stream_builder.h"
#include "platform/ui/spawn.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
// Changes that come together (a message and its trigger's chat update, several reactions) are
// read once.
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
    // The streams' own lists are not used: they only tell that the chat changed. The backend
    // sends each subscriber only rows of its own chats.
    client.from(u"messages"_s)
        .stream({u"id"_s})
        .eq(u"chat_id"_s, m_chatId)
        .order(u"created_at"_s, newest)
        .limit(m_limit)
        .listen(
            this, [this](const QJsonArray&) { m_burst.start(); },
            [this](const supabase::BackendError& e) {
                if (m_onError)
                    m_onError(std::make_exception_ptr(e));
            });
    client.from(u"message_reactions"_s)
        .stream({u"id"_s})
        .order(u"created_at"_s, newest)
        .limit(m_limit)
        .listen(this, [this](const QJsonArray&) { m_burst.start(); });
}

void MessageStream::reload() {
    m_burst.stop();
    spawn(read(), u"chat messages"_s);
}

QCoro::Task<> MessageStream::read() {
    QPointer self{this};
    // The opening read and those of the first live changes overlap: the first answer shows.
    const Generation::Ticket ticket = m_reads_.next();
    ++m_reads;
    try {
        const QList<Message> messages = co_await m_api.fetchMessages(m_chatId, m_limit);
        if (!self || !ticket.show())
            co_return;
        if (m_onList)
            m_onList(messages);
    } catch (const std::exception& e) {
        if (!self || !ticket.isCurrent())
            co_return;
        qCDebug(lcChats) << "chat_messages_stream_error:" << ErrorUtils::errorText(e);
        if (m_onError)
            m_onError(std::current_exception());
    }
}

} // namespace halvio
