/*
 * Turns a typed query into one request on the profiles table and its rows into users. searchOf()
 * wraps this in a plain function, so that a field needs to know nothing of the client.
 */
#include "app/composer/mention/mention_search_api.h"

#include "app/composer/mention/mention_rules.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/postgrest_filter_builder.h"
#include "platform/supabase/supabase_client.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace halvio {

MentionSearchApi::MentionSearchApi(supabase::SupabaseClient& client)
    : m_client(client) {}

QCoro::Task<QList<MentionUser>> MentionSearchApi::searchUsersForMentions(QString query, int limit) {
    supabase::PostgrestFilterBuilder request = m_requests->from(u"profiles"_s)
                                                   .select(u"id,name,username,avatar_url"_s)
                                                   .order(u"name"_s, {.ascending = true})
                                                   .limit(limit);
    const auto session = m_client.auth().currentSession();
    // Without a session there is no own profile to leave out.
    if (session && !session->user.id.isEmpty())
        request.neq(u"id"_s, session->user.id);
    const QString trimmed = query.trimmed();
    // A query of spaces alone sets no name condition.
    if (!trimmed.isEmpty())
        request.ilike(u"name"_s, mention_rules::containsPattern(trimmed));
    const auto response = co_await request;
    co_return MentionUser::listFromRows(response.data);
}

MentionSearchApi::Search MentionSearchApi::searchOf(supabase::SupabaseClient& client) {
    auto api = std::make_shared<MentionSearchApi>(client);
    // The function shares ownership of the api object, but a running search refers to it only by a
    // plain pointer. A caller therefore keeps a copy of the function until its task has ended.
    return [api](QString query, int limit) -> QCoro::Task<QList<MentionUser>> {
        return api->searchUsersForMentions(std::move(query), limit);
    };
}

} // namespace halvio
