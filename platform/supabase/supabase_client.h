#pragma once

#include "platform/supabase/auth_client.h"
#include "platform/supabase/functions_client.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/realtime_client.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/storage_client.h"
#include "platform/supabase/supabase_client_options.h"

#include <QObject>
#include <QUrl>

#include <memory>

namespace halvio::supabase {

class HttpTransport;

// The one backend client of the process. Built from the project address and the public
// key; derives the service endpoints, sends the public key as `apikey` and the session's
// access token (or the public key) as bearer on every request, and hands token changes to
// realtime.
class SupabaseClient : public QObject {
    Q_OBJECT
public:
    SupabaseClient(const QString& url, const QString& publicKey, SupabaseClientOptions options = {},
                   QObject* parent = nullptr);
    ~SupabaseClient() override;

    // The process client registered by main (null before).
    static SupabaseClient* instance();
    static void setInstance(SupabaseClient* client);

    // Query a table or view (the configured schema unless one is given).
    PostgrestQueryBuilder from(const QString& table, const QString& schema = {}) const;
    // Calls a database function; filters and transforms chain on the result. An overload
    // rather than a default of the options: see PostgrestFilterBuilder::order.
    PostgrestFilterBuilder rpc(const QString& function, const RpcArguments& args = {}) const;
    PostgrestFilterBuilder rpc(const QString& function, const RpcArguments& args,
                               const RpcOptions& options) const;

    AuthClient& auth() { return *m_auth; }
    StorageClient& storage() { return m_storage; }
    FunctionsClient& functions() { return m_functions; }
    RealtimeClient& realtime() { return *m_realtime; }

    RealtimeChannel* channel(const QString& name, const RealtimeChannelConfig& config = {});
    void removeChannel(RealtimeChannel* channel);
    void removeAllChannels();

    HttpTransport& transport() { return *m_transport; }
    const QString& url() const { return m_url; }
    const QString& publicKey() const { return m_publicKey; }
    QString restUrl() const;
    QString authUrl() const;
    QString storageUrl() const;
    QString functionsUrl() const;
    QString realtimeUrl() const;
    const QString& storageKey() const { return m_storageKey; }

    // "sb-<first label of the host>-auth-token".
    static QString defaultStorageKey(const QUrl& url);

private:
    void onAuthState(const AuthState& state);

    QString m_url;
    QString m_publicKey;
    SupabaseClientOptions m_options;
    QString m_storageKey;
    HttpTransport* m_transport = nullptr;
    AuthClient* m_auth = nullptr;
    RealtimeClient* m_realtime = nullptr;
    StorageClient m_storage;
    FunctionsClient m_functions;
};

} // namespace halvio::supabase
