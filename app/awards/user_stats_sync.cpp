/*
 * Fetches a user's statistics, stores them on the device and remembers when. syncUserStats()
 * checks the time kept for that user first, then calculates, stores and only then records the new
 * time, so a failed run does not hold back the next one.
 */
#include "app/awards/user_stats_sync.h"

#include "app/awards/awards_api.h"
#include "app/awards/awards_logging.h"
#include "app/badges/local_awards_store.h"
#include "app/core/error_utils.h"

using namespace Qt::StringLiterals;

namespace halvio {

UserStatsSync::UserStatsSync(AwardsApi& api, Clock clock)
    : m_api(api)
    , m_clock(std::move(clock)) {}

QDateTime UserStatsSync::now() const {
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

QCoro::Task<bool> UserStatsSync::syncUserStats(QString userId, bool force) {
    if (!force) {
        const auto last = _lastSyncTime.constFind(userId);
        if (last != _lastSyncTime.constEnd()) {
            const qint64 elapsedMs = last->msecsTo(now());
            // The limit is 300000 ms: 250000 ms after the last success the call is skipped and
            // logged as 4 minutes.
            if (elapsedMs < kThrottleSeconds * 1000) {
                qCDebug(lcAwards).noquote() << u"تخطي مزامنة الإحصائيات: آخر مزامنة كانت منذ "_s +
                                                   QString::number(elapsedMs / 60000) + u" دقيقة"_s;
                co_return false;
            }
        }
    }
    try {
        const LocalAwardsStore::Stats stats = co_await m_api.calculateUserStats(userId);
        if (!LocalAwardsStore::setUserStats(userId, stats)) {
            qCDebug(lcAwards) << "statistics not stored";
            co_return false;
        }
        _lastSyncTime.insert(userId, now());
        qCDebug(lcAwards) << "تمت مزامنة إحصائيات المستخدم:" << stats;
        co_return true;
    } catch (const std::exception& e) {
        // An exception from calculating or storing ends as a log line and false.
        qCDebug(lcAwards).noquote() << u"خطأ في مزامنة الإحصائيات: "_s + ErrorUtils::errorText(e);
    }
    co_return false;
}

} // namespace halvio
