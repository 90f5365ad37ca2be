#pragma once

#include <memory>

class QWidget;

namespace halvio {

struct ChatsListServices;

// The chats tab and the archived chats on `services`, which each page keeps alive; the chats
// and groups they open keep them too.
QWidget* modernChatsPage(std::shared_ptr<ChatsListServices> services);
QWidget* archivedChatsPage(std::shared_ptr<ChatsListServices> services);

} // namespace halvio
