/*
 * Defines the marketplace's logging category under the name "halvio.marketplace".
 */
#include "app/marketplace/marketplace_logging.h"

namespace halvio {

Q_LOGGING_CATEGORY(lcMarketplace, "halvio.marketplace")

} // namespace halvio
