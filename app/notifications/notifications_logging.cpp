/*
 * Defines the Qt logging category that notification messages are filtered by, under the name
 * halvio.notifications.
 */
#include "app/notifications/notifications_logging.h"

namespace halvio {

Q_LOGGING_CATEGORY(lcNotifications, "halvio.notifications")

} // namespace halvio
