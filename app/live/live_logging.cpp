/*
 * Defines the lcLive logging category, which filter rules address as halvio.live.
 */
#include "app/live/live_logging.h"

Q_LOGGING_CATEGORY(lcLive, "halvio.live")
