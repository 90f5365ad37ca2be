#pragma once

#include "backend/server/auth_call.h"

namespace halvio::backend {

// /auth/v1/admin/*: user management with the service key, and the e-mail outbox that tests
// read (the local stand-in for a mailbox).
class AuthAdmin {
public:
    static HttpResponse handle(AuthCall& call);

private:
    static HttpResponse createUser(AuthCall& call);
    static HttpResponse listUsers(AuthCall& call);
    static HttpResponse getUser(AuthCall& call, const QString& id);
    static HttpResponse updateUser(AuthCall& call, const QString& id);
    static HttpResponse deleteUser(AuthCall& call, const QString& id);
    static HttpResponse outbox(AuthCall& call);
};

} // namespace halvio::backend
