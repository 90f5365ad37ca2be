#pragma once

#include "app/comments/comment.h"
#include "app/reactions/reaction_type.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace halvio {

class CommentsApi;

// What an owner of a comment list does with a reaction button's report: show the change at
// once, store it, and put the comment back as it was when the backend refuses.
class CommentReactionSaver {
public:
    explicit CommentReactionSaver(CommentsApi& api);

    // The comment as the stored toggle leaves it: the same kind again or `none` removes the
    // viewer's reaction, another kind replaces it, and a first kind adds one.
    static Comment applied(const Comment& comment, ReactionType kind);

    // Shows `applied(comment, kind)` through `show`, stores the reaction and, when that fails,
    // shows `comment` again. The message to show for the failure; none when stored. Nothing
    // is shown once `context` is gone.
    QCoro::Task<std::optional<QString>> react(Comment comment, ReactionType kind, QObject* context,
                                              std::function<void(const Comment&)> show);

private:
    CommentsApi& m_api;
};

} // namespace halvio
