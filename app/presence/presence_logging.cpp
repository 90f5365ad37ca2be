/*
 * Defines the logging category the presence code writes its debug lines to.
 */
#include "app/presence/presence_logging.h"

namespace halvio {

Q_LOGGING_CATEGORY(lcPresence, "halvio.presence")

} // namespace halvio
