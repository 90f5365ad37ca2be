#pragma once

#include "platform/supabase/backend_error.h"
#include "platform/supabase/postgrest_response.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_backend.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>

#include <memory>
#include <optional>

// Users of their own, each with a signed-in client, and admin calls for the set-up that the
// rules under test would refuse.
namespace halvio::test {

struct CallOutcome {
    bool done = false;
    std::optional<supabase::BackendError> error;
    QJsonValue data;
    bool ok() const { return done && !error; }
};

// Runs one request on the event loop until it finishes (15 s at most).
CallOutcome runCall(QCoro::Task<supabase::PostgrestResponse> task);

struct PolicyUser {
    QString id;
    QString email;
    std::unique_ptr<SignedInClient> signedIn;
    supabase::SupabaseClient* client = nullptr; // signedIn's
};

class PostsPolicyHarness {
public:
    bool start(); // false when no backend fixture runs

    // A confirmed user with a fresh name, signed in on a client of its own.
    PolicyUser createUser(const QString& tag);
    // A client that never signs in (made before any user signs in, so it restores no session).
    supabase::SupabaseClient& anonymousClient() { return *m_anonymous; }

    // Service-role REST call; `path` starts with "/rest/v1/" or "/auth/v1/".
    CallOutcome admin(const QByteArray& method, const QString& path, const QJsonValue& body = {});
    // Inserts one row as the service role and gives it back.
    QJsonObject adminInsert(const QString& table, const QJsonObject& row);

    const TestBackend& backend() const { return m_backend; }

private:
    TestBackend m_backend;
    std::unique_ptr<BackendHarness> m_harness;
    std::unique_ptr<SignedInPool> m_users;
    std::unique_ptr<supabase::SupabaseClient> m_anonymous;
};

} // namespace halvio::test
