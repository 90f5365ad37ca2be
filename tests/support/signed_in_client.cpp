/*
 * Signs clients in with a password and waits for their traffic to die down. Both the
 * SignedInClient constructor and the HALVIO_SIGN_IN macro go through signInClient, which reports
 * failure as text, so an empty string means a session exists. Settling polls the transport's count
 * of requests in flight.
 */
#include "tests/support/signed_in_client.h"

#include "platform/supabase/http_transport.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/stays_true.h"

#include <QDeadlineTimer>

namespace halvio::test {

SignedInClient::SignedInClient(const BackendHarness& harness, BackendHarness::User user)
    : m_user(std::move(user)) {
    if (!harness.valid()) {
        m_error = QStringLiteral("no backend fixture");
        return;
    }
    // The client is made before the user is checked, so client() has something to return even when
    // the user is invalid. Only an invalid harness leaves it null.
    m_client = harness.makeClient();
    if (!m_user.valid()) {
        m_error = QStringLiteral("the user could not be created");
        return;
    }
    m_error = signInClient(*m_client, m_user);
}

QString signInClient(supabase::SupabaseClient& client, const BackendHarness::User& user) {
    if (user.email.isEmpty())
        return QStringLiteral("the user could not be created");
    const auto signedIn = await(client.auth().signInWithPassword(user.email, user.password));
    if (!signedIn.ok())
        return QStringLiteral("sign-in failed: ") + signedIn.describe();
    // An answer without an error may still carry no session, so that is checked apart.
    if (!signedIn.value->session)
        return QStringLiteral("sign-in gave no session");
    return {};
}

SignedInClient::SignedInClient(BackendHarness::User user,
                               std::unique_ptr<supabase::SupabaseClient> client, QString error)
    : m_user(std::move(user))
    , m_client(std::move(client))
    , m_error(std::move(error)) {}

SignedInClient::~SignedInClient() = default;

bool SignedInClient::settle(std::chrono::milliseconds limit) {
    // Without a client nothing can be on its way, which counts as settled.
    return !m_client || settleClient(*m_client, limit);
}

bool settleClient(supabase::SupabaseClient& client, std::chrono::milliseconds limit) {
    supabase::HttpTransport& transport = client.transport();
    const auto idle = [&transport] { return transport.inFlightCount() == 0; };
    // The limit is checked only between rounds, so a round begun just before it still runs to its
    // end.
    const QDeadlineTimer deadline(limit);
    while (!deadline.hasExpired()) {
        // A coroutine resumed by one answer may send its next request a moment later.
        if (idle() && staysTrue(idle, std::chrono::milliseconds(150)))
            return true;
        staysTrue([&] { return !idle(); }, std::chrono::milliseconds(50));
    }
    return false;
}

bool settleProcessClient(std::chrono::milliseconds limit) {
    auto* client = supabase::SupabaseClient::instance();
    return !client || settleClient(*client, limit);
}

// Empty when there is no client or nobody is signed in on it.
QString SignedInClient::accessToken() const {
    const auto session = m_client ? m_client->auth().currentSession() : std::nullopt;
    return session ? session->accessToken : QString();
}

} // namespace halvio::test
