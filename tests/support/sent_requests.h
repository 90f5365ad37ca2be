#pragma once

#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>

namespace halvio::test {

// The network manager of a test client that notes every request it has written to the server,
// by path: "the read is at the server now", seen without asking the server (whose workers a
// slow read keeps busy). Outlives the client it is given to.
//
//     SentRequests sent;
//     auto options = harness.clientOptions();
//     options.networkAccessManager = &sent;
//     auto client = harness.makeClient(options);
class SentRequests : public QNetworkAccessManager {
public:
    // Requests to `path` ("/rest/v1/comments") written so far.
    int sentTo(const QString& path) const { return m_sent.value(path); }
    // Requests to any of `paths`, together.
    int sentTo(const QStringList& paths) const {
        int n = 0;
        for (const QString& path : paths)
            n += sentTo(path);
        return n;
    }
    // The last request made to `path`, as given to the network (URL with its query, headers):
    // for sending the very same request another way.
    QNetworkRequest lastTo(const QString& path) const { return m_last.value(path); }

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;

private:
    QHash<QString, int> m_sent;
    QHash<QString, QNetworkRequest> m_last;
};

} // namespace halvio::test
