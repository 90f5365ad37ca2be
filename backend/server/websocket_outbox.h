#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>

#include <memory>
#include <vector>

namespace halvio::backend {

class WebSocketSession;

// What other threads send to the WebSocket sessions of one I/O thread: queued under a lock and
// written in one turn of that thread's event loop, however many sockets it is for, so a change
// sent to thousands of subscribers costs each I/O thread one wake-up and no hop through
// another socket.
class WebSocketOutbox : public std::enable_shared_from_this<WebSocketOutbox> {
public:
    enum class Kind {
        Text,
        Binary,
        Close,  // the closing handshake: the client's answer ends the connection
        Refuse, // a close frame, then the connection ends
        Abort,
    };

    explicit WebSocketOutbox(QObject* home);

    // The home thread's loop is ending: what is posted from now on is dropped.
    void detach();
    // On the home thread.
    quint64 add(WebSocketSession* session);
    void remove(quint64 session);

    // Any thread.
    void post(quint64 session, Kind kind, QByteArray payload, quint16 code = 0);

private:
    struct Item {
        quint64 session;
        Kind kind;
        QByteArray payload;
        quint16 code;
    };
    void postDrain();
    void drain();
    void write(std::vector<Item>& items);

    QMutex m_mutex;
    QObject* m_home;
    std::vector<Item> m_items;
    bool m_posted = false;
    // Home thread only.
    QHash<quint64, WebSocketSession*> m_sessions;
    quint64 m_nextSession = 1;
};

} // namespace halvio::backend
