/*
 * Defines the logging category shared by the store sources.
 */
#include "platform/store/store_logging.h"

namespace halvio {

Q_LOGGING_CATEGORY(lcStore, "halvio.store")

} // namespace halvio
