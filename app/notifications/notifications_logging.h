#pragma once

#include <QLoggingCategory>

namespace halvio {

// Creating notifications: what was skipped, sent, stored by the fallback or lost.
Q_DECLARE_LOGGING_CATEGORY(lcNotifications)

} // namespace halvio
