/*
 * Defines the two logging categories once for all users of the header.
 */
#include "app/core/core_logging.h"

namespace halvio {

Q_LOGGING_CATEGORY(lcService, "halvio.service")
Q_LOGGING_CATEGORY(lcStartup, "halvio.startup")

} // namespace halvio
