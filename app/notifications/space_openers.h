#pragma once

#include "app/notifications/app_notification.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QWidget;

namespace halvio {

// What the notifications tab opens and answers of spaces, filled by the area above it. A hook
// left empty shows the "not available yet" page instead.
struct SpaceOpeners {
    // The space page of that id ("المساحة غير موجودة" when there is none).
    std::function<void(QWidget* from, QString spaceId)> openSpace;
    // Whether a space of that id is there; unset: taken as there.
    std::function<QCoro::Task<bool>(QString spaceId)> spaceExists;
    // The answer page of an invitation to follow a space.
    std::function<void(QWidget* from, AppNotification notification)> openFollowInvite;
    // A role invitation's answer by its token; true when it was recorded.
    std::function<QCoro::Task<bool>(QString token)> acceptInvitation;
    std::function<QCoro::Task<bool>(QString token)> declineInvitation;
};

} // namespace halvio
