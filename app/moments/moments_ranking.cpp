/*
 * Orders posts for display with static functions that keep no state: the clock, the followed
 * authors, the affinities and the random draws all arrive as arguments. rank() either sorts by
 * creation time or scores each post with forYouScore(), which adds follow, reaction, affinity and
 * random terms to weighted recency and engagement. The other functions score refreshed posts,
 * choose where suggestion cards go and turn growing counts into affinity.
 */
#include "app/moments/moments_ranking.h"

#include <algorithm>
#include <cmath>

namespace halvio {

double MomentsRanking::recencyScore(const QDateTime& t, const QDateTime& now) {
    // An invalid time counts as 0 minutes and a future one as zero or less; both are raised to 1
    // below, so they score as brand new. At 1440 minutes the result is 1 / (2 + 1), about 0.33.
    const qint64 minutes = t.isValid() ? t.secsTo(now) / 60 : 0;
    return 1.0 / (double(std::max<qint64>(minutes, 1)) / 60.0 / 12.0 + 1.0);
}

double MomentsRanking::engagementScore(const Post& post) {
    const qint64 sum =
        qint64(post.likesCount) + 2 * qint64(post.commentsCount) + 3 * qint64(post.sharesCount) + 1;
    // 10 likes, 5 comments, 2 shares and 150 views give ln(27 + 3), about 3.4.
    return std::log(std::max(1.0, double(sum) + double(post.viewsCount) / 50.0));
}

double MomentsRanking::forYouScore(const Post& post, const QDateTime& now,
                                   const QSet<QString>& followed,
                                   const QHash<QString, double>& affinity, double random) {
    double score = 2.2 * recencyScore(post.createdAt, now);
    score += 1.5 * engagementScore(post);
    score += followed.contains(post.userId) ? 3.0 : 0.0;
    score += post.currentUserReaction != ReactionType::None ? 2.0 : 0.0;
    score += 0.2 * affinity.value(post.userId, 0.0);
    score += 0.5 * random;
    return score;
}

double MomentsRanking::deltaPostScore(const Post& post, const QDateTime& now) {
    const qint64 sum = qint64(post.likesCount) + 2 * qint64(post.commentsCount) +
                       3 * qint64(post.sharesCount) + post.viewsCount / 10 + 1;
    return 2.0 * recencyScore(post.createdAt, now) +
           1.5 * std::log(double(std::max<qint64>(sum, 1)));
}

QList<Post> MomentsRanking::newestFirst(QList<Post> posts) {
    std::stable_sort(posts.begin(), posts.end(),
                     [](const Post& a, const Post& b) { return a.createdAt > b.createdAt; });
    return posts;
}

QList<Post> MomentsRanking::rank(QList<Post> posts, Mode mode, const QDateTime& now,
                                 const QSet<QString>& followed,
                                 const QHash<QString, double>& affinity,
                                 const std::function<double()>& random) {
    if (posts.isEmpty() || mode == Mode::Recent)
        return newestFirst(std::move(posts));
    // Each score is computed once, before sorting: a random draw inside the comparison would make
    // the order inconsistent.
    QList<std::pair<double, qsizetype>> scored;
    scored.reserve(posts.size());
    for (qsizetype i = 0; i < posts.size(); ++i)
        scored.append(
            {forYouScore(posts.at(i), now, followed, affinity, random ? random() : 0.0), i});
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<Post> out;
    out.reserve(posts.size());
    for (const auto& [score, at] : scored)
        out.append(posts.at(at));
    return out;
}

QSet<QString> MomentsRanking::suggestionMarkers(const QList<Post>& posts,
                                                const QSet<QString>& stored, int interval) {
    if (posts.isEmpty())
        return stored;
    QSet<QString> still;
    for (const Post& p : posts)
        if (stored.contains(p.id))
            still.insert(p.id);
    // One surviving marker is enough to keep the old placement; new positions are computed only
    // when none is left.
    if (!still.isEmpty())
        return still;
    QSet<QString> placed;
    if (interval < 1)
        return placed;
    // Interval 18 marks indexes 17, 35, 53 and so on; a list shorter than the interval gets none.
    for (qsizetype i = interval - 1; i < posts.size(); i += interval)
        placed.insert(posts.at(i).id);
    return placed;
}

double MomentsRanking::affinityGain(const Post& before, const Post& after) {
    const auto growth = [](int from, int to) {
        // The subtraction is done in 64 bits so it cannot overflow, and a fallen count gives 0.
        return double(std::clamp(qint64(to) - qint64(from), qint64(0), qint64(999999)));
    };
    return growth(before.likesCount, after.likesCount) +
           2 * growth(before.commentsCount, after.commentsCount) +
           3 * growth(before.sharesCount, after.sharesCount) +
           0.05 * growth(before.viewsCount, after.viewsCount);
}

} // namespace halvio
