/*
 * Defines the lcComposer category, which log filters address as "halvio.composer".
 */
#include "app/composer/composer_logging.h"

namespace halvio {

Q_LOGGING_CATEGORY(lcComposer, "halvio.composer")

} // namespace halvio
