/*
 * Declares a service whose request handlers are all static: each takes the AuthCall by reference,
 * so whatever it needs must arrive through its arguments, as it has no instance to read from. The
 * two overrides are the only methods here that run on the object, and both are handed the Server.
 */
#pragma once

#include "backend/server/auth_call.h"
#include "backend/server/auth_redirect_policy.h"
#include "backend/server/service.h"

namespace halvio::backend {

class Worker;

// /auth/v1: sign-up, the token grants, e-mail codes and links, the user, sign-out and
// recovery. MFA factors live in AuthMfa, the service-key endpoints in AuthAdmin.
class AuthService : public Service {
public:
    void registerRoutes(Server& server) override;
    void start(Server& server) override;

    static HttpResponse dispatch(AuthCall& call);

private:
    static HttpResponse signup(AuthCall& call);
    // Returns a bare JSON object where its neighbours return a response, so the caller has to wrap
    // it.
    static QJsonObject standInSignupUser(AuthCall& call, const QString& email,
                                         const QByteArray& meta);
    static HttpResponse token(AuthCall& call);
    static HttpResponse passwordGrant(AuthCall& call, const QJsonObject& body);
    static HttpResponse refreshGrant(AuthCall& call, const QJsonObject& body);
    static HttpResponse pkceGrant(AuthCall& call, const QJsonObject& body);
    static HttpResponse otp(AuthCall& call);
    static HttpResponse verifyPost(AuthCall& call);
    static HttpResponse verifyLink(AuthCall& call);
    static HttpResponse resend(AuthCall& call);
    static HttpResponse recover(AuthCall& call);
    static HttpResponse getUser(AuthCall& call);
    static HttpResponse updateUser(AuthCall& call);
    static HttpResponse reauthenticate(AuthCall& call);
    static HttpResponse logout(AuthCall& call);

    // Held by value, so it lives exactly as long as the service.
    AuthRedirectPolicy m_redirects;
};

} // namespace halvio::backend
