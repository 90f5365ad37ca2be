#pragma once

#include "platform/supabase/web_socket_system.h"

namespace halvio::supabase {

// WebSocketSystem on Qt WebSockets.
class QtWebSocketSystem : public WebSocketSystem {
public:
    std::unique_ptr<Link> createLink(Link::Events events) override;
};

} // namespace halvio::supabase
