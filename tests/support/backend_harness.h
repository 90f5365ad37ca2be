#pragma once

#include "platform/supabase/http_response.h"
#include "platform/supabase/supabase_client_options.h"
#include "tests/support/await_outcome.h"
#include "tests/support/test_backend.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <memory>

namespace halvio::supabase {
class SupabaseClient;
}

namespace halvio::test {

// How long a test client waits for an answer: far above a loaded 2-core machine's slowest
// answer (the suite runs three binaries at once there), well below the test's own timeout, so
// a hung request still fails its test. The application keeps its own limit.
inline constexpr std::chrono::milliseconds kClientRequestLimit{45000};

// The fixture's backend as the tests use it: users of their own, calls with the service key,
// and clients set up for tests. Each test makes the users and rows it needs; nothing relies
// on what another test left.

class BackendHarness {
public:
    struct User {
        QString id;
        QString email;
        QString password;
        bool valid() const { return !id.isEmpty(); }
    };

    // The backend of this run; invalid (and every call fails) when no fixture started it.
    BackendHarness();
    explicit BackendHarness(TestBackend backend);

    bool valid() const { return m_backend.valid(); }
    const TestBackend& backend() const { return m_backend; }

    // "tag-<random>@example.com", never given twice.
    static QString uniqueEmail(const QString& tag);
    static QString defaultPassword();

    // A confirmed user with a unique address, made through the auth admin interface; an
    // invalid User (and a warning with the server's answer) when that failed.
    User createUser(const QString& tag, const QJsonObject& metadata = {}) const;
    // `count` users made a few at a time; a failed one is an invalid User at its place.
    QList<User> createUsers(const QString& tag, int count) const;

    // A call with the service key; `path` starts at the backend root ("/auth/v1/admin/users").
    // A JSON body is sent when `body` is an object or an array.
    Outcome<supabase::HttpResponse>
    admin(const QByteArray& method, const QString& path, const QJsonValue& body = {},
          const QList<QPair<QByteArray, QByteArray>>& headers = {}) const;
    // A service-key call to the REST interface ("/rest/v1/…") asking for the changed rows
    // back; the answer's JSON, or null when the call failed.
    QJsonValue adminRest(const QByteArray& method, const QString& path,
                         const QJsonValue& body = {}) const;
    // The requests the server has answered so far, this harness's earlier calls of it left out
    // (each is counted once answered, so it shows in the next reading); -1 when unread.
    int answeredRequests() const;

    // Options for a test client: a request limit of kClientRequestLimit, short reconnects,
    // and its own session key so
    // several clients (and accounts) live side by side in one process.
    supabase::SupabaseClientOptions clientOptions(const QString& storageKey = {}) const;
    // A client with the public key, its start-up done.
    std::unique_ptr<supabase::SupabaseClient>
    makeClient(const supabase::SupabaseClientOptions& options) const;
    std::unique_ptr<supabase::SupabaseClient> makeClient() const;
    // A client signed in as `user`; null (and a warning) when the sign-in failed.
    std::unique_ptr<supabase::SupabaseClient> signedInClient(const User& user) const;

private:
    TestBackend m_backend;
    mutable int m_countReadings = 0;
};

} // namespace halvio::test
