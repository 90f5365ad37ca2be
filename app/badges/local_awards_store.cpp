/*
 * Stores and reads back one user's statistics and medal ids through the shared PreferenceStore.
 * The statistics are a JSON object under one key with their writing time under a second; the
 * medals are a list of numbers as text under a third. Writing does little checking, while the
 * getters drop or replace what they cannot use, so callers should read through them and not
 * through the raw keys.
 */
#include "app/badges/local_awards_store.h"

#include "platform/store/preference_store.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
// Both ids are places in the list of medalKeyForId(), counted from 1, and must change together
// with it.
constexpr int kManagerMedal = 7;
constexpr int kFounderMedal = 8;
} // namespace

QString LocalAwardsStore::medalsKey(const QString& userId) {
    return u"local_user_medals_"_s + userId;
}

QString LocalAwardsStore::_statsKey(const QString& userId) {
    return u"local_user_stats_"_s + userId;
}

QString LocalAwardsStore::_statsUpdatedKey(const QString& userId) {
    return u"local_user_stats_updated_"_s + userId;
}

LocalAwardsStore::Stats LocalAwardsStore::_defaultStats() {
    return {{u"followers"_s, 0},
            {u"posts"_s, 0},
            {u"views"_s, 0},
            {u"likes"_s, 0},
            {u"recent_followers_growth"_s, 0}};
}

bool LocalAwardsStore::setUserStats(const QString& userId, const Stats& stats) {
    QJsonObject object;
    for (auto it = stats.begin(); it != stats.end(); ++it)
        object.insert(it.key(), it.value());
    PreferenceStore& store = PreferenceStore::instance();
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    // The statistics go first, so a failure here leaves the old time untouched. If only the second
    // write fails, the new statistics stand beside the old time and the result is still false.
    if (!store.setString(_statsKey(userId), text))
        return false;
    return store.setString(_statsUpdatedKey(userId),
                           QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
}

LocalAwardsStore::Stats LocalAwardsStore::getUserStats(const QString& userId) {
    const std::optional<QString> text = PreferenceStore::instance().getString(_statsKey(userId));
    if (!text)
        return _defaultStats();
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    if (!doc.isObject())
        return _defaultStats();
    // The defaults are not merged in: a stored {"posts":3} returns posts alone, and a stored {}
    // returns an empty map.
    Stats stats;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One value that is not a number discards the whole stored map, so a caller never gets
        // part of it.
        if (!it.value().isDouble())
            return _defaultStats();
        stats.insert(it.key(), qint64(it.value().toDouble()));
    }
    return stats;
}

std::optional<QDateTime> LocalAwardsStore::getLastStatsUpdate(const QString& userId) {
    const std::optional<QString> text =
        PreferenceStore::instance().getString(_statsUpdatedKey(userId));
    if (!text)
        return std::nullopt;
    // The text was written from local time without an offset, so it is read back as local time.
    const QDateTime at = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    return at;
}

QList<int> LocalAwardsStore::getGrantedMedalIds(const QString& userId) {
    QList<int> ids;
    const auto stored = PreferenceStore::instance().getStringList(medalsKey(userId));
    for (const QString& entry : stored.value_or(QStringList{})) {
        // toInt() gives 0 for text that is not a number, which the test for ids above 0 then
        // drops. A stored "3", " 3 ", "x", "7", "5" yields 3 and 5.
        const int id = entry.trimmed().toInt();
        if (id > 0 && id != kManagerMedal && id != kFounderMedal && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

bool LocalAwardsStore::grantMedalLocally(const QString& userId, int medalId) {
    PreferenceStore& store = PreferenceStore::instance();
    QStringList list = store.getStringList(medalsKey(userId)).value_or(QStringList{});
    const QString id = QString::number(medalId);
    // An id already present counts as success without a write. The number itself is not checked
    // here; getGrantedMedalIds() filters on reading.
    if (list.contains(id))
        return true;
    list.append(id);
    return store.setStringList(medalsKey(userId), list);
}

QString LocalAwardsStore::medalKeyForId(int id) {
    // The order is the numbering: 1 gives gold, 8 gives founder, 0 and 9 give an empty string.
    // Moving an entry would change the meaning of ids already stored.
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
