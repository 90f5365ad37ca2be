/*
 * Plays back a prepared status, header list and body through the QNetworkReply interface, with no
 * network behind it. Both constructors open the device for reading; one delivers at once, the
 * other leaves the reply open until deliver() is called from outside. deliver() sets the body,
 * attributes and error straight away, but its signals wait for the event loop, so a caller can
 * still connect after it is handed the reply. Reads then walk m_pos through m_data.
 */
#include "canned_reply.h"

#include <QHash>
#include <QTimer>

namespace halvio::supabase::test {

CannedReply::CannedReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request,
                         const CannedResponse& response, QObject* parent)
    : CannedReply(op, request, Pending{}, parent) {
    deliver(response);
}

CannedReply::CannedReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request,
                         Pending, QObject* parent)
    : QNetworkReply(parent) {
    setRequest(request);
    setUrl(request.url());
    setOperation(op);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void CannedReply::deliver(const CannedResponse& response) {
    // Once the reply has finished, a further delivery changes nothing.
    if (isFinished())
        return;
    m_data = response.body;
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, response.status);
    for (const auto& [name, value] : response.headers)
        setRawHeader(name, value);
    // The error Qt itself attaches to such a status (400 is a "protocol" error to Qt).
    static const QHash<int, QNetworkReply::NetworkError> errors{
        {400, QNetworkReply::ProtocolInvalidOperationError},
        {401, QNetworkReply::AuthenticationRequiredError},
        {403, QNetworkReply::ContentAccessDenied},
        {404, QNetworkReply::ContentNotFoundError},
        {405, QNetworkReply::ContentOperationNotPermittedError},
        {409, QNetworkReply::ContentConflictError},
        {500, QNetworkReply::InternalServerError},
        {503, QNetworkReply::ServiceUnavailableError}};
    // A status missing from the table falls back by class: 599 becomes UnknownServerError, 418
    // becomes UnknownContentError. Below 400 the reply keeps NoError.
    if (response.status >= 400)
        setError(errors.value(response.status, response.status >= 500
                                                   ? QNetworkReply::UnknownServerError
                                                   : QNetworkReply::UnknownContentError),
                 QStringLiteral("HTTP error"));
    QTimer::singleShot(0, this, [this] {
        Q_EMIT metaDataChanged();
        Q_EMIT readyRead();
        setFinished(true);
        Q_EMIT finished();
    });
}

qint64 CannedReply::bytesAvailable() const {
    // The base class adds what QIODevice holds in its own buffer, such as bytes put back with
    // ungetChar().
    return m_data.size() - m_pos + QIODevice::bytesAvailable();
}

qint64 CannedReply::readData(char* data, qint64 maxSize) {
    const qint64 n = qMin(maxSize, m_data.size() - m_pos);
    // -1 tells QIODevice that no more data will come; 0 is left for a zero-size read while bytes
    // remain.
    if (n <= 0)
        return m_pos >= m_data.size() ? -1 : 0;
    memcpy(data, m_data.constData() + m_pos, static_cast<size_t>(n));
    m_pos += n;
    return n;
}

} // namespace halvio::supabase::test
