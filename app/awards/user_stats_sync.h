#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>

namespace halvio {

class AwardsApi;

// Computes a user's statistics from the backend and keeps them on the device, at most once
// every 300 seconds per user unless forced. A failed calculation stores nothing: the values
// stored earlier stay.
class UserStatsSync {
public:
    using Clock = std::function<QDateTime()>;
    static constexpr qint64 kThrottleSeconds = 300;

    explicit UserStatsSync(AwardsApi& api, Clock clock = {});

    // True when statistics were computed and stored.
    QCoro::Task<bool> syncUserStats(QString userId, bool force = false);

private:
    QDateTime now() const;

    AwardsApi& m_api;
    Clock m_clock;
    QHash<QString, QDateTime> _lastSyncTime;
};

} // namespace halvio
