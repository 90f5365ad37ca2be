#include "app/chats_list/chats_list_stream.h"

#include "app/chats_list/chats_list_api.h"
#include "app/chats_list/chats_list_logging.h"
#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_stream_builder.h"
#include "platform/ui/spawn.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
// A message and its trigger's chat update come together: one read for both.
constexpr int kChatsBurstMs = 60;
} // namespace

ChatsListStream::ChatsListStream(ChatsListApi& api, QObject* parent)
    : QObject(parent)
    , m_api(api) {
    m_burst.setSingleShot(true);
    m_burst.setInterval(kChatsBurstMs);
    connect(&m_burst, &QTimer::timeout, this, [this] { spawn(read(), u"chats list"_s); });
}

void ChatsListStream::listen(ListCallback onList, ErrorCallback onError) {
    m_onList = std::move(onList);
    m_onError = std::move(onError);
    m_burst.start();
    supabase::SupabaseClient& client = m_api.client();
    // The streams' own rows are not used: they only say that something changed. The backend
    // sends each subscriber only rows of its own chats.
    const auto poke = [this](const QJsonArray&) { m_burst.start(); };
    client.from(u"chats"_s).stream({u"id"_s}).limit(1).listen(this, poke);
    client.from(u"messages"_s).stream({u"id"_s}).limit(1).listen(this, poke);
    if (const auto me = api::canonicalUserId(client))
        client.from(u"chat_visibility"_s)
            .stream({u"chat_id"_s, u"user_id"_s})
            .eq(u"user_id"_s, *me)
            .listen(this, poke);
}

void ChatsListStream::reload() {
    m_burst.stop();
    spawn(read(), u"chats list"_s);
}

QCoro::Task<> ChatsListStream::read() {
    QPointer self{this};
    // The opening read and those of the first live changes overlap: the first answer shows.
    const Generation::Ticket ticket = m_generation.next();
    ++m_reads;
    try {
        const QList<Chat> chats = co_await m_api.fetchConversations();
        if (!self || !ticket.show())
            co_return;
        if (m_onList)
            m_onList(chats);
    } catch (const std::exception& e) {
        if (!self || !ticket.isCurrent())
            co_return;
        qCDebug(lcChatsList) << "modern_chats_stream_error: " << ErrorUtils::errorText(e);
        if (m_onError)
            m_onError(std::current_exception());
    }
}

} // namespace halvio
