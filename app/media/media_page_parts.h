#pragma once

#include "app/media/media_bar_builder.h"

namespace halvio {

class ChatDirectory;

// What a picture in a card hands the full-screen page it opens: the post card's rows under the
// picture, and the reader's direct chats for "send in chat" (the root's; null where no root
// reaches, and the chat list then says it is not available).
struct MediaPageParts {
    MediaBarBuilder actionBar{};
    MediaBarBuilder statsBar{};
    ChatDirectory* chats = nullptr;
};

} // namespace halvio
