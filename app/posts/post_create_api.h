#pragma once

#include "app/posts/new_post.h"
#include "app/posts/post.h"
#include "app/posts/post_reads_api.h"
#include "app/posts/posts_shared.h"
#include "platform/supabase/request_owner.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

// Creating posts and stories, and the mentions and feeling a new post carries. A created post
// is announced through the shared notifiers and handed to the follow-ups.
class PostCreateApi {
public:
    // `reads` lends the read-back of a created post; its requests here are this API's own.
    PostCreateApi(supabase::SupabaseClient& client, PostsShared& shared, const PostReadsApi& reads);
    // A view: the same calls with their requests owned by `owner` (a page's writes).
    PostCreateApi(const PostCreateApi& shared, QObject* owner);
    std::unique_ptr<PostCreateApi> ownedBy(QObject* owner) const;

    // The shared pieces of the root's posts APIs, as the other writers of posts reach them.
    PostsShared::FollowUps& followUps;
    Notifier<std::optional<Post>>& lastCreatedPostNotifier;
    Notifier<int>& postsRefreshNotifier;
    qint64& postsServerTimeOffsetMs;

    std::optional<QString> currentUserId() const;

    // createPost and createPostAndReturnId throw UserFacing-style messages on failure.
    QCoro::Task<> createPost(QString content, PostType type, std::optional<QString> mediaUrl = {},
                             std::optional<QStringList> mediaUrls = {});
    QCoro::Task<QString> createPostAndReturnId(NewPost post);
    // The caller's post made with `publishKey`; none when there is none.
    QCoro::Task<std::optional<QString>> postIdForPublishKey(QString publishKey);
    QCoro::Task<> saveMentionsFromText(QString text, QString postId, QString commentId = {});
    QCoro::Task<> createPostMentions(QStringList mentionedIds, QString postId);
    // Mentions of the signed-in user's anonymous post: rows and notifications that name no
    // sender (the backend checks the post is the caller's and anonymous). Soft: logs failures.
    QCoro::Task<> createAnonymousPostMentions(QStringList mentionedIds, QString postId);
    // A 24-hour story of the uploaded picture or video; its id. Throws on failure.
    QCoro::Task<QString> createStoryAndReturnId(QString mediaAddress);
    // The signed-in user's choice of who sees new posts; everyone when unreadable.
    QCoro::Task<PostPrivacy> postVisibilitySetting();
    // The feeling of the reader's own new post.
    QCoro::Task<bool> setPostReaction(QString postId, int reactionId, QString reactionText);

private:
    QCoro::Task<> broadcastCreatedPost(std::optional<QDateTime> createdAt, QJsonObject row,
                                       QString postId);
    QCoro::Task<> runCreateFollowUps(QString postId, NewPost post);
    // The other users the "@name" tokens of a text name, one profile each.
    QCoro::Task<QStringList> mentionedIdsInText(QString text);
    void logCreation(const QString& postId, const NewPost& post);

    supabase::SupabaseClient& m_client;
    PostsShared& m_shared;
    PostReadsApi m_reads;
    // Work started without waiting (the created-post announcement) checks this after each
    // wait: the API may be gone by then.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
    supabase::RequestOwner m_requests;
};

} // namespace halvio
