/*
 * Sets up the QObject that a holder's requests are tied to, either created here or borrowed, and
 * hands it to the RequestScope.
 */
#include "platform/supabase/request_owner.h"

namespace halvio::supabase {

namespace {

std::unique_ptr<QObject> newOwner() {
    auto object = std::make_unique<QObject>();
    object->setObjectName(QStringLiteral("requestOwner"));
    return object;
}

} // namespace

RequestOwner::RequestOwner(SupabaseClient& client)
    : m_own(newOwner())
    , m_scope(client, m_own.get()) {}

RequestOwner::RequestOwner(SupabaseClient& client, QObject* borrowed)
    : m_own(borrowed ? nullptr : newOwner())
    , m_scope(client, borrowed ? borrowed : m_own.get()) {}

// A copy of a self-owned holder gets a new object, so destroying one leaves the other's requests
// alone; a borrowed object stays shared.
RequestOwner::RequestOwner(const RequestOwner& other)
    : m_own(other.m_own ? newOwner() : nullptr)
    , m_scope(other.m_own ? other.m_scope.ownedBy(m_own.get()) : other.m_scope) {}

RequestOwner::~RequestOwner() = default;

} // namespace halvio::supabase
