#pragma once

#include "app/comments/comment.h"
#include "app/reactions/reaction_type.h"

#include <QString>

#include <functional>

namespace halvio {

// What a row of the comment list reports to the screen that holds the tree. An empty handler
// means the row does not offer that action.
struct CommentHandlers {
    std::function<void(const Comment&)> reply;
    // The reader's new kind; None takes their reaction back.
    std::function<void(const Comment&, ReactionType)> react;
    // The comment leaves the list (deleted, hidden, its author blocked) before the backend
    // is asked.
    std::function<void(const QString& commentId)> deleted;
    // The backend refused what `deleted` announced: the comment goes back.
    std::function<void(const Comment& comment)> restored;
    // After the row saved the comment's new text (again with the old text when refused).
    std::function<void(const QString& commentId, const QString& text)> edited;
    bool isTopLevel = true;
    int maxDepth = 10;
};

} // namespace halvio
