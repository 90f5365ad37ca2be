/*
 * Defines the logging category that group code writes debug messages to.
 */
#include "app/groups/groups_logging.h"

namespace halvio {
Q_LOGGING_CATEGORY(lcGroups, "halvio.groups")
}
