/*
 * Defines the logging category lcSpaces under the name halvio.spaces, by which Qt's logging rules
 * can filter it.
 */
#include "app/spaces/spaces_logging.h"

namespace halvio {

Q_LOGGING_CATEGORY(lcSpaces, "halvio.spaces")

} // namespace halvio
