/*
 * Turns the chat list and forward calls of ChatsApi into the plain summaries and media kinds the
 * media pages' send dialog works with. A failed read is logged and answered with nullopt, while a
 * failed forward reaches the caller as an exception. The ChatsApi is held by reference, so it must
 * outlive this object and the coroutines started here.
 */
#include "app/chats/chats_directory.h"

#include "app/chats/chats_api.h"
#include "app/chats/chats_logging.h"
#include "app/core/api_calls.h"

namespace halvio {

namespace {
MediaType kindOf(ChatMediaType type) {
    switch (type) {
    case ChatMediaType::Image:
        return MediaType::Image;
    case ChatMediaType::Video:
        return MediaType::Video;
    case ChatMediaType::Audio:
        return MediaType::Audio;
    // Leaves the switch for the return below, which also answers a value outside the enum.
    case ChatMediaType::File:
        break;
    }
    return MediaType::File;
}
} // namespace

ChatsDirectory::ChatsDirectory(ChatsApi& api)
    : m_api(api) {}

QCoro::Task<std::optional<QList<ChatSummary>>> ChatsDirectory::fetchChats() {
    if (!m_api.currentUserId())
        co_return std::nullopt;
    try {
        const QList<Chat> chats = co_await m_api.fetchChats();
        QList<ChatSummary> out;
        for (const Chat& chat : chats)
            out.append(ChatSummary{chat.id, chat.name, chat.avatarUrl, chat.lastMessage});
        // An empty list means the read worked and found no chats; nullopt is kept for failure.
        co_return out;
    } catch (const std::exception& e) {
        qCDebug(lcChats) << "chats not read:" << ErrorUtils::errorText(e);
    }
    co_return std::nullopt;
}

QCoro::Task<> ChatsDirectory::forwardMessageToChat(QString chatId, QString mediaUrl,
                                                   ChatMediaType type) {
    const std::optional<QString> address = mediaUrl;
    co_await m_api.forwardMessageToChat(chatId, address, kindOf(type));
}

} // namespace halvio
