#pragma once

#include <QLoggingCategory>

namespace halvio {

// The profile screen and its backend calls.
Q_DECLARE_LOGGING_CATEGORY(lcProfiles)

} // namespace halvio
