/*
 * Keeps one WebSocket link shared by a list of realtime channels and carries their messages both
 * ways. Incoming frames are decoded and passed to dispatch, which hands them to the channels with
 * the same topic; outgoing ones are encoded in send. A heartbeat runs while the link is up, and a
 * lost link is reopened after a growing list of waits unless m_closeRequested says the close was
 * wanted. Channels are told when the link opens or closes, and an access token set here is passed
 * on to them.
 */
#include "platform/supabase/realtime_client.h"

#include "platform/supabase/query_encoding.h"
#include "platform/supabase/supabase_logging.h"

#include <QJsonObject>

namespace halvio::supabase {

using namespace Qt::StringLiterals;

RealtimeClient::RealtimeClient(QString realtimeUrl, QString apiKey,
                               SupabaseClientOptions::Realtime options,
                               QPointer<HttpTransport> transport, QObject* parent)
    : QObject(parent)
    , m_realtimeUrl(std::move(realtimeUrl))
    , m_apiKey(std::move(apiKey))
    , m_options(std::move(options))
    , m_transport(std::move(transport)) {
    m_heartbeatTimer.setInterval(m_options.heartbeatInterval);
    connect(&m_heartbeatTimer, &QTimer::timeout, this, &RealtimeClient::sendHeartbeat);
    m_reconnectTimer.setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &RealtimeClient::connectSocket);
    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        if (m_channels.isEmpty())
            disconnectSocket();
    });
}

// The link's callbacks hold a bare `this`, so the link has to go before the members they use.
RealtimeClient::~RealtimeClient() {
    m_closeRequested = true;
    // The link tells nothing more once destroyed, and breaks its connection.
    m_socket.reset();
}

QString RealtimeClient::socketUrl() const {
    QString base = m_realtimeUrl;
    // Only the scheme name is replaced, 5 characters for "https" and 4 for "http", so "://" and
    // the rest stay. Any other scheme is left as it is.
    if (base.startsWith(u"https://"))
        base.replace(0, 5, u"wss"_s);
    else if (base.startsWith(u"http://"))
        base.replace(0, 4, u"ws"_s);
    // The result carries the API key in its query, so keep it out of the logs.
    return base + u"/websocket?"_s + QString::fromLatin1(socketQuery());
}

QString RealtimeClient::broadcastUrl() const {
    return m_realtimeUrl + u"/api/broadcast"_s;
}

QByteArray RealtimeClient::socketQuery() const {
    return "apikey=" + QueryEncoding::encodeComponent(m_apiKey) +
           "&vsn=" + QueryEncoding::encodeComponent(m_options.vsn);
}

RealtimeChannel* RealtimeClient::channel(const QString& name, const RealtimeChannelConfig& config) {
    auto* channel = new RealtimeChannel(*this, name, config);
    m_channels.append(channel);
    // A new channel cancels the countdown that would close an idle socket.
    m_idleTimer.stop();
    return channel;
}

QList<RealtimeChannel*> RealtimeClient::channels() const {
    return m_channels;
}

void RealtimeClient::removeChannel(RealtimeChannel* channel) {
    if (!channel || !m_channels.contains(channel))
        return;
    channel->unsubscribe();
    m_channels.removeAll(channel);
    // Deletion waits for the event loop, so a channel can be removed from inside one of its own
    // callbacks.
    channel->deleteLater();
    if (m_channels.isEmpty())
        m_idleTimer.start(m_options.heartbeatInterval * 2);
}

void RealtimeClient::removeAllChannels() {
    // Iterates over a copy because removeChannel edits m_channels.
    const QList<RealtimeChannel*> all = m_channels;
    for (RealtimeChannel* channel : all)
        removeChannel(channel);
    disconnectSocket();
}

void RealtimeClient::setAuth(const QString& token) {
    // An empty token, as after signing out, falls back to the API key.
    const QString next = token.isEmpty() ? m_apiKey : token;
    // Set before the early return, so it also records a call that brings the token already held.
    m_tokenSet = true;
    if (next == m_accessToken)
        return;
    m_accessToken = next;
    for (RealtimeChannel* channel : std::as_const(m_channels))
        channel->updateAccessToken(next);
}

bool RealtimeClient::isConnected() const {
    return m_socket && m_socket->isConnected();
}

void RealtimeClient::connectSocket() {
    // Cleared before the state check: if an earlier link is still closing, no new one is made
    // here, but its disconnect then leads to a reconnect.
    m_closeRequested = false;
    m_idleTimer.stop();
    if (m_socket && m_socket->state() != WebSocketSystem::Link::State::Unconnected)
        return;
    // A socket replaced tells this client nothing more.
    m_socket = WebSocketSystem::instance().createLink({
        .connected = [this] { onConnected(); },
        .disconnected = [this] { onDisconnected(); },
        .textMessage = [this](const QString& text) { onTextMessage(text); },
        .binaryMessage = [this](const QByteArray& data) { onBinaryMessage(data); },
        .error = [this](const QString& text) { onError(text); },
    });
    m_abnormalClose = false;
    qCDebug(lcRealtime) << "connecting the realtime socket";
    m_socket->open(QUrl(socketUrl()));
}

void RealtimeClient::disconnectSocket() {
    // Must be set before close(), so that onDisconnected finds it and does not schedule a
    // reconnect.
    m_closeRequested = true;
    m_reconnectTimer.stop();
    m_heartbeatTimer.stop();
    m_pendingHeartbeatRef.clear();
    if (m_socket)
        m_socket->close(WebSocketSystem::kCloseNormal, QString());
}

QString RealtimeClient::makeRef() {
    return QString::number(++m_ref);
}

void RealtimeClient::send(const RealtimeMessage& message) {
    if (!isConnected()) {
        // Nothing is queued here; a message sent while disconnected is lost.
        qCDebug(lcRealtime) << "dropped a push while disconnected:" << message.event;
        return;
    }
    const RealtimeMessage::Frame frame = message.encode(m_options.vsn);
    if (frame.binary)
        m_socket->sendBinary(frame.data);
    else
        m_socket->sendText(QString::fromUtf8(frame.data));
}

void RealtimeClient::onConnected() {
    qCDebug(lcRealtime) << "realtime socket open";
    // The next outage starts again from the shortest configured step.
    m_reconnectAttempts = 0;
    m_pendingHeartbeatRef.clear();
    m_heartbeatTimer.start();
    Q_EMIT socketOpened();
    const QList<RealtimeChannel*> all = m_channels;
    for (RealtimeChannel* channel : all)
        channel->handleSocketOpen();
}

void RealtimeClient::onDisconnected() {
    // After an error the link's own close code is not used; channels are told of an abnormal
    // close.
    const int code =
        (!m_socket || m_abnormalClose) ? WebSocketSystem::kCloseAbnormal : m_socket->closeCode();
    qCDebug(lcRealtime) << "realtime socket closed, code" << code;
    m_heartbeatTimer.stop();
    m_pendingHeartbeatRef.clear();
    const QString reason = u"socket closed: "_s + QString::number(code);
    const QList<RealtimeChannel*> all = m_channels;
    for (RealtimeChannel* channel : all)
        channel->handleSocketClosed(reason);
    Q_EMIT socketClosed();
    // Checked last, so a channel or a socketClosed handler that calls disconnectSocket can still
    // prevent the reconnect.
    if (!m_closeRequested)
        scheduleReconnect();
}

void RealtimeClient::onError(const QString& text) {
    qCDebug(lcRealtime) << "realtime socket error:" << text;
    m_abnormalClose = true;
}

void RealtimeClient::scheduleReconnect() {
    const auto& steps = m_options.reconnectAfter;
    // The last step repeats once the list runs out: with 1000, 2000 and 5000 ms, the fourth
    // attempt waits 5000 ms again.
    const auto wait = steps.isEmpty()
                          ? std::chrono::milliseconds{10000}
                          : steps.at(qMin<qsizetype>(m_reconnectAttempts, steps.size() - 1));
    ++m_reconnectAttempts;
    qCDebug(lcRealtime) << "reconnecting in" << wait.count() << "ms";
    m_reconnectTimer.start(wait);
}

void RealtimeClient::sendHeartbeat() {
    if (!isConnected())
        return;
    if (!m_pendingHeartbeatRef.isEmpty()) {
        // The previous heartbeat got no answer: the connection is dead even if TCP says not.
        qCDebug(lcRealtime) << "heartbeat timeout";
        m_pendingHeartbeatRef.clear();
        // m_closeRequested stays false here, so the disconnect that follows leads to a reconnect.
        m_socket->close(WebSocketSystem::kCloseNormal, u"heartbeat timeout"_s);
        return;
    }
    m_pendingHeartbeatRef = makeRef();
    send(RealtimeMessage{
        QString(), m_pendingHeartbeatRef, u"phoenix"_s, u"heartbeat"_s, QJsonObject(), {}});
}

void RealtimeClient::onTextMessage(const QString& text) {
    const auto message = RealtimeMessage::decodeText(m_options.vsn, text);
    if (!message) {
        qCDebug(lcRealtime) << "ignored an unreadable frame of" << text.size() << "characters";
        return;
    }
    dispatch(*message);
}

void RealtimeClient::onBinaryMessage(const QByteArray& data) {
    const auto message = RealtimeMessage::decodeBinary(data);
    if (!message) {
        qCDebug(lcRealtime) << "ignored an unreadable binary frame of" << data.size() << "bytes";
        return;
    }
    dispatch(*message);
}

void RealtimeClient::dispatch(const RealtimeMessage& message) {
    if (message.topic == u"phoenix") {
        // A late reply to an earlier heartbeat has another ref and does not clear the pending one.
        if (message.event == u"phx_reply" && message.ref == m_pendingHeartbeatRef)
            m_pendingHeartbeatRef.clear();
        return;
    }
    // A channel's callback may destroy this client, so `self` is checked before members are
    // touched again.
    QPointer<RealtimeClient> self(this);
    const QList<RealtimeChannel*> all = m_channels;
    for (RealtimeChannel* channel : all) {
        if (!self)
            return;
        // A callback may also remove channels still in the copied list; those are skipped.
        // Channels sharing a topic each get the message.
        if (m_channels.contains(channel) && channel->topic() == message.topic)
            channel->handleMessage(message);
    }
}

} // namespace halvio::supabase
