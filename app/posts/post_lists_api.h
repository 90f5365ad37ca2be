#pragma once

#include "app/posts/hidden_post_entry.h"
#include "app/posts/post.h"
#include "app/posts/post_file.h"
#include "app/posts/post_person.h"
#include "app/posts/post_reactor.h"
#include "platform/supabase/request_owner.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

namespace halvio {

class PostViewsApi;
namespace supabase {
class SupabaseClient;
}

// The lists attached to posts: files, mentions, who reacted, and the reader's hidden posts.
class PostListsApi {
public:
    // `views` lends the hidden list kept on this device.
    PostListsApi(supabase::SupabaseClient& client, const PostViewsApi& views);
    // A view: the same calls with their requests owned by `owner` (a page's reads).
    PostListsApi(const PostListsApi& shared, QObject* owner);
    std::unique_ptr<PostListsApi> ownedBy(QObject* owner) const;

    std::optional<QString> currentUserId() const;

    // Empty on failure.
    QCoro::Task<QList<PostFile>> fetchPostFiles(QString postId);
    QCoro::Task<QList<PostPerson>> fetchPostMentions(QString postId);
    // Who reacted, per kind in the order the kinds first occur, newest first within a kind.
    QCoro::Task<QList<QPair<ReactionType, QList<PostPerson>>>>
    getPostReactionDetails(QString postId);
    // The same with the time of each reaction, read in pages of rows and batches of profiles;
    // throws when a read fails (a profile that cannot be read leaves its row nameless).
    QCoro::Task<QList<QPair<ReactionType, QList<PostReactor>>>> fetchPostReactors(QString postId);
    // The reader's hidden posts, newest hide first, then the ids hidden only on this device.
    // Throws "فشل في جلب المنشورات المخفية: …" without a signed-in user.
    QCoro::Task<QList<HiddenPostEntry>> getUserHiddenPosts();

private:
    supabase::SupabaseClient& m_client;
    const PostViewsApi& m_views;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests;
};

} // namespace halvio
