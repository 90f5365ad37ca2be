#pragma once

#include "backend/server/realtime_channel_gate.h"
#include "backend/server/realtime_filter.h"
#include "backend/server/realtime_serializer.h"
#include "backend/server/request_context.h"

#include <QList>
#include <QString>

#include <memory>

namespace halvio::backend {

// One `.on("postgres_changes", …)` binding of a joined channel, with the id the join reply
// gave it.
struct RealtimeBinding {
    qint64 id = 0;
    QString event; // *, INSERT, UPDATE, DELETE
    QString schema;
    QString table; // empty: every table of the schema
    QString filterText;
    RealtimeFilter filter;

    bool matches(const QString& changeSchema, const QString& changeTable,
                 const QString& type) const {
        return schema == changeSchema &&
               (table.isEmpty() || table == u"*" || table == changeTable) &&
               (event == u"*" || event.compare(type, Qt::CaseInsensitive) == 0);
    }
};

// A channel joined on one socket: its topic, its join ref, who joined it and how.
struct RealtimeChannel {
    quint64 uid = 0; // unique over the server, the presence owner
    QString topic;
    QString joinRef;
    RequestContext ctx;
    bool broadcastSelf = false;
    bool broadcastAck = false;
    bool isPrivate = false;
    // What the caller's policies allow on a private topic; a public topic allows all.
    bool canReadBroadcast = true;
    bool canWriteBroadcast = true;
    bool canReadPresence = true;
    bool canWritePresence = true;
    bool presenceEnabled = true;
    // The user token's end and session: the channel closes when either ends.
    qint64 expiresAt = 0; // unix seconds, 0 without a user token
    QString sessionId;
    // Since when the token is below the level its account now asks for (0: it is not).
    qint64 belowLevelSince = 0;
    QString presenceKey;
    QList<RealtimeBinding> bindings;
    // Shared by the copies of this join, shut when it ends.
    std::shared_ptr<RealtimeChannelGate> gate = std::make_shared<RealtimeChannelGate>();
    // This topic's change message in the socket's wire form, cut once at the join; null when it
    // cannot be cut.
    std::shared_ptr<const RealtimeSerializer::ChangeFrame> changeFrame;

    // Public and private channels of one topic are separate rooms.
    static QString routeKey(const QString& topic, bool isPrivate) {
        return (isPrivate ? QStringLiteral("private|") : QStringLiteral("public|")) + topic;
    }
    QString routeKey() const { return routeKey(topic, isPrivate); }
};

} // namespace halvio::backend
