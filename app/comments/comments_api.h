#pragma once

#include "app/comments/comment.h"
#include "app/comments/comment_reaction_list.h"
#include "app/comments/comment_stream.h"
#include "app/comments/comment_type.h"
#include "app/comments/hidden_comment.h"
#include "platform/supabase/request_owner.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace halvio {

class CommentStream;
class NotificationsApi;
namespace supabase {
class SupabaseClient;
}

// Where a comment sits: its post and its parent.
struct CommentRef {
    QString id;
    QString postId; // empty when no row up the thread names one
    std::optional<QString> parentId;
};

// The optional parts of a new comment or reply.
struct CommentAttachments {
    std::optional<QString> mediaUrl{};
    std::optional<QString> voiceUrl{};
    std::optional<int> voiceDuration{}; // seconds; stored only with a voice address
};

// Reads and writes of comments and the rows that hang on them. The backend decides who may
// comment, read, change and count; what this class checks first only words the refusal.
class CommentsApi {
public:
    // What other areas do around a write; each may be left empty: the notify steps then go
    // through the notifications API it is handed, the others are skipped (the root fills them
    // all). Failures are logged and never undo the write.
    struct FollowUps {
        // target id, target type, activity kind, extra data
        std::function<QCoro::Task<>(QString, QString, QString, QJsonObject)> logActivity;
        std::function<QCoro::Task<>(QString content, QString postId)> saveHashtags;
        std::function<QCoro::Task<>(QString content, QString postId, QString commentId)>
            saveMentions;
        // sender, post, receiver
        std::function<QCoro::Task<>(QString, QString, QString)> notifyPostComment;
        // sender, post, receiver, space name
        std::function<QCoro::Task<>(QString, QString, QString, QString)> notifySpaceComment;
        // sender, community name, post, receiver
        std::function<QCoro::Task<>(QString, QString, QString, QString)> notifyCommunityComment;
        // receiver, post, sender
        std::function<QCoro::Task<>(QString, QString, QString)> notifyCommentReply;
        // comment, receiver, post, sender
        std::function<QCoro::Task<>(QString, QString, QString, QString)> notifyCommentReaction;
        // Users in a block relation with the reader, either direction (a cached set first).
        std::function<QCoro::Task<QSet<QString>>()> blockedUserIds;
        // The profile cache of the process: a row by user id, and a fetch into it.
        std::function<std::optional<QJsonObject>(QString)> cachedProfile;
        std::function<QCoro::Task<>(QString)> ensureProfileCached;
    };

    // `notifications` (the root's, on the same client) outlives it and its views.
    CommentsApi(supabase::SupabaseClient& client, NotificationsApi& notifications,
                FollowUps followUps = {});
    ~CommentsApi();
    // A page's view: the same calls with their requests owned by `owner`, the follow-ups and
    // the profile reads in flight shared with `shared`.
    CommentsApi(const CommentsApi& shared, QObject* owner);
    std::unique_ptr<CommentsApi> ownedBy(QObject* owner) const;
    CommentsApi(const CommentsApi&) = delete;
    CommentsApi& operator=(const CommentsApi&) = delete;

    std::optional<QString> currentUserId() const;
    supabase::SupabaseClient& client() const { return m_client; }

    // ---- Reading ----

    // The post's comments as a live tree of the newest `window` comments, rebuilt after every
    // change of its rows and their reactions. The stream is a child of `context` and ends
    // with it.
    CommentStream* fetchComments(const QString& postId, QObject* context,
                                 qint64 window = CommentStream::kPage);
    // Ids of the comments the reader hid; empty when signed out or unreadable.
    QCoro::Task<QSet<QString>> getHiddenCommentIds();
    // The comment's post (climbing at most 10 parents when its own row names none); none
    // when there is no such comment or the read fails.
    QCoro::Task<std::optional<CommentRef>> fetchCommentById(QString commentId);

    // One emission of the stream: rows to the tree, with the reads it needs made in batches.
    QCoro::Task<QList<Comment>> buildTree(QString postId, std::optional<QString> readerId,
                                          QJsonArray rows);

    // ---- Writing ----

    // A comment, or a reply when `parentId` is given; every screen writes through here. The
    // new comment's id. Throws UserFacingError when the comment is empty or not allowed,
    // BackendError when the backend refuses it. `rowId`, when given, is the id the row is
    // written under (a later replay of the same comment then cannot add a second one).
    QCoro::Task<QString> createComment(QString content, QString postId, CommentType type,
                                       CommentAttachments attachments = {},
                                       std::optional<QString> parentId = {},
                                       std::optional<QString> rowId = {});
    QCoro::Task<QString> createReply(QString content, QString parentId, QString postId,
                                     CommentType type, CommentAttachments attachments = {});
    // True when the author's text was changed; an empty text changes nothing.
    QCoro::Task<bool> editComment(QString commentId, QString newText);
    // True when the backend removed the author's comment.
    QCoro::Task<bool> deleteComment(QString commentId);
    QCoro::Task<bool> hideComment(QString commentId);
    QCoro::Task<bool> unhideComment(QString commentId);
    // True only when the report was stored.
    QCoro::Task<bool> reportComment(QString commentId, QString reason);
    // The same kind again (or None) removes the reader's reaction; another kind replaces it.
    // Throws when signed out or a backend step fails.
    QCoro::Task<> toggleCommentReaction(QString commentId, ReactionType type);
    // Never fails: an empty list on any error.
    QCoro::Task<CommentReactionList> getCommentReactions(QString commentId);
    // True when this listen was counted (once per user and comment).
    QCoro::Task<bool> recordAudioListen(QString commentId);
    // Newest hiding first; empty on any error.
    QCoro::Task<QList<HiddenComment>> getUserHiddenComments();

    // Whether the signed-in user follows `authorId` (an accepted follow): the relation the
    // backend's "followers" comment rule asks for. False when signed out; throws when the read
    // fails.
    QCoro::Task<bool> followsAuthor(QString authorId);

    // The text kept in the activity log: trimmed, at most 140 characters then "…".
    static QString snippetOf(const QString& content);

private:
    QCoro::Task<> checkCommentPermission(QString postId, QString me);
    QCoro::Task<bool> acceptedFollow(QString follower, QString author);
    QCoro::Task<> runCreateFollowUps(QString me, QString postId, QString commentId, QString content,
                                     std::optional<QString> parentId);
    QCoro::Task<> notifyForComment(QString me, QString postId, std::optional<QString> parentId);
    // The rows of `table` whose `column` is one of `ids`, read in short batches (a long list
    // of ids in one address is refused by servers and proxies). Throws when a batch fails.
    QCoro::Task<QJsonArray> readByIds(QString table, QString columns, QString column,
                                      QStringList ids);
    QCoro::Task<> incrementPostCommentsCount(QString postId);
    QCoro::Task<QList<HiddenComment>> hiddenCommentsByTables(QString me);
    void ensureProfileCachedOnce(const QString& userId);

    supabase::SupabaseClient& m_client;
    FollowUps m_followUps;
    // Profile fetches under way, so one author is fetched once at a time.
    std::shared_ptr<QSet<QString>> m_profileFetches = std::make_shared<QSet<QString>>();
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
