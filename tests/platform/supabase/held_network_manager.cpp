#include "held_network_manager.h"

#include <QNetworkRequest>
#include <QTimer>

namespace halvio::supabase::test {

HeldReply::HeldReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request,
                     QObject* parent)
    : QNetworkReply(parent) {
    setRequest(request);
    setUrl(request.url());
    setOperation(op);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void HeldReply::release(const CannedResponse& response) {
    if (isFinished())
        return;
    m_data = response.body;
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, response.status);
    for (const auto& [name, value] : response.headers)
        setRawHeader(name, value);
    if (response.status >= 400)
        setError(response.status >= 500 ? QNetworkReply::UnknownServerError
                                        : QNetworkReply::UnknownContentError,
                 QStringLiteral("HTTP error"));
    QTimer::singleShot(0, this, [this] {
        Q_EMIT metaDataChanged();
        Q_EMIT readyRead();
        setFinished(true);
        Q_EMIT finished();
    });
}

void HeldReply::abort() {
    if (isFinished())
        return;
    setError(QNetworkReply::OperationCanceledError, QStringLiteral("aborted"));
    setFinished(true);
    Q_EMIT errorOccurred(QNetworkReply::OperationCanceledError);
    Q_EMIT finished();
}

qint64 HeldReply::bytesAvailable() const {
    return m_data.size() - m_pos + QIODevice::bytesAvailable();
}

qint64 HeldReply::readData(char* data, qint64 maxSize) {
    const qint64 n = qMin(maxSize, m_data.size() - m_pos);
    if (n <= 0)
        return m_pos >= m_data.size() && isFinished() ? -1 : 0;
    memcpy(data, m_data.constData() + m_pos, static_cast<size_t>(n));
    m_pos += n;
    return n;
}

HeldNetworkManager::HeldNetworkManager(QObject* parent)
    : CaptureNetworkManager(parent) {}

QNetworkReply* HeldNetworkManager::createRequest(Operation op, const QNetworkRequest& request,
                                                 QIODevice* outgoingData) {
    const QByteArray url = request.url().toEncoded();
    QByteArray body;
    if (outgoingData) {
        body = outgoingData->readAll();
        outgoingData->reset();
    }
    if (!holdIf || !holdIf(url, body))
        return CaptureNetworkManager::createRequest(op, request, outgoingData);
    CapturedRequest captured;
    captured.method = op == PostOperation ? "POST" : op == PutOperation ? "PUT" : "GET";
    captured.url = url;
    captured.body = body;
    captured.hasBody = !body.isEmpty();
    requests.append(captured);
    auto* reply = new HeldReply(op, request, this);
    held.append(reply);
    return reply;
}

} // namespace halvio::supabase::test
