/*
 * Turns the medal ids stored on the device for a user into medal keys: grantedMedalKeys() reads
 * the ids with getGrantedMedalIds() and maps each through medalKeyForId(), dropping those without
 * a key.
 */
#include "app/profiles/card/local_awards_store.h"

#include "platform/store/preference_store.h"

using namespace Qt::StringLiterals;

namespace halvio {

QString LocalAwardsStore::medalsKey(const QString& userId) {
    return u"local_user_medals_"_s + userId;
}

QList<int> LocalAwardsStore::getGrantedMedalIds(const QString& userId) {
    QList<int> ids;
    const auto stored = PreferenceStore::instance().getStringList(medalsKey(userId));
    for (const QString& entry : stored.value_or(QStringList{})) {
        // toInt() gives 0 for text that is no number, so the check below drops it. Stored entries
        // " 3", "3", "x" and "-1" give the one id 3.
        const int id = entry.trimmed().toInt();
        if (id > 0 && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

QString LocalAwardsStore::medalKeyForId(int id) {
    // The position is the id: 1 is the first key, 8 the last. Reordering would change what already
    // stored ids mean.
    static const QStringList keys{u"gold"_s,   u"silver"_s,   u"bronze"_s,  u"creator"_s,
                                  u"rising"_s, u"newcomer"_s, u"manager"_s, u"founder"_s};
    return id >= 1 && id <= keys.size() ? keys[id - 1] : QString();
}

QStringList LocalAwardsStore::grantedMedalKeys(const QString& userId) {
    QStringList keys;
    for (const int id : getGrantedMedalIds(userId))
        if (const QString key = medalKeyForId(id); !key.isEmpty())
            keys.append(key);
    return keys;
}

} // namespace halvio
