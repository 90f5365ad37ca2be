/*
 * Defines the logging category for the chats list's debug messages.
 */
#include "app/chats_list/chats_list_logging.h"

namespace halvio {
Q_LOGGING_CATEGORY(lcChatsList, "halvio.chats_list")
}
