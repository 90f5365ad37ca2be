/*
 * Holds one process-wide pointer to a chat directory without owning it; it is null until set.
 */
#include "app/media/chat_directory.h"

namespace halvio {

namespace {
ChatDirectory* g_chatDirectory = nullptr;
} // namespace

ChatDirectory* ChatDirectory::current() {
    return g_chatDirectory;
}

void ChatDirectory::setCurrent(ChatDirectory* directory) {
    g_chatDirectory = directory;
}

} // namespace halvio
