#pragma once

#include <QString>

namespace halvio {

// One of the reader's direct chats as the send-in-chat dialog lists it.
struct ChatSummary {
    QString id;
    QString name;
    QString avatarUrl; // empty: a person icon
    QString lastMessage;
};

// What kind of media a forwarded message carries.
enum class ChatMediaType { Image, Video, Audio, File };

} // namespace halvio
