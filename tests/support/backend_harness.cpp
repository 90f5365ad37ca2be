/*
 * Builds users, service-key calls and clients on top of one TestBackend. admin hands each service
 * call to the coroutine sendAsService and blocks on its answer; adminRest and createUser go
 * through admin, while createUsers starts several sendAsService calls itself before waiting for
 * them. Clients take the other way in: clientOptions, then makeClient, which uses the public key
 * and waits for start-up, then signInClient. Failures come back as empty or invalid values with a
 * warning in several places, so callers check the result.
 */
#include "tests/support/backend_harness.h"

#include "platform/supabase/http_transport.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/signed_in_client.h"

#include <QDebug>
#include <QJsonDocument>
#include <QUuid>

namespace halvio::test {

BackendHarness::BackendHarness()
    : m_backend(testBackend()) {}

BackendHarness::BackendHarness(TestBackend backend)
    : m_backend(std::move(backend)) {}

QString BackendHarness::uniqueEmail(const QString& tag) {
    return tag + u'-' + QUuid::createUuid().toString(QUuid::Id128).left(16) +
           QStringLiteral("@example.com");
}

QString BackendHarness::defaultPassword() {
    return QStringLiteral("Str0ng!pass-word");
}

namespace {

// Service calls make the users and rows of every test running at once, and a new user costs the
// server a slow password hash on one of its few workers: on a loaded machine an answer can take
// far longer than a user would wait. A call given up too early may still land on the server
// (a user made that the test never heard of), so the limit is generous.
constexpr std::chrono::milliseconds kServiceCallLimit{60000};

// The arguments are taken by value because a coroutine outlives the call that starts it:
// references to a caller's temporaries would dangle once it suspends. The transport lives in the
// coroutine's frame for the same reason, until the answer is in.
QCoro::Task<supabase::HttpResponse> sendAsService(TestBackend backend, QByteArray method,
                                                  QString path, QJsonValue body,
                                                  QList<QPair<QByteArray, QByteArray>> headers) {
    supabase::HttpTransport transport(backend.serviceKey, nullptr);
    supabase::HttpRequest request;
    request.method = method;
    request.url = backend.url.toUtf8() + path.toUtf8();
    request.bearer = backend.serviceKey;
    // A null body, the default of admin, falls through here, so a GET goes out with neither a body
    // nor a content type.
    if (body.isObject() || body.isArray()) {
        request.setHeader("Content-Type", "application/json");
        request.body = body.isObject()
                           ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    }
    for (const auto& [name, value] : std::as_const(headers))
        request.setHeader(name, value);
    request.timeout = kServiceCallLimit;
    co_return co_await transport.send(request);
}

} // namespace

Outcome<supabase::HttpResponse>
BackendHarness::admin(const QByteArray& method, const QString& path, const QJsonValue& body,
                      const QList<QPair<QByteArray, QByteArray>>& headers) const {
    if (!valid()) {
        Outcome<supabase::HttpResponse> none;
        none.kind = Outcome<supabase::HttpResponse>::Kind::OtherError;
        none.otherError = QStringLiteral("no backend fixture");
        return none;
    }
    auto call = sendAsService(m_backend, method, path, body, headers);
    // The wait lasts 65 seconds against the request's own 60, so that the request's timeout comes
    // first and is what the caller gets to see.
    return await(std::move(call), kServiceCallLimit + std::chrono::seconds(5));
}

QJsonValue BackendHarness::adminRest(const QByteArray& method, const QString& path,
                                     const QJsonValue& body) const {
    const auto reply = admin(method, path, body, {{"Prefer", "return=representation"}});
    if (!reply.ok())
        return {};
    // Text that is not JSON parses to an empty document, which comes out as an empty object.
    // Callers that expect rows call toArray, which turns any object into an empty array.
    const QJsonDocument doc = QJsonDocument::fromJson(reply.value->body);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

int BackendHarness::answeredRequests() const {
    // The reading made now is not yet in the server's count, but each earlier one is. With 10
    // other requests answered, the first reading gets 10 and takes off 0; the second gets 11 and
    // takes off 1, so both return 10.
    const int earlier = m_countReadings++;
    const int answered = adminRest("GET", QStringLiteral("/debug/v1/requests"))
                             .toObject()
                             .value(u"answered")
                             .toInt(-1);
    return answered < 0 ? -1 : answered - earlier;
}

namespace {

QJsonObject newUserBody(const BackendHarness::User& user, const QJsonObject& metadata) {
    // The address is marked as confirmed, so the user can sign in with the password at once, with
    // no mail to answer.
    QJsonObject body{{QStringLiteral("email"), user.email},
                     {QStringLiteral("password"), user.password},
                     {QStringLiteral("email_confirm"), true}};
    if (!metadata.isEmpty())
        body.insert(QStringLiteral("user_metadata"), metadata);
    return body;
}

// The new user's id, or empty (and a warning with the server's answer).
QString createdUserId(const Outcome<supabase::HttpResponse>& reply) {
    // Two checks, since a call can go through and still bring an HTTP error status. The value may
    // be absent when the call itself failed, hence the guards in the warning.
    if (!reply.ok() || !reply.value->ok()) {
        qWarning() << "creating a test user failed:" << reply.describe()
                   << (reply.value ? reply.value->status : 0)
                   << (reply.value ? reply.value->body : QByteArray());
        return {};
    }
    const QJsonObject json = QJsonDocument::fromJson(reply.value->body).object();
    // The id is read from the top level, else from a nested "user" object; with neither, the empty
    // string makes the User invalid.
    return json.value(QStringLiteral("id"))
        .toString(
            json.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString());
}

} // namespace

BackendHarness::User BackendHarness::createUser(const QString& tag,
                                                const QJsonObject& metadata) const {
    User user{{}, uniqueEmail(tag), defaultPassword()};
    user.id = createdUserId(
        admin("POST", QStringLiteral("/auth/v1/admin/users"), newUserBody(user, metadata)));
    return user;
}

QList<BackendHarness::User> BackendHarness::createUsers(const QString& tag, int count) const {
    // A few requests in flight at a time: the server hashes each password on a worker of its
    // own, so a directory of hundreds takes seconds rather than minutes.
    constexpr int kInFlight = 4; // the test backend's workers
    QList<User> users;
    // Ten users go out as batches of 4, 4 and 2. A count of zero or an invalid backend skips the
    // loop and gives an empty list.
    for (int first = 0; first < count && valid(); first += kInFlight) {
        QList<std::shared_ptr<Pending<supabase::HttpResponse>>> replies;
        const int batch = qMin(kInFlight, count - first);
        for (int i = 0; i < batch; ++i) {
            // The user joins the list before the request is built, and newUserBody copies its
            // fields, so later growth of the list cannot disturb a request on its way.
            users.append(User{{}, uniqueEmail(tag), defaultPassword()});
            replies.append(
                start(sendAsService(m_backend, "POST", QStringLiteral("/auth/v1/admin/users"),
                                    newUserBody(users.last(), {}), {})));
        }
        // Each reply belongs to the user at the same place in the batch: in the second batch,
        // reply 1 fills users[5]. The next batch starts only after this loop has been through all
        // replies.
        for (int i = 0; i < batch; ++i) {
            replies[i]->wait(kServiceCallLimit + std::chrono::seconds(5));
            users[first + i].id = createdUserId(*replies[i]);
        }
    }
    return users;
}

supabase::SupabaseClientOptions BackendHarness::clientOptions(const QString& storageKey) const {
    supabase::SupabaseClientOptions options;
    options.requestTimeout = kClientRequestLimit;
    options.realtime.reconnectAfter = {std::chrono::milliseconds{300}};
    options.realtime.rejoinAfter = {std::chrono::milliseconds{300}};
    // A random key keeps the sessions of clients in one process apart; a caller that needs a known
    // key passes its own.
    options.auth.storageKey =
        storageKey.isEmpty()
            ? QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::Id128).left(12)
            : storageKey;
    return options;
}

std::unique_ptr<supabase::SupabaseClient>
BackendHarness::makeClient(const supabase::SupabaseClientOptions& options) const {
    auto client =
        std::make_unique<supabase::SupabaseClient>(m_backend.url, m_backend.anonKey, options);
    // qWaitFor runs the event loop, which the start-up needs to make progress. After 5 seconds the
    // client is returned all the same, with only a warning.
    if (!QTest::qWaitFor([&] { return client->auth().isInitialized(); }, 5000))
        qWarning() << "the test client's start-up did not finish in time";
    return client;
}

std::unique_ptr<supabase::SupabaseClient> BackendHarness::makeClient() const {
    return makeClient(clientOptions());
}

std::unique_ptr<supabase::SupabaseClient> BackendHarness::signedInClient(const User& user) const {
    auto client = makeClient();
    const QString failure = signInClient(*client, user);
    if (failure.isEmpty())
        return client;
    qWarning() << "signing in a test user failed:" << failure;
    return nullptr;
}

} // namespace halvio::test
