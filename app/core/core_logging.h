#pragma once

#include <QLoggingCategory>

namespace halvio {

// The facade: the client's start-up, the authentication listener, blocks and the account's
// language.
Q_DECLARE_LOGGING_CATEGORY(lcService)
// Start-up of the process: stored interface preferences, the services started before the window.
Q_DECLARE_LOGGING_CATEGORY(lcStartup)

} // namespace halvio
