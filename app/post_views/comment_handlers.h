#pragma once

#include "app/comments/comment.h"
#include "app/reactions/reaction_type.h"

#include <QObject>
#include <QString>
#include <QTimer>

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

    // The same handlers, each run after the event that reported it: a row may be rebuilt (and
    // so deleted) by what it reports. Dropped once `context` is gone.
    CommentHandlers later(QObject* context) const {
        CommentHandlers out = *this;
        const auto wrap = [context](auto fn) -> decltype(fn) {
            if (!fn)
                return {};
            return [context, fn](const auto&... args) {
                QTimer::singleShot(0, context, [fn, args...] { fn(args...); });
            };
        };
        out.reply = wrap(reply);
        out.react = wrap(react);
        out.deleted = wrap(deleted);
        out.restored = wrap(restored);
        out.edited = wrap(edited);
        return out;
    }
};

} // namespace halvio
