#include "backend/server/realtime_service.h"

#include "backend/server/pg_result.h"
#include "backend/server/realtime_change_feed.h"
#include "backend/server/realtime_connection.h"
#include "backend/server/realtime_serializer.h"
#include "backend/server/server.h"
#include "backend/server/websocket_peer.h"
#include "backend/server/worker.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSet>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <iterator>

Q_LOGGING_CATEGORY(lcRealtime, "halvio.backend.realtime")

using namespace Qt::StringLiterals;

namespace halvio::backend {

namespace {

const QString kTopicPrefix = u"realtime:"_s;
// How long a channel of an account that just got its second factor waits for the raised token.
constexpr qint64 kRaiseGraceSeconds = 5;
const QString kNoRead =
    u"Unauthorized: You do not have permissions to read from this Channel topic: "_s;
const QString kNoWrite =
    u"Unauthorized: You do not have permissions to write to this Channel topic: "_s;
const QString kTooManyChannels = u"ChannelRateLimitReached: Too many channels"_s;
const QString kTooManyBindings = u"Too many postgres_changes bindings on one channel"_s;

// Each change is read back once per distinct subscriber, so what one socket or user holds is
// bounded: the hosted service's default per socket, twice that per user over all sockets.
constexpr qsizetype kMaxChannelsPerSocket = 100;
constexpr qsizetype kMaxChannelsPerUser = 200;
constexpr qsizetype kMaxBindingsPerChannel = 20;
// The fewest subscribers a worker reads a change back for: below that one worker does it all.
constexpr qsizetype kDeliveriesPerShare = 16;
// A change's subscribers are split in this many shares for each worker that may read them.
constexpr qsizetype kSharesPerWorker = 2;
// Groups' reads sent to the database together: their answers stay well inside the socket's
// buffer, which a pipeline on a blocking connection must not outgrow.
constexpr qsizetype kReadsPerRoundTrip = 64;
// Groups read back in one statement in the database: a call's answer is at most this many rows.
constexpr qsizetype kReadsPerCall = 1000;

QString quoteChannelIdent(const QString& name) {
    return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"';
}

// `text` as a JSON string: quotes, backslashes and control characters escaped, the rest (UTF-8)
// as it is.
void appendJsonString(QByteArray& out, QByteArrayView text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.append('"');
    qsizetype plain = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text.sliced(plain, i - plain));
        plain = i + 1;
        if (c == '"' || c == '\\') {
            out.append('\\').append(char(c));
        } else {
            out.append("\\u00").append(kHex[c >> 4]).append(kHex[c & 0xf]);
        }
    }
    out.append(text.sliced(plain)).append('"');
}

// The text form PostgreSQL reads a JSON value back from.
std::optional<QByteArray> paramText(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString().toUtf8();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        if (std::floor(d) == d && std::abs(d) < 9e15)
            return QByteArray::number(qint64(d));
        return QByteArray::number(d, 'g', 17);
    }
    case QJsonValue::Bool:
        return QByteArray(v.toBool() ? "true" : "false");
    case QJsonValue::Array:
        return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    case QJsonValue::Object:
        return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    default:
        return std::nullopt;
    }
}

QJsonObject pkOnly(const QJsonObject& row, const QStringList& pk) {
    QJsonObject out;
    for (const QString& c : pk)
        out.insert(c, row.value(c));
    return out;
}

} // namespace

RealtimeService::RealtimeService() = default;
RealtimeService::~RealtimeService() {
    stop();
}

void RealtimeService::registerRoutes(Server& server) {
    m_server = &server;
    server.addWebSocketRoute(u"/realtime/v1/websocket"_s,
                             [this](std::shared_ptr<WebSocketPeer> ws) { accept(ws); });
    server.addLocalRoute(
        u"/realtime/v1/api/broadcast"_s,
        [this](const HttpRequest& req, const RequestContext& ctx, Responder r) {
            restBroadcast(req, ctx, std::move(r));
        },
        Server::RouteOptions{
            .requireApiKey = true, .rejectBadToken = true, .shape = Server::ErrorShape::Message});
}

void RealtimeService::start(Server& server) {
    m_feed = std::make_unique<RealtimeChangeFeed>(server.adminConnInfo());
    connect(m_feed.get(), &RealtimeChangeFeed::changed, this, &RealtimeService::onChange);
    m_feed->start();
    // A client heartbeats every 25 s; a socket silent for much longer is gone.
    m_idleCheck.setInterval(15000);
    connect(&m_idleCheck, &QTimer::timeout, this, [this] {
        for (RealtimeConnection* c : std::as_const(m_connections))
            if (c->idleMs() > 90000)
                c->close(u"heartbeat timeout"_s);
    });
    m_idleCheck.start();
    // Channels end with their token and their session.
    m_sweep.setInterval(1000);
    connect(&m_sweep, &QTimer::timeout, this, &RealtimeService::sweepChannels);
    m_sweep.start();
}

void RealtimeService::stop() {
    m_idleCheck.stop();
    m_sweep.stop();
    m_feed.reset();
    const auto connections = m_connections;
    m_connections.clear();
    qDeleteAll(connections);
    m_presence.clear();
}

void RealtimeService::accept(const std::shared_ptr<WebSocketPeer>& socket) {
    const QUrlQuery query(socket->requestUrl());
    const QByteArray apiKey = query.queryItemValue(u"apikey"_s, QUrl::FullyDecoded).toUtf8();
    const auto version = RealtimeSerializer::versionFrom(query.queryItemValue(u"vsn"_s));
    const RequestContext keyCtx = m_server->resolve(apiKey, {});
    if (!version || keyCtx.key == RequestContext::Key::None ||
        keyCtx.key == RequestContext::Key::Invalid) {
        socket->refuse(RealtimeConnection::kPolicyViolation,
                       version ? u"invalid api key"_s : u"unsupported vsn"_s);
        return;
    }
    const quint64 id = m_nextConnection++;
    auto* c = new RealtimeConnection(
        id, socket, RealtimeSerializer(*version), apiKey,
        [this](RealtimeConnection* conn, const RealtimeMessage& m) { onMessage(conn, m); }, this);
    connect(c, &RealtimeConnection::closed, this, &RealtimeService::dropConnection);
    m_connections.insert(id, c);
}

void RealtimeService::dropConnection(quint64 id) {
    RealtimeConnection* c = m_connections.take(id);
    if (!c)
        return;
    const QStringList topics = c->channels().keys();
    for (const QString& topic : topics)
        leave(c, topic, false);
    c->deleteLater();
}

void RealtimeService::reply(RealtimeConnection* c, const RealtimeMessage& m, const QString& status,
                            const QJsonObject& response) {
    c->send(RealtimeMessage::make(m.joinRef, m.ref, m.topic, u"phx_reply"_s,
                                  QJsonObject{{u"status"_s, status}, {u"response"_s, response}}));
}

std::optional<RequestContext>
RealtimeService::resolveToken(RealtimeConnection* c, const QString& token, QString* reason) const {
    const QByteArray bearer = token.toUtf8();
    RequestContext ctx =
        m_server->resolve(c->apiKey(), bearer.isEmpty() ? QByteArray() : "Bearer " + bearer);
    using T = RequestContext::Token;
    if (ctx.token == T::Expired) {
        *reason = u"Token has expired"_s;
        return std::nullopt;
    }
    if (ctx.token == T::Invalid || ctx.token == T::BadRole) {
        *reason = u"Invalid token"_s;
        return std::nullopt;
    }
    if (m_server->secondFactorUsers().refuses(ctx)) {
        *reason = u"Second factor required"_s;
        return std::nullopt;
    }
    return ctx;
}

void RealtimeService::onMessage(RealtimeConnection* c, const RealtimeMessage& m) {
    if (m.topic == u"phoenix") {
        if (m.event == u"heartbeat")
            reply(c, m, u"ok"_s, {});
        return;
    }
    if (m.event == u"phx_join") {
        join(c, m);
        return;
    }
    auto it = c->channels().find(m.topic);
    if (it == c->channels().end()) {
        if (m.event != u"phx_leave" && m.event != u"access_token")
            reply(c, m, u"error"_s, {{u"reason"_s, u"unmatched topic"_s}});
        else if (m.event == u"phx_leave")
            reply(c, m, u"ok"_s, {});
        return;
    }
    RealtimeChannel& ch = it.value();
    if (m.event == u"phx_leave") {
        ch.gate->shut(); // no change after the reply
        reply(c, m, u"ok"_s, {});
        leave(c, m.topic, true);
    } else if (m.event == u"access_token") {
        updateToken(c, ch, m.payload.toObject().value(u"access_token"_s).toString());
    } else if (m.event == u"broadcast") {
        if (!ch.canWriteBroadcast) {
            reply(c, m, u"error"_s,
                  {{u"reason"_s, QString(kNoWrite + m.topic.mid(kTopicPrefix.size()))}});
            return;
        }
        broadcast(c, &ch, m.topic, ch.isPrivate, ch.ctx.userId, m);
        if (ch.broadcastAck)
            reply(c, m, u"ok"_s, {});
    } else if (m.event == u"presence") {
        presence(c, ch, m);
    } else {
        reply(c, m, u"error"_s, {{u"reason"_s, u"unknown event"_s}});
    }
}

QString RealtimeService::capRefusal(RealtimeConnection* c, const QString& topic,
                                    const QString& userId) const {
    const bool rejoin = c->channels().contains(topic);
    if (!rejoin && c->channels().size() >= kMaxChannelsPerSocket)
        return kTooManyChannels;
    if (userId.isEmpty())
        return {};
    // Kept per user as channels come and go: counting over every socket made each join cost
    // as much as all the channels held, so thousands of joins took seconds of this thread.
    qsizetype held = m_channelsOfUser.value(userId);
    if (rejoin && c->channels().value(topic).ctx.userId == userId)
        --held;
    return held >= kMaxChannelsPerUser ? kTooManyChannels : QString();
}

void RealtimeService::countChannel(const QString& userId, qsizetype delta) {
    if (userId.isEmpty())
        return;
    const auto it = m_channelsOfUser.find(userId);
    const qsizetype now = (it == m_channelsOfUser.end() ? 0 : *it) + delta;
    if (now > 0)
        m_channelsOfUser.insert(userId, now);
    else if (it != m_channelsOfUser.end())
        m_channelsOfUser.erase(it);
}

void RealtimeService::join(RealtimeConnection* c, const RealtimeMessage& m) {
    if (!m.topic.startsWith(kTopicPrefix)) {
        reply(c, m, u"error"_s, {{u"reason"_s, u"unknown topic"_s}});
        return;
    }
    // Joining a topic again replaces the earlier join on this socket.
    if (c->channels().contains(m.topic))
        leave(c, m.topic, false);

    const QJsonObject payload = m.payload.toObject();
    const QJsonObject config = payload.value(u"config"_s).toObject();
    QString reason;
    const auto ctx = resolveToken(c, payload.value(u"access_token"_s).toString(), &reason);
    if (!ctx) {
        reply(c, m, u"error"_s, {{u"reason"_s, reason}});
        return;
    }
    if (const QString refused = capRefusal(c, m.topic, ctx->userId); !refused.isEmpty()) {
        reply(c, m, u"error"_s, {{u"reason"_s, refused}});
        return;
    }
    if (config.value(u"postgres_changes"_s).toArray().size() > kMaxBindingsPerChannel) {
        reply(c, m, u"error"_s, {{u"reason"_s, kTooManyBindings}});
        return;
    }
    RealtimeChannel ch;
    ch.uid = m_nextChannel++;
    ch.topic = m.topic;
    ch.joinRef = m.joinRef.isNull() ? m.ref : m.joinRef;
    ch.ctx = *ctx;
    const QJsonObject bc = config.value(u"broadcast"_s).toObject();
    ch.broadcastSelf = bc.value(u"self"_s).toBool();
    ch.broadcastAck = bc.value(u"ack"_s).toBool();
    ch.isPrivate = config.value(u"private"_s).toBool();
    if (ctx->token == RequestContext::Token::Valid) {
        ch.expiresAt = ctx->claims.value(u"exp"_s).toInteger();
        ch.sessionId = ctx->claims.value(u"session_id"_s).toString();
    }
    const QJsonObject pres = config.value(u"presence"_s).toObject();
    ch.presenceKey = pres.value(u"key"_s).toString();
    if (ch.presenceKey.isEmpty())
        ch.presenceKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ch.presenceEnabled = pres.value(u"enabled"_s).toBool(true);

    QJsonArray replyBindings;
    for (const QJsonValue& v : config.value(u"postgres_changes"_s).toArray()) {
        const QJsonObject o = v.toObject();
        RealtimeBinding b;
        b.event = o.value(u"event"_s).toString(u"*"_s);
        b.schema = o.value(u"schema"_s).toString(u"public"_s);
        b.table = o.value(u"table"_s).toString();
        b.filterText = o.value(u"filter"_s).toString();
        QString error;
        const auto filter = RealtimeFilter::parse(b.filterText, &error);
        static const QStringList events{u"*"_s, u"INSERT"_s, u"UPDATE"_s, u"DELETE"_s};
        if (!filter || !events.contains(b.event.toUpper())) {
            reply(c, m, u"error"_s,
                  {{u"reason"_s, filter ? u"invalid event"_s : u"invalid filter: "_s + error}});
            return;
        }
        b.filter = *filter;
        b.id = m_nextBindingId++;
        ch.bindings << b;
        // Echo the binding as sent, so the client's position-by-position check holds.
        QJsonObject echo = o;
        echo.insert(u"id"_s, b.id);
        replyBindings.append(echo);
    }
    if (!ch.isPrivate || ctx->isService()) {
        finishJoin(c, m, std::move(ch), replyBindings);
        return;
    }
    // A private topic is what the caller's policies on realtime.messages allow.
    const quint64 connection = c->id();
    QPointer<RealtimeService> self(this);
    m_server->workers().submit([self, connection, m, ch, replyBindings](Worker& w) mutable {
        const Access access = authorize(w, ch.ctx, m.topic.mid(kTopicPrefix.size()));
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, connection, m, ch = std::move(ch), replyBindings, access]() mutable {
                if (!self)
                    return;
                RealtimeConnection* conn = self->m_connections.value(connection);
                if (!conn)
                    return;
                if (!access.ok || !(access.readBroadcast || access.readPresence)) {
                    reply(conn, m, u"error"_s,
                          {{u"reason"_s, QString(kNoRead + m.topic.mid(kTopicPrefix.size()))}});
                    return;
                }
                ch.canReadBroadcast = access.readBroadcast;
                ch.canWriteBroadcast = access.writeBroadcast;
                ch.canReadPresence = access.readPresence;
                ch.canWritePresence = access.writePresence;
                // Other joins may have filled the caps while this one was checked.
                if (const QString refused = self->capRefusal(conn, m.topic, ch.ctx.userId);
                    !refused.isEmpty()) {
                    reply(conn, m, u"error"_s, {{u"reason"_s, refused}});
                    return;
                }
                if (conn->channels().contains(m.topic))
                    self->leave(conn, m.topic, false);
                self->finishJoin(conn, m, std::move(ch), replyBindings);
            },
            Qt::QueuedConnection);
    });
}

RealtimeService::Access RealtimeService::authorize(Worker& w, const RequestContext& ctx,
                                                   const QString& subTopic) {
    Access a;
    // The probe rows are rolled back: a check leaves nothing behind.
    const auto r =
        w.runAs(ctx,
                {{QByteArrayLiteral("select b.can_read, b.can_write, p.can_read, p.can_write "
                                    "from realtime.authorize($1, 'broadcast') b, "
                                    "realtime.authorize($1, 'presence') p"),
                  {subTopic.toUtf8()}}},
                Worker::RunOptions{.readOnly = false, .keepOpen = true});
    if (!r.empty() && r.back().ok() && r.back().rows() == 1) {
        const PgResult& row = r.back();
        a = {true, row.value(0, 0) == "t", row.value(0, 1) == "t", row.value(0, 2) == "t",
             row.value(0, 3) == "t"};
    } else if (!r.empty()) {
        qCWarning(lcRealtime) << "channel authorisation failed:" << r.back().message();
    }
    w.finish(false);
    return a;
}

void RealtimeService::finishJoin(RealtimeConnection* c, const RealtimeMessage& m,
                                 RealtimeChannel ch, const QJsonArray& replyBindings) {
    countChannel(ch.ctx.userId, +1);
    if (const auto earlier = c->channels().constFind(m.topic); earlier != c->channels().cend())
        earlier->gate->shut();
    if (auto frame = c->serializer().changeFrame(m.topic))
        ch.changeFrame = std::make_shared<const RealtimeSerializer::ChangeFrame>(std::move(*frame));
    c->channels().insert(m.topic, ch);
    reply(c, m, u"ok"_s, {{u"postgres_changes"_s, replyBindings}});
    if (ch.presenceEnabled && ch.canReadPresence)
        c->send(RealtimeMessage::make(ch.joinRef, QString(), m.topic, u"presence_state"_s,
                                      m_presence.value(ch.routeKey()).state()));
    if (!ch.bindings.isEmpty())
        c->send(RealtimeMessage::make(ch.joinRef, QString(), m.topic, u"system"_s,
                                      QJsonObject{{u"channel"_s, m.topic.mid(kTopicPrefix.size())},
                                                  {u"extension"_s, u"postgres_changes"_s},
                                                  {u"message"_s, u"Subscribed to PostgreSQL"_s},
                                                  {u"status"_s, u"ok"_s}}));
}

void RealtimeService::leave(RealtimeConnection* c, const QString& topic, bool notify) {
    const auto it = c->channels().find(topic);
    if (it == c->channels().end())
        return;
    const RealtimeChannel ch = it.value();
    ch.gate->shut();
    c->channels().erase(it);
    countChannel(ch.ctx.userId, -1);
    if (notify)
        c->send(
            RealtimeMessage::make(ch.joinRef, ch.joinRef, topic, u"phx_close"_s, QJsonObject()));
    auto pres = m_presence.find(ch.routeKey());
    if (pres != m_presence.end()) {
        const QJsonObject diff = pres->untrack(ch.uid);
        if (pres->isEmpty())
            m_presence.erase(pres);
        if (!diff.isEmpty())
            pushPresenceDiff(ch.routeKey(), diff);
    }
}

void RealtimeService::updateToken(RealtimeConnection* c, RealtimeChannel& ch,
                                  const QString& token) {
    QString reason;
    const auto ctx = resolveToken(c, token, &reason);
    // A private channel was authorised for one caller: another one joins anew.
    const bool sameCaller =
        ctx && (!ch.isPrivate || (ctx->role == ch.ctx.role && ctx->userId == ch.ctx.userId));
    if (ctx && sameCaller) {
        countChannel(ch.ctx.userId, -1);
        countChannel(ctx->userId, +1);
        ch.ctx = *ctx;
        ch.expiresAt = 0;
        ch.sessionId.clear();
        if (ctx->token == RequestContext::Token::Valid) {
            ch.expiresAt = ctx->claims.value(u"exp"_s).toInteger();
            ch.sessionId = ctx->claims.value(u"session_id"_s).toString();
        }
        return;
    }
    // A token that no longer verifies ends the channel.
    endChannel(c, ch.topic, reason.isEmpty() ? u"Unauthorized"_s : reason);
}

void RealtimeService::endChannel(RealtimeConnection* c, const QString& topic,
                                 const QString& reason) {
    const auto it = c->channels().constFind(topic);
    if (it == c->channels().constEnd())
        return;
    c->send(RealtimeMessage::make(it->joinRef, QString(), topic, u"system"_s,
                                  QJsonObject{{u"channel"_s, topic.mid(kTopicPrefix.size())},
                                              {u"extension"_s, u"system"_s},
                                              {u"message"_s, reason},
                                              {u"status"_s, u"error"_s}}));
    leave(c, topic, true);
}

void RealtimeService::sweepChannels() {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QSet<QString> sessions;
    const SecondFactorUsers& factors = m_server->secondFactorUsers();
    for (RealtimeConnection* c : std::as_const(m_connections)) {
        QStringList expired, belowLevel;
        for (RealtimeChannel& ch : c->channels()) {
            const bool refused = factors.refuses(ch.ctx);
            if (!refused)
                ch.belowLevelSince = 0;
            else if (ch.belowLevelSince == 0)
                ch.belowLevelSince = now;
            if (ch.expiresAt > 0 && now >= ch.expiresAt)
                expired << ch.topic;
            // The account got a second factor after this token was given; a client that
            // gave the code hands the raised token over within the grace.
            else if (refused && now - ch.belowLevelSince >= kRaiseGraceSeconds)
                belowLevel << ch.topic;
            else if (!ch.sessionId.isEmpty())
                sessions.insert(ch.sessionId);
        }
        for (const QString& topic : expired)
            endChannel(c, topic, u"Token has expired"_s);
        for (const QString& topic : belowLevel)
            endChannel(c, topic, u"Second factor required"_s);
    }
    if (sessions.isEmpty() || m_sessionCheckRunning)
        return;
    m_sessionCheckRunning = true;
    const QStringList ids(sessions.begin(), sessions.end());
    QPointer<RealtimeService> self(this);
    m_server->workers().submit([self, ids](Worker& w) {
        const PgResult r = w.admin().exec(
            QByteArrayLiteral("select s::text from unnest($1::uuid[]) s where not exists ("
                              "select 1 from auth.sessions where id = s)"),
            {"{" + ids.join(u',').toUtf8() + "}"});
        QSet<QString> ended;
        for (int i = 0; r.ok() && i < r.rows(); ++i)
            ended.insert(r.text(i, 0));
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, ended] {
                if (!self)
                    return;
                self->m_sessionCheckRunning = false;
                if (ended.isEmpty())
                    return;
                for (RealtimeConnection* c : std::as_const(self->m_connections)) {
                    QStringList gone;
                    for (const RealtimeChannel& ch : std::as_const(c->channels()))
                        if (ended.contains(ch.sessionId))
                            gone << ch.topic;
                    for (const QString& topic : gone)
                        self->endChannel(c, topic, u"Session has ended"_s);
                }
            },
            Qt::QueuedConnection);
    });
}

void RealtimeService::broadcast(RealtimeConnection* from, const RealtimeChannel* fromChannel,
                                const QString& topic, bool isPrivate, const QString& senderId,
                                const RealtimeMessage& m) {
    QJsonObject payload = m.payload.toObject();
    payload.insert(u"type"_s, u"broadcast"_s);
    payload.insert(u"sender_id"_s,
                   senderId.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(senderId));
    const QString event = payload.value(u"event"_s).toString();
    const RealtimeMessage out =
        RealtimeMessage::make(QString(), QString(), topic, u"broadcast"_s, payload);
    std::optional<QByteArray> binary;
    if (m.hasBinary)
        binary = RealtimeSerializer::encodeBroadcast(topic, event, m.binary, false);
    for (RealtimeConnection* c : std::as_const(m_connections)) {
        const auto it = c->channels().constFind(topic);
        if (it == c->channels().constEnd() || it->isPrivate != isPrivate || !it->canReadBroadcast)
            continue;
        if (c == from && !(fromChannel && fromChannel->broadcastSelf))
            continue;
        if (!m.hasBinary)
            c->send(out);
        else if (binary && c->isV2())
            c->sendBinary(*binary); // raw bytes only travel in binary frames
    }
}

void RealtimeService::presence(RealtimeConnection* c, RealtimeChannel& ch,
                               const RealtimeMessage& m) {
    const QJsonObject payload = m.payload.toObject();
    const QString event = payload.value(u"event"_s).toString();
    QJsonObject diff;
    if (!ch.canWritePresence) {
        reply(c, m, u"error"_s,
              {{u"reason"_s, QString(kNoWrite + ch.topic.mid(kTopicPrefix.size()))}});
        return;
    }
    if (event == u"track") {
        diff = m_presence[ch.routeKey()].track(ch.uid, ch.presenceKey,
                                               payload.value(u"payload"_s).toObject());
    } else if (event == u"untrack") {
        auto it = m_presence.find(ch.routeKey());
        if (it != m_presence.end()) {
            diff = it->untrack(ch.uid);
            if (it->isEmpty())
                m_presence.erase(it);
        }
    } else {
        reply(c, m, u"error"_s, {{u"reason"_s, u"unknown presence event"_s}});
        return;
    }
    reply(c, m, u"ok"_s, {});
    if (!diff.isEmpty())
        pushPresenceDiff(ch.routeKey(), diff);
}

void RealtimeService::pushPresenceDiff(const QString& routeKey, const QJsonObject& diff) {
    for (RealtimeConnection* c : std::as_const(m_connections)) {
        for (const RealtimeChannel& ch : std::as_const(c->channels()))
            if (ch.routeKey() == routeKey && ch.canReadPresence)
                c->send(RealtimeMessage::make(ch.joinRef, QString(), ch.topic, u"presence_diff"_s,
                                              diff));
    }
}

void RealtimeService::restBroadcast(const HttpRequest& req, const RequestContext& ctx,
                                    Responder responder) {
    if (req.method != "POST") {
        responder.send(HttpResponse::messageError(405, u"method not allowed"_s));
        return;
    }
    struct Item {
        QString topic;
        QString event;
        QJsonValue payload;
        bool isPrivate;
    };
    QList<Item> items;
    const QString rest = req.path.mid(QStringLiteral("/realtime/v1/api/broadcast").size());
    if (rest.isEmpty() || rest == u"/") {
        const QJsonObject body = QJsonDocument::fromJson(req.body).object();
        for (const QJsonValue& v : body.value(u"messages"_s).toArray()) {
            const QJsonObject o = v.toObject();
            items.append({o.value(u"topic"_s).toString(), o.value(u"event"_s).toString(),
                          o.value(u"payload"_s), o.value(u"private"_s).toBool()});
        }
        if (items.isEmpty()) {
            responder.send(HttpResponse::messageError(400, u"messages are required"_s));
            return;
        }
    } else {
        // /<channel>/events/<event>, each part percent-encoded by the client.
        const QList<QByteArray> parts = req.rawPath.split('/');
        const qsizetype n = parts.size();
        if (n < 3 || parts[n - 2] != "events") {
            responder.send(HttpResponse::messageError(404, u"no route matched"_s));
            return;
        }
        const QJsonDocument doc = QJsonDocument::fromJson("[" + req.body + "]");
        items.append({QString::fromUtf8(QByteArray::fromPercentEncoding(parts[n - 3])),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(parts[n - 1])),
                      doc.array().isEmpty() ? QJsonValue(QJsonObject()) : doc.array().first(),
                      req.param(u"private"_s) == u"true"});
    }
    QStringList privateTopics;
    for (const Item& item : items) {
        if (item.topic.isEmpty() || item.event.isEmpty()) {
            responder.send(HttpResponse::messageError(400, u"topic and event are required"_s));
            return;
        }
        if (item.isPrivate && !ctx.isService() && !privateTopics.contains(item.topic))
            privateTopics << item.topic;
    }
    const auto deliver = [this, items, ctx] {
        const QString sender = ctx.isUser() ? ctx.userId : QString();
        for (const Item& item : items) {
            const QJsonObject payload{{u"type"_s, u"broadcast"_s},
                                      {u"event"_s, item.event},
                                      {u"payload"_s, item.payload}};
            broadcast(nullptr, nullptr, kTopicPrefix + item.topic, item.isPrivate, sender,
                      RealtimeMessage::make(QString(), QString(), kTopicPrefix + item.topic,
                                            u"broadcast"_s, payload));
        }
    };
    if (privateTopics.isEmpty()) {
        deliver();
        responder.send(HttpResponse::empty(202));
        return;
    }
    // Private topics take the caller's write policies, as over the socket.
    QPointer<RealtimeService> self(this);
    m_server->workers().submit([self, ctx, privateTopics, deliver, responder](Worker& w) {
        bool allowed = true;
        for (const QString& topic : privateTopics)
            allowed = allowed && authorize(w, ctx, topic).writeBroadcast;
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, allowed, deliver, responder] {
                if (!self)
                    return;
                if (!allowed) {
                    responder.send(HttpResponse::messageError(403, u"Unauthorized"_s));
                    return;
                }
                deliver();
                responder.send(HttpResponse::empty(202));
            },
            Qt::QueuedConnection);
    });
}

void RealtimeService::onChange(const QJsonObject& change) {
    const QString schema = change.value(u"schema"_s).toString();
    const QString table = change.value(u"table"_s).toString();
    const QString type = change.value(u"type"_s).toString();
    // Subscribers of one role and claims set go side by side, so a share of the list keeps them
    // together: grouped as they are found, where sorting thousands of claims texts took most of
    // this thread's time for a change. One list for all and each one's group, not a list for
    // every group: with a user for each subscriber that was a list, and its allocation, each.
    QList<Delivery> found;
    QList<qsizetype> groupOfFound;
    QList<qsizetype> groupSizes;
    QHash<std::pair<QString, QByteArray>, qsizetype> groupOf; // role and claims → group
    found.reserve(m_lastDeliveries);
    groupOfFound.reserve(m_lastDeliveries);
    groupOf.reserve(m_lastDeliveries);
    for (RealtimeConnection* c : std::as_const(m_connections)) {
        for (const RealtimeChannel& ch : std::as_const(c->channels())) {
            // Mostly every binding of the channel matches: its list is then shared, not copied.
            qsizetype matching = 0;
            for (const RealtimeBinding& b : ch.bindings)
                matching += b.matches(schema, table, type) ? 1 : 0;
            if (matching == 0)
                continue;
            QList<RealtimeBinding> bindings;
            if (matching == ch.bindings.size()) {
                bindings = ch.bindings;
            } else {
                for (const RealtimeBinding& b : ch.bindings)
                    if (b.matches(schema, table, type))
                        bindings << b;
            }
            const std::pair<QString, QByteArray> key{ch.ctx.role, ch.ctx.claimsJson};
            auto it = groupOf.constFind(key);
            if (it == groupOf.constEnd()) {
                it = groupOf.insert(key, groupSizes.size());
                groupSizes.append(0);
            }
            ++groupSizes[*it];
            groupOfFound.append(*it);
            found.append(Delivery{c->socket(), ch.gate, ch.topic, ch.ctx, bindings, c->serializer(),
                                  ch.changeFrame});
        }
    }
    const qsizetype count = found.size();
    m_lastDeliveries = count;
    if (count == 0)
        return;
    // Each group's first place in the list ordered by group, groups in the order found.
    QList<qsizetype> place(groupSizes.size());
    for (qsizetype g = 0, at = 0; g < groupSizes.size(); at += groupSizes[g++])
        place[g] = at;
    QList<Delivery> ordered(count);
    QList<qsizetype> groupOfOrdered(count);
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype at = place[groupOfFound[i]]++;
        ordered[at] = std::move(found[i]);
        groupOfOrdered[at] = groupOfFound[i];
    }
    // Several shares for each worker that may take them, read back on several workers at once:
    // the first shares' frames go out while the rest are still being read, where one share per
    // worker sent nothing until its thousand reads were all done. A group is never cut.
    const qsizetype shares =
        qBound(qsizetype(1), kSharesPerWorker * qsizetype(m_server->workers().backgroundLimit()),
               qsizetype(32));
    const qsizetype per = qMax<qsizetype>(kDeliveriesPerShare, (count + shares - 1) / shares);
    QList<QList<Delivery>> split;
    for (qsizetype from = 0; from < count;) {
        qsizetype to = qMin(count, from + per);
        while (to < count && groupOfOrdered[to] == groupOfOrdered[to - 1])
            ++to;
        QList<Delivery>& share = split.emplace_back();
        share.reserve(to - from);
        for (; from < to; ++from)
            share.append(std::move(ordered[from]));
    }
    submitChecks(change, split);
}

void RealtimeService::submitChecks(const QJsonObject& change,
                                   const QList<QList<Delivery>>& shares) {
    if (shares.isEmpty())
        return;
    QPointer<RealtimeService> self(this);
    WorkerPool* pool = &m_server->workers();
    // The table's columns and key are read once for the change, then its shares go out to the
    // workers: each share read them again before, two statements for every share.
    pool->submitBackground([self, pool, change, shares](Worker& w) {
        const QString qualified = quoteChannelIdent(change.value(u"schema"_s).toString()) + u'.' +
                                  quoteChannelIdent(change.value(u"table"_s).toString());
        auto shape = readShape(w, qualified.toUtf8());
        if (!shape)
            return;
        const auto shared = std::make_shared<const TableShape>(std::move(*shape));
        for (qsizetype i = 1; i < shares.size(); ++i)
            pool->submitBackground([self, change, shared, share = shares[i]](Worker& worker) {
                checkAndSend(worker, self, change, *shared, share);
            });
        checkAndSend(w, self, change, *shared, shares.first());
    });
}

void RealtimeService::checkAndSend(Worker& w, const QPointer<RealtimeService>& self,
                                   const QJsonObject& change, const TableShape& shape,
                                   const QList<Delivery>& deliveries) {
    auto results = check(w, change, shape, deliveries);
    if (results.isEmpty() || !self)
        return;
    // The frames go out from this thread one share at a time: handed to the sockets' queues
    // from the workers themselves, they raced the I/O threads for those queues and cost a
    // quarter more processor time a change.
    QMetaObject::invokeMethod(
        self.data(),
        [deliveries, results = std::move(results)] {
            // A channel left or closed since has its gate shut: nothing goes to it.
            for (const auto& [index, text] : results) {
                const Delivery& d = deliveries[index];
                d.gate->send(*d.socket, text);
            }
        },
        Qt::QueuedConnection);
}

std::optional<RealtimeService::TableShape> RealtimeService::readShape(Worker& w,
                                                                      const QByteArray& relation) {
    const PgResult cols =
        w.admin().exec("select a.attname, t.typname, coalesce(a.attnum = any(i.indkey), false),"
                       " format_type(a.atttypid, null)"
                       " from pg_attribute a join pg_type t on t.oid = a.atttypid"
                       " left join pg_index i on i.indrelid = a.attrelid and i.indisprimary"
                       " where a.attrelid = $1::regclass and a.attnum > 0 and not a.attisdropped"
                       " order by a.attnum",
                       {relation});
    if (!cols.ok() || cols.rows() == 0)
        return std::nullopt;
    TableShape shape;
    for (int i = 0; i < cols.rows(); ++i) {
        shape.columnSet.insert(cols.text(i, 0));
        shape.types.insert(cols.text(i, 0), cols.text(i, 3));
        shape.columns.append(
            QJsonObject{{u"name"_s, cols.text(i, 0)}, {u"type"_s, cols.text(i, 1)}});
        if (cols.value(i, 2) == "t")
            shape.pk << cols.text(i, 0);
    }
    if (shape.pk.isEmpty())
        return std::nullopt; // without a key the row cannot be read back as the subscriber
    // The whole old row goes out only when the table logs it (REPLICA IDENTITY FULL) and no
    // row-level security could hide any of it; otherwise its key alone.
    const PgResult ident = w.admin().exec(
        "select relreplident = 'f' and not relrowsecurity from pg_class where oid = $1::regclass",
        {relation});
    shape.wholeOld = ident.ok() && ident.rows() == 1 && ident.value(0, 0) == "t";
    return shape;
}

QList<QPair<qsizetype, QByteArray>> RealtimeService::check(Worker& w, const QJsonObject& change,
                                                           const TableShape& shape,
                                                           const QList<Delivery>& deliveries) {
    QList<QPair<qsizetype, QByteArray>> out;
    const QString schema = change.value(u"schema"_s).toString();
    const QString table = change.value(u"table"_s).toString();
    const QString type = change.value(u"type"_s).toString();
    const QString qualified = quoteChannelIdent(schema) + u'.' + quoteChannelIdent(table);
    const QByteArray relation = qualified.toUtf8();

    const QSet<QString>& columnSet = shape.columnSet;
    const QHash<QString, QString>& types = shape.types;
    const QStringList& pk = shape.pk;
    const QJsonArray& columns = shape.columns;
    const bool wholeOld = shape.wholeOld;
    // Rows are read under the table's own name, so policy expressions resolve on them.
    const QString alias = quoteChannelIdent(table);
    QHash<QString, QString> visibility; // role → condition a deleted row must meet
    if (type == u"DELETE") {
        for (const Delivery& d : deliveries) {
            if (visibility.contains(d.ctx.role))
                continue;
            visibility.insert(d.ctx.role, deleteVisibility(w, relation, d.ctx.role));
        }
    }
    const QJsonObject newRow = change.value(u"new"_s).toObject();
    const QJsonObject oldRow = change.value(u"old"_s).toObject();
    const bool isDelete = type == u"DELETE";
    const QJsonValue old = type == u"INSERT" ? QJsonValue(QJsonValue::Null)
                           : wholeOld        ? QJsonValue(oldRow)
                                             : QJsonValue(pkOnly(oldRow, pk));

    // Subscribers with the same role and claims read the same rows: the change is read back
    // once for each such set, with each distinct filter of theirs evaluated once.
    struct Group {
        const RequestContext* ctx = nullptr;
        QList<qsizetype> deliveries;
        QStringList filters; // distinct filter texts, in first-seen order
        QList<const RealtimeBinding*> filterBindings;
    };
    QList<Group> groups;
    QHash<std::pair<QString, QByteArray>, qsizetype> groupOf; // role and claims → group
    for (qsizetype i = 0; i < deliveries.size(); ++i) {
        const Delivery& d = deliveries[i];
        const std::pair<QString, QByteArray> key{d.ctx.role, d.ctx.claimsJson};
        auto it = groupOf.find(key);
        if (it == groupOf.end()) {
            it = groupOf.insert(key, groups.size());
            groups.append(Group{&d.ctx, {}, {}, {}});
        }
        Group& g = groups[*it];
        g.deliveries << i;
        for (const RealtimeBinding& b : d.bindings)
            if (!g.filters.contains(b.filterText)) {
                g.filters << b.filterText;
                g.filterBindings << &b;
            }
    }

    // A group's read is one statement whose values all sit in one JSON array ($1), so groups
    // with the same filters and row share its text. The reads of many groups run in one
    // statement in the database, each entry as its own caller (realtime.read_back); a call
    // that fails as a whole is read again group by group, each its own transaction.
    struct Read {
        const Group* group = nullptr;
        QByteArray sql;
        QByteArray params;       // JSON array of strings
        QStringList evaluated;   // the filters of the passes array, in order
        qsizetype statement = 0; // which distinct text and values
    };
    const auto placeholder = [&types](qsizetype number, const QString& column,
                                      bool list) -> QString {
        return u"($1::jsonb ->> "_s + QString::number(number - 1) + u")::"_s + types.value(column) +
               (list ? u"[]"_s : QString());
    };
    std::vector<Read> reads;
    reads.reserve(size_t(groups.size()));
    // The statement depends on the filters alone (and for a delete on the role), so groups with
    // the same filters share one.
    QHash<QString, Read> statementOf;
    for (const Group& g : std::as_const(groups)) {
        if (isDelete) {
            const auto vis = visibility.find(g.ctx->role);
            if (vis == visibility.end() || vis->isEmpty())
                continue;
        }
        const QString key = (isDelete ? g.ctx->role : QString()) + u'\n' + g.filters.join(u'\x1f');
        auto known = statementOf.constFind(key);
        if (known == statementOf.constEnd()) {
            QStringList params;
            QString where;
            if (isDelete) {
                // The row is gone, so its select policies are asked about its old values.
                params << QString::fromUtf8(QJsonDocument(oldRow).toJson(QJsonDocument::Compact));
                where = u" where "_s + visibility.value(g.ctx->role);
            } else {
                for (const QString& c : pk) {
                    const auto v = paramText(newRow.value(c));
                    params << QString::fromUtf8(v.value_or(QByteArray()));
                    where += (where.isEmpty() ? u" where "_s : u" and "_s) + alias + u'.' +
                             quoteChannelIdent(c) + u" = "_s + placeholder(params.size(), c, false);
                }
            }
            Read read;
            QStringList tests;
            for (qsizetype i = 0; i < g.filters.size(); ++i) {
                // A filter on a column the table lacks matches nothing.
                const auto sql =
                    g.filterBindings[i]->filter.toSql(alias, columnSet, params, placeholder);
                if (!sql)
                    continue;
                tests << u'(' + *sql + u')';
                read.evaluated << g.filters[i];
            }
            const QString passes = u"array["_s + tests.join(u", "_s) + u"]::boolean[]"_s;
            const QString sql = isDelete
                                    ? QString(u"select null::jsonb, "_s + passes +
                                              u" from jsonb_populate_record(null::"_s + qualified +
                                              u", ($1::jsonb ->> 0)::jsonb) as "_s + alias + where)
                                    : QString(u"select to_jsonb("_s + alias + u"), "_s + passes +
                                              u" from "_s + qualified + u" as "_s + alias + where);
            read.sql = sql.toUtf8();
            read.params =
                QJsonDocument(QJsonArray::fromStringList(params)).toJson(QJsonDocument::Compact);
            read.statement = statementOf.size();
            known = statementOf.insert(key, read);
        }
        Read read = *known;
        read.group = &g;
        reads.push_back(std::move(read));
    }

    // What a group may see of the change: its record and which of its filters the row passes.
    // The row as read → the change's data with it, encoded once: at thousands of subscribers
    // encoding it again into every subscriber's message was as much of a worker's time as their
    // reads in the database.
    QHash<QByteArray, QByteArray> dataOf;
    // The entry before's: the rows of a call mostly share one text, found without hashing it.
    QByteArray lastRow;
    QByteArray lastData;
    const auto deliver = [&](const Read& read, const QByteArray& rowJson,
                             const QByteArray& passesText) {
        if (lastData.isNull() || !rowJson.isSharedWith(lastRow)) {
            auto data = dataOf.constFind(rowJson);
            if (data == dataOf.constEnd()) {
                const QJsonValue record =
                    isDelete ? QJsonValue(QJsonValue::Null)
                             : QJsonValue(QJsonDocument::fromJson(rowJson).object());
                const QJsonObject object{
                    {u"schema"_s, schema},
                    {u"table"_s, table},
                    {u"commit_timestamp"_s, change.value(u"commit_timestamp"_s)},
                    {u"type"_s, type},
                    {u"columns"_s, columns},
                    {u"record"_s, record},
                    {u"old_record"_s, old},
                    {u"errors"_s, QJsonValue::Null}};
                data = dataOf.insert(rowJson, QJsonDocument(object).toJson(QJsonDocument::Compact));
            }
            lastRow = rowJson;
            lastData = *data;
        }
        // A boolean array's text: {t,f,...}
        const QList<QByteArray> flags = passesText.mid(1, passesText.size() - 2).split(',');
        QStringList passing;
        for (qsizetype f = 0; f < read.evaluated.size() && f < flags.size(); ++f)
            if (flags[f] == "t")
                passing << read.evaluated[f];
        for (const qsizetype index : read.group->deliveries) {
            const Delivery& d = deliveries[index];
            QList<qint64> ids;
            for (const RealtimeBinding& b : d.bindings)
                if (passing.contains(b.filterText))
                    ids << b.id;
            if (ids.isEmpty())
                continue;
            // Cut once at the join: a subscriber's message encoded whole took about 5 µs of a
            // worker, cut for each change (every channel's topic may be its own) 2.5 µs, filled
            // a twentieth of that.
            if (d.frame) {
                out.append({index, RealtimeSerializer::fillChange(*d.frame, ids, lastData)});
            } else {
                QJsonArray idArray;
                for (const qint64 id : std::as_const(ids))
                    idArray.append(id);
                out.append({index, d.serializer.encodeChange(d.topic, idArray, lastData)});
            }
        }
    };

    // Reads of one role, text and values, a call's worth at a time.
    std::vector<std::vector<const Read*>> calls;
    {
        // role, text and values → the call filling up
        QHash<std::pair<QString, qsizetype>, size_t> open;
        for (const Read& read : reads) {
            const std::pair<QString, qsizetype> key{read.group->ctx->role, read.statement};
            auto it = open.find(key);
            if (it == open.end() || calls[*it].size() >= size_t(kReadsPerCall)) {
                it = open.insert(key, calls.size());
                calls.emplace_back();
            }
            calls[*it].push_back(&read);
        }
    }
    static const QByteArray timeout = "select set_config('statement_timeout', '15s', true)";
    static const QByteArray call =
        "select entry, row_json, passes from realtime.read_back($1, $2, $3::jsonb, $4)";
    std::vector<std::vector<PgStatement>> segments;
    segments.reserve(calls.size());
    for (const auto& c : calls) {
        // [[claims, sub], ...] written straight out: the database reads it once.
        QByteArray entries;
        entries.reserve(qsizetype(c.size()) * 256);
        entries.append('[');
        for (const Read* read : c) {
            const RequestContext& ctx = *read->group->ctx;
            if (entries.size() > 1)
                entries.append(',');
            entries.append('[');
            appendJsonString(entries,
                             ctx.claimsJson.isEmpty() ? QByteArrayView("{}") : ctx.claimsJson);
            entries.append(',');
            appendJsonString(entries, ctx.userId.toUtf8());
            entries.append(']');
        }
        entries.append(']');
        const QByteArray role = c.front()->group->ctx->role.toUtf8();
        segments.push_back(
            {{timeout, {}}, {call, {role, c.front()->sql, c.front()->params, entries}}});
    }
    // Small calls go to the database together, a large one alone: a pipeline's answers must
    // stay inside the socket's buffer.
    std::vector<std::vector<PgResult>> answers;
    answers.reserve(calls.size());
    for (size_t from = 0; from < calls.size();) {
        size_t to = from + 1;
        size_t entries = calls[from].size();
        while (to < calls.size() && entries + calls[to].size() <= size_t(kReadsPerRoundTrip))
            entries += calls[to++].size();
        const std::vector<std::vector<PgStatement>> round(segments.begin() + long(from),
                                                          segments.begin() + long(to));
        std::vector<std::vector<PgResult>> r = w.db().pipelineEach(round);
        r.resize(to - from);
        std::move(r.begin(), r.end(), std::back_inserter(answers));
        from = to;
    }
    std::vector<const Read*> again;
    for (size_t k = 0; k < calls.size(); ++k) {
        const bool answered = answers[k].size() == 2 && answers[k].back().ok();
        if (!answered) {
            qCDebug(lcRealtime) << "a read-back call failed; its groups are read one by one:"
                                << (answers[k].empty() ? QString() : answers[k].back().message());
            again.insert(again.end(), calls[k].begin(), calls[k].end());
            continue;
        }
        const PgResult& r = answers[k].back();
        // A null row reads as the one before it in the call.
        QByteArray rowJson;
        for (int row = 0; row < r.rows(); ++row) {
            if (!r.isNullAt(row, 1))
                rowJson = r.value(row, 1);
            const qsizetype entry = r.text(row, 0).toLongLong() - 1;
            if (entry >= 0 && entry < qsizetype(calls[k].size()))
                deliver(*calls[k][size_t(entry)], rowJson, r.value(row, 2));
        }
    }
    for (size_t from = 0; from < again.size(); from += size_t(kReadsPerRoundTrip)) {
        const size_t to = std::min(again.size(), from + size_t(kReadsPerRoundTrip));
        std::vector<const RequestContext*> callers;
        std::vector<std::vector<PgStatement>> statements;
        for (size_t k = from; k < to; ++k) {
            callers.push_back(again[k]->group->ctx);
            statements.push_back({{again[k]->sql, {again[k]->params}}});
        }
        const std::vector<std::vector<PgResult>> results = w.runEachAs(callers, statements);
        for (size_t k = from; k < to && k - from < results.size(); ++k) {
            const std::vector<PgResult>& r = results[k - from];
            if (r.size() == 1 && r.front().ok() && r.front().rows() > 0)
                deliver(*again[k], r.front().value(0, 0), r.front().value(0, 1));
        }
    }
    return out;
}

QString RealtimeService::deleteVisibility(Worker& w, const QByteArray& relation,
                                          const QString& role) {
    // The select policies that apply to the role, combined the way PostgreSQL combines
    // them: any permissive one, and every restrictive one. They come from the catalogue
    // (written by migrations), never from a request.
    const PgResult r = w.admin().exec(
        "select c.relrowsecurity, r.rolbypassrls,"
        " has_table_privilege($2, c.oid, 'SELECT'),"
        " (select string_agg('(' || pg_get_expr(p.polqual, p.polrelid) || ')', ' or ')"
        "  from pg_policy p where p.polrelid = c.oid and p.polpermissive"
        "  and p.polcmd in ('r', '*') and p.polqual is not null"
        "  and (p.polroles = '{0}' or r.oid = any(p.polroles))),"
        " (select string_agg('(' || pg_get_expr(p.polqual, p.polrelid) || ')', ' and ')"
        "  from pg_policy p where p.polrelid = c.oid and not p.polpermissive"
        "  and p.polcmd in ('r', '*') and p.polqual is not null"
        "  and (p.polroles = '{0}' or r.oid = any(p.polroles)))"
        " from pg_class c, pg_roles r where c.oid = $1::regclass and r.rolname = $2",
        {relation, role.toUtf8()});
    if (!r.ok() || r.rows() == 0 || r.value(0, 2) != "t")
        return {};
    if (r.value(0, 0) != "t" || r.value(0, 1) == "t")
        return u"true"_s;
    if (r.isNullAt(0, 3))
        return u"false"_s;
    QString cond = u'(' + r.text(0, 3) + u')';
    if (!r.isNullAt(0, 4))
        cond += u" and ("_s + r.text(0, 4) + u')';
    return u"coalesce("_s + cond + u", false)"_s;
}

HALVIO_BACKEND_SERVICE(RealtimeService);

} // namespace halvio::backend
