#pragma once

#include "backend/server/realtime_channel.h"
#include "backend/server/realtime_message.h"
#include "backend/server/realtime_serializer.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>

#include <functional>
#include <memory>

namespace halvio::backend {

class WebSocketPeer;

// One realtime socket: decodes its frames with the socket's serializer, hands each message
// to the service, and keeps the channels joined on it.
class RealtimeConnection : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(RealtimeConnection*, const RealtimeMessage&)>;
    static constexpr quint16 kPolicyViolation = 1008; // the close code of a refusal

    RealtimeConnection(quint64 id, std::shared_ptr<WebSocketPeer> socket,
                       RealtimeSerializer serializer, QByteArray apiKey, Handler handler,
                       QObject* parent = nullptr);
    ~RealtimeConnection() override;

    quint64 id() const { return m_id; }
    const QByteArray& apiKey() const { return m_apiKey; }
    bool isV2() const { return m_serializer.version() == RealtimeSerializer::Version::V2; }
    const RealtimeSerializer& serializer() const { return m_serializer; }
    const std::shared_ptr<WebSocketPeer>& socket() const { return m_socket; }
    qint64 idleMs() const { return m_lastSeen.elapsed(); }

    void send(const RealtimeMessage& message);
    // A message already encoded with serializer(), elsewhere (a worker).
    void sendEncoded(const QByteArray& text);
    void sendBinary(const QByteArray& frame);
    void close(const QString& reason);

    QHash<QString, RealtimeChannel>& channels() { return m_channels; }

Q_SIGNALS:
    void closed(quint64 id);

private:
    void onText(const QByteArray& text);
    void onBinary(const QByteArray& frame);

    quint64 m_id;
    std::shared_ptr<WebSocketPeer> m_socket;
    RealtimeSerializer m_serializer;
    QByteArray m_apiKey;
    Handler m_handler;
    QHash<QString, RealtimeChannel> m_channels; // topic → channel
    QElapsedTimer m_lastSeen;
};

} // namespace halvio::backend
