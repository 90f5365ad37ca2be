/*
 * Defines the Qt logging category that lets messages about communities be filtered.
 */
#include "app/communities/communities_logging.h"

namespace halvio {

Q_LOGGING_CATEGORY(lcCommunities, "halvio.communities")

} // namespace halvio
