#pragma once

#include "app/comments/comment_type.h"
#include "app/reactions/reaction_type.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace halvio {

// One comment on a post with the replies under it. A plain value: a copy owns its replies and
// counts (changing one copy's never shows in another), and a changed comment is made with
// copyWith. Backend rows become comments only in the comment reader (CommentTree).
class Comment {
public:
    QString id;
    QString postId;
    std::optional<QString> parentId; // absent on a top-level comment
    QString userId;
    QString userName;
    QString userAvatar; // empty when none
    QString content;    // may be empty for media, sticker and voice comments
    bool isVerified = false;
    bool isGoldVerified = false;
    QDateTime createdAt;
    CommentType type = CommentType::Text;
    std::optional<QString> mediaUrl;
    std::optional<QString> voiceUrl;
    std::optional<int> voiceDuration; // seconds
    std::optional<QString> linkUrl;
    std::optional<QJsonObject> linkMeta;
    QList<Comment> replies; // direct replies in display order
    // Reactions per kind, in the order of ReactionType; only kinds with a reaction.
    QMap<ReactionType, int> reactionCounts;
    ReactionType currentUserReaction = ReactionType::None;
    int depth = 0; // 0 top-level, the parent's depth + 1 for a reply
    std::optional<QString> replyToUserName;
    int listenCount = 0;

    // What copyWith may replace; every other field is taken over as it is.
    struct Changes {
        std::optional<QString> content{};
        std::optional<ReactionType> currentUserReaction{};
        std::optional<int> depth{};
        std::optional<QMap<ReactionType, int>> reactionCounts{};
        std::optional<QList<Comment>> replies{};
    };
    Comment copyWith(const Changes& changes) const;

    // Comments in the whole subtree below this one.
    int totalRepliesCount() const;
    // The reactions of kind `like` only.
    int likesCount() const;
    // The sum of all reaction counts.
    int totalReactions() const;
};

} // namespace halvio
