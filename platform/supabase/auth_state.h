#pragma once

#include "platform/supabase/auth_change_event.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/session.h"

#include <optional>

namespace halvio::supabase {

// One item of the auth state stream: the event and the session after it. An incoming link
// that failed (expired or refused) arrives as a state carrying `error`, with the event and
// session left as they were.
struct AuthState {
    AuthChangeEvent event = AuthChangeEvent::InitialSession;
    std::optional<Session> session{};
    std::optional<BackendError> error{};
};

} // namespace halvio::supabase
