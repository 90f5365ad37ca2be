/*
 * Applies a reaction toggle to a copy of a comment, shows the copy, then asks the API to store the
 * toggle. If that call throws, the unaltered comment is shown again and the error becomes the
 * returned message.
 */
#include "app/comments/controls/comment_reaction_saver.h"

#include "app/comments/comments_api.h"
#include "app/core/error_utils.h"

#include <QLoggingCategory>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
Q_LOGGING_CATEGORY(lcCommentReactions, "halvio.comments.reactions")
}

CommentReactionSaver::CommentReactionSaver(CommentsApi& api)
    : m_api(api) {}

Comment CommentReactionSaver::applied(const Comment& comment, ReactionType kind) {
    const ReactionType previous = comment.currentUserReaction;
    QMap<ReactionType, int> counts = comment.reactionCounts;
    const auto lower = [&counts](ReactionType k) {
        // A count that reaches zero loses its key; a missing key reads as 0 and ends the same way.
        const int left = counts.value(k) - 1;
        if (left > 0)
            counts.insert(k, left);
        else
            counts.remove(k);
    };
    ReactionType now = ReactionType::None;
    if (previous != ReactionType::None)
        lower(previous);
    // With Like 3, Love 1 and the viewer on Love, choosing Like gives Like 4 and no Love key;
    // choosing Love again gives Like 3 and no reaction.
    if (kind != ReactionType::None && kind != previous) {
        counts.insert(kind, counts.value(kind) + 1);
        now = kind;
    }
    return comment.copyWith({.currentUserReaction = now, .reactionCounts = counts});
}

QCoro::Task<std::optional<QString>>
CommentReactionSaver::react(Comment comment, ReactionType kind, QObject* context,
                            std::function<void(const Comment&)> show) {
    QPointer<QObject> guard(context);
    const Comment changed = applied(comment, kind);
    if (show)
        show(changed);
    const QString commentId = comment.id;
    std::exception_ptr failure;
    try {
        co_await m_api.toggleCommentReaction(commentId, kind);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return std::nullopt;
    qCDebug(lcCommentReactions) << "reaction not stored:" << ErrorUtils::errorText(failure);
    // The context may have gone during the wait; the message is returned all the same.
    if (guard && show)
        show(comment);
    co_return ErrorUtils::userFriendlyMessage(failure, u"تعذر حفظ التفاعل"_s);
}

} // namespace halvio
