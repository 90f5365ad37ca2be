#pragma once

#include "tests/support/backend_harness.h"

#include <QString>

#include <chrono>
#include <memory>

namespace halvio::supabase {
class SupabaseClient;
}

namespace halvio::test {

// Runs the event loop until none of `client`'s requests has been on its way for a short while
// (what was started from an answer counts), or `limit` passed; true when so. A program that ends
// with the process's client still waiting on the wire leaves Qt's network thread objects behind.
bool settleClient(supabase::SupabaseClient& client,
                  std::chrono::milliseconds limit = std::chrono::seconds(20));

// settleClient for the process's own client; true at once when none was made.
bool settleProcessClient(std::chrono::milliseconds limit = std::chrono::seconds(20));

// Signs `client` (the process's own, or any other) in as `user` with a password sign-in; empty
// when a session came of it, else the failure text.
QString signInClient(supabase::SupabaseClient& client, const BackendHarness::User& user);

// A client signed in as one user, with a session key of its own: a second (third…) account
// in the same process, as a test of "what another user sees" needs.
//
//     SignedInClient alice(harness, harness.createUser(u"alice"_s));
//     QVERIFY2(alice.ok(), qPrintable(alice.error()));
class SignedInClient {
public:
    SignedInClient(const BackendHarness& harness, BackendHarness::User user);
    // A client whose sign-in was done elsewhere (several at once); `error` empty when it worked.
    SignedInClient(BackendHarness::User user, std::unique_ptr<supabase::SupabaseClient> client,
                   QString error);
    ~SignedInClient();
    SignedInClient(const SignedInClient&) = delete;
    SignedInClient& operator=(const SignedInClient&) = delete;

    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    const BackendHarness::User& user() const { return m_user; }
    const QString& userId() const { return m_user.id; }
    QString accessToken() const;

    // settleClient for this client. Call it before the APIs built on the client go, so that no
    // reply resumes into them.
    bool settle(std::chrono::milliseconds limit = std::chrono::seconds(20));

    supabase::SupabaseClient& client() { return *m_client; }
    supabase::SupabaseClient* operator->() { return m_client.get(); }

private:
    BackendHarness::User m_user;
    std::unique_ptr<supabase::SupabaseClient> m_client;
    QString m_error;
};

} // namespace halvio::test

// Signs `client` in as `user` and fails the test unless that worked.
#define HALVIO_SIGN_IN(client, user)                                                               \
    do {                                                                                           \
        const QString halvioSignInFailure = ::halvio::test::signInClient(client, user);            \
        QVERIFY2(halvioSignInFailure.isEmpty(), qPrintable(halvioSignInFailure));                  \
    } while (false)
