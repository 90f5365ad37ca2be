#pragma once

#include <QLoggingCategory>

namespace halvio {

// Sharing posts into places, chats and the feed.
Q_DECLARE_LOGGING_CATEGORY(lcShare)

} // namespace halvio
