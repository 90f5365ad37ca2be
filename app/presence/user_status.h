#pragma once

#include <QDebug>
#include <QString>

#include <optional>

namespace halvio {

// A user's stated presence, in this order.
enum class UserStatus { Online, Away, Offline };

// The backend's name of the value: "online", "away", "offline".
QString toString(UserStatus status);
// The value with that exact name; none for any other text.
std::optional<UserStatus> userStatusFromString(const QString& name);

// "UserStatus.online", ...
QDebug operator<<(QDebug debug, UserStatus status);

} // namespace halvio
