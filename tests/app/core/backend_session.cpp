#include "tests/app/core/backend_session.h"

#include "app/core/app_config.h"
#include "app/core/error_utils.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/test_backend.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QUuid>
#include <memory>

using namespace Qt::StringLiterals;

namespace halvio::test {

namespace {

bool g_ready = false;

QNetworkAccessManager& net() {
    static auto* manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

struct Reply {
    int status = 0;
    QByteArray body;
    QByteArray location;
};

Reply send(QNetworkRequest req, const QByteArray& method, const QByteArray& data) {
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = net().sendCustomRequest(req, method, data);
    waitFor([reply] { return reply->isFinished(); }, 10000);
    Reply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    out.location = reply->rawHeader("Location");
    reply->deleteLater();
    return out;
}

QJsonValue parse(const QByteArray& body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

} // namespace

bool sessionBackendReady() {
    return g_ready;
}

void setUpSessionBackend() {
    const TestBackend backend = testBackend();
    if (!backend.valid())
        return;
    BackendSettings settings;
    settings.url = backend.url;
    settings.anonKey = backend.anonKey;
    settings.local = true;
    g_ready = awaitTask(SupabaseService::initializeClient(settings)) &&
              supabase::SupabaseClient::instance() != nullptr;
}

bool awaitTask(QCoro::Task<> task, QString* error, int timeoutMs) {
    struct State {
        bool done = false;
        QString error;
    };
    auto state = std::make_shared<State>();
    auto wrap = [](QCoro::Task<> t, std::shared_ptr<State> s) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (const std::exception& e) {
            s->error = ErrorUtils::errorText(e);
            if (s->error.isEmpty())
                s->error = u"failed"_s;
        }
        s->done = true;
    };
    QCoro::connect(wrap(std::move(task), state), QCoreApplication::instance(), [] {});
    if (!waitFor([&] { return state->done; }, timeoutMs))
        state->error = u"timed out"_s;
    if (error)
        *error = state->error;
    return state->done && state->error.isEmpty();
}

QJsonValue adminCall(const QByteArray& method, const QString& path, const QJsonValue& body) {
    const TestBackend backend = testBackend();
    QNetworkRequest req(QUrl(backend.url + path));
    req.setRawHeader("apikey", backend.serviceKey.toUtf8());
    req.setRawHeader("Authorization", "Bearer " + backend.serviceKey.toUtf8());
    req.setRawHeader("Content-Type", "application/json");
    req.setRawHeader("Prefer", "return=representation");
    QByteArray data;
    if (body.isObject())
        data = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
        data = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    return parse(send(req, method, data).body);
}

QString uniqueEmail(const QString& tag) {
    return tag + u"-"_s + QUuid::createUuid().toString(QUuid::Id128).left(10) + u"@example.com"_s;
}

QString createConfirmedUser(const QString& email, const QString& name, const QString& username) {
    const QString id = adminCall("POST", u"/auth/v1/admin/users"_s,
                                 QJsonObject{{u"email"_s, email},
                                             {u"password"_s, demoPassword},
                                             {u"email_confirm"_s, true},
                                             {u"user_metadata"_s, QJsonObject{{u"name"_s, name}}}})
                           .toObject()
                           .value(u"id"_s)
                           .toString();
    if (!id.isEmpty() && !username.isEmpty())
        adminCall("PATCH", u"/rest/v1/profiles?id=eq."_s + id,
                  QJsonObject{{u"username"_s, username}});
    return id;
}

QString codeFromLatestLink(const QString& email) {
    const QJsonArray mails = adminCall("GET", u"/auth/v1/admin/outbox?email="_s +
                                                  QString::fromUtf8(QUrl::toPercentEncoding(email)))
                                 .toArray();
    if (mails.isEmpty())
        return {};
    const QString link = mails.first().toObject().value(u"link"_s).toString();
    if (link.isEmpty())
        return {};
    QNetworkRequest req{QUrl(link)};
    req.setRawHeader("apikey", testBackend().anonKey.toUtf8());
    const Reply r = send(req, "GET", {});
    if (r.status != 200 && r.status != 303)
        return {};
    if (!r.location.isEmpty())
        return QUrlQuery(QUrl(QString::fromUtf8(r.location)).query()).queryItemValue(u"code"_s);
    return parse(r.body).toObject().value(u"code"_s).toString();
}

QJsonObject tokensFromElsewhere(const QString& email) {
    const TestBackend backend = testBackend();
    QNetworkRequest req(QUrl(backend.url + u"/auth/v1/token?grant_type=password"_s));
    req.setRawHeader("apikey", backend.anonKey.toUtf8());
    req.setRawHeader("Content-Type", "application/json");
    const QJsonObject body{{u"email"_s, email}, {u"password"_s, demoPassword}};
    return parse(send(req, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact)).body)
        .toObject();
}

bool signInAs(const QString& email) {
    auto& auth = SupabaseService::instance().client().auth();
    auto task = [](supabase::AuthClient& a, QString e) -> QCoro::Task<> {
        co_await a.signInWithPassword(e, demoPassword);
    };
    return awaitTask(task(auth, email)) && auth.currentSession().has_value();
}

void signOutLocally() {
    auto& auth = SupabaseService::instance().client().auth();
    if (auth.currentSession())
        awaitTask(auth.signOut(supabase::SignOutScope::Local));
}

} // namespace halvio::test
