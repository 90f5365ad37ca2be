#pragma once

#include "app/posts/hidden_post_entry.h"
#include "app/posts/post.h"
#include "app/posts/post_file.h"
#include "app/posts/post_person.h"
#include "app/posts/post_reactor.h"
#include "platform/supabase/request_owner.h"
#include "platform/ui/notifier.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace halvio {

class PreferenceStore;
namespace supabase {
class SupabaseClient;
}

// The fields of a new post as the composers give them.
struct NewPost {
    QString content;
    PostType type = PostType::Text;
    PostPrivacy privacy = PostPrivacy::Everyone;
    std::optional<QString> commentPermission{};
    bool isAiContent = false;
    std::optional<QString> mediaUrl{};
    std::optional<QStringList> mediaUrls{};
    std::optional<QString> linkUrl{};
    std::optional<QJsonObject> linkMeta{};
    std::optional<QString> bgColor{};
    std::optional<QString> gradientColors{};
    std::optional<QString> sharedPostId{};
    std::optional<QString> beforeImage{};
    std::optional<QString> afterImage{};
    bool isBeforeAfter = false;
    std::optional<QStringList> sliderImages{};
    bool isSlider = false;
    bool isAnonymous = false;
    std::optional<QString> anonymousName{};
    std::optional<QString> communityId{};
    std::optional<QString> spaceId{};
    // Drawn once per publish and sent with every try: a try whose answer was lost finds the
    // post of the first one instead of making a second.
    std::optional<QString> publishKey{};
};

// Reads and writes of posts and the rows that hang off them. Every read goes through the
// backend's rules (blocks, followers-only posts, anonymity, places); what this class filters
// on the device only words what the reader sees.
class PostsApi {
public:
    // What a post's creation hands on to other areas; each step may be left empty and fails
    // on its own. The same steps run after an insert that needed its retry.
    struct FollowUps {
        // target id, target type, activity kind, extra data
        std::function<QCoro::Task<>(QString, QString, QString, QJsonObject)> logActivity;
        std::function<QCoro::Task<>(QString content, QString postId)> saveHashtags;
        // mentioned user, post id, comment id (may be empty)
        std::function<QCoro::Task<>(QString, QString, QString)> sendMentionNotification;
        // Blocked user ids; the backend already leaves their posts out, this only words it.
        std::function<QCoro::Task<QStringList>()> blockedUserIds;
        // Community ids the reader blocked: their new posts are not announced.
        std::function<QSet<QString>()> blockedCommunityIds;
    };

private:
    // What the API and its views share.
    struct Shared {
        FollowUps followUps;
        Notifier<std::optional<Post>> lastCreatedPostNotifier;
        Notifier<int> postsRefreshNotifier{0};
        qint64 postsServerTimeOffsetMs = 0;
    };
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();

public:
    PostsApi(supabase::SupabaseClient& client, PreferenceStore* preferences = nullptr);
    // A view: the same calls with their requests owned by `owner` (a page's reads), sharing
    // the follow-ups, the notifiers and the clock offset with `shared`.
    PostsApi(const PostsApi& shared, QObject* owner);
    std::unique_ptr<PostsApi> ownedBy(QObject* owner) const;

    FollowUps& followUps = m_shared->followUps;

    // The last post this process created, and a counter that screens reload on.
    Notifier<std::optional<Post>>& lastCreatedPostNotifier = m_shared->lastCreatedPostNotifier;
    Notifier<int>& postsRefreshNotifier = m_shared->postsRefreshNotifier;
    // Server clock minus device clock, learnt from the last insert.
    qint64& postsServerTimeOffsetMs = m_shared->postsServerTimeOffsetMs;

    std::optional<QString> currentUserId() const;

    // Single posts; none when the post does not exist, cannot be read, or a read fails.
    QCoro::Task<std::optional<Post>> getPostByIdWithReactions(QString postId);
    QCoro::Task<std::optional<Post>> fetchPostById(QString postId);

    // The newest posts of the network for the signed-in reader (200 at most).
    QCoro::Task<QList<Post>> fetchPostsPaginatedWithFilter();
    QCoro::Task<QList<Post>> fetchPostsPaginated();
    // The author's own posts outside places, as this reader may see them.
    QCoro::Task<QList<Post>> fetchPostsByUser(QString authorId);
    QCoro::Task<QList<Post>> fetchSavedPosts();
    // One post with its author and place embedded (type from its media); none when absent.
    QCoro::Task<std::optional<Post>> getPostById(QString postId);
    // The post that published the user's current avatar or cover picture, with its reactions.
    QCoro::Task<std::optional<Post>> fetchAvatarPost(QString userId);
    QCoro::Task<std::optional<Post>> fetchCoverPost(QString userId);
    // The posts with their reaction counts, the reader's reaction and saved flags; a failed
    // read leaves them as they were.
    QCoro::Task<QList<Post>> addReactionsAndStats(QList<Post> posts);
    // The five newest posts of every community and space the user belongs to, community posts
    // first, writers in `blockedUserIds` left out; empty without a user or on any failure.
    QCoro::Task<QList<Post>> fetchCommunityAndSpacePostsForFeed(std::optional<QString> userId,
                                                                QStringList blockedUserIds);
    QCoro::Task<QSet<QString>> getUserHiddenPostIds();

    // Gives each re-share whose row lacks its original the original, read in one query.
    QCoro::Task<QList<Post>> linkSharedOriginals(QList<QJsonObject> rows, QList<Post> posts);

    // Writes. createPost and createPostAndReturnId throw UserFacing-style messages on failure.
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
    QCoro::Task<bool> setPostReaction(QString postId, int reactionId, QString reactionText);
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

    // Views, hides and feed events.
    QCoro::Task<bool> recordPostView(QString postId);
    QCoro::Task<> hidePostPermanently(QString postId);
    QCoro::Task<> unhidePostPermanently(QString postId);
    QCoro::Task<> trackFeedEvent(QString eventKey, QJsonObject meta);

    // Lists attached to posts; empty on failure.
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

    // The device's hidden list of the signed-in user (or of nobody).
    QStringList localHiddenPostIds() const;

    // A posts_feed row as the feed shows it; throws PostFormatError.
    static Post postFromFeedRow(const QJsonObject& row);

private:
    QCoro::Task<> broadcastCreatedPost(std::optional<QDateTime> createdAt, QJsonObject row,
                                       QString postId);
    QCoro::Task<> runCreateFollowUps(QString postId, NewPost post);
    // The other users the "@name" tokens of a text name, one profile each.
    QCoro::Task<QStringList> mentionedIdsInText(QString text);
    void logCreation(const QString& postId, const NewPost& post);
    QCoro::Task<QList<Post>> applyCommentPermissions(QList<Post> posts);
    QCoro::Task<QList<Post>> applyReactions(QList<Post> posts);
    QCoro::Task<QList<Post>> fillPlaceIdentities(QList<Post> posts);
    QCoro::Task<QList<Post>> fillPlaceWriters(QList<Post> posts);
    QCoro::Task<std::optional<Post>> fetchProfilePicturePost(QString userId, QString column);
    QString localHiddenKey() const;

    supabase::SupabaseClient& m_client;
    PreferenceStore* m_preferences;
    // Work started without waiting (the created-post announcement) checks this after each
    // wait: the API may be gone by then.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
