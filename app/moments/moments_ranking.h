#pragma once

#include "app/posts/post.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace halvio {

// The orders of the moments tab and the positions of its people-you-may-know cards.
struct MomentsRanking {
    enum class Mode { Recent, ForYou };

    // 1 ÷ (max(minutes since t, 1) ÷ 720 + 1): just under 1 for a new post, ½ after 12 hours.
    static double recencyScore(const QDateTime& t, const QDateTime& now);
    // ln(likes + 2 comments + 3 shares + 1 + views ÷ 50).
    static double engagementScore(const Post& post);
    // The "for you" score; `random` is a draw in [0, 1).
    static double forYouScore(const Post& post, const QDateTime& now, const QSet<QString>& followed,
                              const QHash<QString, double>& affinity, double random);
    // The order of posts found by a refresh: recency and engagement (views in tens).
    static double deltaPostScore(const Post& post, const QDateTime& now);

    // The same posts newest first.
    static QList<Post> newestFirst(QList<Post> posts);
    // The same posts in `mode`; `random` draws the "for you" term of each post.
    static QList<Post> rank(QList<Post> posts, Mode mode, const QDateTime& now,
                            const QSet<QString>& followed, const QHash<QString, double>& affinity,
                            const std::function<double()>& random);

    // The ids a people-you-may-know card follows: the stored ones still listed, else every
    // `interval`-th post. An interval below 1 places no card.
    static QSet<QString> suggestionMarkers(const QList<Post>& posts, const QSet<QString>& stored,
                                           int interval);

    // What an author gains when a card reports its post grown: Δlikes + 2Δcomments + 3Δshares +
    // 0.05Δviews, each growth at least 0.
    static double affinityGain(const Post& before, const Post& after);
};

} // namespace halvio
