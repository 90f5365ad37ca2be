#pragma once

#include "app/media/chat_directory.h"
#include "platform/supabase/request_owner.h"

#include <QString>

namespace halvio::supabase {
class SupabaseClient;
}

namespace halvio {

// The reader's direct chats read from the backend (the tables `chats` and `messages`); the
// backend lets a user read only the chats they are a member of and write only in their own name.
class BackendChatDirectory : public ChatDirectory {
public:
    explicit BackendChatDirectory(supabase::SupabaseClient& client);

    // Newest first; absent without a session or when the backend could not be read.
    QCoro::Task<std::optional<QList<ChatSummary>>> fetchChats() override;
    // A message carrying the address, then the receiver's notice; throws when the send fails.
    QCoro::Task<> forwardMessageToChat(QString chatId, QString mediaUrl,
                                       ChatMediaType type) override;

    // The `media_type` text of a message.
    static QString mediaTypeName(ChatMediaType type);

private:
    supabase::SupabaseClient& m_client;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
