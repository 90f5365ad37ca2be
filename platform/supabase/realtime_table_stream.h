#pragma once

#include "platform/supabase/supabase_stream_builder.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QObject>
#include <QPointer>

#include <functional>

namespace halvio::supabase {

class RealtimeChannel;
struct PostgresChangePayload;

// A running table stream: the first read, then every insert, update and delete applied to
// the list (kept in order and within the limit), each change delivered as the whole list.
// After the channel recovers from an error or a reconnect the list is read again, so changes
// missed while disconnected are not lost.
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
    void apply(const PostgresChangePayload& change);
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
    bool m_reloadPending = false;
    quint64 m_generation = 0;
};

} // namespace halvio::supabase
