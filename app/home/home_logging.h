#pragma once

#include <QLoggingCategory>

namespace halvio {

// The shell: tabs, deep links, group invitations, the profile route.
Q_DECLARE_LOGGING_CATEGORY(lcHome)
// The shell's badge counts.
Q_DECLARE_LOGGING_CATEGORY(lcCounters)
// The one running instance and the links handed to it.
Q_DECLARE_LOGGING_CATEGORY(lcSingleInstance)

} // namespace halvio
