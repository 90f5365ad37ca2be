#include "tests/backend/posts/posts_policy_harness.h"

#include "platform/store/secure_store.h"
#include "platform/supabase/http_transport.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace halvio::test {

namespace {

const QString policyPassword = u"Posts-policy-2026"_s;

QCoro::Task<supabase::PostgrestResponse> signInTask(supabase::SupabaseClient& client,
                                                    QString email) {
    co_await client.auth().signInWithPassword(email, policyPassword);
    co_return {};
}

QCoro::Task<supabase::PostgrestResponse> sendRaw(supabase::HttpRequest request, QString anonKey) {
    supabase::HttpTransport transport(anonKey, nullptr);
    const auto response = co_await transport.send(request);
    supabase::PostgrestResponse out;
    out.status = response.status;
    const QJsonDocument doc = QJsonDocument::fromJson(response.body);
    out.data = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    if (response.status >= 400)
        throw supabase::BackendError(supabase::BackendError::Kind::Rest, response.status,
                                     QString::fromUtf8(response.body));
    co_return out;
}

} // namespace

CallOutcome runCall(QCoro::Task<supabase::PostgrestResponse> task) {
    auto out = std::make_shared<CallOutcome>();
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
    waitFor([&] { return out->done; }, 15000);
    return *out;
}

bool PostsPolicyHarness::start() {
    SecureStore::useInMemoryBackend();
    m_backend = testBackend();
    if (!m_backend.valid())
        return false;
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
    return o.data.isArray() ? o.data.toArray().first().toObject() : o.data.toObject();
}

PolicyUser PostsPolicyHarness::createUser(const QString& tag) {
    PolicyUser user;
    user.email = u"posts-"_s + tag + u"-"_s + QUuid::createUuid().toString(QUuid::Id128).left(12) +
                 u"@example.com"_s;
    const CallOutcome created = admin("POST", u"/auth/v1/admin/users"_s,
                                      QJsonObject{{u"email"_s, user.email},
                                                  {u"password"_s, policyPassword},
                                                  {u"email_confirm"_s, true}});
    user.id = created.data.toObject().value(u"id"_s).toString();
    user.client = std::make_unique<supabase::SupabaseClient>(m_backend.url, m_backend.anonKey);
    waitFor([&] { return user.client->auth().isInitialized(); }, 5000);
    if (!user.id.isEmpty() && !runCall(signInTask(*user.client, user.email)).ok())
        user.id.clear();
    return user;
}

} // namespace halvio::test
