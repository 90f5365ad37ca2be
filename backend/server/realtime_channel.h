#pragma once

#include "backend/server/realtime_filter.h"
#include "backend/server/request_context.h"

#include <QList>
#include <QString>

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
    QString presenceKey;
    QList<RealtimeBinding> bindings;
};

} // namespace halvio::backend
