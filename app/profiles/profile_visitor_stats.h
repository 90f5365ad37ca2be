#pragma once

#include <QJsonValue>

namespace halvio {

// The owner's visitor counters as the backend counts them.
class ProfileVisitorStats {
public:
    qint64 totalVisitors = 0;
    qint64 totalVisits = 0;
    qint64 todayVisitors = 0;
    qint64 weekVisitors = 0;

    // Each counter 0 when absent or unreadable; anything but an object gives all zeros.
    static ProfileVisitorStats fromMap(const QJsonValue& value);

    bool operator==(const ProfileVisitorStats&) const = default;
};

} // namespace halvio
