#pragma once

#include "platform/supabase/request_owner.h"
#include "platform/ui/notifier.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QJsonObject>

#include <chrono>
#include <memory>
#include <optional>

class QTimer;

namespace halvio {

namespace supabase {
class SupabaseClient;
}

class UserSettingsApi;

namespace supabase {
class RealtimeChannel;
} // namespace supabase

// Ping presence: pings on the private broadcast channel "presence", which only signed-in users
// join, tell who is online; the online set holds the verified senders whose last ping is at most
// the maximum age old. Nothing is sent while the user hides the online status or is signed out.
// Also the online report of the chats list.
class PresenceApi {
public:
    struct Options {
        UserSettingsApi* settings = nullptr; // required: whether the user shows as online
    };

    // `client`: the session's, whose user it acts for.
    explicit PresenceApi(supabase::SupabaseClient& client);
    PresenceApi(supabase::SupabaseClient& client, Options options);
    ~PresenceApi();

    // Joins the channel and starts pinging; nothing when signed out or already joined. A sign-out
    // leaves the channel, stops the pings and forgets who was seen.
    void initPresence();
    // Reports the signed-in user online through update_user_presence (the backend stores a
    // user who hides the online status as offline). Failures are only logged.
    QCoro::Task<> updateUserPresence();

    // The users pinged within the maximum age.
    Notifier<QSet<QString>>& onlineUserIdsNotifier() { return m_onlineUserIds; }

    // A received ping: its verified sender when the ping speaks for that sender, else nothing.
    static std::optional<QString> _pingSender(const QJsonObject& message);
    // Records a ping and drops those older than the maximum age (one exactly that old stays).
    void _registerPing(const QString& userId,
                       const QDateTime& at = QDateTime::currentDateTimeUtc());
    void _cleanupPings(const QDateTime& now = QDateTime::currentDateTimeUtc());
    // Forgets every ping (the online set empties at the next clean-up).
    void clearPings() { m_lastPingByUserId.clear(); }
    std::chrono::milliseconds presencePingMaxAge() const { return m_pingMaxAge; }
    void setPresencePingMaxAge(std::chrono::milliseconds age) { m_pingMaxAge = age; }
    // Applies from the next start of the pings.
    void setPresencePingInterval(std::chrono::milliseconds interval) { m_pingInterval = interval; }
    // The joined channel; null before initPresence.
    supabase::RealtimeChannel* presenceChannel() const { return m_channel; }

private:
    QCoro::Task<> _sendPing();
    void leaveChannel();

    supabase::SupabaseClient& m_client;
    Options m_options;
    Notifier<QSet<QString>> m_onlineUserIds{QSet<QString>()};
    QPointer<supabase::RealtimeChannel> m_channel; // owned by the client
    QPointer<QTimer> m_pingTimer;
    // Receives the auth states while the channel is joined; goes with this object.
    std::unique_ptr<QObject> m_authContext;
    QHash<QString, QDateTime> m_lastPingByUserId;
    std::chrono::milliseconds m_pingInterval{20000};
    std::chrono::milliseconds m_pingMaxAge{120000};
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
