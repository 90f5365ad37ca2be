#pragma once

#include "app/comments/comment.h"
#include "app/comments/comment_type.h"
#include "app/posts/post.h"
#include "app/reactions/reaction_type.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// The list rules of the post's full view and detail page, kept pure so that they can be
// checked without a window: the sort chips, the merge of comments still being sent with the
// live tree, local edits of the tree and the pending copy a send shows at once.
class PostViewRules {
public:
    // The sort chips in their order.
    static const QString& newest();      // "الأحدث"
    static const QString& mostEngaged(); // "الأكثر تفاعلا"
    static const QString& allComments(); // "كل التعليقات"
    static const QString& oldest();      // "الأقدم"
    static QStringList filterLabels();

    // A new list sorted as the chip says (top level only); an unknown label keeps the order.
    static QList<Comment> filterComments(const QList<Comment>& list, const QString& label);

    // Comments shown before the backend stored them carry this id prefix.
    static bool isPendingId(const QString& id);
    // Every pending comment of the tree, depth first.
    static QList<Comment> collectPendingTempComments(const QList<Comment>& list);
    // A comment anywhere in the tree with the same text, author and parent.
    static bool containsEquivalentComment(const QList<Comment>& list, const Comment& pending);
    // The live tree with the held pending comments that have no stored copy in it yet.
    static QList<Comment> mergePendingWithStreamData(const QList<Comment>& fresh,
                                                     const QList<Comment>& held);

    // Appends `reply` to the replies of `parentId` (searched depth first).
    static bool insertReplyLocally(QList<Comment>& list, const QString& parentId,
                                   const Comment& reply);
    // Removes the first comment with that id: the top level first, then depth first below.
    static bool removeCommentByIdRecursive(QList<Comment>& list, const QString& id);
    // Removes every comment with that id at any depth.
    static void removeCommentEverywhere(QList<Comment>& list, const QString& id);
    // The reader's new reaction on the comment: one count moves, the reader's kind is set.
    static bool applyReactionLocally(QList<Comment>& list, const QString& id,
                                     ReactionType reaction);
    // Counts that go down stay in 0 .. 999999.
    static int decreased(int count);

    // The copy shown while a text comment or reply is being sent.
    struct PendingInput {
        QString postId;
        QString userId;           // empty when signed out
        QJsonObject userMetadata; // "name", "avatar_url"
        QString text;
        std::optional<Comment> replyingTo;
        qint64 nowMs = 0;
        QString nameWhenAbsent; // the full view and the detail page word it apart
    };
    static Comment pendingComment(const PendingInput& input);

    // Storage names in the bucket: under the post, by time, with the extension.
    static QString attachmentPath(const QString& postId, qint64 ms, const QString& extension);
    static QString voicePath(const QString& postId, qint64 ms);
    // The text after the last "." of a file name; "bin" without one.
    static QString extensionOf(const QString& fileName);
    // Image or video by the (case-blind) extension, else file.
    static CommentType typeForExtension(const QString& extension);
    // "mm:ss".
    static QString elapsedText(int seconds);
    // The first image address of a post's media: the list's first entry, else the single one.
    static std::optional<QString> firstMediaUrl(const std::optional<QStringList>& mediaUrls,
                                                const std::optional<QString>& mediaUrl);
    // The post's first media address when its media is a picture (not a video, a sound or
    // a live recording): what "save image" and "send in a chat" hand on.
    static std::optional<QString> firstImageUrl(const Post& post);
    // The reader's right to comment as far as the device can tell; none: ask whether the
    // reader follows the author.
    static std::optional<bool> commentRight(const Post& post, const QString& readerId);
};

} // namespace halvio
