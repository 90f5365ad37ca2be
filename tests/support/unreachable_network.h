#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace halvio::test {

// The network manager of a test client whose backend can be made to stop answering: requests
// (those whose path begins with `path`, when one is set) go to a port where nobody listens
// (`Refused`), to one that takes the connection and never says a word (`Silent`, ended by the
// client's time-out), or through a relay on 127.0.0.1 that hands the request to the backend and
// cuts the connection as the answer comes (`AnswerLost`: the write is done, the client never
// hears of it). Otherwise requests pass as usual.
//
//     UnreachableNetwork network;
//     auto options = harness.clientOptions();
//     options.networkAccessManager = &network;
//     ...
//     network.setMode(UnreachableNetwork::Mode::Refused);
class UnreachableNetwork : public QNetworkAccessManager {
public:
    enum class Mode { Answering, Refused, Silent, AnswerLost };

    UnreachableNetwork();

    // `writesOnly`: reads (GET, HEAD) pass whatever the mode.
    void setMode(Mode mode, QString path = {}, bool writesOnly = false);
    Mode mode() const { return m_mode; }
    // While held, `AnswerLost` keeps the answers back (the request stays on its way); let go,
    // the kept ones are dropped and their connections cut.
    void holdAnswers(bool hold);
    // Answers the relay has dropped so far.
    int answersDropped() const { return m_dropped; }

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;

private:
    Mode m_mode = Mode::Answering;
    QString m_path;
    bool m_writesOnly = false;
    void relay(QTcpSocket* client);

    QTcpServer m_silent;
    QList<QPointer<QTcpSocket>> m_held;
    QTcpServer m_relay;
    QString m_upstreamHost;
    int m_upstreamPort = 0;
    int m_dropped = 0;
    bool m_holdAnswers = false;
    QList<QPair<QPointer<QTcpSocket>, QPointer<QTcpSocket>>> m_kept;
};

} // namespace halvio::test
