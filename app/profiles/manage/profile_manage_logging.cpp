/*
 * Defines the logging category that the visitor request is run under.
 */
#include "app/profiles/manage/profile_manage_logging.h"

namespace halvio {

Q_LOGGING_CATEGORY(lcProfileManage, "halvio.profiles.manage")

} // namespace halvio
