#pragma once

#include "app/comments/comment.h"
#include "app/reactions/reaction_type.h"

#include <QString>

#include <functional>

namespace halvio {

// What a row of the comments sheet hands back to the sheet.
struct CommentRowHandlers {
    std::function<void(const Comment&)> onReply;
    std::function<void(const Comment&, ReactionType)> onReactionChanged;
    std::function<void(const QString& commentId)> onDelete;
    std::function<void(const QString& commentId, const QString& content)> onEdit;
};

} // namespace halvio
