/*
 * Hands out signed-in clients one at a time, preparing them in batches so that the slow password
 * work of several users overlaps. take refills only when the queue is empty; refill makes the
 * users, starts every sign-in, then collects the results in the same order.
 */
#include "tests/support/signed_in_pool.h"

#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"

#include <QtGlobal>

#include <chrono>
#include <utility>
#include <vector>

namespace halvio::test {

SignedInPool::SignedInPool(const BackendHarness& harness, QString tag, int batch)
    : m_harness(harness)
    , m_tag(std::move(tag))
    , m_batch(qMax(1, batch)) {}

SignedInPool::~SignedInPool() = default;

std::unique_ptr<SignedInClient> SignedInPool::take() {
    if (m_ready.empty())
        refill();
    std::unique_ptr<SignedInClient> next = std::move(m_ready.front());
    m_ready.pop_front();
    return next;
}

void SignedInPool::refill() {
    // One client that carries the "no backend fixture" error is queued, so take still returns an
    // object whose ok() is false.
    if (!m_harness.valid()) {
        m_ready.push_back(std::make_unique<SignedInClient>(m_harness, BackendHarness::User{}));
        return;
    }
    const QList<BackendHarness::User> users = m_harness.createUsers(m_tag, m_batch);
    struct Started {
        BackendHarness::User user;
        std::unique_ptr<supabase::SupabaseClient> client;
        std::shared_ptr<Pending<supabase::AuthResponse>> signIn;
    };
    std::vector<Started> started;
    started.reserve(size_t(users.size()));
    for (const BackendHarness::User& user : users) {
        // A batch signs in at once on the backend's few workers: its answers come later
        // than a lone sign-in's would, still within the test clients' request limit.
        Started s{user, m_harness.makeClient(m_harness.clientOptions()), nullptr};
        if (user.valid()) {
            auto task = s.client->auth().signInWithPassword(user.email, user.password);
            s.signIn = start(std::move(task));
        }
        started.push_back(std::move(s));
    }
    // Waiting starts only after all sign-ins are under way. An invalid user has a null signIn, so
    // its check must come first. Failed entries are queued too, with their error.
    for (Started& s : started) {
        QString error;
        if (!s.user.valid())
            error = QStringLiteral("the user could not be created");
        else if (!s.signIn->wait() || !s.signIn->ok())
            error = QStringLiteral("sign-in failed: ") + s.signIn->describe();
        else if (!s.signIn->value->session)
            error = QStringLiteral("sign-in gave no session");
        m_ready.push_back(
            std::make_unique<SignedInClient>(s.user, std::move(s.client), std::move(error)));
    }
}

} // namespace halvio::test
