#pragma once

#include "app/reactions/reaction_model.h"
#include "platform/supabase/request_owner.h"

#include <QCoroTask>
#include <QList>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

// Loads the feeling and activity catalogue. Keeps nothing between calls: every call reads
// the table again.
class ReactionService {
public:
    explicit ReactionService(supabase::SupabaseClient& client);

    // The entries in display order: the table's rows by id; the 75 built-in entries when the
    // table is empty; the 8 fallback entries when it cannot be read or a row cannot be mapped.
    // Never fails.
    QCoro::Task<QList<ReactionModel>> fetchCatalog();

    // What a post's own feeling shows, from its stored id and text: the catalogue entry of that
    // id, or of that title when there is no id; an entry of category "unknown" without icon when
    // none matches. The shown title is the stored text when there is one.
    static std::optional<ReactionModel> feelingOf(const QList<ReactionModel>& catalogue,
                                                  std::optional<int> id,
                                                  std::optional<QString> text);

    static QList<ReactionModel> builtInCatalog();
    static QList<ReactionModel> fallbackCatalog();

private:
    supabase::SupabaseClient& m_client;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
