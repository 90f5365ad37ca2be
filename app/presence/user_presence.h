#pragma once

#include "app/presence/user_status.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

// One user's presence as mirrored from the `user_presence` table.
class UserPresence {
public:
    QString userId;
    UserStatus status = UserStatus::Offline;
    QDateTime lastSeen;
    // False when the row carries no time its user shows (the last-seen time is hidden):
    // lastSeen then only dates the status, and is never shown.
    bool lastSeenShown = true;
    std::optional<QString> activity;

    // A row of `user_presence`. "status" decides when present (an unknown name is offline);
    // without it "is_online" true is online. lastSeen is "last_seen", else "last_activity",
    // else (not shown) "updated_at", else `now`. None for a row without a user id.
    static std::optional<UserPresence>
    fromJson(const QJsonObject& row, const QDateTime& now = QDateTime::currentDateTimeUtc());
    // {"user_id", "status", "last_seen" (UTC, ISO-8601 with Z), "activity"}.
    QJsonObject toJson() const;

    // Online status seen less than two whole minutes ago (a time ahead of `now` counts).
    bool isOnline(const QDateTime& now = QDateTime::currentDateTimeUtc()) const;

    bool operator==(const UserPresence&) const = default;
};

} // namespace halvio
