#pragma once

#include "app/posts/post.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QList>
#include <QString>

#include <optional>

namespace halvio {

namespace supabase {
class RequestScope;
}

// The reaction counts of listed posts and the reader's own reaction on each, from their
// `reactions` rows in one read. Every list that shows a card's reaction summary fills it here.
struct PostReactionTally {
    // `posts` with `reactionCounts` and `currentUserReaction` set from the rows (an empty map
    // and none for a post without any); `me` is the reader, none when signed out. A failed
    // read throws.
    static QCoro::Task<QList<Post>> apply(supabase::RequestScope requests, QList<Post> posts,
                                          std::optional<QString> me);
    // The same from `reactions` rows (post_id, type, user_id) read with the posts themselves.
    static QList<Post> fromRows(QList<Post> posts, const QJsonArray& rows,
                                const std::optional<QString>& me);
};

} // namespace halvio
