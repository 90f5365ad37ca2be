#pragma once

#include <QString>

namespace halvio::supabase {

enum class AuthChangeEvent {
    InitialSession,
    SignedIn,
    SignedOut,
    TokenRefreshed,
    UserUpdated,
    PasswordRecovery,
    MfaChallengeVerified,
};

// "INITIAL_SESSION", "SIGNED_IN", … as the platform names them.
QString toString(AuthChangeEvent event);

} // namespace halvio::supabase
