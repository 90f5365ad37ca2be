/*
 * Defines the logging category that the story code's debug lines use.
 */
#include "app/stories/stories_logging.h"

namespace halvio {
Q_LOGGING_CATEGORY(lcStories, "halvio.stories")
}
