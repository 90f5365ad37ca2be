#include "backend/server/realtime_connection.h"

#include <QHash>
#include <QLoggingCategory>
#include <QPointer>

Q_DECLARE_LOGGING_CATEGORY(lcRealtime)

namespace halvio::backend {

RealtimeConnection::RealtimeConnection(quint64 id, std::unique_ptr<QWebSocket> socket,
                                       RealtimeSerializer serializer, QByteArray apiKey,
                                       Handler handler, QObject* socketHome, QObject* parent)
    : QObject(parent)
    , m_id(id)
    , m_socket(socket.release())
    , m_socketHome(socketHome ? socketHome : m_socket)
    , m_serializer(serializer)
    , m_apiKey(std::move(apiKey))
    , m_handler(std::move(handler)) {
    m_lastSeen.start();
    m_socket->setMaxAllowedIncomingMessageSize(4 * 1024 * 1024);
    connect(m_socket, &QWebSocket::textMessageReceived, this, &RealtimeConnection::onText);
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, &RealtimeConnection::onBinary);
    connect(m_socket, &QWebSocket::disconnected, this, [this] { Q_EMIT closed(m_id); });
    // From here on the socket is only touched on its own thread.
    if (socketHome)
        m_socket->moveToThread(socketHome->thread());
}

RealtimeConnection::~RealtimeConnection() {
    m_socket->disconnect(this);
    QWebSocket* s = m_socket;
    QMetaObject::invokeMethod(s, [s] { s->abort(); });
    // Runs after the frames queued before it; at the latest as the socket's thread finishes.
    s->deleteLater();
}

void RealtimeConnection::send(const RealtimeMessage& message) {
    sendEncoded(m_serializer.encodeText(message));
}

void RealtimeConnection::sendEncoded(const QByteArray& text) {
    QMetaObject::invokeMethod(
        m_socket, [s = m_socket, text] { s->sendTextMessage(QString::fromUtf8(text)); });
}

void RealtimeConnection::sendEncoded(
    const std::vector<std::pair<RealtimeConnection*, QByteArray>>& frames) {
    using Frames = std::vector<std::pair<QPointer<QWebSocket>, QByteArray>>;
    QHash<QObject*, Frames> byThread;
    for (const auto& [c, text] : frames)
        byThread[c->m_socketHome].emplace_back(c->m_socket, text);
    for (auto it = byThread.begin(); it != byThread.end(); ++it)
        QMetaObject::invokeMethod(it.key(), [frames = std::move(it.value())] {
            for (const auto& [s, text] : frames)
                if (s) // closed since
                    s->sendTextMessage(QString::fromUtf8(text));
        });
}

void RealtimeConnection::sendBinary(const QByteArray& frame) {
    QMetaObject::invokeMethod(m_socket, [s = m_socket, frame] { s->sendBinaryMessage(frame); });
}

void RealtimeConnection::close(const QString& reason) {
    QMetaObject::invokeMethod(m_socket, [s = m_socket, reason] {
        s->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
    });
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
