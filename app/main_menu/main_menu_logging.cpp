/*
 * Defines the logging category under the name that logging filter rules use.
 */
#include "app/main_menu/main_menu_logging.h"

namespace halvio {

Q_LOGGING_CATEGORY(lcMainMenu, "halvio.main_menu")

} // namespace halvio
