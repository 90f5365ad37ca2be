/*
 * Defines the category that the profile code logs to, named halvio.profiles.
 */
#include "app/profiles/profiles_logging.h"

namespace halvio {

Q_LOGGING_CATEGORY(lcProfiles, "halvio.profiles")

} // namespace halvio
