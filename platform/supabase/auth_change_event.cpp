/*
 * Maps authentication events to the fixed upper-case names used for them as text, for example in
 * the log.
 */
#include "platform/supabase/auth_change_event.h"

namespace halvio::supabase {

using namespace Qt::StringLiterals;

QString toString(AuthChangeEvent event) {
    // There is no default case, so compilers can warn when a new event lacks a name. A value
    // outside the enum yields an empty string.
    switch (event) {
    case AuthChangeEvent::InitialSession:
        return u"INITIAL_SESSION"_s;
    case AuthChangeEvent::SignedIn:
        return u"SIGNED_IN"_s;
    case AuthChangeEvent::SignedOut:
        return u"SIGNED_OUT"_s;
    case AuthChangeEvent::TokenRefreshed:
        return u"TOKEN_REFRESHED"_s;
    case AuthChangeEvent::UserUpdated:
        return u"USER_UPDATED"_s;
    case AuthChangeEvent::PasswordRecovery:
        return u"PASSWORD_RECOVERY"_s;
    case AuthChangeEvent::MfaChallengeVerified:
        return u"MFA_CHALLENGE_VERIFIED"_s;
    }
    return {};
}

} // namespace halvio::supabase
