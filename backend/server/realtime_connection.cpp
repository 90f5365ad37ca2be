/*
 * Links one WebSocket to a message handler. Incoming text and binary frames are decoded by the
 * serializer and passed on with this connection as the first argument; outgoing messages take the
 * reverse path. A close frame is only announced through closed(), leaving the removal to whoever
 * listens.
 */
#include "backend/server/realtime_connection.h"

#include "backend/server/websocket_peer.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcRealtime)

namespace halvio::backend {

RealtimeConnection::RealtimeConnection(quint64 id, std::shared_ptr<WebSocketPeer> socket,
                                       RealtimeSerializer serializer, QByteArray apiKey,
                                       Handler handler, QObject* parent)
    : QObject(parent)
    , m_id(id)
    , m_socket(std::move(socket))
    , m_serializer(serializer)
    , m_apiKey(std::move(apiKey))
    , m_handler(std::move(handler)) {
    m_lastSeen.start();
    // The callback captures `this`, which is why the destructor has to take it back.
    m_socket->setReceiver([this](WebSocketCodec::Kind kind, const QByteArray& payload) {
        if (kind == WebSocketCodec::Kind::Text)
            onText(payload);
        else if (kind == WebSocketCodec::Kind::Binary)
            onBinary(payload);
        else if (kind == WebSocketCodec::Kind::Close)
            Q_EMIT closed(m_id);
    });
}

RealtimeConnection::~RealtimeConnection() {
    // The socket is shared and may outlive this object, so the receiver is removed before abort()
    // can report anything to it.
    m_socket->setReceiver({});
    m_socket->abort();
}

void RealtimeConnection::send(const RealtimeMessage& message) {
    sendEncoded(m_serializer.encodeText(message));
}

void RealtimeConnection::sendEncoded(const QByteArray& text) {
    m_socket->sendText(text);
}

void RealtimeConnection::sendBinary(const QByteArray& frame) {
    m_socket->sendBinary(frame);
}

void RealtimeConnection::close(const QString& reason) {
    m_socket->close(kPolicyViolation, reason);
}

void RealtimeConnection::onText(const QByteArray& text) {
    // Restarted before decoding, so even a malformed frame counts as activity for idleMs().
    m_lastSeen.restart();
    const auto message = m_serializer.decodeText(text);
    // A frame that cannot be decoded is dropped and the connection stays open.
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
