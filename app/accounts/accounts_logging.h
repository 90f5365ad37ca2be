#pragma once

#include <QLoggingCategory>

namespace halvio {

// Profile, settings, sign-in and saved-account operations. Never logs a token, password or code.
Q_DECLARE_LOGGING_CATEGORY(lcAccounts)

} // namespace halvio
