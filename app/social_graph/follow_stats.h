#pragma once

#include <QJsonObject>

namespace halvio {

// A user's follow counters (0 where the backend holds none).
struct FollowStats {
    qint64 followersCount = 0;
    qint64 followingCount = 0;
    qint64 pendingRequestsCount = 0;

    static FollowStats fromMap(const QJsonObject& map);
};

} // namespace halvio
