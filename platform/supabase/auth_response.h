#pragma once

#include "platform/supabase/session.h"
#include "platform/supabase/user.h"

#include <QJsonObject>
#include <optional>

namespace halvio::supabase {

// The answer of sign-up, sign-in, verify and code exchange: the user and the session, either
// of which may be absent (sign-up waiting for e-mail confirmation has no session).
struct AuthResponse {
    std::optional<User> user{};
    std::optional<Session> session{};
    QJsonObject weakPassword{}; // {message, reasons} when the password policy flagged it
};

} // namespace halvio::supabase
