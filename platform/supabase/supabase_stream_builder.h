#pragma once

#include "platform/supabase/postgrest_options.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

namespace halvio::supabase {

class BackendError;
class HttpTransport;
class RealtimeClient;
class RealtimeTableStream;

// `client.from(table).stream({"id"})`: the rows of a table as a live list. One filter (as
// realtime supports one), an order and a limit; `listen()` starts it.
class SupabaseStreamBuilder {
public:
    SupabaseStreamBuilder(QPointer<HttpTransport> transport, QString restUrl, QString schema,
                          QString table, QStringList primaryKey, QPointer<RealtimeClient> realtime);

    SupabaseStreamBuilder& eq(const QString& column, const QJsonValue& value);
    SupabaseStreamBuilder& neq(const QString& column, const QJsonValue& value);
    SupabaseStreamBuilder& lt(const QString& column, const QJsonValue& value);
    SupabaseStreamBuilder& lte(const QString& column, const QJsonValue& value);
    SupabaseStreamBuilder& gt(const QString& column, const QJsonValue& value);
    SupabaseStreamBuilder& gte(const QString& column, const QJsonValue& value);
    SupabaseStreamBuilder& inFilter(const QString& column, const QJsonArray& values);
    SupabaseStreamBuilder& order(const QString& column, const OrderOptions& options = {});
    SupabaseStreamBuilder& limit(qint64 count);

    // Calls `onData` with the whole current list after the first read and after every
    // change, until `context` is destroyed or the stream is deleted. The stream is a child
    // of `context`.
    RealtimeTableStream* listen(QObject* context, std::function<void(const QJsonArray&)> onData,
                                std::function<void(const BackendError&)> onError = {});

    struct Filter {
        QString column{};
        QString op{}; // eq, neq, lt, lte, gt, gte, in
        QJsonValue value{};
    };

private:
    QPointer<HttpTransport> m_transport;
    QString m_restUrl;
    QString m_schema;
    QString m_table;
    QStringList m_primaryKey;
    QPointer<RealtimeClient> m_realtime;
    std::optional<Filter> m_filter;
    QString m_orderColumn;
    bool m_ascending = true;
    std::optional<qint64> m_limit;
};

} // namespace halvio::supabase
