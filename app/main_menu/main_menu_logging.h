#pragma once

#include <QLoggingCategory>

namespace halvio {

// The main menu's loaders, counts and session record.
Q_DECLARE_LOGGING_CATEGORY(lcMainMenu)

} // namespace halvio
