/*
 * Turns a row of `user_presence` into a UserPresence and back, and decides whether its status
 * still counts as online. fromJson settles status and time once, through fallbacks; isOnline
 * weighs that time against the clock at each call, so an online row goes stale without another
 * write.
 */
#include "app/presence/user_presence.h"

#include "app/core/account_state.h"

using namespace Qt::StringLiterals;

namespace halvio {

std::optional<UserPresence> UserPresence::fromJson(const QJsonObject& row, const QDateTime& now) {
    const QJsonValue id = row.value(u"user_id"_s);
    if (!id.isString() || id.toString().isEmpty())
        return std::nullopt;
    UserPresence p;
    p.userId = id.toString();
    const QJsonValue status = row.value(u"status"_s);
    // A null status counts as absent and leaves the choice to "is_online". A status that is not
    // text converts to an empty string, matches no name and ends as offline.
    if (!status.isUndefined() && !status.isNull())
        p.status = userStatusFromString(status.toString()).value_or(UserStatus::Offline);
    else
        p.status =
            row.value(u"is_online"_s).toBool(false) ? UserStatus::Online : UserStatus::Offline;
    p.lastSeen = AccountState::parseTime(row.value(u"last_seen"_s));
    if (!p.lastSeen.isValid())
        p.lastSeen = AccountState::parseTime(row.value(u"last_activity"_s));
    if (!p.lastSeen.isValid()) {
        // A hidden time: the row's write time still tells whether an online status is stale.
        p.lastSeenShown = false;
        p.lastSeen = AccountState::parseTime(row.value(u"updated_at"_s));
    }
    // An online row without any readable time thus counts as online for two minutes from this
    // parse.
    if (!p.lastSeen.isValid())
        p.lastSeen = now;
    const QJsonValue activity = row.value(u"activity"_s);
    if (activity.isString())
        p.activity = activity.toString();
    return p;
}

QJsonObject UserPresence::toJson() const {
    return {{u"user_id"_s, userId},
            {u"status"_s, toString(status)},
            {u"last_seen"_s, lastSeen.toUTC().toString(Qt::ISODateWithMs)},
            {u"activity"_s, activity ? QJsonValue(*activity) : QJsonValue(QJsonValue::Null)}};
}

bool UserPresence::isOnline(const QDateTime& now) const {
    if (status != UserStatus::Online)
        return false;
    // At exactly 120000 ms the quotient is 2 and the user is no longer online.
    const qint64 elapsedMs = lastSeen.msecsTo(now);
    // Whole minutes, truncated: 119.9 s is still one minute.
    return elapsedMs / 60000 < 2;
}

} // namespace halvio
