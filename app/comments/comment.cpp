/*
 * Makes changed copies of a comment and works out its totals afresh on each call from the replies
 * and reaction counts it holds.
 */
#include "app/comments/comment.h"

namespace halvio {

Comment Comment::copyWith(const Changes& changes) const {
    Comment out = *this;
    if (changes.content)
        out.content = *changes.content;
    if (changes.currentUserReaction)
        out.currentUserReaction = *changes.currentUserReaction;
    if (changes.depth)
        out.depth = *changes.depth;
    if (changes.reactionCounts)
        out.reactionCounts = *changes.reactionCounts;
    if (changes.replies)
        out.replies = *changes.replies;
    return out;
}

// Each direct reply adds one plus its own subtree: two replies, one with three answers, give (1 +
// 0) + (1 + 3) = 5.
int Comment::totalRepliesCount() const {
    int total = 0;
    for (const Comment& reply : replies)
        total += 1 + reply.totalRepliesCount();
    return total;
}

int Comment::likesCount() const {
    return reactionCounts.value(ReactionType::Like, 0);
}

int Comment::totalReactions() const {
    int total = 0;
    for (int n : reactionCounts)
        total += n;
    return total;
}

} // namespace halvio
