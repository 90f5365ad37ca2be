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

    static QList<ReactionModel> builtInCatalog();
    static QList<ReactionModel> fallbackCatalog();

private:
    supabase::SupabaseClient& m_client;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
