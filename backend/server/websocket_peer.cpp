/*
 * Forwards each outgoing call to the shared outbox, tagged with the session's number rather than a
 * pointer, so a peer may outlive its session: the outbox skips items whose number is no longer
 * registered. Incoming events go directly to the receiver.
 */
#include "backend/server/websocket_peer.h"

#include "backend/server/websocket_outbox.h"

namespace halvio::backend {

WebSocketPeer::WebSocketPeer(QUrl requestUrl, std::shared_ptr<WebSocketOutbox> outbox,
                             quint64 session)
    : m_requestUrl(std::move(requestUrl))
    , m_outbox(std::move(outbox))
    , m_session(session) {}

void WebSocketPeer::sendText(const QByteArray& utf8) const {
    m_outbox->post(m_session, WebSocketOutbox::Kind::Text, utf8);
}

void WebSocketPeer::sendBinary(const QByteArray& bytes) const {
    m_outbox->post(m_session, WebSocketOutbox::Kind::Binary, bytes);
}

void WebSocketPeer::close(quint16 code, const QString& reason) const {
    m_outbox->post(m_session, WebSocketOutbox::Kind::Close, reason.toUtf8(), code);
}

void WebSocketPeer::refuse(quint16 code, const QString& reason) const {
    m_outbox->post(m_session, WebSocketOutbox::Kind::Refuse, reason.toUtf8(), code);
}

void WebSocketPeer::abort() const {
    m_outbox->post(m_session, WebSocketOutbox::Kind::Abort, {});
}

// With no receiver set, the event is dropped, not kept, so the receiver must be in place before
// the first one is delivered.
void WebSocketPeer::receive(WebSocketCodec::Kind kind, const QByteArray& payload) const {
    if (m_receiver)
        m_receiver(kind, payload);
}

} // namespace halvio::backend
