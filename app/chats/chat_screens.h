#pragma once

#include <QString>

#include <memory>

class QWidget;

namespace halvio {

struct ChatServices;

// The conversation with a user (the chat id from getOrCreateChat) on `services`, which the page
// keeps alive.
QWidget* chatPage(std::shared_ptr<ChatServices> services, const QString& chatId,
                  const QString& otherUserId, const QString& otherUserName,
                  const QString& otherUserAvatar);

} // namespace halvio
