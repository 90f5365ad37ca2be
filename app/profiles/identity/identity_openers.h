#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace halvio {

// Screens that the identity views open but that areas above them build: the badges popup of a
// user. Registered at start-up; an unregistered opener leaves the button without effect.
class IdentityOpeners {
public:
    using BadgesPopup =
        std::function<void(QWidget* context, const QString& userId, const QString& displayName)>;

    static IdentityOpeners& instance();

    BadgesPopup showUserBadgesPopup;
};

} // namespace halvio
