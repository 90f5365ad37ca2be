#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// What this device keeps about a user's medals, per user id in the preference store: the last
// statistics with their writing time and the medals granted here. Medal requests and the medals
// an administrator granted live on the backend (AwardsApi).
class LocalAwardsStore {
public:
    using Stats = QMap<QString, qint64>;

    static QString medalsKey(const QString& userId);
    static QString _statsKey(const QString& userId);
    static QString _statsUpdatedKey(const QString& userId);
    // followers, posts, views, likes, recent_followers_growth, all 0.
    static Stats _defaultStats();

    // Writes the map and stamps the time; false when the store could not write.
    static bool setUserStats(const QString& userId, const Stats& stats);
    // The stored map; the defaults when none is stored, the text is not an object or a value
    // is not a number.
    static Stats getUserStats(const QString& userId);
    static std::optional<QDateTime> getLastStatsUpdate(const QString& userId);
    // The granted ids in order of granting, each above 0, once each. Manager and founder are
    // never taken from the device: only the backend grants them.
    static QList<int> getGrantedMedalIds(const QString& userId);
    // Appends the id unless it is there; false when a write failed.
    static bool grantMedalLocally(const QString& userId, int medalId);
    // The keys of the granted ids found in the medal catalogue (1 to 8), in the same order.
    static QStringList grantedMedalKeys(const QString& userId);
    // The catalogue key of a medal id; empty outside it.
    static QString medalKeyForId(int id);
};

} // namespace halvio
