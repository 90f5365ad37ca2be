#pragma once

#include "app/posts/post.h"
#include "platform/supabase/request_owner.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace halvio {

struct PostsShared;
namespace supabase {
class SupabaseClient;
}

// The reader's writes on existing posts: reactions, saves, reports, the author's edits, pins
// and deletes, watch later and hiding an author's posts.
class PostWritesApi {
public:
    PostWritesApi(supabase::SupabaseClient& client, PostsShared& shared);
    // A view: the same calls with their requests owned by `owner` (a page's writes).
    PostWritesApi(const PostWritesApi& shared, QObject* owner);
    std::unique_ptr<PostWritesApi> ownedBy(QObject* owner) const;

    std::optional<QString> currentUserId() const;

    QCoro::Task<> toggleReaction(QString postId, ReactionType reaction);
    QCoro::Task<> toggleSavePost(QString postId);
    QCoro::Task<> setPostSaved(QString postId, bool saved);
    QCoro::Task<bool> reportPost(QString postId, QString reason,
                                 std::optional<QString> description);
    QCoro::Task<> updatePostCommentPermission(QString postId, QString permission);
    QCoro::Task<> updatePostContent(QString postId, QString text);
    // Pins or unpins the reader's own post (is_pinned, else the older pinned column); the
    // state the backend keeps afterwards. Throws when neither write went through.
    QCoro::Task<bool> setPostPinned(QString postId, bool pinned);
    // The reader's watch-later list, kept apart from saved posts. The toggle answers the new
    // membership and throws on failure.
    QCoro::Task<bool> isInWatchLater(QString postId);
    QCoro::Task<bool> toggleWatchLater(QString postId);
    // Hides the author's posts from the reader for `days` days, or until undone when none;
    // throws on failure.
    QCoro::Task<> hideAuthorPosts(QString authorId, std::optional<int> days);
    QCoro::Task<> deletePost(QString postId);

private:
    supabase::SupabaseClient& m_client;
    PostsShared& m_shared;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests;
};

} // namespace halvio
