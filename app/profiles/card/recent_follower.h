#pragma once

#include "app/social_graph/follow_person.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace halvio {

// One picture of the recent followers strip: whose it is, and whether the follow is new
// (less than four whole days old).
struct RecentFollower {
    QString userId;
    QString avatarUrl;
    bool isNew = false;

    static constexpr int kMaxEntries = 9;
    // The followers with a picture, new ones first (fetched order kept inside each group), at
    // most nine.
    static QList<RecentFollower> fromPeople(const QList<FollowPerson>& people,
                                            const QDateTime& now);
};

} // namespace halvio
