#include "tests/backend/storage/backend_test_client.h"

#include <QEventLoop>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTimer>
#include <QUuid>

using namespace Qt::StringLiterals;

BackendTestClient::BackendTestClient()
    : m_backend(halvio::test::testBackend()) {}

BackendTestClient::Reply BackendTestClient::send(const QByteArray& method, const QString& path,
                                                 const QByteArray& body, const QString& token,
                                                 const QHash<QByteArray, QByteArray>& headers,
                                                 bool withKey) {
    QNetworkRequest request(QUrl::fromEncoded(QString(m_backend.url + path).toUtf8()));
    if (withKey) {
        request.setRawHeader("apikey", m_backend.anonKey.toUtf8());
        request.setRawHeader("Authorization",
                             "Bearer " + (token.isEmpty() ? m_backend.anonKey : token).toUtf8());
    }
    for (auto it = headers.begin(); it != headers.end(); ++it)
        request.setRawHeader(it.key(), it.value());
    QNetworkReply* reply = m_net.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(15000);
    loop.exec();
    Reply out;
    if (reply->isFinished()) {
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        for (const auto& h : reply->rawHeaderPairs())
            out.headers.insert(h.first.toLower(), h.second);
        out.body = reply->readAll();
    } else {
        reply->abort();
    }
    reply->deleteLater();
    return out;
}

BackendTestClient::Reply BackendTestClient::sendJson(const QByteArray& method, const QString& path,
                                                     const QJsonDocument& body,
                                                     const QString& token) {
    return send(method, path, body.toJson(QJsonDocument::Compact), token,
                {{"Content-Type", "application/json"}});
}

BackendTestClient::User BackendTestClient::newUser() {
    const QString email =
        u"u"_s + QUuid::createUuid().toString(QUuid::Id128).left(12) + u"@example.com"_s;
    const QString password = u"Correct-Horse-7"_s;
    const QJsonObject created{
        {u"email"_s, email}, {u"password"_s, password}, {u"email_confirm"_s, true}};
    send("POST", u"/auth/v1/admin/users"_s, QJsonDocument(created).toJson(QJsonDocument::Compact),
         m_backend.serviceKey, {{"Content-Type", "application/json"}});
    const Reply session =
        sendJson("POST", u"/auth/v1/token?grant_type=password"_s,
                 QJsonDocument(QJsonObject{{u"email"_s, email}, {u"password"_s, password}}));
    const QJsonObject s = session.json().object();
    return {s.value(u"user"_s).toObject().value(u"id"_s).toString(),
            s.value(u"access_token"_s).toString()};
}
