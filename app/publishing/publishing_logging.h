#pragma once

#include <QLoggingCategory>

namespace halvio {

// The main composer, space posts and the drafts cards.
Q_DECLARE_LOGGING_CATEGORY(lcPublishing)

} // namespace halvio
