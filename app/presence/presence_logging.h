#pragma once

#include <QLoggingCategory>

namespace halvio {

// Presence rows, row mirror and ping lookups. Never logs a token.
Q_DECLARE_LOGGING_CATEGORY(lcPresence)

} // namespace halvio
