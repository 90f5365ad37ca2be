#pragma once

#include "tests/backend/rest/raw_http.h"

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <memory>

// The REST interface of halvio-backend, end to end over loopback: query grammar, writes,
// row-level security, token checks and a bounded loop of hostile requests.
class RestTest : public QObject {
    Q_OBJECT

private:
    QString m_host;
    quint16 m_port = 0;
    QByteArray m_anon;
    QByteArray m_service;
    QByteArray m_secret;
    QString m_tag;
    QString m_a, m_b, m_c; // users: A and B own rows, C owns nothing
    QHash<QString, QString> m_vars;
    std::unique_ptr<halvio::test::RawHttp> m_http;

    QByteArray token(const QString& sub, qint64 expiresIn = 3600,
                     const QByteArray& secret = {}) const;

    QString expand(QString s) const;

    // path: "table?readable query"; as: "anon", "service", or a user id.
    halvio::test::RawHttp::Response call(const QByteArray& method, const QString& path,
                                         const QString& as = QStringLiteral("anon"),
                                         const QByteArray& body = {},
                                         halvio::test::RawHttp::Headers headers = {});

    QJsonValue rows(const QString& path);

    // Every row the hostile loop must not touch, as the service role sees it.
    QByteArray snapshot();

private Q_SLOTS:
    void initTestCase();

    void grammar_data();

    void grammar();

    void pagingAndCounts();

    void bodyWithoutCount_data();

    void bodyWithoutCount();

    void writes();

    void rowLevelSecurity();

    void keysAndTokens_data();

    void keysAndTokens();

    // Random and hostile requests in a bounded loop: the server stays up, answers every
    // request, never with a 500 carrying SQL, and the rows of A and B stay as they were.
    void hostileInput();
};
