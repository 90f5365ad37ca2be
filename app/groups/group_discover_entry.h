#pragma once

#include "app/groups/chat_group.h"

namespace halvio {

// A group discovery offers, and whether the user is in it or has asked to join it.
class GroupDiscoverEntry {
public:
    ChatGroup group;
    bool joined = false;
    bool pending = false;
};

} // namespace halvio
