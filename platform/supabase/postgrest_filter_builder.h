#pragma once

#include "platform/supabase/http_request.h"
#include "platform/supabase/postgrest_options.h"
#include "platform/supabase/postgrest_response.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>

namespace halvio::supabase {

class HttpTransport;

// A REST request under construction: filters, ordering, paging and the shape of the answer.
// Methods return the builder so calls chain; `execute()` (or `co_await builder`) sends it and
// gives a PostgrestResponse, or throws BackendError.
//
//   auto rows = co_await client.from(u"posts"_s).select(u"*, profiles(username)"_s)
//                   .eq(u"user_id"_s, uid).order(u"created_at"_s, {.ascending = false})
//                   .range(0, 9);
class PostgrestFilterBuilder {
public:
    PostgrestFilterBuilder(QPointer<HttpTransport> transport, QString baseUrl, QString path,
                           QString schema, QByteArray method);

    // Filters; values are written as the JavaScript client writes them.
    PostgrestFilterBuilder& eq(const QString& column, const QJsonValue& value);
    PostgrestFilterBuilder& neq(const QString& column, const QJsonValue& value);
    PostgrestFilterBuilder& gt(const QString& column, const QJsonValue& value);
    PostgrestFilterBuilder& gte(const QString& column, const QJsonValue& value);
    PostgrestFilterBuilder& lt(const QString& column, const QJsonValue& value);
    PostgrestFilterBuilder& lte(const QString& column, const QJsonValue& value);
    PostgrestFilterBuilder& like(const QString& column, const QString& pattern);
    PostgrestFilterBuilder& ilike(const QString& column, const QString& pattern);
    PostgrestFilterBuilder& likeAllOf(const QString& column, const QStringList& patterns);
    PostgrestFilterBuilder& likeAnyOf(const QString& column, const QStringList& patterns);
    PostgrestFilterBuilder& ilikeAllOf(const QString& column, const QStringList& patterns);
    PostgrestFilterBuilder& ilikeAnyOf(const QString& column, const QStringList& patterns);
    PostgrestFilterBuilder& regexMatch(const QString& column, const QString& pattern);
    PostgrestFilterBuilder& regexIMatch(const QString& column, const QString& pattern);
    PostgrestFilterBuilder& is(const QString& column, const QJsonValue& value); // null/true/false
    PostgrestFilterBuilder& isDistinct(const QString& column, const QJsonValue& value);
    PostgrestFilterBuilder& in(const QString& column, const QJsonArray& values);
    PostgrestFilterBuilder& notIn(const QString& column, const QJsonArray& values);
    PostgrestFilterBuilder& contains(const QString& column, const QJsonValue& value);
    PostgrestFilterBuilder& containedBy(const QString& column, const QJsonValue& value);
    PostgrestFilterBuilder& overlaps(const QString& column, const QJsonValue& value);
    PostgrestFilterBuilder& rangeLt(const QString& column, const QString& range);
    PostgrestFilterBuilder& rangeGt(const QString& column, const QString& range);
    PostgrestFilterBuilder& rangeLte(const QString& column, const QString& range);
    PostgrestFilterBuilder& rangeGte(const QString& column, const QString& range);
    PostgrestFilterBuilder& rangeAdjacent(const QString& column, const QString& range);
    PostgrestFilterBuilder& textSearch(const QString& column, const QString& query,
                                       const TextSearchOptions& options = {});
    // One `eq` per pair, in the caller's order; undefined values are skipped.
    PostgrestFilterBuilder& match(const QList<QPair<QString, QJsonValue>>& query);
    // `not(column, op, value)`: the value goes raw (e.g. "(1,2)" for in).
    PostgrestFilterBuilder& not_(const QString& column, const QString& op, const QJsonValue& value);
    // `or("a.eq.1,b.gt.2")`: the expression goes verbatim inside parentheses.
    PostgrestFilterBuilder& or_(const QString& filters);
    PostgrestFilterBuilder& or_(const QString& filters, const ReferencedTableOptions& options);
    PostgrestFilterBuilder& filter(const QString& column, const QString& op,
                                   const QJsonValue& value);

    // Transforms.
    PostgrestFilterBuilder& select(const QString& columns = QStringLiteral("*"));
    // Overloads rather than defaults of the options: a default would build the options in the
    // caller's statement, which g++ 12 destroys twice when that statement holds a co_await.
    PostgrestFilterBuilder& order(const QString& column);
    PostgrestFilterBuilder& order(const QString& column, const OrderOptions& options);
    PostgrestFilterBuilder& limit(qint64 count);
    PostgrestFilterBuilder& limit(qint64 count, const ReferencedTableOptions& options);
    PostgrestFilterBuilder& range(qint64 from, qint64 to);
    PostgrestFilterBuilder& range(qint64 from, qint64 to, const ReferencedTableOptions& options);
    PostgrestFilterBuilder& single();      // one row as an object, 406 otherwise
    PostgrestFilterBuilder& maybeSingle(); // one row, or null data for none
    PostgrestFilterBuilder& csv();
    PostgrestFilterBuilder& maxAffected(qint64 count);
    PostgrestFilterBuilder& header(const QByteArray& name, const QByteArray& value);
    // The object the request belongs to: destroyed first, it aborts the request and the
    // awaiter gets CancelledError.
    PostgrestFilterBuilder& owner(QObject* context);

    // The request as it would be sent (without apikey/bearer, added by the transport).
    HttpRequest buildRequest() const;

    QCoro::Task<PostgrestResponse> execute() const;

    // `co_await builder` sends the request.
    struct Awaiter {
        QCoro::Task<PostgrestResponse> task;
        bool await_ready() const { return task.isReady(); }
        void await_suspend(std::coroutine_handle<> h) { task.operator co_await().await_suspend(h); }
        PostgrestResponse await_resume() { return task.operator co_await().await_resume(); }
    };
    Awaiter operator co_await() const { return Awaiter{execute()}; }

    // Internal: used by the query builder for writes and rpc.
    void setBody(QByteArray body);
    void appendPrefer(const QString& preference);
    void appendParam(const QString& key, const QString& value);
    void setParam(const QString& key, const QString& value);
    void setCount(Count count);
    // An owner that may be gone already: the request then ends cancelled when it is sent.
    void setOwner(const QPointer<QObject>& owner);

private:
    PostgrestFilterBuilder& addFilter(const QString& column, const QString& opAndValue);

    QPointer<HttpTransport> m_transport;
    QString m_baseUrl; // {url}/rest/v1
    QString m_path;    // relation or rpc/{fn}
    QString m_schema;
    QByteArray m_method;
    QList<QPair<QString, QString>> m_params;
    QStringList m_prefer;
    QByteArray m_accept;
    QList<QPair<QByteArray, QByteArray>> m_extraHeaders;
    std::optional<QByteArray> m_body;
    bool m_single = false;
    bool m_maybeSingle = false;
    bool m_csv = false;
    bool m_countRequested = false;
    QPointer<QObject> m_owner;
    bool m_hasOwner = false;
};

} // namespace halvio::supabase
