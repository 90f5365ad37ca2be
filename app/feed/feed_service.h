#pragma once

#include "app/feed/feed_slot.h"

#include <QCoroTask>

#include <optional>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

// Reads pages of the newest posts for the home feed, five rows at a time, from posts_feed. The
// backend leaves out blocked and muted authors, hidden posts and what the reader may not see.
class FeedService {
public:
    static constexpr int kPageSize = 5;
    explicit FeedService(supabase::SupabaseClient& client);
    virtual ~FeedService() = default;

    // The page after `before` (the first page without one). A malformed row is skipped with a
    // debug line; a failed query throws.
    virtual QCoro::Task<FeedPageResult> fetchPage(std::optional<FeedCursor> before,
                                                  int limit = kPageSize);

    // The 33 columns a page names.
    static const QString& columns();

private:
    supabase::SupabaseClient& m_client;
};

} // namespace halvio
