/*
 * Defines one logging category per service; their common prefix lets a single filter rule,
 * "halvio.supabase.*", switch them all.
 */
#include "platform/supabase/supabase_logging.h"

namespace halvio::supabase {

Q_LOGGING_CATEGORY(lcRest, "halvio.supabase.rest")
Q_LOGGING_CATEGORY(lcAuth, "halvio.supabase.auth")
Q_LOGGING_CATEGORY(lcStorage, "halvio.supabase.storage")
Q_LOGGING_CATEGORY(lcRealtime, "halvio.supabase.realtime")
Q_LOGGING_CATEGORY(lcFunctions, "halvio.supabase.functions")

} // namespace halvio::supabase
