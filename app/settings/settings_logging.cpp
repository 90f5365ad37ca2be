/*
 * Defines the logging category of the settings code, named halvio.settings.
 */
#include "app/settings/settings_logging.h"

namespace halvio {
Q_LOGGING_CATEGORY(lcSettings, "halvio.settings")
}
