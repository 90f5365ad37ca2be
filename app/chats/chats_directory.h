#pragma once

#include "app/media/chat_directory.h"

namespace halvio {

class ChatsApi;

// The reader's direct chats for the media pages' send dialog, over the chats area's calls.
class ChatsDirectory : public ChatDirectory {
public:
    explicit ChatsDirectory(ChatsApi& api);

    // Absent without a session or when the backend could not be read.
    QCoro::Task<std::optional<QList<ChatSummary>>> fetchChats() override;
    // Throws when the send fails; the receiver is told after it is stored.
    QCoro::Task<> forwardMessageToChat(QString chatId, QString mediaUrl,
                                       ChatMediaType type) override;

private:
    ChatsApi& m_api;
};

} // namespace halvio
