/*
 * Puts the process's backend client on the test fixture's server and gives the session tests the
 * steps they take around it. setUpSessionBackend() has to run first: sessionBackendReady() reports
 * its result and signOutLocally() works on the client it built. Admin calls go through the one
 * shared harness, while codeFromLatestLink() and tokensFromElsewhere() go through asAnyone(),
 * whose transport is separate from the process's client. Both of these return an empty value on
 * failure, for the caller to check.
 */
#include "tests/app/core/backend_session.h"

#include "app/core/app_config.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/http_request.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace halvio::test {

namespace {

// Stays false when no fixture runs or the client could not be built.
bool g_ready = false;

// Bytes that are not JSON give a null document, which comes out as an empty object, so a later key
// lookup yields an empty string instead of an error.
QJsonValue parsedBody(const QByteArray& body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// A call with the public key only, as a browser or another device makes it; redirects are
// answered, not followed.
QCoro::Task<supabase::HttpResponse> sendAsAnyone(QString anonKey, QByteArray method, QString url,
                                                 QJsonObject body) {
    supabase::HttpTransport transport(anonKey, nullptr);
    supabase::HttpRequest request;
    request.method = method;
    request.url = url.toUtf8();
    request.setHeader("apikey", anonKey.toUtf8());
    if (!body.isEmpty()) {
        request.setHeader("Content-Type", "application/json");
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }
    co_return co_await transport.send(request);
}

Outcome<supabase::HttpResponse> asAnyone(const QByteArray& method, const QString& url,
                                         const QJsonObject& body = {}) {
    // The coroutine takes its arguments by value, so its frame owns them while the request is
    // pending; await() then holds the caller until it ends.
    auto call = sendAsAnyone(sessionHarness().backend().anonKey, method, url, body);
    return await(std::move(call));
}

} // namespace

const BackendHarness& sessionHarness() {
    static const BackendHarness harness;
    return harness;
}

bool sessionBackendReady() {
    return g_ready;
}

void setUpSessionBackend() {
    const BackendHarness& harness = sessionHarness();
    if (!harness.valid())
        return;
    BackendSettings settings;
    settings.url = harness.backend().url;
    settings.anonKey = harness.backend().anonKey;
    settings.local = true;
    g_ready = await(SupabaseService::initializeClient(settings)).ok() &&
              supabase::SupabaseClient::instance() != nullptr;
}

BackendHarness::User createNamedUser(const QString& tag, const QString& name,
                                     const QString& username) {
    BackendHarness::User user = sessionHarness().createUser(tag, {{u"name"_s, name}});
    if (user.valid() && !username.isEmpty())
        sessionHarness().adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + user.id,
                                   QJsonObject{{u"username"_s, username}});
    return user;
}

QString codeFromLatestLink(const QString& email) {
    // The address is percent-encoded because a bare + in a query can be read as a space.
    const QJsonArray mails =
        sessionHarness()
            .adminRest("GET", u"/auth/v1/admin/outbox?email="_s +
                                  QString::fromUtf8(QUrl::toPercentEncoding(email)))
            .toArray();
    if (mails.isEmpty())
        return {};
    const QString link = mails.first().toObject().value(u"link"_s).toString();
    if (link.isEmpty())
        return {};
    const auto opened = asAnyone("GET", link);
    if (!opened.ok() || (opened.value->status != 200 && opened.value->status != 303))
        return {};
    const QByteArray location = opened.value->header("location");
    // A redirect carries the code in the query of its Location header, as in ?code=abc; an answer
    // without that header has it in its JSON body.
    if (!location.isEmpty())
        return QUrlQuery(QUrl(QString::fromUtf8(location)).query()).queryItemValue(u"code"_s);
    return parsedBody(opened.value->body).toObject().value(u"code"_s).toString();
}

QJsonObject tokensFromElsewhere(const BackendHarness::User& user) {
    const QJsonObject body{{u"email"_s, user.email}, {u"password"_s, user.password}};
    const auto answer = asAnyone(
        "POST", sessionHarness().backend().url + u"/auth/v1/token?grant_type=password"_s, body);
    return answer.ok() ? parsedBody(answer.value->body).toObject() : QJsonObject();
}

void signOutLocally() {
    auto& auth = SupabaseService::instance().client().auth();
    // Local scope ends this session only and leaves the same user's sessions elsewhere alone.
    if (auth.currentSession())
        await(auth.signOut(supabase::SignOutScope::Local));
}

} // namespace halvio::test
