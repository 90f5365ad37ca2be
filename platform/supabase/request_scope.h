#pragma once

#include "platform/supabase/functions_client.h"
#include "platform/supabase/postgrest_filter_builder.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/storage_file_api.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

namespace halvio::supabase {

class AuthClient;
class SupabaseClient;

// The client as one owner uses it: every query, function call and storage call started here
// belongs to `owner`. When the owner is destroyed first, each of them is aborted and its awaiter
// resumes, from the event loop, with CancelledError. A cheap value: copies share the
// owner and never keep it alive.
//
//   RequestScope requests{client, this};
//   co_await requests.from(u"posts"_s).select(u"id"_s).eq(u"id"_s, id);
class RequestScope {
public:
    // A null owner (one that went already) makes every request end cancelled.
    RequestScope(SupabaseClient& client, QObject* owner);

    PostgrestQueryBuilder from(const QString& table, const QString& schema = {}) const;
    PostgrestFilterBuilder rpc(const QString& function, const RpcArguments& args = {},
                               const RpcOptions& options = {}) const;
    StorageFileApi bucket(const QString& bucket) const;
    QCoro::Task<FunctionResponse> invoke(QString name, FunctionInvokeOptions options) const;
    QCoro::Task<FunctionResponse> invoke(QString name, FunctionBody body = {},
                                         HeaderList headers = {}) const;

    // The same client for another owner (a page's reads of an API that outlives it).
    RequestScope ownedBy(QObject* owner) const;

    SupabaseClient& client() const { return *m_client; }
    AuthClient& auth() const;
    QObject* owner() const { return m_owner.data(); }
    // The owner is gone: nothing started here can still be answered.
    bool ended() const { return !m_owner; }

private:
    SupabaseClient* m_client;
    QPointer<QObject> m_owner;
};

} // namespace halvio::supabase
