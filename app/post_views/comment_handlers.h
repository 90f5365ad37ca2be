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
    // After the row deleted the comment in the backend.
    std::function<void(const QString& commentId)> deleted;
    // After the row saved the comment's new text.
    std::function<void(const QString& commentId, const QString& text)> edited;
    bool isTopLevel = true;
    int maxDepth = 10;
};

} // namespace halvio
