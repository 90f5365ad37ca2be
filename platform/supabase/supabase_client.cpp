/*
 * Ties auth, REST, storage, functions and realtime to one project address and one shared
 * HttpTransport. When the transport needs a bearer, it calls the token provider installed here,
 * which asks auth for the session. Token changes take the other path: auth reports a state, and
 * onAuthState() passes its token on to realtime. from() and rpc() only build requests on the
 * shared transport. The transport must exist before the service clients, and it is shut down first
 * when the client is destroyed.
 */
#include "platform/supabase/supabase_client.h"

#include "platform/supabase/http_transport.h"
#include "platform/supabase/query_encoding.h"
#include "platform/supabase/supabase_logging.h"

#include <QPointer>
#include <QTimer>

namespace halvio::supabase {

using namespace Qt::StringLiterals;

namespace {

// Does not own the client. It turns null by itself when the registered client is deleted, so
// instance() cannot return a dangling pointer.
QPointer<SupabaseClient> g_instance;

QString normalised(const QString& url) {
    QString out = url;
    // Strips every trailing slash, not just one, because the service paths are appended with their
    // own leading slash: "host//" becomes "host" and then "host/rest/v1".
    while (out.endsWith(u'/'))
        out.chop(1);
    return out;
}

} // namespace

SupabaseClient* SupabaseClient::instance() {
    return g_instance;
}

void SupabaseClient::setInstance(SupabaseClient* client) {
    g_instance = client;
}

// An address without a host gives "sb--auth-token": splitting an empty text still yields one empty
// part, so first() has an element to return.
QString SupabaseClient::defaultStorageKey(const QUrl& url) {
    return u"sb-"_s + url.host().split(u'.').first() + u"-auth-token"_s;
}

// Members are initialised in the order the header declares them, and this list relies on it:
// m_storageKey reads m_url and m_options, while m_storage and m_functions take the finished
// m_transport. Since `options` is moved from, everything after that reads m_options.
SupabaseClient::SupabaseClient(const QString& url, const QString& publicKey,
                               SupabaseClientOptions options, QObject* parent)
    : QObject(parent)
    , m_url(normalised(url))
    , m_publicKey(publicKey)
    , m_options(std::move(options))
    , m_storageKey(m_options.auth.storageKey.isEmpty() ? defaultStorageKey(QUrl(m_url))
                                                       : m_options.auth.storageKey)
    , m_transport(new HttpTransport(publicKey, m_options.networkAccessManager, this))
    , m_storage(m_transport, m_url + u"/storage/v1"_s)
    , m_functions(m_transport, m_url + u"/functions/v1"_s) {
    m_transport->setDefaultTimeout(m_options.requestTimeout);
    m_transport->setRestMaxRetries(m_options.rest.maxRetries);
    m_auth = new AuthClient(authUrl(), m_transport, m_options.auth, m_storageKey, this);
    // The clock is in place before the deferred initialize() runs.
    if (m_options.clock)
        m_auth->setClock(m_options.clock);
    m_realtime =
        new RealtimeClient(realtimeUrl(), publicKey, m_options.realtime, m_transport, this);

    // The facade injects the current token when a request is sent, not when it is built;
    // getSession() refreshes first when the token is about to expire.
    QPointer<AuthClient> auth(m_auth);
    // An empty text means no session, or that auth is already gone. The capture belongs to the
    // lambda object, which the coroutine does not keep alive, so after the co_await only the local
    // `session` is read.
    m_transport->setTokenProvider([auth]() -> QCoro::Task<QString> {
        if (!auth)
            co_return QString();
        const auto session = co_await auth->getSession();
        co_return session ? session->accessToken : QString();
    });

    // Subscribed before start-up runs, so the token of a restored session reaches realtime too.
    m_auth->onAuthStateChange(this, [this](const AuthState& state) { onAuthState(state); });
    // Start-up runs once the event loop turns, so listeners added right after construction
    // see it; any request made before awaits it first.
    QTimer::singleShot(0, m_auth, [auth] {
        if (auth)
            auth->initialize();
    });
}

SupabaseClient::~SupabaseClient() {
    // Only the registered client clears the slot; destroying another one leaves it alone. The
    // QPointer by itself would turn null only in the QObject destructor, after the members of this
    // class are gone.
    if (g_instance == this)
        g_instance = nullptr;
    // Waiters of requests still in flight resume now, while this client is whole, and any
    // request they make next is refused instead of reaching a half-destroyed client.
    m_transport->shutDown();
}

void SupabaseClient::onAuthState(const AuthState& state) {
    // A state that carries an error changes nothing here: realtime keeps the token it has.
    if (state.error)
        return;
    switch (state.event) {
    case AuthChangeEvent::SignedOut:
        m_realtime->setAuth(QString());
        break;
    case AuthChangeEvent::InitialSession:
    case AuthChangeEvent::SignedIn:
    case AuthChangeEvent::TokenRefreshed:
    case AuthChangeEvent::MfaChallengeVerified:
    case AuthChangeEvent::PasswordRecovery:
    case AuthChangeEvent::UserUpdated:
        // An unchanged token is not sent again, as when UserUpdated arrives within the same
        // session. An event without a session leaves the old token; only SignedOut clears it.
        if (state.session && state.session->accessToken != m_realtime->accessToken())
            m_realtime->setAuth(state.session->accessToken);
        break;
    }
}

QString SupabaseClient::restUrl() const {
    return m_url + u"/rest/v1"_s;
}

QString SupabaseClient::authUrl() const {
    return m_url + u"/auth/v1"_s;
}

// The constructor spells out this path again for m_storage, and the one of functionsUrl() for
// m_functions; change each pair together.
QString SupabaseClient::storageUrl() const {
    return m_url + u"/storage/v1"_s;
}

QString SupabaseClient::functionsUrl() const {
    return m_url + u"/functions/v1"_s;
}

QString SupabaseClient::realtimeUrl() const {
    return m_url + u"/realtime/v1"_s;
}

PostgrestQueryBuilder SupabaseClient::from(const QString& table, const QString& schema) const {
    return PostgrestQueryBuilder(m_transport, restUrl(), table,
                                 schema.isEmpty() ? m_options.schema : schema, m_realtime);
}

PostgrestFilterBuilder SupabaseClient::rpc(const QString& function,
                                           const RpcArguments& args) const {
    return rpc(function, args, RpcOptions{});
}

// Chooses the HTTP method first, as it decides where the arguments go: into the query string for
// GET and HEAD, into a JSON body for POST.
PostgrestFilterBuilder SupabaseClient::rpc(const QString& function, const RpcArguments& args,
                                           const RpcOptions& options) const {
    const QString schema = options.schema.isEmpty() ? m_options.schema : options.schema;
    // A HEAD call with an object argument cannot travel in the query string.
    bool objectArg = false;
    for (const auto& [name, value] : args.items()) {
        if (value.isObject())
            objectArg = true;
        // An object directly inside an array counts as well.
        if (value.isArray()) {
            for (const QJsonValue& item : value.toArray())
                objectArg = objectArg || item.isObject();
        }
    }
    // With `head`, plain arguments give HEAD, but an argument such as {"a": 1} turns the call into
    // a POST. `get` alone stays GET even with an object argument, and with neither option the call
    // is a POST.
    const bool inQuery = (options.head || options.get) && !(options.head && objectArg);
    const QByteArray method = inQuery ? (options.head ? "HEAD" : "GET") : "POST";
    PostgrestFilterBuilder builder(m_transport, restUrl(), u"rpc/"_s + function, schema, method);
    if (inQuery) {
        for (const auto& [name, value] : args.items()) {
            // An undefined argument is left out of the query, unlike a null one, which is still
            // appended.
            if (value.isUndefined())
                continue;
            // Braces around the items make the text a PostgreSQL array literal.
            builder.appendParam(name, value.isArray()
                                          ? u'{' + QueryEncoding::valueText(value) + u'}'
                                          : QueryEncoding::valueText(value));
        }
    } else {
        builder.setBody(args.toJson());
        // The caller asked for HEAD but the call became a POST, so the server is asked not to send
        // the result back.
        if (options.head)
            builder.appendPrefer(u"return=minimal"_s);
    }
    builder.setCount(options.count);
    return builder;
}

RealtimeChannel* SupabaseClient::channel(const QString& name, const RealtimeChannelConfig& config) {
    return m_realtime->channel(name, config);
}

void SupabaseClient::removeChannel(RealtimeChannel* channel) {
    m_realtime->removeChannel(channel);
}

void SupabaseClient::removeAllChannels() {
    m_realtime->removeAllChannels();
}

} // namespace halvio::supabase
