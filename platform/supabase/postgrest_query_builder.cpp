/*
 * Starts reads, writes and a realtime stream on one relation. Each read or write goes through
 * make(), which gives a fresh PostgrestFilterBuilder with the transport, relation, schema, HTTP
 * method and owner; parameters, preferences and the JSON body are then added to it. No request is
 * sent here: the caller chains filters onto the returned builder and awaits it. An owner must be
 * set before the call whose request should carry it.
 */
#include "platform/supabase/postgrest_query_builder.h"

#include "platform/supabase/supabase_stream_builder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace halvio::supabase {

using namespace Qt::StringLiterals;

namespace {

// QJsonDocument takes only an array or an object at its root, so a bare string or number ends up
// as a null body.
QByteArray jsonBytes(const QJsonValue& value) {
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return QByteArrayLiteral("null");
}

// Every key of every row, first seen first, each double-quoted.
QString columnsOf(const QJsonArray& rows) {
    // For [{"a":1,"b":2},{"a":3,"c":4}] the result is "a","b","c". Rows without keys give an empty
    // text, and the callers then leave the parameter out.
    QStringList columns;
    for (const QJsonValue& row : rows) {
        const QJsonObject object = row.toObject();
        // QJsonObject iterates in key order, so a row {"b":1,"a":2} yields a before b; first seen
        // first holds between rows.
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString quoted = u'"' + it.key() + u'"';
            if (!columns.contains(quoted))
                columns.append(quoted);
        }
    }
    return columns.join(u',');
}

} // namespace

PostgrestQueryBuilder::PostgrestQueryBuilder(QPointer<HttpTransport> transport, QString restUrl,
                                             QString table, QString schema,
                                             QPointer<RealtimeClient> realtime)
    : m_transport(std::move(transport))
    , m_restUrl(std::move(restUrl))
    , m_table(std::move(table))
    , m_schema(std::move(schema))
    , m_realtime(std::move(realtime)) {}

PostgrestQueryBuilder& PostgrestQueryBuilder::owner(QObject* context) {
    m_owner = context;
    // A null pointer here clears the owner. The flag is kept apart because a QPointer whose object
    // has died reads the same as one that was never set.
    m_hasOwner = context != nullptr;
    return *this;
}

PostgrestQueryBuilder& PostgrestQueryBuilder::owner(const QPointer<QObject>& context) {
    m_owner = context;
    // Set even if the pointer is already null, so that the requests end cancelled instead of
    // running without an owner.
    m_hasOwner = true;
    return *this;
}

PostgrestFilterBuilder PostgrestQueryBuilder::make(const QByteArray& method) const {
    PostgrestFilterBuilder builder(m_transport, m_restUrl, m_table, m_schema, method);
    if (m_hasOwner)
        builder.setOwner(m_owner);
    return builder;
}

PostgrestFilterBuilder PostgrestQueryBuilder::select(const QString& columns,
                                                     const SelectOptions& options) const {
    PostgrestFilterBuilder builder = make(options.head ? "HEAD" : "GET");
    builder.select(columns);
    builder.setCount(options.count);
    return builder;
}

PostgrestFilterBuilder PostgrestQueryBuilder::insert(const QJsonValue& values,
                                                     const InsertOptions& options) const {
    PostgrestFilterBuilder builder = make("POST");
    builder.setCount(options.count);
    if (!options.defaultToNull)
        builder.appendPrefer(u"missing=default"_s);
    if (values.isArray()) {
        const QString columns = columnsOf(values.toArray());
        if (!columns.isEmpty())
            builder.setParam(u"columns"_s, columns);
    }
    builder.setBody(jsonBytes(values));
    return builder;
}

PostgrestFilterBuilder PostgrestQueryBuilder::upsert(const QJsonValue& values) const {
    return upsert(values, UpsertOptions{});
}

PostgrestFilterBuilder PostgrestQueryBuilder::upsert(const QJsonValue& values,
                                                     const UpsertOptions& options) const {
    PostgrestFilterBuilder builder = make("POST");
    // One of the two resolutions is always sent; it is what tells an upsert from a plain insert,
    // both being a POST.
    builder.appendPrefer(options.ignoreDuplicates ? u"resolution=ignore-duplicates"_s
                                                  : u"resolution=merge-duplicates"_s);
    if (!options.onConflict.isEmpty())
        builder.setParam(u"on_conflict"_s, options.onConflict);
    builder.setCount(options.count);
    if (!options.defaultToNull)
        builder.appendPrefer(u"missing=default"_s);
    if (values.isArray()) {
        const QString columns = columnsOf(values.toArray());
        if (!columns.isEmpty())
            builder.setParam(u"columns"_s, columns);
    }
    builder.setBody(jsonBytes(values));
    return builder;
}

PostgrestFilterBuilder PostgrestQueryBuilder::update(const QJsonObject& values,
                                                     const UpdateOptions& options) const {
    // Limits no rows by itself: without a filter chained on the result the request covers the
    // whole relation. The same holds for remove().
    PostgrestFilterBuilder builder = make("PATCH");
    builder.setCount(options.count);
    builder.setBody(jsonBytes(values));
    return builder;
}

PostgrestFilterBuilder PostgrestQueryBuilder::remove(const DeleteOptions& options) const {
    PostgrestFilterBuilder builder = make("DELETE");
    builder.setCount(options.count);
    return builder;
}

SupabaseStreamBuilder PostgrestQueryBuilder::stream(const QStringList& primaryKey) const {
    // The stream builder takes schema before table, the reverse of this class's constructor. Both
    // are QString, so a swap would still compile.
    return SupabaseStreamBuilder(m_transport, m_restUrl, m_schema, m_table, primaryKey, m_realtime);
}

} // namespace halvio::supabase
