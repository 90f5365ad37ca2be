/*
 * Sends set-up requests with the service key and hands out signed-in users and an anonymous client
 * for policy tests. Requests go through a coroutine that turns HTTP errors into exceptions, and
 * runCall turns those back into a CallOutcome the test can inspect synchronously. start() has to
 * succeed first, because the other methods use the backend settings and user pool it fills in.
 */
#include "tests/backend/posts/posts_policy_harness.h"

#include "platform/store/secure_store.h"
#include "platform/supabase/http_transport.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace halvio::test {

namespace {

QCoro::Task<supabase::PostgrestResponse> sendRaw(supabase::HttpRequest request, QString anonKey) {
    supabase::HttpTransport transport(anonKey, nullptr);
    const auto response = co_await transport.send(request);
    supabase::PostgrestResponse out;
    out.status = response.status;
    const QJsonDocument doc = QJsonDocument::fromJson(response.body);
    // A body that is empty or not JSON parses to a null document, so data becomes an empty object
    // here.
    out.data = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    if (response.status >= 400)
        throw supabase::BackendError(supabase::BackendError::Kind::Rest, response.status,
                                     QString::fromUtf8(response.body));
    co_return out;
}

} // namespace

CallOutcome runCall(QCoro::Task<supabase::PostgrestResponse> task) {
    auto out = std::make_shared<CallOutcome>();
    // The lambda captures nothing and takes its state as parameters, which are copied into the
    // coroutine frame and so outlive this function. Sharing the outcome lets a reply that arrives
    // after the timeout still write to live memory.
    auto wrap = [](QCoro::Task<supabase::PostgrestResponse> t,
                   std::shared_ptr<CallOutcome> o) -> QCoro::Task<> {
        try {
            o->data = (co_await std::move(t)).data;
        } catch (const supabase::BackendError& e) {
            o->error = e;
        } catch (...) {
            o->error = supabase::BackendError(supabase::BackendError::Kind::Client, 0,
                                              u"unexpected failure"_s);
        }
        o->done = true;
    };
    QCoro::connect(wrap(std::move(task), out), qApp, [] {});
    // On timeout done stays false and error stays empty, so ok() is false with no error to read.
    waitFor([&] { return out->done; }, 15000);
    return *out;
}

bool PostsPolicyHarness::start() {
    // Chosen before any client is created, so that sessions stay in memory.
    SecureStore::useInMemoryBackend();
    m_backend = testBackend();
    if (!m_backend.valid())
        return false;
    m_harness = std::make_unique<BackendHarness>(m_backend);
    m_users = std::make_unique<SignedInPool>(*m_harness, u"posts"_s);
    m_anonymous = std::make_unique<supabase::SupabaseClient>(m_backend.url, m_backend.anonKey);
    waitFor([&] { return m_anonymous->auth().isInitialized(); }, 5000);
    return !m_anonymous->auth().currentSession();
}

CallOutcome PostsPolicyHarness::admin(const QByteArray& method, const QString& path,
                                      const QJsonValue& body) {
    supabase::HttpRequest request;
    request.method = method;
    request.url = m_backend.url.toUtf8() + path.toUtf8();
    request.bearer = m_backend.serviceKey;
    request.setHeader("apikey", m_backend.serviceKey.toUtf8());
    request.setHeader("Content-Type", "application/json");
    request.setHeader("Prefer", "return=representation");
    // A null body matches neither branch and leaves the request without a payload.
    if (body.isObject())
        request.body = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
        request.body = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    return runCall(sendRaw(request, m_backend.anonKey));
}

QJsonObject PostsPolicyHarness::adminInsert(const QString& table, const QJsonObject& row) {
    const CallOutcome o = admin("POST", u"/rest/v1/"_s + table, row);
    if (!o.ok()) {
        qWarning() << "admin insert into" << table << "failed:" << (o.error ? o.error->what() : "");
        return {};
    }
    // A reply of [{"id":1}] gives {"id":1}; an empty array gives an empty object, the same result
    // as a failed insert.
    return o.data.isArray() ? o.data.toArray().first().toObject() : o.data.toObject();
}

PolicyUser PostsPolicyHarness::createUser(const QString&) {
    PolicyUser user;
    user.signedIn = m_users->take();
    // On failure the user comes back with an empty id and a null client, so callers must check
    // before using it.
    if (!user.signedIn->ok()) {
        qWarning() << "policy user not ready:" << user.signedIn->error();
        return user;
    }
    user.id = user.signedIn->userId();
    user.email = user.signedIn->user().email;
    user.client = &user.signedIn->client();
    return user;
}

} // namespace halvio::test
