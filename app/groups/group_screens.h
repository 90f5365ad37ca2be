#pragma once

#include <memory>

class QWidget;

namespace halvio {

class ChatGroup;
struct GroupServices;

// A group's conversation, with its members, join requests and settings, on `services`, which
// the page keeps alive.
QWidget* groupChatPage(std::shared_ptr<GroupServices> services, const ChatGroup& group);

} // namespace halvio
