/*
 * Maps UserStatus to the backend's names and back; the reverse lookup compares with toString, so
 * each name has one source.
 */
#include "app/presence/user_status.h"

using namespace Qt::StringLiterals;

namespace halvio {

QString toString(UserStatus status) {
    switch (status) {
    case UserStatus::Online:
        return u"online"_s;
    case UserStatus::Away:
        return u"away"_s;
    case UserStatus::Offline:
        return u"offline"_s;
    }
    // Reached only by a value outside the enum.
    return u"offline"_s;
}

std::optional<UserStatus> userStatusFromString(const QString& name) {
    for (UserStatus s : {UserStatus::Online, UserStatus::Away, UserStatus::Offline}) {
        if (name == toString(s))
            return s;
    }
    return std::nullopt;
}

QDebug operator<<(QDebug debug, UserStatus status) {
    // Restores the caller's spacing and quoting when the operator returns.
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << u"UserStatus."_s << toString(status);
    return debug;
}

} // namespace halvio
