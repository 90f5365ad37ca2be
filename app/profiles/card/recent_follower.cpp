/*
 * Sorts followers that have a picture into new and older ones and joins the two lists, so the cap
 * cuts older ones first.
 */
#include "app/profiles/card/recent_follower.h"

using namespace Qt::StringLiterals;

namespace halvio {

QList<RecentFollower> RecentFollower::fromPeople(const QList<FollowPerson>& people,
                                                 const QDateTime& now) {
    QList<RecentFollower> fresh, older;
    for (const FollowPerson& p : people) {
        if (p.avatarUrl.isEmpty() || p.avatarUrl == u"null")
            continue;
        QDateTime since = QDateTime::fromString(p.createdAt, Qt::ISODateWithMs);
        if (!since.isValid())
            since = QDateTime::fromString(p.createdAt, Qt::ISODate);
        // Whole days, rounded down: 3 days 23 hours gives 3 and is new, 4 days is not. An
        // unreadable date counts as older.
        const bool isNew = since.isValid() && since.secsTo(now) / 86400 <= 3;
        (isNew ? fresh : older).append({p.id, p.avatarUrl, isNew});
    }
    fresh.append(older);
    return fresh.mid(0, kMaxEntries);
}

} // namespace halvio
