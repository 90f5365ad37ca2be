#include "backend/server/realtime_connection.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcRealtime)

namespace halvio::backend {

RealtimeConnection::RealtimeConnection(quint64 id, std::unique_ptr<QWebSocket> socket,
                                       RealtimeSerializer serializer, QByteArray apiKey,
                                       Handler handler, QObject* parent)
    : QObject(parent)
    , m_id(id)
    , m_socket(std::move(socket))
    , m_serializer(serializer)
    , m_apiKey(std::move(apiKey))
    , m_handler(std::move(handler)) {
    m_lastSeen.start();
    m_socket->setMaxAllowedIncomingMessageSize(4 * 1024 * 1024);
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this, &RealtimeConnection::onText);
    connect(m_socket.get(), &QWebSocket::binaryMessageReceived, this,
            &RealtimeConnection::onBinary);
    connect(m_socket.get(), &QWebSocket::disconnected, this, [this] { Q_EMIT closed(m_id); });
}

RealtimeConnection::~RealtimeConnection() {
    m_socket->disconnect(this);
    m_socket->abort();
}

void RealtimeConnection::send(const RealtimeMessage& message) {
    sendEncoded(m_serializer.encodeText(message));
}

void RealtimeConnection::sendEncoded(const QByteArray& text) {
    m_socket->sendTextMessage(QString::fromUtf8(text));
}

void RealtimeConnection::sendBinary(const QByteArray& frame) {
    m_socket->sendBinaryMessage(frame);
}

void RealtimeConnection::close(const QString& reason) {
    m_socket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
}

void RealtimeConnection::onText(const QString& text) {
    m_lastSeen.restart();
    const auto message = m_serializer.decodeText(text.toUtf8());
    if (!message) {
        qCDebug(lcRealtime) << "dropping a malformed frame";
        return;
    }
    m_handler(this, *message);
}

void RealtimeConnection::onBinary(const QByteArray& frame) {
    m_lastSeen.restart();
    const auto message = m_serializer.decodeBinary(frame);
    if (!message) {
        qCDebug(lcRealtime) << "dropping a malformed binary frame";
        return;
    }
    m_handler(this, *message);
}

} // namespace halvio::backend
