#pragma once

#include "app/posts/post.h"
#include "app/posts/post_reads_api.h"
#include "app/posts/post_views_api.h"
#include "platform/supabase/request_owner.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace halvio {

struct PostsShared;
namespace supabase {
class SupabaseClient;
}

// Pages of posts: the network's newest for the reader, one author's, the saved ones, and the
// newest of the reader's places. What it filters on the device only words what the reader
// sees; the backend's rules decide.
class PostPagesApi {
public:
    // `reads` and `views` lend their calls; this API's requests (theirs included) are its own.
    PostPagesApi(supabase::SupabaseClient& client, PostsShared& shared, const PostReadsApi& reads,
                 const PostViewsApi& views);
    // A view: the same calls with their requests owned by `owner` (a page's reads).
    PostPagesApi(const PostPagesApi& shared, QObject* owner);
    std::unique_ptr<PostPagesApi> ownedBy(QObject* owner) const;

    std::optional<QString> currentUserId() const;

    // The newest posts of the network for the signed-in reader (200 at most).
    QCoro::Task<QList<Post>> fetchPostsPaginatedWithFilter();
    QCoro::Task<QList<Post>> fetchPostsPaginated();
    // The author's own posts outside places, as this reader may see them.
    QCoro::Task<QList<Post>> fetchPostsByUser(QString authorId);
    QCoro::Task<QList<Post>> fetchSavedPosts();
    // The five newest posts of every community and space the user belongs to, community posts
    // first, writers in `blockedUserIds` left out; empty without a user or on any failure.
    QCoro::Task<QList<Post>> fetchCommunityAndSpacePostsForFeed(std::optional<QString> userId,
                                                                QStringList blockedUserIds);

private:
    QCoro::Task<QList<Post>> applyCommentPermissions(QList<Post> posts);
    QCoro::Task<QList<Post>> applyReactions(QList<Post> posts);
    QCoro::Task<QList<Post>> fillPlaceIdentities(QList<Post> posts);
    QCoro::Task<QList<Post>> fillPlaceWriters(QList<Post> posts);

    supabase::SupabaseClient& m_client;
    PostsShared& m_shared;
    // Views of the lent APIs under this one's owner: a page's read ends whole with the page.
    PostReadsApi m_reads;
    PostViewsApi m_views;
    supabase::RequestOwner m_requests;
};

} // namespace halvio
