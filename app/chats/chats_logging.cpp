/*
 * Defines the lcChats category, so logging rules can filter chat messages.
 */
#include "app/chats/chats_logging.h"

namespace halvio {
Q_LOGGING_CATEGORY(lcChats, "halvio.chats")
}
