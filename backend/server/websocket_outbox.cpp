#include "backend/server/websocket_outbox.h"

#include "backend/server/websocket_session.h"

namespace halvio::backend {

WebSocketOutbox::WebSocketOutbox(QObject* home)
    : m_home(home) {}

void WebSocketOutbox::detach() {
    const QMutexLocker lock(&m_mutex);
    m_home = nullptr;
    m_items.clear();
}

quint64 WebSocketOutbox::add(WebSocketSession* session) {
    const quint64 id = m_nextSession++;
    m_sessions.insert(id, session);
    return id;
}

void WebSocketOutbox::remove(quint64 session) {
    m_sessions.remove(session);
}

void WebSocketOutbox::post(quint64 session, Kind kind, QByteArray payload, quint16 code) {
    const QMutexLocker lock(&m_mutex);
    if (!m_home)
        return;
    m_items.push_back(Item{session, kind, std::move(payload), code});
    if (m_posted)
        return;
    m_posted = true;
    postDrain();
}

void WebSocketOutbox::postDrain() {
    // Called under the lock, so the home cannot be detached and deleted in between.
    QMetaObject::invokeMethod(
        m_home, [self = shared_from_this()] { self->drain(); }, Qt::QueuedConnection);
}

void WebSocketOutbox::drain() {
    // What is posted while this turn writes is written in it too, before the loop polls all of
    // this thread's sockets again: a wake-up for each batch cost a poll of every socket. A few
    // rounds a turn at most, so that what the clients send is still read while it keeps coming.
    constexpr int kRoundsPerTurn = 4;
    std::vector<Item> items;
    for (int round = 0;; ++round) {
        items.clear();
        {
            const QMutexLocker lock(&m_mutex);
            if (m_items.empty()) {
                m_posted = false;
                return;
            }
            if (round == kRoundsPerTurn) {
                if (m_home)
                    postDrain();
                return;
            }
            items.swap(m_items);
        }
        write(items);
    }
}

void WebSocketOutbox::write(std::vector<Item>& items) {
    for (Item& item : items) {
        // Gone since: nothing to send to.
        WebSocketSession* session = m_sessions.value(item.session);
        if (!session)
            continue;
        switch (item.kind) {
        case Kind::Text:
            session->send(WebSocketCodec::Opcode::Text, item.payload);
            break;
        case Kind::Binary:
            session->send(WebSocketCodec::Opcode::Binary, item.payload);
            break;
        case Kind::Close:
            session->close(item.code, item.payload, false);
            break;
        case Kind::Refuse:
            session->close(item.code, item.payload, true);
            break;
        case Kind::Abort:
            session->abort();
            break;
        }
    }
}

} // namespace halvio::backend
