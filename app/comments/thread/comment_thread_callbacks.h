#pragma once

#include "app/comments/comment.h"
#include "app/reactions/reaction_type.h"

#include <QString>

#include <functional>

namespace halvio {

// What a threaded comment view hands back to its host. The host owns the list of comments;
// the view changes it only through these. Any of them may be left empty.
struct CommentThreadCallbacks {
    // The reader tapped "رد" under `comment`: the host starts a reply to it.
    std::function<void(const Comment& comment)> onReply;
    // The reader chose a reaction on `comment` (None: the reaction was taken back).
    std::function<void(const Comment& comment, ReactionType type)> onReactionChanged;
    // The comment leaves the host's list at once: a confirmed delete, a hide, or a confirmed
    // block of its author. Runs before the backend is asked, and may destroy the view.
    std::function<void(const QString& commentId)> onDelete;
    // The backend refused what onDelete announced: the host puts `comment` (with its replies)
    // back where it was.
    std::function<void(const Comment& comment)> onRestore;
    // An edit was saved: the host shows `text` for the comment at once. Runs again with the
    // old text when the backend refuses the edit.
    std::function<void(const QString& commentId, const QString& text)> onEdit;
};

} // namespace halvio
