#pragma once

#include "platform/async/generation.h"
#include "platform/supabase/postgres_change_payload.h"
#include "platform/supabase/supabase_stream_builder.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QObject>
#include <QPointer>

#include <QList>

#include <functional>

namespace halvio::supabase {

class RealtimeChannel;

// A running table stream: the first read, then every insert, update and delete applied to
// the list (kept in order and within the limit), each change delivered as the whole list.
// The first read goes out at once, not after the channel's join; once joined, and after the
// channel recovers from an error or a reconnect, the list is read again, so changes made
// before the join or missed while disconnected are not lost. Changes that arrive while a read runs
// are kept and replayed on top of its rows: the read may have been taken before them.
class RealtimeTableStream : public QObject {
    Q_OBJECT
public:
    RealtimeTableStream(QPointer<HttpTransport> transport, QString restUrl, QString schema,
                        QString table, QStringList primaryKey,
                        std::optional<SupabaseStreamBuilder::Filter> filter, QString orderColumn,
                        bool ascending, std::optional<qint64> limit,
                        QPointer<RealtimeClient> realtime, QObject* parent);
    ~RealtimeTableStream() override;

    void setCallbacks(std::function<void(const QJsonArray&)> onData,
                      std::function<void(const BackendError&)> onError);
    void start();
    const QJsonArray& rows() const { return m_rows; }

private:
    QCoro::Task<> reload();
    void onChange(const PostgresChangePayload& change);
    // Applies one change to the list; false when the list stays as it was.
    bool apply(const PostgresChangePayload& change);
    void emitRows();
    bool matchesFilter(const QJsonObject& row) const;
    bool samePrimaryKey(const QJsonObject& a, const QJsonObject& b) const;
    void sortAndLimit();

    QPointer<HttpTransport> m_transport;
    QString m_restUrl;
    QString m_schema;
    QString m_table;
    QStringList m_primaryKey;
    std::optional<SupabaseStreamBuilder::Filter> m_filter;
    QString m_orderColumn;
    bool m_ascending = true;
    std::optional<qint64> m_limit;
    QPointer<RealtimeClient> m_realtime;
    QPointer<RealtimeChannel> m_channel;
    std::function<void(const QJsonArray&)> m_onData;
    std::function<void(const BackendError&)> m_onError;
    QJsonArray m_rows;
    bool m_loaded = false;
    bool m_loading = false;
    QList<PostgresChangePayload> m_pending;
    bool m_reloadPending = false;
    Generation m_generation;
};

} // namespace halvio::supabase
