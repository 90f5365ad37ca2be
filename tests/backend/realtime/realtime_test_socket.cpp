/*
 * Connects a websocket to the test backend and turns each text frame into one object shape, so
 * tests look fields up by name whatever the protocol version. Frames pile up in m_received while
 * the event loop runs, and the wait calls search that list and take out the match. Outgoing
 * messages get a rising ref from push(), which waitReply() uses to pick the answer. The
 * constructor only starts the connection, so waitOpen() belongs before the first push.
 */
#include "tests/backend/realtime/realtime_test_socket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

using namespace Qt::StringLiterals;

RealtimeTestSocket::RealtimeTestSocket(const halvio::test::TestBackend& backend, const QString& vsn)
    : m_v2(vsn == u"2.0.0") {
    QUrl url(backend.url);
    url.setScheme(u"ws"_s);
    url.setPath(u"/realtime/v1/websocket"_s);
    url.setQuery(u"apikey="_s + backend.anonKey + u"&vsn="_s + vsn);
    QObject::connect(&m_ws, &QWebSocket::textMessageReceived, [this](const QString& text) {
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
        // An array is read by position, in the order push() writes it. Anything else is stored as
        // an object, so text that does not parse is recorded as an empty one.
        if (doc.isArray()) {
            const QJsonArray a = doc.array();
            m_received.append(QJsonObject{{u"join_ref"_s, a[0]},
                                          {u"ref"_s, a[1]},
                                          {u"topic"_s, a[2]},
                                          {u"event"_s, a[3]},
                                          {u"payload"_s, a[4]}});
        } else {
            m_received.append(doc.object());
        }
    });
    QObject::connect(&m_ws, &QWebSocket::binaryMessageReceived,
                     [this](const QByteArray& f) { m_binary.append(f); });
    m_ws.open(url);
}

// An empty presence key also turns presence off, because enabled is derived from it.
QJsonObject RealtimeTestSocket::config(bool self, bool ack, const QString& presenceKey,
                                       const QJsonArray& changes, bool isPrivate) {
    return QJsonObject{{u"broadcast"_s, QJsonObject{{u"ack"_s, ack}, {u"self"_s, self}}},
                       {u"presence"_s, QJsonObject{{u"key"_s, presenceKey},
                                                   {u"enabled"_s, !presenceKey.isEmpty()}}},
                       {u"postgres_changes"_s, changes},
                       {u"private"_s, isPrivate}};
}

bool RealtimeTestSocket::waitOpen() {
    return QTest::qWaitFor([this] { return m_ws.state() == QAbstractSocket::ConnectedState; },
                           5000);
}

QString RealtimeTestSocket::push(const QString& topic, const QString& event,
                                 const QJsonObject& payload, const QString& joinRef) {
    const QString ref = QString::number(++m_ref);
    // A message outside a join carries a JSON null here, not an empty string.
    const QJsonValue jr = joinRef.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(joinRef);
    const QJsonDocument doc = m_v2 ? QJsonDocument(QJsonArray{jr, ref, topic, event, payload})
                                   : QJsonDocument(QJsonObject{{u"topic"_s, topic},
                                                               {u"event"_s, event},
                                                               {u"payload"_s, payload},
                                                               {u"ref"_s, ref},
                                                               {u"join_ref"_s, jr}});
    m_ws.sendTextMessage(QString::fromUtf8(doc.toJson(QJsonDocument::Compact)));
    return ref;
}

QJsonObject RealtimeTestSocket::join(const QString& topic, const QJsonObject& config,
                                     const QString& token) {
    QJsonObject payload{{u"config"_s, config}};
    if (!token.isEmpty())
        payload.insert(u"access_token"_s, token);
    // push() increments before use, so m_ref + 1 is the ref it will send: with m_ref at 5, ref and
    // join ref are both 6. Another push in between would break the match.
    const QString ref = QString::number(m_ref + 1);
    m_joinRefs.insert(topic, ref);
    push(topic, u"phx_join"_s, payload, ref);
    return waitReply(ref);
}

QJsonObject RealtimeTestSocket::waitReply(const QString& ref, int ms) {
    // The ref alone identifies the reply, since m_ref only grows and no two pushes on this socket
    // share one.
    return waitFor(
        [&](const QJsonObject& m) { return m[u"event"_s] == u"phx_reply"_s && m[u"ref"_s] == ref; },
        ms);
}

QJsonObject RealtimeTestSocket::waitEvent(const QString& topic, const QString& event, int ms) {
    return waitFor(
        [&](const QJsonObject& m) { return m[u"topic"_s] == topic && m[u"event"_s] == event; }, ms);
}
