#pragma once

#include "app/posts/post.h"
#include "platform/supabase/request_owner.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

// Single posts, the reactions and stats of given posts, and the originals of re-shares. Every
// read goes through the backend's rules (blocks, followers-only posts, anonymity, places).
class PostReadsApi {
public:
    explicit PostReadsApi(supabase::SupabaseClient& client);
    // A view: the same calls with their requests owned by `owner` (a page's reads).
    PostReadsApi(const PostReadsApi& shared, QObject* owner);
    std::unique_ptr<PostReadsApi> ownedBy(QObject* owner) const;

    std::optional<QString> currentUserId() const;

    // Single posts; none when the post does not exist, cannot be read, or a read fails.
    QCoro::Task<std::optional<Post>> getPostByIdWithReactions(QString postId);
    QCoro::Task<std::optional<Post>> fetchPostById(QString postId);
    // One post with its author and place embedded (type from its media); none when absent.
    QCoro::Task<std::optional<Post>> getPostById(QString postId);
    // The post that published the user's current avatar or cover picture, with its reactions.
    QCoro::Task<std::optional<Post>> fetchAvatarPost(QString userId);
    QCoro::Task<std::optional<Post>> fetchCoverPost(QString userId);
    // The posts with their reaction counts, the reader's reaction and saved flags; a failed
    // read leaves them as they were.
    QCoro::Task<QList<Post>> addReactionsAndStats(QList<Post> posts);
    // Gives each re-share whose row lacks its original the original, read in one query.
    QCoro::Task<QList<Post>> linkSharedOriginals(QList<QJsonObject> rows, QList<Post> posts);

    // A posts_feed row as the feed shows it; throws PostFormatError.
    static Post postFromFeedRow(const QJsonObject& row);

private:
    QCoro::Task<std::optional<Post>> fetchProfilePicturePost(QString userId, QString column);

    supabase::SupabaseClient& m_client;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
