#pragma once

#include "app/posts/post.h"
#include "platform/supabase/request_owner.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace halvio {

class PostReadsApi;
namespace supabase {
class SupabaseClient;
}

// Reads the posts the moments tab shows: those with something to look at (media, a coloured
// background, a space or community of origin, a re-share), newest first, from posts_feed, which
// already leaves out what the reader may not see (audience, pending or private places, blocks,
// hidden posts, mutes) and the authors of anonymous posts.
class MomentsService {
public:
    // At most this many rows are read for one page.
    static constexpr int kMaxWindow = 200;

    struct Hooks {
        // Authors the reader blocked, for the originals of re-shares; unset: none.
        std::function<QSet<QString>()> blockedUsers;
        // Links each re-share to its original; unset: re-shares show without it.
        PostReadsApi* posts = nullptr;
    };

    MomentsService(supabase::SupabaseClient& client, QObject* owner);
    MomentsService(supabase::SupabaseClient& client, QObject* owner, Hooks hooks);
    virtual ~MomentsService() = default;

    // Up to `limit` moments older than `before` (the newest without it), with their reaction
    // counts and the reader's reaction. The window read is 3 × limit rows (200 at most), so a
    // page can be shorter than `limit` though older moments exist. A malformed row is skipped;
    // a failed main or reactions read throws.
    virtual QCoro::Task<QList<Post>> fetchImagePosts(int limit,
                                                     std::optional<QDateTime> before = {});

    // Whether a row read from posts_feed counts as a moment.
    static bool isMomentRow(const QJsonObject& row);
    // The window read for a page of `limit`.
    static int windowFor(int limit);

private:
    supabase::SupabaseClient& m_client;
    supabase::RequestOwner m_requests;
    Hooks m_hooks;
    // Expires with the service: the re-share linking runs on another API's requests, which
    // may outlive it.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

} // namespace halvio
