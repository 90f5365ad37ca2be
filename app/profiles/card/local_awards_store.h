#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace halvio {

// The medals granted to a user on this device, kept in the preference store.
class LocalAwardsStore {
public:
    static QString medalsKey(const QString& userId);
    // The granted ids in order of granting, each above 0; empty when none are stored.
    static QList<int> getGrantedMedalIds(const QString& userId);
    // The keys of the granted ids found in the medal catalogue (1 to 8), in the same order.
    static QStringList grantedMedalKeys(const QString& userId);
    // The catalogue key of a medal id; empty outside it.
    static QString medalKeyForId(int id);
};

} // namespace halvio
