#pragma once

#include "app/media/chat_summary.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <optional>

namespace halvio {

// The reader's direct chats, as far as the media pages need them: the list to choose from and
// forwarding a media address into one of them. The chats area implements it; the composition
// root builds one per signed-in client and hands it down to the pages that send pictures.
class ChatDirectory {
public:
    virtual ~ChatDirectory() = default;

    // Absent when the list could not be read.
    virtual QCoro::Task<std::optional<QList<ChatSummary>>> fetchChats() = 0;
    // Throws on failure; the error's text is shown to the user.
    virtual QCoro::Task<> forwardMessageToChat(QString chatId, QString mediaUrl,
                                               ChatMediaType type) = 0;
};

} // namespace halvio
