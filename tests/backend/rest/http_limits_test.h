#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// The HTTP layer of halvio-backend against clients that send too much, too slowly or in a
// form the protocols forbid: every case ends in the limit's error or a closed connection, and
// ordinary framing (chunked bodies, pipelining) keeps working.
class HttpLimitsTest : public QObject {
    Q_OBJECT

private:
    QString m_host;
    quint16 m_port = 0;
    QByteArray m_anon;
    qint64 m_serverPid = 0;

    qint64 serverRssKb() const;

private Q_SLOTS:
    void initTestCase();

    void framing_data();
    void framing();

    void bodyOverLimitRefused_data();
    void bodyOverLimitRefused();

    void hugeUploadKeepsMemoryFlat();

    void stalledRequestsTimedOut();

    void unmaskedFramesRefused();
};
