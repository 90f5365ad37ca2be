// Ping presence on the private broadcast channel "presence" and the online report of the chats
// list.
#include "app/presence/presence_api.h"

#include "app/core/api_calls.h"

#include "app/core/supabase_service.h"
#include "app/core/user_settings_api.h"
#include "app/presence/presence_logging.h"
#include "platform/supabase/realtime_channel.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/spawn.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString presenceChannelName = u"presence"_s;
const QString pingEvent = u"ping"_s;

// Whether the signed-in user lets others see the online status; true unless the settings say
// plainly that it is hidden.
bool showsOnlineStatus(const QJsonObject& settings) {
    const QJsonValue v = settings.value(u"show_online_status"_s);
    return !v.isBool() || v.toBool();
}

} // namespace

PresenceApi::PresenceApi(supabase::SupabaseClient& client)
    : PresenceApi(client, Options{}) {}

PresenceApi::PresenceApi(supabase::SupabaseClient& client, Options options)
    : m_client(client)
    , m_options(options) {}

PresenceApi::~PresenceApi() {
    // It goes with its root: the channel and the timer that call into it go first.
    leaveChannel();
    delete m_pingTimer.data();
}

void PresenceApi::initPresence() {
    if (!api::currentUserId(m_client) || m_channel)
        return;
    supabase::RealtimeChannelConfig config;
    config.broadcastSelf = true;
    config.broadcastAck = false;
    config.presenceEnabled = false;
    // Private: the backend lets only signed-in users in and stamps each ping with its sender.
    config.isPrivate = true;
    supabase::SupabaseClient& client = m_client;
    supabase::RealtimeChannel* channel = client.channel(presenceChannelName, config);
    m_channel = channel;
    channel->onBroadcast(pingEvent, [this](const QJsonObject& message) {
        if (const auto sender = _pingSender(message))
            _registerPing(*sender);
        else
            qCDebug(lcPresence) << "ping without a matching verified sender ignored";
    });
    channel->subscribe();
    if (!m_authContext) {
        m_authContext = std::make_unique<QObject>();
        client.auth().onAuthStateChange(m_authContext.get(),
                                        [this](const supabase::AuthState& state) {
                                            if (!state.error && !state.session)
                                                leaveChannel();
                                        });
    }
    // The channel may have been removed (all channels dropped) and made again: the timer that
    // already runs keeps serving it.
    if (!m_pingTimer) {
        m_pingTimer = new QTimer(&client);
        QObject::connect(m_pingTimer, &QTimer::timeout, &client,
                         [this] { spawn(_sendPing(), u"presence ping"_s); });
    }
    m_pingTimer->start(m_pingInterval);
    spawn(_sendPing(), u"presence ping"_s);
}

void PresenceApi::leaveChannel() {
    if (m_pingTimer)
        m_pingTimer->stop();
    if (m_channel)
        m_client.removeChannel(m_channel);
    m_channel = nullptr;
    // Who was seen is not for the next user of this device.
    m_lastPingByUserId.clear();
    _cleanupPings();
}

std::optional<QString> PresenceApi::_pingSender(const QJsonObject& message) {
    // The sender is the one the backend verified; the payload's own id only has to agree.
    const QJsonValue sender = message.value(u"sender_id"_s);
    if (!sender.isString() || sender.toString().isEmpty())
        return std::nullopt;
    const QJsonValue uid = message.value(u"payload"_s).toObject().value(u"uid"_s);
    if (!uid.isString() || uid.toString() != sender.toString())
        return std::nullopt;
    return sender.toString();
}

QCoro::Task<> PresenceApi::_sendPing() {
    const auto uid = api::currentUserId(m_client);
    if (!uid || !m_channel)
        co_return;
    // The API may go with its root while a ping waits: nothing of it is read after that.
    const supabase::RequestScope requests = m_requests.scope();
    const JsonRow stored = co_await m_options.settings->fetchSettings();
    const QJsonObject settings = stored.map();
    if (requests.ended() || api::currentUserId(m_client) != uid)
        co_return;
    if (!showsOnlineStatus(settings)) {
        // A hidden user is not announced, not even to this device's own lists.
        if (m_lastPingByUserId.remove(*uid) > 0)
            _cleanupPings();
        co_return;
    }
    QPointer<supabase::RealtimeChannel> channel = m_channel;
    if (!channel)
        co_return;
    const QJsonObject payload{
        {u"uid"_s, *uid}, {u"ts"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
    try {
        co_await channel->sendBroadcast(pingEvent, payload);
    } catch (const std::exception& e) {
        qCDebug(lcPresence) << "presence ping not sent:" << e.what();
    }
    // Signed out while the ping travelled: the set was emptied for the next user.
    if (!requests.ended() && api::currentUserId(m_client) == uid)
        _registerPing(*uid);
}

void PresenceApi::_registerPing(const QString& userId, const QDateTime& at) {
    m_lastPingByUserId.insert(userId, at.toUTC());
    _cleanupPings(at);
}

void PresenceApi::_cleanupPings(const QDateTime& now) {
    const qint64 maxAgeMs = m_pingMaxAge.count();
    for (auto it = m_lastPingByUserId.begin(); it != m_lastPingByUserId.end();) {
        // An entry exactly the maximum age old stays.
        if (it.value().msecsTo(now) > maxAgeMs)
            it = m_lastPingByUserId.erase(it);
        else
            ++it;
    }
    QSet<QString> ids;
    for (auto it = m_lastPingByUserId.cbegin(); it != m_lastPingByUserId.cend(); ++it)
        ids.insert(it.key());
    m_onlineUserIds.set(std::move(ids));
}

QCoro::Task<> PresenceApi::updateUserPresence() {
    const auto uid = api::currentUserId(m_client);
    if (!uid)
        co_return;
    try {
        const supabase::RpcArguments args{{u"user_uuid"_s, QJsonValue(*uid)},
                                          {u"online_status"_s, true},
                                          {u"device_data"_s, QJsonValue(QJsonValue::Null)}};
        co_await m_requests->rpc(u"update_user_presence"_s, args);
    } catch (const std::exception& e) {
        qCDebug(lcPresence) << "online report failed:" << e.what();
    }
}

} // namespace halvio
