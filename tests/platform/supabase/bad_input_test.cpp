/*
 * Runs the client against local servers that answer badly, to check that each failure ends as a
 * typed error or a reconnect and not as a hang or a false success. The HTTP half crosses a
 * misbehaving TCP server with the rest, auth, storage and functions services and compares the kind
 * and status of the error. The realtime half uses WebSocket servers that drop connections, send
 * garbage or stay mute, and waits for the client to recover. Servers are declared before the
 * client so that they outlive it, and timeouts and reconnect delays are shortened to keep the
 * waits bounded.
 */
#include "bad_input_test.h"

#include "tests/support/await_outcome.h"
#include "tests/support/test_support.h"

#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/web_socket_system.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

namespace halvio::supabase::test {

using namespace Qt::StringLiterals;

namespace {

// Answers every HTTP request the same bad way.
class MisbehavingServer : public QTcpServer {
public:
    // NotJson sends a complete reply with an unreadable body, Truncated ends the connection in
    // mid-body, ServerError sends a plain-text 500, Silent keeps the connection open without a
    // reply, and CloseAtOnce drops it once the request header is in.
    enum class Mode { NotJson, Truncated, ServerError, Silent, CloseAtOnce };

    explicit MisbehavingServer(Mode mode)
        : m_mode(mode) {
        // Port 0 lets the system pick a free port, which the test reads back with serverPort().
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                // Deletion is deferred because abort() in answer() emits disconnected while the
                // socket is still in use there.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    void answer(QTcpSocket* socket) {
        m_request += socket->readAll();
        // The header may arrive in several reads, so the bytes are gathered until the blank line
        // that ends it. A request body is not waited for.
        if (!m_request.contains("\r\n\r\n"))
            return;
        m_request.clear();
        switch (m_mode) {
        case Mode::NotJson:
            // The body is exactly the 20 bytes announced, so the transfer succeeds and only the
            // JSON parsing can fail.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                          "Content-Length: 20\r\n\r\n<html>proxy page</h>");
            break;
        case Mode::Truncated:
            // Announces 400 bytes but sends 21, so the client can tell that the body is
            // incomplete.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                          "Content-Length: 400\r\n\r\n{\"access_token\": \"eyJ");
            socket->flush();
            // Closing is what makes this a broken transfer; with the connection left open the
            // client would wait for the rest and run into its timeout.
            socket->disconnectFromHost();
            break;
        case Mode::ServerError:
            socket->write("HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/plain\r\n"
                          "Content-Length: 4\r\n\r\nboom");
            break;
        case Mode::Silent:
            break; // read it, say nothing
        case Mode::CloseAtOnce:
            socket->abort();
            break;
        }
    }

    Mode m_mode;
    QByteArray m_request;
};

using Call = std::function<std::shared_ptr<halvio::test::Pending<bool>>(SupabaseClient&)>;

// Turns a task of any result type into a Pending<bool>, so that one variable can hold the call of
// whichever service a row names. The result itself is dropped; an exception from the task passes
// through co_await and is recorded by the Pending.
template <typename T> std::shared_ptr<halvio::test::Pending<bool>> asBool(QCoro::Task<T> task) {
    // The task is a parameter and not a capture: a coroutine keeps its parameters in its own
    // frame, while the captures would die with this temporary lambda at the end of the statement.
    return halvio::test::start([](QCoro::Task<T> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(task)));
}

} // namespace

void BadInputTest::init() {
    SecureStore::useInMemoryBackend();
}

// A complete but unusable reply is reported under the service's own kind with its HTTP status.
// When no complete reply arrives, the kind is Network or Timeout and the status is 0.
void BadInputTest::httpFailure_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("service");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");

    using M = MisbehavingServer::Mode;
    using K = BackendError::Kind;
    // The enums travel as int, so they need no registration with Qt's meta-type system to be used
    // as test data.
    const auto row = [](const char* name, M mode, const QString& service, K kind, int status) {
        QTest::newRow(name) << int(mode) << service << int(kind) << status;
    };
    row("rest: not JSON", M::NotJson, u"rest"_s, K::Rest, 200);
    // Status 0 although the server did send a 200 line: a reply that breaks off does not count as
    // an answer.
    row("rest: truncated", M::Truncated, u"rest"_s, K::Network, 0);
    row("rest: 500", M::ServerError, u"rest"_s, K::Rest, 500);
    row("rest: no answer", M::Silent, u"rest"_s, K::Timeout, 0);
    row("rest: closed at once", M::CloseAtOnce, u"rest"_s, K::Network, 0);
    row("auth: not JSON", M::NotJson, u"auth"_s, K::Auth, 200);
    row("auth: truncated", M::Truncated, u"auth"_s, K::Network, 0);
    row("auth: 500", M::ServerError, u"auth"_s, K::Auth, 500);
    row("auth: no answer", M::Silent, u"auth"_s, K::Timeout, 0);
    row("storage: not JSON", M::NotJson, u"storage"_s, K::Storage, 200);
    row("storage: 500", M::ServerError, u"storage"_s, K::Storage, 500);
    row("storage: closed at once", M::CloseAtOnce, u"storage"_s, K::Network, 0);
    row("functions: 500", M::ServerError, u"functions"_s, K::Functions, 500);
    row("functions: no answer", M::Silent, u"functions"_s, K::Timeout, 0);
}

void BadInputTest::httpFailure() {
    QFETCH(int, mode);
    QFETCH(QString, service);
    QFETCH(int, kind);
    QFETCH(int, status);

    MisbehavingServer server(static_cast<MisbehavingServer::Mode>(mode));
    QVERIFY(server.isListening());
    SupabaseClientOptions options;
    // Well below the 8000 ms the test waits, so in the Silent rows it is the client's own timeout
    // that ends the call.
    options.requestTimeout = std::chrono::milliseconds{1500};
    // Without retries the first failure is the one reported, and the call stays within the time
    // limit.
    options.rest.maxRetries = 0;
    SupabaseClient client(u"http://127.0.0.1:"_s + QString::number(server.serverPort()),
                          u"ANON_KEY"_s, options);

    // Services not named in the branches below, here functions, fall through to the last one.
    std::shared_ptr<halvio::test::Pending<bool>> run;
    if (service == u"rest")
        run = asBool(client.from(u"posts"_s).select().eq(u"id"_s, 1).execute());
    else if (service == u"auth")
        run = asBool(client.auth().signInWithPassword(u"a@example.com"_s, u"pw"_s));
    else if (service == u"storage")
        run = asBool(client.storage().from(u"avatars"_s).upload(u"u1/a.png"_s, "x"));
    else
        run = asBool(client.functions().invoke(u"send-push"_s, QJsonObject{{u"x"_s, 1}}));

    QElapsedTimer timer;
    timer.start();
    QVERIFY2(run->wait(8000), "the call neither finished nor failed");
    // Holds what was thrown other than a BackendError; callers should see only that type, whatever
    // the server does.
    QVERIFY2(run->otherError.isEmpty(), qPrintable(run->otherError));
    QVERIFY2(run->backendError, "a bad answer was taken as success");
    QCOMPARE(int(run->backendError->kind), kind);
    QCOMPARE(run->backendError->status, status);
    QVERIFY(!run->backendError->message.isEmpty());
    QVERIFY(timer.elapsed() < 8000);
}

// The first connection is dropped, and the second answers each message with garbage before it
// confirms the join. The channel must still reach SUBSCRIBED, and do so again after a later drop.
void BadInputTest::realtimeSurvivesClosedSocketAndGarbage() {
    QWebSocketServer server(u"bad"_s, QWebSocketServer::NonSecureMode);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    // Follows the newest connection so the test can cut it later; a QPointer turns null if the
    // socket is deleted first.
    QPointer<QWebSocket> current;
    connect(&server, &QWebSocketServer::newConnection, this, [&] {
        while (QWebSocket* socket = server.nextPendingConnection()) {
            socket->setParent(&server); // ours to free: the server hands it over unowned
            ++connections;
            current = socket;
            if (connections == 1) {
                socket->abort(); // the first connection dies at once
                // Skips the message handler, so the join can only be answered on a later
                // connection.
                continue;
            }
            connect(socket, &QWebSocket::textMessageReceived, socket,
                    [socket](const QString& text) {
                        // Garbage first, then the join reply with the client's own refs.
                        socket->sendTextMessage(u"not json at all"_s);
                        // Valid JSON, but too short: the messages used here are arrays of five
                        // elements.
                        socket->sendTextMessage(u"[1,2]"_s);
                        socket->sendBinaryMessage(QByteArray::fromHex("04ff"));
                        // The hex escape stops at j, which is not a hex digit, so this is one byte
                        // of value 9 followed by four letters.
                        socket->sendBinaryMessage(QByteArray("\x09junk", 5));
                        // The event name is at index 3. The reply repeats the first three elements
                        // unchanged so that the client can match it to its join; other messages
                        // get only the garbage.
                        const QJsonArray join = QJsonDocument::fromJson(text.toUtf8()).array();
                        if (join.at(3).toString() == u"phx_join")
                            socket->sendTextMessage(QString::fromUtf8(
                                QJsonDocument(
                                    QJsonArray{join.at(0), join.at(1), join.at(2), u"phx_reply"_s,
                                               QJsonObject{{u"status"_s, u"ok"_s},
                                                           {u"response"_s, QJsonObject()}}})
                                    .toJson(QJsonDocument::Compact)));
                    });
        }
    });

    SupabaseClientOptions options;
    // A list with a single short delay, so the reconnects fit easily into the 8000 ms waits.
    options.realtime.reconnectAfter = {std::chrono::milliseconds{100}};
    options.realtime.rejoinAfter = {std::chrono::milliseconds{100}};
    SupabaseClient client(u"http://127.0.0.1:"_s + QString::number(server.serverPort()),
                          u"ANON_KEY"_s, options);
    QStringList statuses;
    client.channel(u"room:1"_s)->subscribe([&](RealtimeSubscribeStatus s, const QString&) {
        statuses.append(toString(s));
    });
    QVERIFY2(halvio::test::waitFor([&] { return statuses.contains(u"SUBSCRIBED"_s); }, 8000),
             qPrintable(statuses.join(u", "_s)));
    // The first connection was aborted before it could answer, so the subscription must have come
    // over at least a second one.
    QVERIFY(connections >= 2);
    // The socket came from the WebSocket module, not from the program's fallback without it.
    QVERIFY(WebSocketSystem::moduleLoaded());

    // A drop after the join: the channel reports it and comes back on a new connection.
    const int before = connections;
    // Cleared before the drop; otherwise the wait below would be satisfied by the SUBSCRIBED from
    // the first round.
    statuses.clear();
    current->abort();
    QVERIFY2(halvio::test::waitFor([&] { return statuses.contains(u"SUBSCRIBED"_s); }, 8000),
             qPrintable(statuses.join(u", "_s)));
    // The loss has to be reported before the recovery, not hidden from the subscriber.
    QCOMPARE(statuses.first(), u"CHANNEL_ERROR"_s);
    QVERIFY(connections > before);
    // Removes the channels while statuses still exists. The list is declared after the client and
    // so destroyed before it, and the callback holds it by reference.
    client.removeAllChannels();
}

void BadInputTest::realtimeUnansweredHeartbeatReconnects() {
    // A peer that accepts the socket and then says nothing: TCP stays up, but the missing
    // heartbeat reply must make the client drop it and connect again.
    QWebSocketServer server(u"mute"_s, QWebSocketServer::NonSecureMode);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    int heartbeats = 0;
    connect(&server, &QWebSocketServer::newConnection, this, [&] {
        while (QWebSocket* socket = server.nextPendingConnection()) {
            socket->setParent(&server); // ours to free: the server hands it over unowned
            ++connections;
            // Counts heartbeats but never replies, neither to them nor to the join.
            connect(socket, &QWebSocket::textMessageReceived, socket, [&](const QString& text) {
                if (text.contains(u"\"heartbeat\""_s))
                    ++heartbeats;
            });
        }
    });
    SupabaseClientOptions options;
    // At 200 ms a heartbeat, its missing reply and the reconnect after 100 ms fit many times into
    // the 5000 ms wait.
    options.realtime.heartbeatInterval = std::chrono::milliseconds{200};
    options.realtime.reconnectAfter = {std::chrono::milliseconds{100}};
    SupabaseClient client(u"http://127.0.0.1:"_s + QString::number(server.serverPort()),
                          u"ANON_KEY"_s, options);
    QStringList statuses;
    client.channel(u"room:1"_s)->subscribe([&](RealtimeSubscribeStatus s, const QString& error) {
        statuses.append(toString(s) + u' ' + error);
    });
    // The server never closes a connection, so a second one can only mean that the client gave up
    // on the first by itself.
    QVERIFY2(halvio::test::waitFor([&] { return connections >= 2; }, 5000),
             qPrintable(u"connections: %1, heartbeats: %2"_s.arg(connections).arg(heartbeats)));
    // Confirms that a heartbeat was really sent, so the new connection cannot be put down to a
    // client that never got that far.
    QVERIFY(heartbeats >= 1);
    client.removeAllChannels();
}

} // namespace halvio::supabase::test
