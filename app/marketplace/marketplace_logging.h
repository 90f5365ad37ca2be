/*
 * Declares the logging category that marketplace code passes to qCDebug.
 */
#pragma once

#include <QLoggingCategory>

namespace halvio {

Q_DECLARE_LOGGING_CATEGORY(lcMarketplace)

} // namespace halvio
