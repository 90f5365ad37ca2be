#pragma once

#include "app/presence/user_presence.h"
#include "app/presence/user_status.h"
#include "platform/async/generation.h"
#include "platform/async/serial_queue.h"
#include "platform/ui/notifier.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;

namespace halvio {

class SupabaseService;

namespace supabase {
class SupabaseClient;
class RealtimeTableStream;
} // namespace supabase

// Keeps the signed-in user's row of `user_presence` current (at start, on every heartbeat while
// the application is active and the user shows the online status, on each change of the
// application's state, and at stop) and
// mirrors every row of that table, so lists can ask synchronously who is online and when a user
// was last seen.
class PresenceService : public QObject {
    Q_OBJECT
public:
    // The application's lifecycle as the service sees it.
    enum class LifecycleState { Resumed, Inactive, Hidden, Paused, Detached };

    // The signed-in user's settings map ("show_online_status", "show_last_seen", ...).
    using SettingsReader = std::function<QCoro::Task<QJsonObject>()>;

    struct Options {
        // Empty: the settings row of the client's user, read through the client (the defaults
        // when it cannot be read).
        SettingsReader readSettings{};
        // Users seen on the ping channel; consulted for users without a mirrored row. Null:
        // nobody is known from pings.
        const Notifier<QSet<QString>>* pingedUserIds = nullptr;
        // Follow QGuiApplication's state while started. Off for a service that is driven through
        // didChangeAppLifecycleState alone (a second account in one process).
        bool followApplicationState = true;
        std::chrono::milliseconds heartbeatInterval{15000};
    };

    // Stops before the facade's session ends and starts again after an account switch; a later
    // service's call takes the steps over, and a gone service's steps do nothing.
    void followSessionEndsOf(SupabaseService& facade);

    PresenceService(supabase::SupabaseClient& client, Options options, QObject* parent = nullptr);
    explicit PresenceService(supabase::SupabaseClient& client, QObject* parent = nullptr);
    ~PresenceService() override;

    // Writes online, starts the heartbeat and the row mirror; nothing without a session. A
    // second start while started writes online again and starts nothing new.
    QCoro::Task<> startPresenceService();
    // Stops the heartbeat and the lifecycle following, then writes offline. The mirror stays.
    QCoro::Task<> stopPresenceService();
    bool isStarted() const { return m_started; }
    // The stop before a sign-out or an account switch drops the session: waits at most `limit`
    // for the offline row, so leaving never hangs on it. Nothing when not started.
    QCoro::Task<> stopBeforeSessionEnds(std::chrono::milliseconds limit = sessionEndStopLimit);
    static constexpr std::chrono::milliseconds sessionEndStopLimit{3000};
    // Starts again, for the account now current, when stopBeforeSessionEnds stopped it.
    void resumeAfterAccountSwitch();

    // Resumed writes online; inactive (a window without focus) writes away; hidden, paused and
    // detached write offline. Ignored while stopped.
    void didChangeAppLifecycleState(LifecycleState state);
    static LifecycleState lifecycleStateFor(Qt::ApplicationState state);

    // "نشط الآن", "نشط منذ 5 دقيقة", ... ; "جاري التحميل..." while the user's row is fetched.
    QString formatLastSeen(const QString& userId);
    bool isUserOnline(const QString& userId) const;
    std::optional<UserPresence> getUserPresence(const QString& userId) const;
    std::optional<QDateTime> getLastSeen(const QString& userId) const;

    // The last-seen text of a user not online now, for a last-seen time and the current time.
    static QString lastSeenText(const QDateTime& lastSeen, const QDateTime& now);

    // user id -> presence, replaced whole at each delivery of the mirror.
    Notifier<QHash<QString, UserPresence>> m_presences;

    void setHeartbeatInterval(std::chrono::milliseconds interval);

    // The row written for a status and the user's settings; `now` is sent in UTC.
    static QJsonObject _presenceRow(const QString& userId, UserStatus status,
                                    const QJsonObject& settings, const QDateTime& now);

    // One write of the user's row: settings read, then the upsert. Failures are only logged.
    QCoro::Task<> _updateUserStatus(UserStatus status);
    // Whether the settings let others see the online status (unreadable counts as shown).
    static bool showsOnlineStatus(const QJsonObject& settings);
    QCoro::Task<> _sendHeartbeat();
    void _listenToPresenceChanges();
    QCoro::Task<> _fetchUserPresenceFromDB(QString userId);

Q_SIGNALS:
    // A queued status write reached the backend (or failed and was logged).
    void _statusWriteSettled();

private:
    std::optional<QString> currentUserId() const;
    QCoro::Task<QJsonObject> readSettings();
    // Writes in order: a status asked for while a write is running replaces any status still
    // waiting and goes out after it, so a late reply never overwrites a newer state. Completes
    // once the asked-for status (or a newer one) is written.
    // A heartbeat's write is left out while the user hides the online status: a row refreshed
    // every few seconds would tell that the user is there.
    QCoro::Task<> writeStatus(UserStatus status, bool heartbeat = false);
    QCoro::Task<> writeQueuedStatus(quint64 ticket);
    QCoro::Task<> writeRow(UserStatus status, bool heartbeat);
    void applyRows(const QJsonArray& rows);

    QPointer<supabase::SupabaseClient> m_client;
    Options m_options;
    QTimer* m_heartbeatTimer = nullptr;
    bool m_isAppActive = true;
    bool m_started = false;
    bool m_resumeAfterSwitch = false;
    Generation m_starts;
    QMetaObject::Connection m_lifecycleConnection;
    QPointer<supabase::RealtimeTableStream> m_presenceStream;
    QSet<QString> m_fetchesInFlight;

    UserStatus m_wantedStatus = UserStatus::Offline;
    bool m_wantedByHeartbeat = false;
    quint64 _writesAsked = 0;
    quint64 _writesDone = 0;
    SerialQueue m_statusWrites;
};

} // namespace halvio
