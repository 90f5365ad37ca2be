#include "tests/support/signed_in_client.h"

#include "platform/supabase/supabase_client.h"

namespace halvio::test {

SignedInClient::SignedInClient(const BackendHarness& harness, BackendHarness::User user)
    : m_user(std::move(user)) {
    if (!harness.valid()) {
        m_error = QStringLiteral("no backend fixture");
        return;
    }
    m_client = harness.makeClient();
    if (!m_user.valid()) {
        m_error = QStringLiteral("the user could not be created");
        return;
    }
    const auto signedIn = await(m_client->auth().signInWithPassword(m_user.email, m_user.password));
    if (!signedIn.ok())
        m_error = QStringLiteral("sign-in failed: ") + signedIn.describe();
    else if (!signedIn.value->session)
        m_error = QStringLiteral("sign-in gave no session");
}

SignedInClient::~SignedInClient() = default;

QString SignedInClient::accessToken() const {
    const auto session = m_client ? m_client->auth().currentSession() : std::nullopt;
    return session ? session->accessToken : QString();
}

} // namespace halvio::test
