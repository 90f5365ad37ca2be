/*
 * Wraps the client's calls so that each request started here carries the scope's owner. from(),
 * rpc() and bucket() put the owner on the builder they return, while invoke() passes it in the
 * call's options. The scope holds only pointers to the client and the owner, so the client must
 * outlive it.
 */
#include "platform/supabase/request_scope.h"

#include "platform/async/cancelled_error.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/supabase_client.h"

namespace halvio::supabase {

RequestScope::RequestScope(SupabaseClient& client, QObject* owner)
    : m_client(&client)
    , m_owner(owner) {}

PostgrestQueryBuilder RequestScope::from(const QString& table, const QString& schema) const {
    PostgrestQueryBuilder builder = m_client->from(table, schema);
    builder.owner(m_owner);
    return builder;
}

PostgrestFilterBuilder RequestScope::rpc(const QString& function, const RpcArguments& args,
                                         const RpcOptions& options) const {
    PostgrestFilterBuilder builder = m_client->rpc(function, args, options);
    builder.setOwner(m_owner);
    return builder;
}

StorageFileApi RequestScope::bucket(const QString& bucket) const {
    return m_client->storage().from(bucket).owner(m_owner);
}

// Name and options are taken by value because the coroutine may still need them after the caller's
// own arguments are gone.
QCoro::Task<FunctionResponse> RequestScope::invoke(QString name,
                                                   FunctionInvokeOptions options) const {
    // Checked here: a null owner would make the call the client's alone.
    if (!m_owner)
        throw CancelledError();
    // Replaces any owner the caller put in the options.
    options.owner = m_owner.data();
    FunctionsClient& functions = m_client->functions();
    auto call = functions.invoke(name, options);
    co_return co_await std::move(call);
}

QCoro::Task<FunctionResponse> RequestScope::invoke(QString name, FunctionBody body,
                                                   HeaderList headers) const {
    FunctionInvokeOptions options;
    options.body = std::move(body);
    options.headers = std::move(headers);
    auto call = invoke(std::move(name), std::move(options));
    co_return co_await std::move(call);
}

// Keeps the client and changes only the owner; RequestOwner uses it when copied.
RequestScope RequestScope::ownedBy(QObject* owner) const {
    return RequestScope(*m_client, owner);
}

AuthClient& RequestScope::auth() const {
    return m_client->auth();
}

} // namespace halvio::supabase
