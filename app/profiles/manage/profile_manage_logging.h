#pragma once

#include <QLoggingCategory>

namespace halvio {

// The profile management screens and their backend calls.
Q_DECLARE_LOGGING_CATEGORY(lcProfileManage)

} // namespace halvio
