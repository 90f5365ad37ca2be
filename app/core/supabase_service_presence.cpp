// Ping presence on the broadcast channel "presence" and the online report of the chats list.
#include "app/core/supabase_service.h"
#include "platform/supabase/realtime_channel.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/spawn.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace halvio {

// Declared with the presence service, which lives in an area above this one.
Q_LOGGING_CATEGORY(lcPresence, "halvio.presence")

namespace {

const QString presenceChannelName = u"presence"_s;
const QString pingEvent = u"ping"_s;

// The one ping timer of the process (the facade lives as long as the process).
QPointer<QTimer> pingTimer;

// Whether the signed-in user lets others see the online status; true unless the settings say
// plainly that it is hidden.
bool showsOnlineStatus(const QJsonObject& settings) {
    const QJsonValue v = settings.value(u"show_online_status"_s);
    return !v.isBool() || v.toBool();
}

} // namespace

void SupabaseService::initPresence() {
    if (!getCurrentUserId() || presenceChannel)
        return;
    supabase::RealtimeChannelConfig config;
    config.broadcastSelf = true;
    config.broadcastAck = false;
    config.presenceEnabled = false;
    config.isPrivate = false;
    supabase::RealtimeChannel* channel = _client->channel(presenceChannelName, config);
    presenceChannel = channel;
    channel->onBroadcast(pingEvent, [this](const QJsonObject& message) {
        const QJsonValue uid = message.value(u"payload"_s).toObject().value(u"uid"_s);
        if (uid.isString() && !uid.toString().isEmpty())
            _registerPing(uid.toString());
    });
    channel->subscribe();
    // The channel may have been removed (all channels dropped) and made again: the timer that
    // already runs keeps serving it.
    if (!pingTimer) {
        pingTimer = new QTimer(_client);
        QObject::connect(pingTimer, &QTimer::timeout, _client,
                         [this] { spawn(_sendPing(), u"presence ping"_s); });
    }
    pingTimer->start(presencePingInterval);
    spawn(_sendPing(), u"presence ping"_s);
}

QCoro::Task<> SupabaseService::_sendPing() {
    const auto uid = getCurrentUserId();
    if (!uid || !presenceChannel)
        co_return;
    const QJsonObject settings = co_await fetchSettings();
    if (getCurrentUserId() != uid)
        co_return;
    if (!showsOnlineStatus(settings)) {
        // A hidden user is not announced, not even to this device's own lists.
        if (lastPingByUserId.remove(*uid) > 0)
            _cleanupPings();
        co_return;
    }
    QPointer<supabase::RealtimeChannel> channel = presenceChannel;
    if (!channel)
        co_return;
    const QJsonObject payload{
        {u"uid"_s, *uid}, {u"ts"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
    try {
        co_await channel->sendBroadcast(pingEvent, payload);
    } catch (const std::exception& e) {
        qCDebug(lcPresence) << "presence ping not sent:" << e.what();
    }
    _registerPing(*uid);
}

void SupabaseService::_registerPing(const QString& userId, const QDateTime& at) {
    lastPingByUserId.insert(userId, at.toUTC());
    _cleanupPings(at);
}

void SupabaseService::_cleanupPings(const QDateTime& now) {
    const qint64 maxAgeMs = presencePingMaxAge.count();
    for (auto it = lastPingByUserId.begin(); it != lastPingByUserId.end();) {
        // An entry exactly the maximum age old stays.
        if (it.value().msecsTo(now) > maxAgeMs)
            it = lastPingByUserId.erase(it);
        else
            ++it;
    }
    QSet<QString> ids;
    for (auto it = lastPingByUserId.cbegin(); it != lastPingByUserId.cend(); ++it)
        ids.insert(it.key());
    onlineUserIdsNotifier.set(std::move(ids));
}

QCoro::Task<> SupabaseService::updateUserPresence() {
    const auto uid = getCurrentUserId();
    if (!uid)
        co_return;
    try {
        const supabase::RpcArguments args{{u"user_uuid"_s, QJsonValue(*uid)},
                                          {u"online_status"_s, true},
                                          {u"device_data"_s, QJsonValue(QJsonValue::Null)}};
        co_await _client->rpc(u"update_user_presence"_s, args);
    } catch (const std::exception& e) {
        qCDebug(lcPresence) << "online report failed:" << e.what();
    }
}

} // namespace halvio
