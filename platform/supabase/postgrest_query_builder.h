#pragma once

#include "platform/supabase/postgrest_filter_builder.h"

#include <QJsonValue>
#include <QPointer>
#include <QStringList>

namespace halvio::supabase {

class HttpTransport;
class RealtimeClient;
class SupabaseStreamBuilder;

// `client.from(table)`: starts a read, a write, or a realtime table stream of one relation.
class PostgrestQueryBuilder {
public:
    PostgrestQueryBuilder(QPointer<HttpTransport> transport, QString restUrl, QString table,
                          QString schema, QPointer<RealtimeClient> realtime);

    PostgrestFilterBuilder select(const QString& columns = QStringLiteral("*"),
                                  const SelectOptions& options = {}) const;
    // `values` is an object (one row) or an array of objects (bulk).
    PostgrestFilterBuilder insert(const QJsonValue& values,
                                  const InsertOptions& options = {}) const;
    // An overload rather than a default: see PostgrestFilterBuilder::order.
    PostgrestFilterBuilder upsert(const QJsonValue& values) const;
    PostgrestFilterBuilder upsert(const QJsonValue& values, const UpsertOptions& options) const;
    PostgrestFilterBuilder update(const QJsonObject& values,
                                  const UpdateOptions& options = {}) const;
    // DELETE (named `delete` in other clients; a C++ keyword here).
    PostgrestFilterBuilder remove(const DeleteOptions& options = {}) const;

    // Realtime table stream keyed by the primary-key columns.
    SupabaseStreamBuilder stream(const QStringList& primaryKey) const;

    const QString& table() const { return m_table; }

    // The object every request made from here belongs to (see PostgrestFilterBuilder::owner):
    // each filter builder this makes carries it.
    PostgrestQueryBuilder& owner(QObject* context);
    // The same for an owner that may be gone already: its requests then end cancelled.
    PostgrestQueryBuilder& owner(const QPointer<QObject>& context);

private:
    PostgrestFilterBuilder make(const QByteArray& method) const;

    QPointer<HttpTransport> m_transport;
    QString m_restUrl;
    QString m_table;
    QString m_schema;
    QPointer<RealtimeClient> m_realtime;
    QPointer<QObject> m_owner;
    bool m_hasOwner = false;
};

} // namespace halvio::supabase
