/*
 * Defines the logging categories whose names Qt's logging rules can filter.
 */
#include "app/home/home_logging.h"

namespace halvio {

Q_LOGGING_CATEGORY(lcHome, "halvio.home")
Q_LOGGING_CATEGORY(lcCounters, "halvio.counters")
Q_LOGGING_CATEGORY(lcSingleInstance, "halvio.single_instance")

} // namespace halvio
