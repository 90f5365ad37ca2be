/*
 * Defines the log category that the real-estate code writes to.
 */
#include "app/real_estate/real_estate_logging.h"

namespace halvio {

Q_LOGGING_CATEGORY(lcRealEstate, "halvio.real_estate")

} // namespace halvio
