#pragma once

#include "app/posts/post.h"

#include <QList>
#include <QSet>
#include <QString>

namespace halvio {

// One entry of the moments list: the create bar, the stories bar, the order toggle, a post, a
// people-you-may-know card or the loader at the end.
struct MomentsFeedItem {
    enum class Kind { Header, Stories, SortToggle, Post, Suggestions, Loader };
    Kind kind = Kind::Post;
    // The post of a Post entry, or the post a Suggestions entry follows.
    QString postId;

    bool operator==(const MomentsFeedItem&) const = default;

    // The entries in list order: header, stories (when there is a stories bar), toggle, each post
    // followed by a card when it is a marker, and the loader while more may come.
    static QList<MomentsFeedItem> flatten(const QList<Post>& posts, const QSet<QString>& markers,
                                          bool hasMore, bool withStories);
};

} // namespace halvio
