#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace halvio::test {

// The network manager of a test client whose backend can be made to stop answering: requests
// (those whose path begins with `path`, when one is set) go to a port where nobody listens
// (`Refused`), or to one that takes the connection and never says a word (`Silent`, ended by the
// client's time-out). Otherwise requests pass as usual.
//
//     UnreachableNetwork network;
//     auto options = harness.clientOptions();
//     options.networkAccessManager = &network;
//     ...
//     network.setMode(UnreachableNetwork::Mode::Refused);
class UnreachableNetwork : public QNetworkAccessManager {
public:
    enum class Mode { Answering, Refused, Silent };

    UnreachableNetwork();

    void setMode(Mode mode, QString path = {});
    Mode mode() const { return m_mode; }

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;

private:
    Mode m_mode = Mode::Answering;
    QString m_path;
    QTcpServer m_silent;
    QList<QPointer<QTcpSocket>> m_held;
};

} // namespace halvio::test
