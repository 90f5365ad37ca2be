/*
 * Keeps one channel of a shared realtime socket joined and moves events between the server and the
 * app's callbacks. subscribe() records the wish to be joined, sendJoin() announces the bindings,
 * onJoinReply() checks the answer and flushes buffered pushes, and handleMessage() routes incoming
 * events to matching bindings. Timeouts, refusals and channel errors lead to a timed rejoin, while
 * a lost socket waits for handleSocketOpen(). Bindings for database changes and presence belong
 * before subscribe(), since the server learns of them from the join payload. Pushes that await a
 * reply sit in m_pending under their ref until settled.
 */
#include "platform/supabase/realtime_channel.h"

#include "platform/async/one_shot.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/realtime_client.h"
#include "platform/supabase/supabase_logging.h"

#include <QCoroSignal>
#include <QJsonDocument>
#include <QUrl>

namespace halvio::supabase {

using namespace Qt::StringLiterals;

QString toString(RealtimeSubscribeStatus status) {
    switch (status) {
    case RealtimeSubscribeStatus::Subscribed:
        return u"SUBSCRIBED"_s;
    case RealtimeSubscribeStatus::ChannelError:
        return u"CHANNEL_ERROR"_s;
    case RealtimeSubscribeStatus::TimedOut:
        return u"TIMED_OUT"_s;
    case RealtimeSubscribeStatus::Closed:
        break;
    }
    return u"CLOSED"_s;
}

// One registered callback and what it listens for. The kind decides which callback field is
// filled; the others stay empty.
struct RealtimeChannel::Binding {
    enum class Kind {
        PostgresChanges,
        Broadcast,
        PresenceSync,
        PresenceJoin,
        PresenceLeave,
        System
    };
    Kind kind = Kind::Broadcast;
    PostgresChangeFilter filter;
    QString event;
    // The id the server gave this database-change binding in the join reply. Without one the
    // binding gets no events.
    std::optional<qint64> serverId;
    std::function<void(const PostgresChangePayload&)> onChange;
    std::function<void(const QJsonObject&)> onObject;
    std::function<void()> onSync;
    PresenceCallback onPresence;
    // A binding given a context is dropped with it.
    QPointer<QObject> context;
    bool hasContext = false;

    bool alive() const { return !hasContext || context; }
    // The dispatch loops test a callback before calling it, so a cleared binding is skipped
    // instead of throwing std::bad_function_call.
    void clearCallbacks() {
        onChange = nullptr;
        onObject = nullptr;
        onSync = nullptr;
        onPresence = nullptr;
    }
};

// A push waiting for its reply. The pusher awaits the OneShot, which the channel settles on the
// reply, the timeout, a close, or its own destruction.
struct RealtimeChannel::PendingReply {
    OneShot<ChannelSendResult> result;

    bool done() const { return result.isDone(); }
    void settle(ChannelSendResult value) { result.resolve(value); }
};

namespace {

constexpr int kMaxBuffered = 100;

// Lets an absent or null field of the server's answer compare equal to a table or filter left
// empty, which joinPayload() does not send.
QString textOrEmpty(const QJsonValue& value) {
    return value.isString() ? value.toString() : QString();
}

// Presence metas as the app sees them: `phx_ref` renamed, `phx_ref_prev` dropped.
QJsonArray clientMetas(const QJsonArray& metas) {
    QJsonArray out;
    for (const QJsonValue& value : metas) {
        QJsonObject meta = value.toObject();
        if (meta.contains(u"phx_ref")) {
            meta.insert(u"presence_ref", meta.value(u"phx_ref"));
            meta.remove(u"phx_ref");
        }
        meta.remove(u"phx_ref_prev");
        out.append(meta);
    }
    return out;
}

// Expects metas that went through clientMetas(): it reads presence_ref, a name the server's raw
// metas do not use.
QSet<QString> refsOf(const QJsonArray& metas) {
    QSet<QString> refs;
    for (const QJsonValue& meta : metas)
        refs.insert(meta.toObject().value(u"presence_ref").toString());
    return refs;
}

} // namespace

RealtimeChannel::RealtimeChannel(RealtimeClient& client, QString name, RealtimeChannelConfig config)
    : QObject(&client)
    , m_client(client)
    , m_name(std::move(name))
    , m_config(std::move(config)) {
    // Fires once per failure; scheduleRejoin() arms it again with the next delay.
    m_rejoinTimer.setSingleShot(true);
    connect(&m_rejoinTimer, &QTimer::timeout, this, [this] {
        // With the socket down this does nothing, and handleSocketOpen() sends the join when the
        // socket is back.
        if (m_wantJoined && m_client.isConnected())
            sendJoin();
    });
    m_joinTimeout.setSingleShot(true);
    connect(&m_joinTimeout, &QTimer::timeout, this, [this] {
        if (m_state != State::Joining)
            return;
        qCDebug(lcRealtime) << "join timed out:" << topic();
        // Tells the server to drop a join it may still complete after we gave up on it.
        m_client.send(RealtimeMessage{
            m_joinRef, m_client.makeRef(), topic(), u"phx_leave"_s, QJsonObject(), {}});
        m_state = State::Errored;
        setStatus(RealtimeSubscribeStatus::TimedOut);
        scheduleRejoin();
    });
}

RealtimeChannel::~RealtimeChannel() {
    // Pushes still waiting for a reply end here instead of waiting for ever.
    for (const auto& pending : std::as_const(m_pending))
        pending->settle(ChannelSendResult::Error);
}

RealtimeChannel&
RealtimeChannel::onPostgresChanges(const PostgresChangeFilter& filter,
                                   std::function<void(const PostgresChangePayload&)> callback) {
    auto binding = std::make_shared<Binding>();
    binding->kind = Binding::Kind::PostgresChanges;
    binding->filter = filter;
    binding->onChange = std::move(callback);
    m_bindings.append(binding);
    return *this;
}

RealtimeChannel& RealtimeChannel::onBroadcast(const QString& event,
                                              std::function<void(const QJsonObject&)> callback) {
    auto binding = std::make_shared<Binding>();
    binding->kind = Binding::Kind::Broadcast;
    binding->event = event;
    binding->onObject = std::move(callback);
    m_bindings.append(binding);
    return *this;
}

// A presence listener of any of the three kinds also turns presence on in joinPayload(), even when
// the config leaves it off.
RealtimeChannel& RealtimeChannel::onPresenceSync(std::function<void()> callback) {
    auto binding = std::make_shared<Binding>();
    binding->kind = Binding::Kind::PresenceSync;
    binding->onSync = std::move(callback);
    m_bindings.append(binding);
    return *this;
}

RealtimeChannel& RealtimeChannel::onPresenceJoin(PresenceCallback callback) {
    auto binding = std::make_shared<Binding>();
    binding->kind = Binding::Kind::PresenceJoin;
    binding->onPresence = std::move(callback);
    m_bindings.append(binding);
    return *this;
}

RealtimeChannel& RealtimeChannel::onPresenceLeave(PresenceCallback callback) {
    auto binding = std::make_shared<Binding>();
    binding->kind = Binding::Kind::PresenceLeave;
    binding->onPresence = std::move(callback);
    m_bindings.append(binding);
    return *this;
}

RealtimeChannel& RealtimeChannel::bindTo(QObject* context) {
    // Acts on the newest binding, so it must run right after the overload that appended it, with
    // nothing registered in between.
    const auto binding = m_bindings.last();
    binding->context = context;
    binding->hasContext = true;
    // The connection holds a weak reference, so it does not keep the binding and its captures
    // alive once the channel has dropped them.
    std::weak_ptr<Binding> weak = binding;
    if (context) {
        connect(context, &QObject::destroyed, this, [weak] {
            // Let go of what the callbacks hold; the binding itself stays, so the server's
            // ids of the other bindings keep their places.
            if (auto b = weak.lock())
                b->clearCallbacks();
        });
    }
    return *this;
}

RealtimeChannel&
RealtimeChannel::onPostgresChanges(QObject* context, const PostgresChangeFilter& filter,
                                   std::function<void(const PostgresChangePayload&)> callback) {
    onPostgresChanges(filter, std::move(callback));
    return bindTo(context);
}

RealtimeChannel& RealtimeChannel::onBroadcast(QObject* context, const QString& event,
                                              std::function<void(const QJsonObject&)> callback) {
    onBroadcast(event, std::move(callback));
    return bindTo(context);
}

RealtimeChannel& RealtimeChannel::onPresenceSync(QObject* context, std::function<void()> callback) {
    onPresenceSync(std::move(callback));
    return bindTo(context);
}

RealtimeChannel& RealtimeChannel::onPresenceJoin(QObject* context, PresenceCallback callback) {
    onPresenceJoin(std::move(callback));
    return bindTo(context);
}

RealtimeChannel& RealtimeChannel::onPresenceLeave(QObject* context, PresenceCallback callback) {
    onPresenceLeave(std::move(callback));
    return bindTo(context);
}

RealtimeChannel& RealtimeChannel::onSystem(QObject* context,
                                           std::function<void(const QJsonObject&)> callback) {
    onSystem(std::move(callback));
    return bindTo(context);
}

RealtimeChannel& RealtimeChannel::onSystem(std::function<void(const QJsonObject&)> callback) {
    auto binding = std::make_shared<Binding>();
    binding->kind = Binding::Kind::System;
    binding->onObject = std::move(callback);
    m_bindings.append(binding);
    return *this;
}

// Asks for the channel to be joined and kept joined. A second call while that wish stands only
// replaces the status callback: it neither joins again nor reports the current status.
RealtimeChannel& RealtimeChannel::subscribe(StatusCallback callback) {
    m_statusCallback = std::move(callback);
    if (m_wantJoined)
        return *this;
    m_wantJoined = true;
    m_rejoinAttempts = 0;
    // Forgets an earlier CLOSED, which setStatus() would otherwise use to swallow the next one.
    m_lastStatus.reset();
    // Without a socket the join is left to handleSocketOpen().
    if (m_client.isConnected())
        sendJoin();
    else
        m_client.connectSocket();
    return *this;
}

void RealtimeChannel::unsubscribe() {
    // Read before the state changes below. A leave is sent only if the server has, or may be about
    // to have, this join.
    const bool wasActive = m_state == State::Joined || m_state == State::Joining;
    // Keeps the rejoin timer and a reopened socket from joining again.
    m_wantJoined = false;
    m_rejoinTimer.stop();
    m_joinTimeout.stop();
    if (wasActive && m_client.isConnected())
        m_client.send(RealtimeMessage{
            m_joinRef, m_client.makeRef(), topic(), u"phx_leave"_s, QJsonObject(), {}});
    m_state = State::Closed;
    // No reply will be matched to these any more, so their pushers resume with Error instead of
    // waiting for the timeout.
    for (const auto& pending : std::as_const(m_pending))
        pending->settle(ChannelSendResult::Error);
    m_pending.clear();
    Q_EMIT pushSettled();
    // Comes after the cleanup: a callback that subscribes again from here must find the state
    // closed and m_pending empty.
    setStatus(RealtimeSubscribeStatus::Closed);
}

bool RealtimeChannel::isJoinedOrJoining() const {
    return m_state == State::Joined || m_state == State::Joining;
}

// Builds the settings the server sets the channel up from. Bindings whose callbacks were cleared
// are still listed, so postgres_changes keeps the order of m_bindings, which onJoinReply() relies
// on.
QJsonObject RealtimeChannel::joinPayload() const {
    bool presence = m_config.presenceEnabled;
    QJsonArray changes;
    for (const auto& binding : m_bindings) {
        if (binding->kind == Binding::Kind::PresenceSync ||
            binding->kind == Binding::Kind::PresenceJoin ||
            binding->kind == Binding::Kind::PresenceLeave)
            presence = true;
        if (binding->kind != Binding::Kind::PostgresChanges)
            continue;
        QJsonObject change{{u"event"_s, toString(binding->filter.event)},
                           {u"schema"_s, binding->filter.schema}};
        if (!binding->filter.table.isEmpty())
            change.insert(u"table", binding->filter.table);
        if (!binding->filter.filter.isEmpty())
            change.insert(u"filter", binding->filter.filter);
        changes.append(change);
    }
    QJsonObject broadcast;
    // With neither option set both are sent as false; with one set, only that one goes out. An ack
    // of true alone gives {"ack":true} with no self key.
    if (!m_config.broadcastAck && !m_config.broadcastSelf) {
        broadcast.insert(u"ack", false);
        broadcast.insert(u"self", false);
    }
    if (m_config.broadcastAck)
        broadcast.insert(u"ack", *m_config.broadcastAck);
    if (m_config.broadcastSelf)
        broadcast.insert(u"self", *m_config.broadcastSelf);
    const QJsonObject config{
        {u"broadcast"_s, broadcast},
        {u"presence"_s, QJsonObject{{u"key"_s, m_config.presenceKey}, {u"enabled"_s, presence}}},
        {u"postgres_changes"_s, changes},
        {u"private"_s, m_config.isPrivate}};
    QJsonObject payload{{u"config"_s, config}};
    if (!m_client.accessToken().isEmpty())
        payload.insert(u"access_token", m_client.accessToken());
    return payload;
}

void RealtimeChannel::sendJoin() {
    // The same ref serves as join ref and message ref, so the reply is known by its ref being
    // m_joinRef. A new one for each attempt lets handleMessage() tell messages of earlier joins
    // apart.
    m_joinRef = m_client.makeRef();
    m_state = State::Joining;
    // Diffs build on a full state, so they are queued until it comes. m_presence is kept on
    // purpose: applyPresenceState() compares against it and reports only what changed across the
    // rejoin.
    m_presenceSynced = false;
    m_pendingDiffs.clear();
    m_client.send(RealtimeMessage{m_joinRef, m_joinRef, topic(), u"phx_join"_s, joinPayload(), {}});
    m_joinTimeout.start(m_client.options().timeout);
}

// Each failure moves one step along rejoinAfter, and the last step repeats. With steps of 1, 2 and
// 5 seconds, four failures in a row wait 1, 2, 5 and 5 seconds; an empty list means 10 seconds
// each time.
void RealtimeChannel::scheduleRejoin() {
    if (!m_wantJoined)
        return;
    const auto& steps = m_client.options().rejoinAfter;
    const auto wait = steps.isEmpty()
                          ? std::chrono::milliseconds{10000}
                          : steps.at(qMin<qsizetype>(m_rejoinAttempts, steps.size() - 1));
    ++m_rejoinAttempts;
    m_rejoinTimer.start(wait);
}

void RealtimeChannel::setStatus(RealtimeSubscribeStatus status, const QString& error) {
    // Only a repeated CLOSED is swallowed, as when unsubscribe() follows a close by the server.
    // Errors and timeouts are reported every time.
    if (status == RealtimeSubscribeStatus::Closed && m_lastStatus == status)
        return;
    m_lastStatus = status;
    qCDebug(lcRealtime) << topic() << toString(status) << error;
    if (m_statusCallback) {
        auto callback = m_statusCallback; // may unsubscribe from inside
        callback(status, error);
    }
}

void RealtimeChannel::handleSocketOpen() {
    if (m_wantJoined && m_state != State::Joined && m_state != State::Joining) {
        // A retry still waiting would send a second join on top of this one.
        m_rejoinTimer.stop();
        sendJoin();
    } else if (m_wantJoined && m_state == State::Joining) {
        // A join sent before the socket dropped gets no answer; send it again.
        sendJoin();
    }
}

// Schedules no rejoin, as there is no socket to send it on. m_wantJoined stays set, so
// handleSocketOpen() picks the channel up again.
void RealtimeChannel::handleSocketClosed(const QString& reason) {
    m_joinTimeout.stop();
    m_rejoinTimer.stop();
    for (const auto& pending : std::as_const(m_pending))
        pending->settle(ChannelSendResult::Error);
    m_pending.clear();
    Q_EMIT pushSettled();
    if (!m_wantJoined)
        return;
    // Only a channel that was joined or joining reports the loss, so further socket failures do
    // not repeat the error.
    const bool wasActive = m_state == State::Joined || m_state == State::Joining;
    m_state = State::Errored;
    if (wasActive)
        setStatus(RealtimeSubscribeStatus::ChannelError, reason);
}

void RealtimeChannel::updateAccessToken(const QString& token) {
    // In the other states nothing needs sending: the next join carries the client's current token.
    if (m_state != State::Joined)
        return;
    m_client.send(RealtimeMessage{m_joinRef,
                                  m_client.makeRef(),
                                  topic(),
                                  u"access_token"_s,
                                  QJsonObject{{u"access_token"_s, token}},
                                  {}});
}

// Sends at once when joined, otherwise buffers until the next successful join. The returned ref
// identifies the reply and stays the same when the message is flushed later.
QString RealtimeChannel::push(const QString& event, const QJsonValue& payload,
                              const QByteArray& binaryPayload) {
    RealtimeMessage message{m_joinRef, m_client.makeRef(), topic(), event, payload, binaryPayload};
    if (m_state == State::Joined && m_client.isConnected()) {
        m_client.send(message);
    } else {
        // At 100 messages the oldest is dropped. It is never sent, so a pusher awaiting its reply
        // runs into the timeout.
        if (m_buffer.size() >= kMaxBuffered)
            m_buffer.removeFirst();
        m_buffer.append(message);
    }
    return message.ref;
}

QCoro::Task<ChannelSendResult> RealtimeChannel::pushWithReply(QString event, QJsonValue payload) {
    QPointer<RealtimeChannel> self(this);
    auto pending = std::make_shared<PendingReply>();
    const QString ref = push(event, payload);
    m_pending.insert(ref, pending);
    // The clock starts at the call, so time spent in the buffer counts. A reply does not stop the
    // timer, hence the done() check. With the channel as context it does not fire once the channel
    // is gone.
    QTimer::singleShot(m_client.options().timeout, this, [this, ref, pending] {
        if (pending->done())
            return;
        pending->settle(ChannelSendResult::TimedOut);
        // A reply that comes after this finds no entry and is ignored.
        m_pending.remove(ref);
        Q_EMIT pushSettled();
    });
    const OneShot<ChannelSendResult> result = pending->result;
    const ChannelSendResult outcome = co_await result;
    // The destructor settles pushes too, so the channel may be gone when this resumes. Only locals
    // are touched from here on.
    if (!self)
        co_return ChannelSendResult::Error;
    co_return outcome;
}

QCoro::Task<ChannelSendResult> RealtimeChannel::sendBroadcast(QString event, QJsonValue payload) {
    QPointer<RealtimeChannel> self(this);
    if (m_state != State::Joined || !m_client.isConnected()) {
        // Not joined: the REST endpoint delivers it.
        HttpTransport* transport = m_client.transport();
        if (!transport)
            co_return ChannelSendResult::Error;
        const QJsonObject message{{u"topic"_s, m_name},
                                  {u"event"_s, event},
                                  {u"payload"_s, payload},
                                  {u"private"_s, m_config.isPrivate}};
        HttpRequest request;
        request.method = "POST";
        request.url = m_client.broadcastUrl().toUtf8() + '?' + m_client.socketQuery();
        request.setHeader("Content-Type", "application/json");
        request.body = QJsonDocument(QJsonObject{{u"messages"_s, QJsonArray{message}}})
                           .toJson(QJsonDocument::Compact);
        try {
            // The channel may be destroyed while the request runs, so no member is used after this
            // await.
            const HttpResponse response = co_await transport->send(std::move(request));
            co_return response.ok() ? ChannelSendResult::Ok : ChannelSendResult::Error;
        } catch (const BackendError& error) {
            qCDebug(lcRealtime) << "broadcast over REST failed:" << error.message;
            co_return ChannelSendResult::Error;
        }
    }
    const QJsonObject body{
        {u"type"_s, u"broadcast"_s}, {u"event"_s, event}, {u"payload"_s, payload}};
    // No acknowledgement is awaited here, so Ok means only that the message was handed to push(),
    // not that the server took it.
    if (!m_config.broadcastAck.value_or(false)) {
        push(u"broadcast"_s, body);
        co_return ChannelSendResult::Ok;
    }
    co_return co_await pushWithReply(u"broadcast"_s, body);
}

// Posts over REST whatever the join state, and throws where sendBroadcast() would return Error.
// The reference arguments are read only before the co_await, as the caller's objects may be gone
// afterwards.
QCoro::Task<> RealtimeChannel::httpSend(const QString& event, const QJsonValue& payload) {
    HttpTransport* transport = m_client.transport();
    if (!transport)
        throw BackendError(BackendError::Kind::Client, 0, u"client is gone"_s);
    HttpRequest request;
    request.method = "POST";
    // Channel and event must each stay one path segment, so a slash is escaped too, while ! * ' (
    // ) are left as they are. The name room/1 a becomes room%2F1%20a.
    request.url = m_client.broadcastUrl().toUtf8() + '/' +
                  QUrl::toPercentEncoding(m_name, "!*'()") + "/events/" +
                  QUrl::toPercentEncoding(event, "!*'()") + '?' + m_client.socketQuery();
    if (m_config.isPrivate)
        request.url += "&private=true";
    request.setHeader("Content-Type", "application/json");
    // A payload that is neither an array nor an object is sent as {}, because toObject() gives an
    // empty object for it.
    request.body = payload.isArray()
                       ? QJsonDocument(payload.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(payload.toObject()).toJson(QJsonDocument::Compact);
    const HttpResponse response = co_await transport->send(std::move(request));
    if (!response.ok())
        throw BackendError(BackendError::Kind::Realtime, response.status,
                           response.body.isEmpty() ? u"broadcast refused"_s
                                                   : QString::fromUtf8(response.body.left(300)));
}

// Not a coroutine itself: the state goes into the push payload before this returns, so the
// caller's object need not outlive the call.
QCoro::Task<ChannelSendResult> RealtimeChannel::track(const QJsonObject& state) {
    return pushWithReply(
        u"presence"_s,
        QJsonObject{{u"type"_s, u"presence"_s}, {u"event"_s, u"track"_s}, {u"payload"_s, state}});
}

QCoro::Task<ChannelSendResult> RealtimeChannel::untrack() {
    return pushWithReply(u"presence"_s,
                         QJsonObject{{u"type"_s, u"presence"_s}, {u"event"_s, u"untrack"_s}});
}

// A snapshot: each presence key maps to the array of its metas in client form, and later changes
// do not show in it.
QJsonObject RealtimeChannel::presenceState() const {
    return m_presence;
}

// Ends the join attempt in one of three ways: refused, with a retry; bindings that do not match,
// without one; or joined.
void RealtimeChannel::onJoinReply(const QJsonObject& payload) {
    m_joinTimeout.stop();
    const QString status = payload.value(u"status").toString();
    const QJsonObject response = payload.value(u"response").toObject();
    if (status != u"ok") {
        QStringList parts;
        // QJsonDocument needs an array or object at its root, so a value that is not text is
        // wrapped: {"code":5,"reason":"denied"} reads [5], denied.
        for (auto it = response.begin(); it != response.end(); ++it)
            parts.append(
                it.value().isString()
                    ? it.value().toString()
                    : QString::fromUtf8(
                          QJsonDocument(QJsonArray{it.value()}).toJson(QJsonDocument::Compact)));
        m_state = State::Errored;
        setStatus(RealtimeSubscribeStatus::ChannelError, parts.join(u", "_s));
        scheduleRejoin();
        return;
    }
    // Paired by position with the database-change bindings, in the order joinPayload() wrote them.
    const QJsonArray server = response.value(u"postgres_changes").toArray();
    qsizetype index = 0;
    for (const auto& binding : std::as_const(m_bindings)) {
        if (binding->kind != Binding::Kind::PostgresChanges)
            continue;
        // Reading past the end gives an undefined value and so an empty object, which makes a list
        // that is too short count as a mismatch.
        const QJsonObject entry = server.at(index++).toObject();
        const bool same = !entry.isEmpty() &&
                          textOrEmpty(entry.value(u"event")) == toString(binding->filter.event) &&
                          textOrEmpty(entry.value(u"schema")) == binding->filter.schema &&
                          textOrEmpty(entry.value(u"table")) == binding->filter.table &&
                          textOrEmpty(entry.value(u"filter")) == binding->filter.filter;
        if (!same) {
            // Clears m_wantJoined, so no retry follows. The status callback sees CLOSED first and
            // then CHANNEL_ERROR.
            unsubscribe();
            setStatus(RealtimeSubscribeStatus::ChannelError,
                      u"mismatch between server and client bindings for postgres changes"_s);
            return;
        }
        binding->serverId = entry.value(u"id").toInteger();
    }
    // Set before the status goes out, so a push made inside the callback is sent at once. It then
    // goes ahead of the buffered ones.
    m_state = State::Joined;
    // The next failure starts again from the first delay.
    m_rejoinAttempts = 0;
    setStatus(RealtimeSubscribeStatus::Subscribed);
    const QList<RealtimeMessage> buffered = std::exchange(m_buffer, {});
    for (RealtimeMessage message : buffered) {
        // The message holds the join ref from the time it was pushed, which may belong to an
        // earlier join. Its own ref must not change, as m_pending is keyed by it.
        message.joinRef = m_joinRef;
        m_client.send(message);
    }
}

// Deals with replies first, then drops messages of earlier joins, then handles lifecycle events,
// and last passes the rest to the bindings.
void RealtimeChannel::handleMessage(const RealtimeMessage& message) {
    const QString& event = message.event;
    if (event == u"phx_reply") {
        // Only the join in progress is answered here. A reply that comes after the join timed out
        // no longer finds the state Joining and has no entry in m_pending, so it is ignored.
        if (!message.ref.isEmpty() && message.ref == m_joinRef && m_state == State::Joining) {
            onJoinReply(message.payload.toObject());
            return;
        }
        // take() removes the entry, so a push is settled by one reply at most; an unknown ref
        // gives a null pointer.
        if (const auto pending = m_pending.take(message.ref)) {
            pending->settle(message.payload.toObject().value(u"status").toString() == u"ok"
                                ? ChannelSendResult::Ok
                                : ChannelSendResult::Error);
            Q_EMIT pushSettled();
        }
        return;
    }
    const bool lifecycle = event == u"phx_close" || event == u"phx_error" || event == u"phx_join" ||
                           event == u"phx_leave";
    // Lifecycle events are matched by ref and the others by joinRef. A message that lacks the
    // field in question passes.
    if (lifecycle && !message.ref.isEmpty() && message.ref != m_joinRef)
        return;
    if (!lifecycle && !message.joinRef.isEmpty() && message.joinRef != m_joinRef)
        return; // from an earlier join
    if (event == u"phx_close") {
        m_joinTimeout.stop();
        m_rejoinTimer.stop();
        // A close by the server is final: nothing rejoins until subscribe() is called again.
        m_wantJoined = false;
        m_state = State::Closed;
        setStatus(RealtimeSubscribeStatus::Closed);
        return;
    }
    if (event == u"phx_error") {
        // An error that arrives after a close would otherwise report a failure on a channel
        // already given up.
        if (m_state == State::Closed || m_state == State::Leaving)
            return;
        m_joinTimeout.stop();
        m_state = State::Errored;
        setStatus(RealtimeSubscribeStatus::ChannelError, u"channel error: transport failure"_s);
        scheduleRejoin();
        return;
    }
    const QList<std::shared_ptr<Binding>> bindings = m_bindings; // callbacks may add bindings
    // A callback may delete the channel, so the loops check this before they go on to the next
    // binding.
    QPointer<RealtimeChannel> self(this);
    if (event == u"postgres_changes") {
        const QJsonObject payload = message.payload.toObject();
        // One change can match several bindings; it arrives once, with the ids of those it is
        // meant for.
        QSet<qint64> ids;
        for (const QJsonValue& id : payload.value(u"ids").toArray())
            ids.insert(id.toInteger());
        const QJsonObject data = payload.value(u"data").toObject();
        const QString type = data.value(u"type").toString().toUpper();
        std::optional<PostgresChangePayload> change;
        for (const auto& binding : bindings) {
            if (!self)
                return;
            if (binding->kind != Binding::Kind::PostgresChanges || !binding->serverId ||
                !ids.contains(*binding->serverId))
                continue;
            if (binding->filter.event != PostgresChangeEvent::All &&
                toString(binding->filter.event) != type)
                continue;
            // Parsed at the first match and then shared, so a change without a matching binding is
            // not parsed at all.
            if (!change)
                change = PostgresChangePayload::fromServer(data);
            if (binding->onChange)
                binding->onChange(*change);
        }
        return;
    }
    if (event == u"broadcast") {
        const QJsonObject payload = message.payload.toObject();
        const QString name = payload.value(u"event").toString();
        for (const auto& binding : bindings) {
            if (!self)
                return;
            // The callback gets the whole message with its event name, which lets a * binding tell
            // events apart.
            if (binding->kind == Binding::Kind::Broadcast &&
                (binding->event == u"*" || binding->event == name) && binding->onObject)
                binding->onObject(payload);
        }
        return;
    }
    if (event == u"presence_state") {
        applyPresenceState(message.payload.toObject());
        return;
    }
    if (event == u"presence_diff") {
        // A diff that arrives before the full state waits; applyPresenceState() replays the queue
        // in order.
        if (!m_presenceSynced)
            m_pendingDiffs.append(message.payload.toObject());
        else
            applyPresenceDiff(message.payload.toObject());
        return;
    }
    if (event == u"system") {
        for (const auto& binding : bindings) {
            if (!self)
                return;
            if (binding->kind == Binding::Kind::System && binding->onObject)
                binding->onObject(message.payload.toObject());
        }
    }
}

// Replaces the presence map with the server's full state and reports the difference. If a key had
// refs a and b and now has b and c, then c is reported as a join and a as a leave, while b stays
// silent. Sync callbacks run after all joins and leaves.
void RealtimeChannel::applyPresenceState(const QJsonObject& state) {
    QJsonObject next;
    for (auto it = state.begin(); it != state.end(); ++it)
        next.insert(it.key(), clientMetas(it.value().toObject().value(u"metas").toArray()));
    // Diff against what we had, so join/leave listeners see the change.
    QJsonObject joins;
    QJsonObject leaves;
    for (auto it = next.begin(); it != next.end(); ++it) {
        const QSet<QString> known = refsOf(m_presence.value(it.key()).toArray());
        QJsonArray added;
        for (const QJsonValue& meta : it.value().toArray()) {
            if (!known.contains(meta.toObject().value(u"presence_ref").toString()))
                added.append(meta);
        }
        if (!added.isEmpty())
            joins.insert(it.key(), added);
    }
    for (auto it = m_presence.begin(); it != m_presence.end(); ++it) {
        // A key missing from the new state reads as an empty array, so all its metas count as
        // removed.
        const QSet<QString> kept = refsOf(next.value(it.key()).toArray());
        QJsonArray removed;
        for (const QJsonValue& meta : it.value().toArray()) {
            if (!kept.contains(meta.toObject().value(u"presence_ref").toString()))
                removed.append(meta);
        }
        if (!removed.isEmpty())
            leaves.insert(it.key(), removed);
    }
    // Join callbacks get the metas from before the change, leave callbacks those that remain.
    // m_presence is replaced before either runs, so presenceState() called from a callback shows
    // the new state.
    const QJsonObject before = m_presence;
    m_presence = next;
    m_presenceSynced = true;
    QPointer<RealtimeChannel> self(this);
    const auto bindings = m_bindings;
    for (const auto& binding : bindings) {
        if (!self)
            return;
        if (binding->kind == Binding::Kind::PresenceJoin && binding->onPresence) {
            for (auto it = joins.begin(); it != joins.end(); ++it)
                binding->onPresence(it.key(), before.value(it.key()).toArray(),
                                    it.value().toArray());
        } else if (binding->kind == Binding::Kind::PresenceLeave && binding->onPresence) {
            for (auto it = leaves.begin(); it != leaves.end(); ++it)
                binding->onPresence(it.key(), next.value(it.key()).toArray(), it.value().toArray());
        }
    }
    for (const auto& binding : bindings) {
        if (!self)
            return;
        if (binding->kind == Binding::Kind::PresenceSync && binding->onSync)
            binding->onSync();
    }
    const QList<QJsonObject> queued = std::exchange(m_pendingDiffs, {});
    for (const QJsonObject& diff : queued) {
        if (!self)
            return;
        applyPresenceDiff(diff);
    }
}

// Applies joins before leaves. If a key has a, and the diff joins b and leaves a, its metas go
// from a to a, b and then to b; the other way round the key would vanish in between.
void RealtimeChannel::applyPresenceDiff(const QJsonObject& diff) {
    QPointer<RealtimeChannel> self(this);
    const auto bindings = m_bindings;
    const QJsonObject joins = diff.value(u"joins").toObject();
    for (auto it = joins.begin(); it != joins.end(); ++it) {
        const QJsonArray current = m_presence.value(it.key()).toArray();
        const QJsonArray added = clientMetas(it.value().toObject().value(u"metas").toArray());
        const QSet<QString> addedRefs = refsOf(added);
        QJsonArray merged;
        // A ref that joins again replaces its old meta instead of doubling it: a, b plus a new b
        // and c gives a, b, c.
        for (const QJsonValue& meta : current) {
            if (!addedRefs.contains(meta.toObject().value(u"presence_ref").toString()))
                merged.append(meta);
        }
        for (const QJsonValue& meta : added)
            merged.append(meta);
        m_presence.insert(it.key(), merged);
        for (const auto& binding : bindings) {
            if (!self)
                return;
            if (binding->kind == Binding::Kind::PresenceJoin && binding->onPresence)
                binding->onPresence(it.key(), current, added);
        }
    }
    const QJsonObject leaves = diff.value(u"leaves").toObject();
    for (auto it = leaves.begin(); it != leaves.end(); ++it) {
        const QJsonArray left = clientMetas(it.value().toObject().value(u"metas").toArray());
        const QSet<QString> leftRefs = refsOf(left);
        QJsonArray remaining;
        for (const QJsonValue& meta : m_presence.value(it.key()).toArray()) {
            if (!leftRefs.contains(meta.toObject().value(u"presence_ref").toString()))
                remaining.append(meta);
        }
        // A key goes with its last meta, so presenceState() does not list someone who has left
        // entirely.
        if (remaining.isEmpty())
            m_presence.remove(it.key());
        else
            m_presence.insert(it.key(), remaining);
        for (const auto& binding : bindings) {
            if (!self)
                return;
            if (binding->kind == Binding::Kind::PresenceLeave && binding->onPresence)
                binding->onPresence(it.key(), remaining, left);
        }
    }
    // Sync runs once per diff, after all its joins and leaves are in the map.
    for (const auto& binding : bindings) {
        if (!self)
            return;
        if (binding->kind == Binding::Kind::PresenceSync && binding->onSync)
            binding->onSync();
    }
}

} // namespace halvio::supabase
