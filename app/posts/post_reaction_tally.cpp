/*
 * Fills listed posts with their reaction counts and the reader's own reaction. The async entry
 * asks for the rows of all the posts in one request, then passes them to the counting step, which
 * makes no request itself and so also serves callers that already hold the rows.
 */
#include "app/posts/post_reaction_tally.h"

#include "platform/supabase/request_owner.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace halvio {

QCoro::Task<QList<Post>> PostReactionTally::apply(supabase::RequestScope requests,
                                                  QList<Post> posts, std::optional<QString> me) {
    if (posts.isEmpty())
        co_return posts;
    QJsonArray ids;
    for (const Post& p : posts)
        ids.append(p.id);
    const auto rows = co_await requests.from(u"reactions"_s)
                          .select(u"post_id,type,user_id"_s)
                          .in(u"post_id"_s, ids);
    const QJsonArray read = rows.data.toArray();
    co_return fromRows(std::move(posts), read, me);
}

QList<Post> PostReactionTally::fromRows(QList<Post> posts, const QJsonArray& rows,
                                        const std::optional<QString>& me) {
    QHash<QString, QMap<ReactionType, int>> counts;
    QHash<QString, ReactionType> mine;
    const QString reader = me ? me->toLower() : QString();
    for (const QJsonValue& v : rows) {
        const QJsonObject r = v.toObject();
        const ReactionType kind = reactionTypeFromString(r.value(u"type"_s).toString());
        if (kind == ReactionType::None)
            continue;
        const QString id = r.value(u"post_id"_s).toString();
        counts[id][kind] += 1;
        // Both ids are lowercased, so a difference in letter case does not hide the reader's own
        // reaction.
        if (me && r.value(u"user_id"_s).toString().toLower() == reader)
            mine.insert(id, kind);
    }
    // Posts without rows are rewritten too, which clears any counts or own reaction they carried
    // before.
    for (Post& p : posts)
        p = p.copyWith({.currentUserReaction = mine.value(p.id, ReactionType::None),
                        .reactionCounts = counts.value(p.id)});
    return posts;
}

} // namespace halvio
