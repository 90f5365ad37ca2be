#pragma once

#include "platform/supabase/http_transport.h"
#include "platform/supabase/realtime_channel.h"
#include "platform/supabase/realtime_message.h"
#include "platform/supabase/supabase_client_options.h"
#include "platform/supabase/web_socket_system.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace halvio::supabase {

// The realtime socket shared by every channel: connects on the first subscribe, sends the
// heartbeat, reconnects with back-off when the socket drops and rejoins every channel, and
// hands token changes to the joined channels.
class RealtimeClient : public QObject {
    Q_OBJECT
public:
    // `realtimeUrl` is {url}/realtime/v1 (http or https; the socket uses ws or wss).
    RealtimeClient(QString realtimeUrl, QString apiKey, SupabaseClientOptions::Realtime options,
                   QPointer<HttpTransport> transport, QObject* parent = nullptr);
    ~RealtimeClient() override;

    // A channel named `name`; owned by this client until removeChannel().
    RealtimeChannel* channel(const QString& name, const RealtimeChannelConfig& config = {});
    QList<RealtimeChannel*> channels() const;
    void removeChannel(RealtimeChannel* channel);
    void removeAllChannels();

    // The token joins and pushes carry; an empty token means the public key.
    void setAuth(const QString& token);
    QString accessToken() const { return m_accessToken; }
    bool hasExplicitToken() const { return m_tokenSet; }

    void connectSocket();
    void disconnectSocket();
    bool isConnected() const;

    const QString& vsn() const { return m_options.vsn; }
    const SupabaseClientOptions::Realtime& options() const { return m_options; }
    QString socketUrl() const;
    QString broadcastUrl() const;   // {url}/realtime/v1/api/broadcast
    QByteArray socketQuery() const; // apikey=…&vsn=…
    const QString& apiKey() const { return m_apiKey; }
    HttpTransport* transport() const { return m_transport; }

    // Sends a heartbeat now (the timer sends one every heartbeat interval); when the previous
    // one is still unanswered the socket is closed and reconnected instead.
    void sendHeartbeat();
    // The current socket, or null before the first connect; for tests that break it.
    WebSocketSystem::Link* socketLink() const { return m_socket.get(); }

    // Internal, for channels.
    QString makeRef();
    void send(const RealtimeMessage& message);

Q_SIGNALS:
    void socketOpened();
    void socketClosed();

private:
    void onConnected();
    void onDisconnected();
    void onError(const QString& text);
    void onTextMessage(const QString& text);
    void onBinaryMessage(const QByteArray& data);
    void dispatch(const RealtimeMessage& message);
    void scheduleReconnect();

    QString m_realtimeUrl;
    QString m_apiKey;
    SupabaseClientOptions::Realtime m_options;
    QPointer<HttpTransport> m_transport;
    std::unique_ptr<WebSocketSystem::Link> m_socket;
    QList<RealtimeChannel*> m_channels;
    QString m_accessToken;
    bool m_tokenSet = false;
    bool m_closeRequested = false;
    bool m_abnormalClose = false; // the connection broke without a close frame
    quint64 m_ref = 0;
    QString m_pendingHeartbeatRef;
    QTimer m_heartbeatTimer;
    QTimer m_reconnectTimer;
    QTimer m_idleTimer;
    int m_reconnectAttempts = 0;
};

} // namespace halvio::supabase
