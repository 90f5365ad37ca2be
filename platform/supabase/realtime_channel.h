#pragma once

#include "platform/supabase/postgres_change_payload.h"
#include "platform/supabase/realtime_message.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace halvio::supabase {

class RealtimeClient;

enum class RealtimeSubscribeStatus { Subscribed, ChannelError, TimedOut, Closed };
QString toString(RealtimeSubscribeStatus status); // "SUBSCRIBED", "CHANNEL_ERROR", …

struct RealtimeChannelConfig {
    // Unset: the defaults (no echo, no confirmation) are sent; once one is set only the set
    // ones are sent, as the platform's web client does.
    std::optional<bool> broadcastSelf{}; // receive own broadcasts
    std::optional<bool> broadcastAck{};  // the server confirms each broadcast
    QString presenceKey{};
    bool presenceEnabled = false; // also switched on by presence listeners
    bool isPrivate = false;
};

// The result of a push that asks for a reply: "ok", "error" or "timed out".
enum class ChannelSendResult { Ok, Error, TimedOut };

// A realtime channel (topic "realtime:<name>"): postgres changes, broadcast and presence.
// Listeners are added before subscribe(); the channel rejoins by itself after errors and
// reconnects, and reports each status change to the subscribe callback.
class RealtimeChannel : public QObject {
    Q_OBJECT
public:
    enum class State { Closed, Joining, Joined, Errored, Leaving };

    using StatusCallback = std::function<void(RealtimeSubscribeStatus, const QString& error)>;
    using PresenceCallback = std::function<void(const QString& key, const QJsonArray& current,
                                                const QJsonArray& changed)>;

    RealtimeChannel(RealtimeClient& client, QString name, RealtimeChannelConfig config);
    ~RealtimeChannel() override;

    const QString& name() const { return m_name; }
    QString topic() const { return QStringLiteral("realtime:") + m_name; }
    State state() const { return m_state; }
    const RealtimeChannelConfig& config() const { return m_config; }

    RealtimeChannel& onPostgresChanges(const PostgresChangeFilter& filter,
                                       std::function<void(const PostgresChangePayload&)> callback);
    // `event` "*" receives every broadcast; the callback gets {type, event, payload[, meta]}.
    RealtimeChannel& onBroadcast(const QString& event,
                                 std::function<void(const QJsonObject&)> callback);
    RealtimeChannel& onPresenceSync(std::function<void()> callback);
    RealtimeChannel& onPresenceJoin(PresenceCallback callback);
    RealtimeChannel& onPresenceLeave(PresenceCallback callback);
    RealtimeChannel& onSystem(std::function<void(const QJsonObject&)> callback);

    // The same, called only while `context` lives and let go when it is destroyed, like
    // Notifier::listen: a screen listens without removing its callbacks by hand.
    RealtimeChannel& onPostgresChanges(QObject* context, const PostgresChangeFilter& filter,
                                       std::function<void(const PostgresChangePayload&)> callback);
    RealtimeChannel& onBroadcast(QObject* context, const QString& event,
                                 std::function<void(const QJsonObject&)> callback);
    RealtimeChannel& onPresenceSync(QObject* context, std::function<void()> callback);
    RealtimeChannel& onPresenceJoin(QObject* context, PresenceCallback callback);
    RealtimeChannel& onPresenceLeave(QObject* context, PresenceCallback callback);
    RealtimeChannel& onSystem(QObject* context, std::function<void(const QJsonObject&)> callback);

    RealtimeChannel& subscribe(StatusCallback callback = {});
    // Leaves the channel; it is closed at once (the server's reply is not awaited).
    void unsubscribe();

    // Broadcast on the joined channel; before the join it goes through the REST endpoint.
    QCoro::Task<ChannelSendResult> sendBroadcast(QString event, QJsonValue payload);
    // Broadcast through the REST endpoint only (202 expected), throws BackendError otherwise.
    QCoro::Task<> httpSend(const QString& event, const QJsonValue& payload);

    QCoro::Task<ChannelSendResult> track(const QJsonObject& state);
    QCoro::Task<ChannelSendResult> untrack();
    // key -> list of metas (each with `presence_ref`).
    QJsonObject presenceState() const;

    // Internal, driven by RealtimeClient.
    void handleMessage(const RealtimeMessage& message);
    void handleSocketOpen();
    void handleSocketClosed(const QString& reason);
    void updateAccessToken(const QString& token);
    bool isJoinedOrJoining() const;

Q_SIGNALS:
    // Internal: a push waiting for its reply got one (or timed out).
    void pushSettled();

private:
    struct Binding;
    struct PendingReply;

    RealtimeChannel& bindTo(QObject* context);
    void sendJoin();
    void scheduleRejoin();
    void setStatus(RealtimeSubscribeStatus status, const QString& error = {});
    QString push(const QString& event, const QJsonValue& payload,
                 const QByteArray& binaryPayload = {});
    QCoro::Task<ChannelSendResult> pushWithReply(QString event, QJsonValue payload);
    QJsonObject joinPayload() const;
    void applyPresenceState(const QJsonObject& state);
    void applyPresenceDiff(const QJsonObject& diff);
    void onJoinReply(const QJsonObject& payload);

    RealtimeClient& m_client;
    QString m_name;
    RealtimeChannelConfig m_config;
    State m_state = State::Closed;
    QString m_joinRef;
    bool m_wantJoined = false;
    int m_rejoinAttempts = 0;
    QTimer m_rejoinTimer;
    QTimer m_joinTimeout;
    StatusCallback m_statusCallback;
    QList<std::shared_ptr<Binding>> m_bindings;
    QHash<QString, std::shared_ptr<PendingReply>> m_pending;
    QList<RealtimeMessage> m_buffer; // pushes made while not joined
    QJsonObject m_presence;
    QList<QJsonObject> m_pendingDiffs;
    bool m_presenceSynced = false;
    std::optional<RealtimeSubscribeStatus> m_lastStatus;
};

} // namespace halvio::supabase
