#pragma once

#include "tests/support/test_backend.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTest>
#include <QWebSocket>

// One realtime socket that records what the server sends, decoded to
// {join_ref, ref, topic, event, payload} whatever the wire form.
class RealtimeTestSocket {
public:
    RealtimeTestSocket(const halvio::test::TestBackend& backend, const QString& vsn);

    // The join config the official client sends.
    static QJsonObject config(bool self = false, bool ack = false, const QString& presenceKey = {},
                              const QJsonArray& changes = {}, bool isPrivate = false);

    bool waitOpen();
    QString push(const QString& topic, const QString& event, const QJsonObject& payload,
                 const QString& joinRef = {});
    void sendBinary(const QByteArray& frame) { m_ws.sendBinaryMessage(frame); }

    // Joins `topic` with `config`; the join reply, or an empty object.
    QJsonObject join(const QString& topic, const QJsonObject& config, const QString& token = {});
    QString joinRef(const QString& topic) const { return m_joinRefs.value(topic); }

    QJsonObject waitReply(const QString& ref, int ms = 5000);
    // The first recorded message that `pred` accepts (it is consumed), or {} after `ms`.
    template <typename Pred> QJsonObject waitFor(Pred pred, int ms = 5000) {
        QJsonObject found;
        // Not finding it is an answer too: the caller checks `found`.
        [[maybe_unused]] const bool seen = QTest::qWaitFor(
            [&] {
                for (qsizetype i = 0; i < m_received.size(); ++i)
                    if (pred(m_received[i])) {
                        found = m_received.takeAt(i);
                        return true;
                    }
                return false;
            },
            ms);
        return found;
    }
    QJsonObject waitEvent(const QString& topic, const QString& event, int ms = 5000);
    void close() { m_ws.close(); }

private:
    QWebSocket m_ws;
    bool m_v2;
    int m_ref = 5;
    QList<QJsonObject> m_received;
    QList<QByteArray> m_binary;
    QHash<QString, QString> m_joinRefs;
};
