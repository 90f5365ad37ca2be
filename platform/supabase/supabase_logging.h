/*
 * Declares the logging categories, so that several sources can log under the same ones.
 */
#pragma once

#include <QLoggingCategory>

namespace halvio::supabase {

Q_DECLARE_LOGGING_CATEGORY(lcRest)
Q_DECLARE_LOGGING_CATEGORY(lcAuth)
Q_DECLARE_LOGGING_CATEGORY(lcStorage)
Q_DECLARE_LOGGING_CATEGORY(lcRealtime)
Q_DECLARE_LOGGING_CATEGORY(lcFunctions)

} // namespace halvio::supabase
