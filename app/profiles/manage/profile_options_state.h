#pragma once

#include <QString>

namespace halvio {

// The profile screen's flags that the options sheet reads and changes.
struct ProfileOptionsState {
    QString username; // of the profile row; empty when it has none
    bool isBlockedByMe = false;
    QString followStatus = QStringLiteral("not_following");
    bool isMuted = false;
    bool isPostsMuted = false;
    bool isStoriesMuted = false;
    bool isVideosMuted = false;
    // An account report was stored from this screen; lives as long as the screen.
    bool reportSent = false;

    bool operator==(const ProfileOptionsState&) const = default;
};

} // namespace halvio
