/*
 * Turns the loaded posts and suggestion markers into the flat row sequence that the page compares
 * and builds from.
 */
#include "app/moments/moments_feed_item.h"

namespace halvio {

QList<MomentsFeedItem> MomentsFeedItem::flatten(const QList<Post>& posts,
                                                const QSet<QString>& markers, bool hasMore,
                                                bool withStories) {
    QList<MomentsFeedItem> out;
    out.reserve(posts.size() + 6);
    out.append({Kind::Header, {}});
    if (withStories)
        out.append({Kind::Stories, {}});
    out.append({Kind::SortToggle, {}});
    for (const Post& p : posts) {
        out.append({Kind::Post, p.id});
        // A marker whose post is not listed adds no row: posts A, B with marker B give A, B, card.
        if (markers.contains(p.id))
            out.append({Kind::Suggestions, p.id});
    }
    if (hasMore)
        out.append({Kind::Loader, {}});
    return out;
}

} // namespace halvio
