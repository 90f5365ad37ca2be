/*
 * The tests run a real SupabaseClient against a local websocket peer and a network manager that
 * holds REST reads, so the test alone decides in which order reads and changes reach the stream. A
 * change goes out on the socket followed by a fence broadcast, and the fence counter tells when
 * the client has handled it. Reads are answered by index from the held list. Rows are written in
 * an "id:body" shorthand, which is parsed into JSON on the way in and printed back from the last
 * list the stream delivered.
 */
#include "table_stream_test.h"

#include "held_network_manager.h"

#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/realtime_channel.h"
#include "platform/supabase/realtime_client.h"
#include "platform/supabase/realtime_table_stream.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_stream_builder.h"
#include "tests/support/test_support.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

namespace halvio::supabase::test {

using namespace Qt::StringLiterals;

namespace table_stream {

QString frame(const QJsonArray& message) {
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

// The realtime side: accepts every join (echoing the change bindings with ids), answers
// heartbeats, and pushes what the test tells it to.
class ScriptedRealtime {
public:
    ScriptedRealtime()
        : m_server(u"scripted"_s, QWebSocketServer::NonSecureMode) {
        // Port 0 lets the system pick a free port; port() reads it back for the client's url, so
        // listening has to come before the client is built.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QWebSocketServer::newConnection, &m_server, [this] {
            // One signal can stand for several waiting connections, so the queue is drained until
            // it returns null. Each socket answers for itself, while pushes go to the latest one.
            while (QWebSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(&m_server); // ours to free: handed over unowned
                m_socket = socket;
                QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                                 [this, socket](const QString& text) { answer(socket, text); });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    // True once a join that asked for table changes was seen. The fence channel asks for none, so
    // its join does not count.
    bool streamJoined() const { return !m_streamTopic.isEmpty(); }

    // Needs streamJoined() first: before that the topic is empty. The id in "ids" is the one
    // handed out in the join reply, which ties the change to the stream's binding.
    void pushChange(const QString& type, const QJsonObject& record, const QJsonObject& old) {
        const QJsonObject data{{u"schema"_s, u"public"_s},
                               {u"table"_s, u"notes"_s},
                               {u"commit_timestamp"_s, u"2026-01-01T00:00:00.000Z"_s},
                               {u"type"_s, type},
                               {u"columns"_s, QJsonArray()},
                               {u"record"_s, record},
                               {u"old_record"_s, old},
                               {u"errors"_s, QJsonValue::Null}};
        send(QJsonArray{QJsonValue::Null, QJsonValue::Null, m_streamTopic, u"postgres_changes"_s,
                        QJsonObject{{u"ids"_s, QJsonArray{m_streamId}}, {u"data"_s, data}}});
    }

    // Messages of one socket are handled in order: once the fence arrives, so has all before.
    void pushFence(int n) {
        send(QJsonArray{QJsonValue::Null, QJsonValue::Null, u"realtime:fence"_s, u"broadcast"_s,
                        QJsonObject{{u"type"_s, u"broadcast"_s},
                                    {u"event"_s, u"fence"_s},
                                    {u"payload"_s, QJsonObject{{u"n"_s, n}}}}});
    }

private:
    void send(const QJsonArray& message) {
        if (m_socket)
            m_socket->sendTextMessage(frame(message));
    }

    void answer(QWebSocket* socket, const QString& text) {
        // The array holds join ref, ref, topic, event and payload at 0 to 4. An event other than a
        // join, such as a heartbeat, gets the same ok reply with an empty response.
        const QJsonArray in = QJsonDocument::fromJson(text.toUtf8()).array();
        const QString topic = in.at(2).toString();
        QJsonObject response;
        if (in.at(3).toString() == u"phx_join") {
            QJsonArray changes;
            const QJsonArray asked = in.at(4)
                                         .toObject()
                                         .value(u"config")
                                         .toObject()
                                         .value(u"postgres_changes")
                                         .toArray();
            for (const QJsonValue& binding : asked) {
                QJsonObject entry = binding.toObject();
                entry.insert(u"id"_s, m_streamId);
                changes.append(entry);
            }
            // Set in the same call that sends the reply, so a change pushed after streamJoined()
            // turns true still follows the reply on the socket.
            if (!changes.isEmpty())
                m_streamTopic = topic;
            response.insert(u"postgres_changes"_s, changes);
        }
        socket->sendTextMessage(
            frame(QJsonArray{in.at(0), in.at(1), topic, u"phx_reply"_s,
                             QJsonObject{{u"status"_s, u"ok"_s}, {u"response"_s, response}}}));
    }

    QWebSocketServer m_server;
    QPointer<QWebSocket> m_socket;
    QString m_streamTopic;
    const qint64 m_streamId = 4242;
};

// "3:c" gives {id: 3, body: "c"}; a bare "2" gives {id: 2} with no body, which is enough for a
// delete.
QJsonObject note(const QString& shorthand) {
    const QStringList fields = shorthand.split(u':');
    QJsonObject row{{u"id"_s, fields.at(0).toInt()}};
    if (fields.size() > 1)
        row.insert(u"body"_s, fields.at(1));
    return row;
}

QJsonArray notes(const QString& shorthands) {
    QJsonArray rows;
    for (const QString& shorthand : shorthands.split(u',', Qt::SkipEmptyParts))
        rows.append(note(shorthand));
    return rows;
}

// The reverse of notes(), for comparing and for failure texts. Order is kept, so a wrongly sorted
// list fails too.
QString shown(const QJsonArray& rows) {
    QStringList out;
    for (const QJsonValue& row : rows)
        out.append(QString::number(row.toObject().value(u"id").toInt()) + u':' +
                   row.toObject().value(u"body").toString());
    return out.join(u',');
}

} // namespace table_stream

using namespace table_stream;

void TableStreamTest::changesDuringReadAreKept_data() {
    QTest::addColumn<int>("limit"); // 0: none
    // Steps: "read <rows>" lets the next held read answer; "insert|update|delete <row>" is a
    // change pushed by the peer.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");

    QTest::newRow("insert before the first read answers")
        << 0 << QStringList{u"insert 3:c"_s, u"read 1:a,2:b"_s} << u"1:a,2:b,3:c"_s;
    // The read still lists row 2, as if taken before the delete; the delete must win although its
    // change came first.
    QTest::newRow("delete before the first read answers")
        << 0 << QStringList{u"delete 2"_s, u"read 1:a,2:b"_s} << u"1:a"_s;
    // The second read brings the old body "b" for row 2 while "b2" was pushed before it answered.
    // The newer body has to stay, and row 3 comes from the read.
    QTest::newRow("update during a reload")
        << 2 << QStringList{u"read 1:a,2:b"_s, u"delete 1"_s, u"update 2:b2"_s, u"read 2:b,3:c"_s}
        << u"2:b2,3:c"_s;
    // Row 2 comes both as a change and in the read, and must show up once. The later update then
    // applies to a row known from the read.
    QTest::newRow("change the read already holds")
        << 0 << QStringList{u"insert 2:b"_s, u"read 1:a,2:b"_s, u"update 1:a2"_s} << u"1:a2,2:b"_s;
}

void TableStreamTest::changesDuringReadAreKept() {
    QFETCH(int, limit);
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);

    ScriptedRealtime peer;
    HeldNetworkManager network;
    network.holdIf = [](const QByteArray& url, const QByteArray&) {
        return url.contains("/rest/v1/notes");
    };
    SupabaseClientOptions options;
    options.networkAccessManager = &network;
    // A retry would add a held request and shift the indexes by which the steps answer reads.
    options.rest.maxRetries = 0;
    SupabaseClient client(u"http://127.0.0.1:"_s + QString::number(peer.port()), u"ANON_KEY"_s,
                          options);

    int fences = 0;
    bool fenceJoined = false;
    client.channel(u"fence"_s)
        ->onBroadcast(u"fence"_s, [&](const QJsonObject&) { ++fences; })
        .subscribe([&](RealtimeSubscribeStatus status, const QString&) {
            // Latched, so a later status, such as the one on closing, does not undo it.
            fenceJoined = fenceJoined || status == RealtimeSubscribeStatus::Subscribed;
        });

    QJsonArray latest;
    QObject context;
    SupabaseStreamBuilder builder = client.from(u"notes"_s).stream({u"id"_s});
    builder.order(u"id"_s);
    if (limit > 0)
        builder.limit(limit);
    builder.listen(&context, [&](const QJsonArray& rows) { latest = rows; });
    // Both joins are needed: without the stream's there is no topic to push to, and without the
    // fence's no broadcast would be counted.
    QVERIFY(halvio::test::waitFor([&] { return fenceJoined && peer.streamJoined(); }));

    // Index of the next held read to answer; entries stay in the list after they are answered.
    int reads = 0;
    for (const QString& step : std::as_const(steps)) {
        const QString verb = step.section(u' ', 0, 0);
        const QString what = step.section(u' ', 1);
        if (verb == u"read") {
            QVERIFY2(halvio::test::waitFor([&] { return network.held.size() > reads; }),
                     qPrintable(u"no read to answer at: "_s + step));
            QVERIFY(network.held.at(reads));
            network.held.at(reads++)->deliver(
                CannedResponse{200,
                               {{"content-type", "application/json"}},
                               QJsonDocument(notes(what)).toJson(QJsonDocument::Compact)});
            continue;
        }
        const QJsonObject row = note(what);
        // A delete carries an empty record and an insert an empty old record. Update and delete
        // name the old row by its id alone.
        peer.pushChange(verb.toUpper(), verb == u"delete" ? QJsonObject() : row,
                        verb == u"insert" ? QJsonObject()
                                          : QJsonObject{{u"id"_s, row.value(u"id")}});
        // Waiting for the fence right behind the change makes sure that the next step, often a
        // read's answer, cannot overtake it.
        const int fence = fences + 1;
        peer.pushFence(fence);
        QVERIFY2(halvio::test::waitFor([&] { return fences >= fence; }),
                 qPrintable(u"the change was not handled: "_s + step));
    }
    // The join's read follows the opening one; on a quiet table it brings what is shown.
    QVERIFY(halvio::test::waitFor([&] { return network.held.size() >= 2; }));
    // The size is looked up on each turn, so a read that starts while others are answered is
    // answered as well. The rows are the expected ones, so these answers cannot repair a lost
    // change that a step read should have kept.
    while (reads < network.held.size())
        network.held.at(reads++)->deliver(
            CannedResponse{200,
                           {{"content-type", "application/json"}},
                           QJsonDocument(notes(expected)).toJson(QJsonDocument::Compact)});
    QVERIFY2(halvio::test::waitFor([&] { return shown(latest) == expected; }),
             qPrintable(shown(latest)));
    // Gives a surplus read time to start before the count is compared.
    QTest::qWait(50);
    QCOMPARE(network.held.size(), reads); // no read left waiting
    client.removeAllChannels();
}

// With no realtime connection at all, the rows still come: the first read does not wait for
// a join.
void TableStreamTest::firstRowsDoNotWaitForTheJoin() {
    HeldNetworkManager network;
    network.holdIf = [](const QByteArray& url, const QByteArray&) {
        return url.contains("/rest/v1/notes");
    };
    SupabaseClientOptions options;
    options.networkAccessManager = &network;
    options.rest.maxRetries = 0;
    // Nothing listens there: the realtime socket never opens.
    SupabaseClient client(u"http://127.0.0.1:9"_s, u"ANON_KEY"_s, options);
    QJsonArray latest;
    int lists = 0;
    QObject context;
    client.from(u"notes"_s).stream({u"id"_s}).listen(&context, [&](const QJsonArray& rows) {
        latest = rows;
        ++lists;
    });
    // The join cannot happen here, so a held read within three seconds shows that the first read
    // starts without it.
    QVERIFY2(halvio::test::waitFor([&] { return !network.held.isEmpty(); }, 3000),
             "the stream waits for the join before its first read");
    network.held.first()->deliver(
        CannedResponse{200,
                       {{"content-type", "application/json"}},
                       QJsonDocument(notes(u"1:a,2:b"_s)).toJson(QJsonDocument::Compact)});
    QVERIFY(halvio::test::waitFor([&] { return shown(latest) == u"1:a,2:b"_s; }));
    // One read answered must give exactly one list, not an empty one first.
    QCOMPARE(lists, 1);
    client.removeAllChannels();
}

} // namespace halvio::supabase::test
