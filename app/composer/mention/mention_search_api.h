#pragma once

#include "app/composer/mention/mention_user.h"
#include "platform/supabase/request_owner.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

// Who a mention can name: other users whose name holds the query.
class MentionSearchApi {
public:
    // A search as the field calls it: query, at most `limit` users; throws on failure.
    using Search = std::function<QCoro::Task<QList<MentionUser>>(QString query, int limit)>;

    explicit MentionSearchApi(supabase::SupabaseClient& client);

    // Users other than the signed-in one whose name contains the query (literally, any case),
    // by name; an empty query gives the first `limit` of them. Throws on failure.
    QCoro::Task<QList<MentionUser>> searchUsersForMentions(QString query, int limit);

    // A search through this client (which must outlive it).
    static Search searchOf(supabase::SupabaseClient& client);

private:
    supabase::SupabaseClient& m_client;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
