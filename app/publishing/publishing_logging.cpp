/*
 * Defines the publishing log category under the name that filters match.
 */
#include "app/publishing/publishing_logging.h"

namespace halvio {

Q_LOGGING_CATEGORY(lcPublishing, "halvio.publishing")

} // namespace halvio
