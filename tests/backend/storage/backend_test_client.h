#pragma once

#include "tests/support/test_backend.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QString>

// Plain HTTP calls to the fixture's halvio-backend, each with a bounded wait, and users made
// through the auth admin endpoints.
class BackendTestClient {
public:
    struct Reply {
        int status = 0;
        QHash<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
        QJsonDocument json() const { return QJsonDocument::fromJson(body); }
    };
    struct User {
        QString id;
        QString token;
    };

    BackendTestClient();
    bool valid() const { return m_backend.valid(); }
    const halvio::test::TestBackend& backend() const { return m_backend; }

    // `path` is appended to the backend address as is (already encoded). An empty token
    // sends the API key as bearer; `withKey` false sends neither key nor token.
    Reply send(const QByteArray& method, const QString& path, const QByteArray& body = {},
               const QString& token = {}, const QHash<QByteArray, QByteArray>& headers = {},
               bool withKey = true);
    // The request line exactly as given (no client-side path normalisation), over a plain
    // socket: for paths an HTTP stack would clean up before sending. `headers` are added (a
    // Content-Type there replaces text/plain); a `source` address binds the socket to it (another
    // loopback address is another client).
    Reply sendRaw(const QByteArray& method, const QByteArray& rawPath, const QByteArray& body,
                  const QString& token, const QHash<QByteArray, QByteArray>& headers = {},
                  const QHostAddress& source = {});
    Reply sendJson(const QByteArray& method, const QString& path, const QJsonDocument& body,
                   const QString& token = {});

    // A new confirmed user with a unique e-mail, signed in.
    User newUser();

private:
    halvio::test::TestBackend m_backend;
    QNetworkAccessManager m_net;
};
