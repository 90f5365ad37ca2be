/*
 * Gathers the filter, order and limit of a live table query, then hands them to a
 * RealtimeTableStream. The setters only record values and return the builder for chaining; nothing
 * is requested before listen(). Since listen() moves only the callbacks, the builder keeps its
 * settings and can start another stream.
 */
#include "platform/supabase/supabase_stream_builder.h"

#include "platform/supabase/realtime_table_stream.h"

namespace halvio::supabase {

using namespace Qt::StringLiterals;

// The transport and the realtime client are watched, not owned: either pointer turns null if its
// object is destroyed before listen().
SupabaseStreamBuilder::SupabaseStreamBuilder(QPointer<HttpTransport> transport, QString restUrl,
                                             QString schema, QString table, QStringList primaryKey,
                                             QPointer<RealtimeClient> realtime)
    : m_transport(std::move(transport))
    , m_restUrl(std::move(restUrl))
    , m_schema(std::move(schema))
    , m_table(std::move(table))
    , m_primaryKey(std::move(primaryKey))
    , m_realtime(std::move(realtime)) {}

// All the comparison setters share the single m_filter, so the last call wins: eq("a", 1) followed
// by gt("b", 2) filters on b alone.
SupabaseStreamBuilder& SupabaseStreamBuilder::eq(const QString& column, const QJsonValue& value) {
    m_filter = Filter{column, u"eq"_s, value};
    return *this;
}

SupabaseStreamBuilder& SupabaseStreamBuilder::neq(const QString& column, const QJsonValue& value) {
    m_filter = Filter{column, u"neq"_s, value};
    return *this;
}

SupabaseStreamBuilder& SupabaseStreamBuilder::lt(const QString& column, const QJsonValue& value) {
    m_filter = Filter{column, u"lt"_s, value};
    return *this;
}

SupabaseStreamBuilder& SupabaseStreamBuilder::lte(const QString& column, const QJsonValue& value) {
    m_filter = Filter{column, u"lte"_s, value};
    return *this;
}

SupabaseStreamBuilder& SupabaseStreamBuilder::gt(const QString& column, const QJsonValue& value) {
    m_filter = Filter{column, u"gt"_s, value};
    return *this;
}

SupabaseStreamBuilder& SupabaseStreamBuilder::gte(const QString& column, const QJsonValue& value) {
    m_filter = Filter{column, u"gte"_s, value};
    return *this;
}

// Stores the whole list as one JSON array value. An empty list is still a filter, not the absence
// of one.
SupabaseStreamBuilder& SupabaseStreamBuilder::inFilter(const QString& column,
                                                       const QJsonArray& values) {
    m_filter = Filter{column, u"in"_s, values};
    return *this;
}

// Keeps one sort column, so a second call replaces the first; of the options only `ascending` is
// read.
SupabaseStreamBuilder& SupabaseStreamBuilder::order(const QString& column,
                                                    const OrderOptions& options) {
    m_orderColumn = column;
    m_ascending = options.ascending;
    return *this;
}

// A limit of 0 is passed on as a set limit, which differs from never calling this.
SupabaseStreamBuilder& SupabaseStreamBuilder::limit(qint64 count) {
    m_limit = count;
    return *this;
}

RealtimeTableStream*
SupabaseStreamBuilder::listen(QObject* context, std::function<void(const QJsonArray&)> onData,
                              std::function<void(const BackendError&)> onError) {
    auto* stream =
        new RealtimeTableStream(m_transport, m_restUrl, m_schema, m_table, m_primaryKey, m_filter,
                                m_orderColumn, m_ascending, m_limit, m_realtime, context);
    // The callbacks go in before start(), so that no row or error can arrive without a receiver.
    stream->setCallbacks(std::move(onData), std::move(onError));
    stream->start();
    return stream;
}

} // namespace halvio::supabase
