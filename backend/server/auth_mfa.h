#pragma once

#include "backend/server/auth_call.h"

namespace halvio::backend {

// /auth/v1/factors: TOTP enrolment, challenge, verification (raising the session to aal2)
// and removal.
class AuthMfa {
public:
    static HttpResponse handle(AuthCall& call);

private:
    static HttpResponse enroll(AuthCall& call);
    static HttpResponse challenge(AuthCall& call, const QString& factorId);
    static HttpResponse verify(AuthCall& call, const QString& factorId);
    static HttpResponse unenroll(AuthCall& call, const QString& factorId);
};

} // namespace halvio::backend
