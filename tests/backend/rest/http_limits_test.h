#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

// The HTTP layer of halvio-backend against clients that send too much, too slowly or in a
// form the protocols forbid: every case ends in the limit's error or a closed connection, and
// ordinary framing (chunked bodies, pipelining) keeps working.
class HttpLimitsTest : public QObject {
    Q_OBJECT

private:
    QString m_host;
    quint16 m_port = 0;
    QByteArray m_anon;
    QByteArray m_service;
    qint64 m_serverPid = 0;

    qint64 serverRssKb() const;
    qint64 serverPeakRssKb() const;
    // Starts the peak over from the current size; false where the kernel does not allow it.
    bool resetServerPeak() const;
    // One request on a fresh connection as the service role; the whole answer.
    QByteArray serviceRequest(const QByteArray& method, const QByteArray& target,
                              const QByteArray& contentType, const QByteArray& body) const;
    // Opens a realtime WebSocket (vsn 1.0.0) on `s`; false unless the upgrade was answered 101.
    bool openWebSocket(QTcpSocket& s) const;

private Q_SLOTS:
    void initTestCase();

    void framing_data();
    void framing();

    // Requests pipelined on one connection, reads among writes and failing reads: each gets
    // its own answer, in order, and a write never runs before a read sent ahead of it.
    void pipelinedReadsAnsweredInOrder_data();
    void pipelinedReadsAnsweredInOrder();

    void bodyOverLimitRefused_data();
    void bodyOverLimitRefused();

    void hugeUploadKeepsMemoryFlat();

    // An accepted upload goes from the socket to disk in pieces: stored whole and exact,
    // without the server's memory growing by its size.
    void acceptedUploadStreamed();

    void stalledRequestsTimedOut();

    void unmaskedFramesRefused();
    // Control frames, fragments and broken frames on an open socket: the exact answer, and
    // whether the server then ends the connection.
    void webSocketFramesAnswered_data();
    void webSocketFramesAnswered();
};
