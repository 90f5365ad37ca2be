/*
 * Defines the logging category "halvio.share" that the sharing sheets log to.
 */
#include "app/share/share_logging.h"

namespace halvio {

Q_LOGGING_CATEGORY(lcShare, "halvio.share")

} // namespace halvio
