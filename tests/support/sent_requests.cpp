/*
 * Passes requests on to Qt's manager, noting by URL path, without the query, the last one created
 * and, only once requestSent fires, a count of those written.
 */
#include "tests/support/sent_requests.h"

#include <QNetworkReply>

namespace halvio::test {

QNetworkReply* SentRequests::createRequest(Operation op, const QNetworkRequest& request,
                                           QIODevice* outgoingData) {
    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
    const QString path = request.url().path();
    m_last.insert(path, request);
    connect(reply, &QNetworkReply::requestSent, this, [this, path] { ++m_sent[path]; });
    return reply;
}

} // namespace halvio::test
