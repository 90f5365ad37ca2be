#pragma once

#include "app/chats/chat.h"
#include "app/chats_list/listed_user.h"
#include "platform/supabase/request_owner.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace halvio {

class ChatsApi;
namespace supabase {
class SupabaseClient;
}

// The chats tab's backend calls: the conversations with their unread counts and read marks in
// a fixed number of reads whatever their number, the archived ones, one conversation marked
// unread, and the users to start a conversation with.
class ChatsListApi {
public:
    ChatsListApi(supabase::SupabaseClient& client, ChatsApi& chats);

    static constexpr int kSearchLimit = 10;
    static constexpr int kAllUsersLimit = 500;

    ChatsApi& chats() const { return m_chats; }
    supabase::SupabaseClient& client() const { return m_client; }

    // The caller's conversations that are neither archived nor deleted, with unread counts and
    // the mark of the caller's own last message, in four reads. Throws.
    QCoro::Task<QList<Chat>> fetchConversations();
    // The archived ones, newest last message first. Throws.
    QCoro::Task<QList<Chat>> fetchArchivedChats();
    // The newest message the other member sent becomes unread, nothing more. Throws.
    QCoro::Task<> markChatAsUnread(QString chatId);
    // Users whose name or user name holds the text literally; at most 10. Throws.
    QCoro::Task<QList<ListedUser>> searchUsers(QString query);
    // Everyone but the caller by name; at most 500. Empty on failure.
    QCoro::Task<QList<ListedUser>> getAllUsers();
    // Who is online now by the backend's clock, most recent first, without the caller and
    // without anyone across a block. Throws.
    QCoro::Task<QList<ListedUser>> loadOnlineUsers();

private:
    // The caller's chats with their unread counts and visibility. Throws.
    QCoro::Task<QList<Chat>> conversations(bool archived);

    supabase::SupabaseClient& m_client;
    ChatsApi& m_chats;
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
