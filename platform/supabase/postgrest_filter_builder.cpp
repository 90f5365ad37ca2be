/*
 * Collects the filters, modifiers and headers of one PostgREST call and sends it, with retries for
 * reads. The chained methods only record state: filters are appended to m_params, while select,
 * order, limit and range go through setParam, so their key occurs once. execute turns that state
 * into an HttpRequest and Flags and hands both to the coroutine run, which sends, retries, and
 * either shapes the answer into a PostgrestResponse or throws. Modifiers must be called before
 * execute, as a later call does not touch a request already built.
 */
#include "platform/supabase/postgrest_filter_builder.h"

#include "platform/async/cancelled_error.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/query_encoding.h"
#include "platform/supabase/supabase_logging.h"

#include <QCoroTimer>
#include <QJsonDocument>

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <cctype>

namespace halvio::supabase {

using namespace Qt::StringLiterals;

namespace {

QString countName(Count count) {
    switch (count) {
    case Count::Exact:
        return u"exact"_s;
    case Count::Planned:
        return u"planned"_s;
    case Count::Estimated:
        return u"estimated"_s;
    case Count::None:
        break;
    }
    return {};
}

// `{a,b}` of a JSON array, values as their text.
QString arrayLiteral(const QJsonArray& values) {
    return u'{' + QueryEncoding::valueText(values) + u'}';
}

QString listLiteral(const QStringList& values) {
    return u'{' + values.join(u',') + u'}';
}

// A parameter for an embedded table carries the table as a prefix: order for the table author
// becomes author.order.
QString keyFor(const QString& referencedTable, const QString& name) {
    return referencedTable.isEmpty() ? name : referencedTable + u'.' + name;
}

struct Flags {
    bool single = false;
    bool maybeSingle = false;
    bool csv = false;
    bool countRequested = false;
    bool head = false;
};

// The total follows the last slash of Content-Range: 0-24/573 gives 573. An unknown total, written
// as *, fails the number parse and gives nullopt, as does a header without a slash.
std::optional<qint64> countFrom(const QByteArray& contentRange) {
    const qsizetype slash = contentRange.lastIndexOf('/');
    if (slash < 0)
        return std::nullopt;
    bool ok = false;
    const qint64 total = contentRange.mid(slash + 1).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(total) : std::nullopt;
}

// Sends the request, retries it if it is a read, then handles the answer in a fixed order: error
// status, count, empty body, CSV, JSON, maybeSingle. The parameters are taken by value, so the
// coroutine frame owns them and the builder may be destroyed while it is suspended. The QPointer
// turns null when the transport is destroyed.
QCoro::Task<PostgrestResponse> run(QPointer<HttpTransport> transport, HttpRequest request,
                                   Flags flags) {
    if (!transport)
        throw BackendError(BackendError::Kind::Client, 0, u"client is gone"_s);
    // Only reads are repeated: a write whose answer was lost may already have been applied, and
    // sending it again could apply it twice.
    const bool retryable = request.method == "GET" || request.method == "HEAD";
    const int maxRetries = retryable ? transport->restMaxRetries() : 0;

    HttpResponse response;
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0)
            request.setHeader("X-Retry-Count", QByteArray::number(attempt));
        std::optional<BackendError> failure;
        try {
            response = co_await transport->send(request);
        } catch (const BackendError& error) {
            if (error.kind != BackendError::Kind::Network || attempt >= maxRetries)
                throw;
            // C++ forbids co_await inside a handler, so the failure is stored and the wait takes
            // place after the catch block.
            failure = error;
        }
        // A 503 or 520 on the last attempt also leaves the loop and is then reported as an error
        // status below.
        if (!failure &&
            !((response.status == 503 || response.status == 520) && attempt < maxRetries))
            break;
        // The wait doubles with each attempt: 1000, 2000, then 4000 ms with three retries.
        std::chrono::milliseconds wait{1000 << attempt};
        if (!failure) {
            // A Retry-After in seconds replaces the backoff, so 2 gives 2000 ms. A missing header
            // or one that is not a number fails toInt and leaves the backoff in place.
            bool ok = false;
            const int seconds = response.header("retry-after").toInt(&ok);
            if (ok && seconds >= 0)
                wait = std::chrono::milliseconds{seconds * 1000};
        }
        qCDebug(lcRest) << "retrying read in" << wait.count() << "ms";
        co_await QCoro::sleepFor(wait);
        // The transport or the owner may have gone during the sleep. Stopping here avoids a call
        // through a null pointer and a request nobody waits for.
        if (!transport || request.ownerGone())
            throw CancelledError();
    }

    PostgrestResponse result;
    result.status = response.status;
    result.statusText = QString::fromUtf8(response.statusText);

    if (!response.ok()) {
        // A 404 with an empty body counts as success with status 204, and one whose body is a JSON
        // array becomes 200 with no rows. Other 404 bodies, such as an error object, go on to
        // fromRest.
        if (response.status == 404) {
            const QByteArray trimmed = response.body.trimmed();
            if (trimmed.isEmpty()) {
                result.status = 204;
                co_return result;
            }
            const QJsonDocument doc = QJsonDocument::fromJson(trimmed);
            if (doc.isArray()) {
                result.status = 200;
                result.data = QJsonArray();
                co_return result;
            }
        }
        throw BackendError::fromRest(response.status, response.body);
    }

    // Read before the early returns below, so a HEAD request, which has no body, still delivers
    // its count.
    if (flags.countRequested)
        result.count = countFrom(response.header("content-range"));

    // Without this return an empty body would reach the parser as [] and fail the one-element
    // check.
    if (flags.head || response.body.isEmpty() || request.method == "HEAD")
        co_return result;

    if (flags.csv) {
        result.text = QString::fromUtf8(response.body);
        result.data = result.text;
        co_return result;
    }

    // A scalar answer is read inside brackets; rows and objects as they are, for a large answer
    // would be copied whole first.
    QJsonParseError parseError{};
    qsizetype lead = 0;
    while (lead < response.body.size() && std::isspace(uchar(response.body.at(lead))))
        ++lead;
    // The first byte that is not whitespace decides. For the body 42 the parser sees [42] and
    // element 0 is taken; a body 1,2 gives two elements and is rejected by the size check.
    const bool container = lead < response.body.size() &&
                           (response.body.at(lead) == '[' || response.body.at(lead) == '{');
    const QByteArray text = container ? response.body : QByteArray("[" + response.body + "]");
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError || (!container && doc.array().size() != 1)) {
        BackendError error(BackendError::Kind::Rest, response.status,
                           QString::fromUtf8(response.body.left(500)), u"PGRST_PARSE"_s);
        error.rawBody = response.body;
        qCDebug(lcRest) << "unreadable answer of" << response.body.size() << "bytes";
        throw error;
    }
    result.data = !container      ? doc.array().at(0)
                  : doc.isArray() ? QJsonValue(doc.array())
                                  : QJsonValue(doc.object());

    // The request asked for ordinary rows, so their number is judged here: none gives null, one
    // gives that row, and two or more throw a 406 with code PGRST116.
    if (flags.maybeSingle && result.data.isArray()) {
        const QJsonArray rows = result.data.toArray();
        if (rows.size() > 1) {
            BackendError error(BackendError::Kind::Rest, 406,
                               u"JSON object requested, multiple (or no) rows returned"_s,
                               u"PGRST116"_s);
            error.details = u"Results contain "_s + QString::number(rows.size()) +
                            u" rows, application/vnd.pgrst.object+json requires 1 row"_s;
            throw error;
        }
        result.data = rows.isEmpty() ? QJsonValue(QJsonValue::Null) : rows.at(0);
    }
    co_return result;
}

} // namespace

PostgrestFilterBuilder::PostgrestFilterBuilder(QPointer<HttpTransport> transport, QString baseUrl,
                                               QString path, QString schema, QByteArray method)
    : m_transport(std::move(transport))
    , m_baseUrl(std::move(baseUrl))
    , m_path(std::move(path))
    , m_schema(std::move(schema))
    , m_method(std::move(method)) {}

// Filters are appended, not replaced, so gte and lt on one column both stay and PostgREST joins
// them with AND. Encoding for the URL waits until buildRequest.
PostgrestFilterBuilder& PostgrestFilterBuilder::addFilter(const QString& column,
                                                          const QString& opAndValue) {
    m_params.append({column, opAndValue});
    return *this;
}

PostgrestFilterBuilder& PostgrestFilterBuilder::eq(const QString& column, const QJsonValue& value) {
    return addFilter(column, u"eq."_s + QueryEncoding::valueText(value));
}

PostgrestFilterBuilder& PostgrestFilterBuilder::neq(const QString& column,
                                                    const QJsonValue& value) {
    return addFilter(column, u"neq."_s + QueryEncoding::valueText(value));
}

PostgrestFilterBuilder& PostgrestFilterBuilder::gt(const QString& column, const QJsonValue& value) {
    return addFilter(column, u"gt."_s + QueryEncoding::valueText(value));
}

PostgrestFilterBuilder& PostgrestFilterBuilder::gte(const QString& column,
                                                    const QJsonValue& value) {
    return addFilter(column, u"gte."_s + QueryEncoding::valueText(value));
}

PostgrestFilterBuilder& PostgrestFilterBuilder::lt(const QString& column, const QJsonValue& value) {
    return addFilter(column, u"lt."_s + QueryEncoding::valueText(value));
}

PostgrestFilterBuilder& PostgrestFilterBuilder::lte(const QString& column,
                                                    const QJsonValue& value) {
    return addFilter(column, u"lte."_s + QueryEncoding::valueText(value));
}

PostgrestFilterBuilder& PostgrestFilterBuilder::like(const QString& column,
                                                     const QString& pattern) {
    return addFilter(column, u"like."_s + pattern);
}

PostgrestFilterBuilder& PostgrestFilterBuilder::ilike(const QString& column,
                                                      const QString& pattern) {
    return addFilter(column, u"ilike."_s + pattern);
}

PostgrestFilterBuilder& PostgrestFilterBuilder::likeAllOf(const QString& column,
                                                          const QStringList& patterns) {
    return addFilter(column, u"like(all)."_s + listLiteral(patterns));
}

PostgrestFilterBuilder& PostgrestFilterBuilder::likeAnyOf(const QString& column,
                                                          const QStringList& patterns) {
    return addFilter(column, u"like(any)."_s + listLiteral(patterns));
}

PostgrestFilterBuilder& PostgrestFilterBuilder::ilikeAllOf(const QString& column,
                                                           const QStringList& patterns) {
    return addFilter(column, u"ilike(all)."_s + listLiteral(patterns));
}

PostgrestFilterBuilder& PostgrestFilterBuilder::ilikeAnyOf(const QString& column,
                                                           const QStringList& patterns) {
    return addFilter(column, u"ilike(any)."_s + listLiteral(patterns));
}

PostgrestFilterBuilder& PostgrestFilterBuilder::regexMatch(const QString& column,
                                                           const QString& pattern) {
    return addFilter(column, u"match."_s + pattern);
}

PostgrestFilterBuilder& PostgrestFilterBuilder::regexIMatch(const QString& column,
                                                            const QString& pattern) {
    return addFilter(column, u"imatch."_s + pattern);
}

// SQL equality does not hold for NULL, so a test for null needs this operator and not eq.
PostgrestFilterBuilder& PostgrestFilterBuilder::is(const QString& column, const QJsonValue& value) {
    return addFilter(column, u"is."_s + QueryEncoding::valueText(value));
}

// Unlike neq, IS DISTINCT FROM treats NULL as an ordinary value, so rows whose column is NULL also
// match when the given value is not null.
PostgrestFilterBuilder& PostgrestFilterBuilder::isDistinct(const QString& column,
                                                           const QJsonValue& value) {
    return addFilter(column, u"isdistinct."_s + QueryEncoding::valueText(value));
}

namespace {

// `(a,"b,c")`: values de-duplicated in order; a text with `,` `(` `)` is double-quoted.
QString inList(const QJsonArray& values) {
    static const QRegularExpression reserved(u"[,()]"_s);
    QStringList parts;
    QSet<QString> seen;
    for (const QJsonValue& value : values) {
        QString text = QueryEncoding::valueText(value);
        // The prefix separates strings from other JSON types: the number 1 and the string 1 both
        // stay, while a second string 1 is dropped.
        const QString identity = (value.isString() ? u's' : u'v') + text;
        if (seen.contains(identity))
            continue;
        seen.insert(identity);
        if (value.isString() && text.contains(reserved))
            text = u'"' + text + u'"';
        parts.append(text);
    }
    return u'(' + parts.join(u',') + u')';
}

} // namespace

PostgrestFilterBuilder& PostgrestFilterBuilder::in(const QString& column,
                                                   const QJsonArray& values) {
    return addFilter(column, u"in."_s + inList(values));
}

PostgrestFilterBuilder& PostgrestFilterBuilder::notIn(const QString& column,
                                                      const QJsonArray& values) {
    return addFilter(column, u"not.in."_s + inList(values));
}

namespace {

// Picks the literal by JSON type: an array becomes {a,b} for array columns, an object becomes
// compact JSON for jsonb columns, and other values, such as the range [1,5), pass as text.
QString containmentValue(const QJsonValue& value) {
    if (value.isArray())
        return arrayLiteral(value.toArray());
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    return QueryEncoding::valueText(value);
}

} // namespace

PostgrestFilterBuilder& PostgrestFilterBuilder::contains(const QString& column,
                                                         const QJsonValue& value) {
    return addFilter(column, u"cs."_s + containmentValue(value));
}

PostgrestFilterBuilder& PostgrestFilterBuilder::containedBy(const QString& column,
                                                            const QJsonValue& value) {
    return addFilter(column, u"cd."_s + containmentValue(value));
}

PostgrestFilterBuilder& PostgrestFilterBuilder::overlaps(const QString& column,
                                                         const QJsonValue& value) {
    return addFilter(column, u"ov."_s + containmentValue(value));
}

// sl means strictly left: the column's range ends before the given one starts. The range is passed
// on as Postgres text, such as [1,5).
PostgrestFilterBuilder& PostgrestFilterBuilder::rangeLt(const QString& column,
                                                        const QString& range) {
    return addFilter(column, u"sl."_s + range);
}

PostgrestFilterBuilder& PostgrestFilterBuilder::rangeGt(const QString& column,
                                                        const QString& range) {
    return addFilter(column, u"sr."_s + range);
}

// nxr means that the column's range does not extend to the right of the given one; nxl in rangeGte
// is the same test for the left side.
PostgrestFilterBuilder& PostgrestFilterBuilder::rangeLte(const QString& column,
                                                         const QString& range) {
    return addFilter(column, u"nxr."_s + range);
}

PostgrestFilterBuilder& PostgrestFilterBuilder::rangeGte(const QString& column,
                                                         const QString& range) {
    return addFilter(column, u"nxl."_s + range);
}

PostgrestFilterBuilder& PostgrestFilterBuilder::rangeAdjacent(const QString& column,
                                                              const QString& range) {
    return addFilter(column, u"adj."_s + range);
}

// Builds the operator from a type prefix, fts and an optional config: Plain with config english
// and query cat gives plfts(english).cat. Default adds no prefix, and the query must then follow
// to_tsquery syntax.
PostgrestFilterBuilder& PostgrestFilterBuilder::textSearch(const QString& column,
                                                           const QString& query,
                                                           const TextSearchOptions& options) {
    QString type;
    switch (options.type) {
    case TextSearchOptions::Type::Plain:
        type = u"pl"_s;
        break;
    case TextSearchOptions::Type::Phrase:
        type = u"ph"_s;
        break;
    case TextSearchOptions::Type::Websearch:
        type = u"w"_s;
        break;
    case TextSearchOptions::Type::Default:
        break;
    }
    const QString config = options.config.isEmpty() ? QString() : u'(' + options.config + u')';
    return addFilter(column, type + u"fts"_s + config + u'.' + query);
}

// Adds one eq per pair, so they must hold together. Undefined values are skipped, whereas JSON
// null is not and still adds a filter.
PostgrestFilterBuilder&
PostgrestFilterBuilder::match(const QList<QPair<QString, QJsonValue>>& query) {
    for (const auto& [column, value] : query) {
        if (!value.isUndefined())
            eq(column, value);
    }
    return *this;
}

// op is given without a dot: eq with the value 5 becomes not.eq.5. Lists are not built here as
// they are in notIn.
PostgrestFilterBuilder& PostgrestFilterBuilder::not_(const QString& column, const QString& op,
                                                     const QJsonValue& value) {
    return addFilter(column, u"not."_s + op + u'.' + QueryEncoding::valueText(value));
}

PostgrestFilterBuilder& PostgrestFilterBuilder::or_(const QString& filters) {
    return or_(filters, ReferencedTableOptions{});
}

// filters is already in PostgREST syntax, such as id.eq.1,id.eq.2, and only gets its parentheses
// here. Each call appends its own group, so the groups of two calls must both hold.
PostgrestFilterBuilder& PostgrestFilterBuilder::or_(const QString& filters,
                                                    const ReferencedTableOptions& options) {
    m_params.append({keyFor(options.referencedTable, u"or"_s), u'(' + filters + u')'});
    return *this;
}

PostgrestFilterBuilder& PostgrestFilterBuilder::filter(const QString& column, const QString& op,
                                                       const QJsonValue& value) {
    return addFilter(column, op + u'.' + QueryEncoding::valueText(value));
}

void PostgrestFilterBuilder::setParam(const QString& key, const QString& value) {
    // Like URLSearchParams.set: the first occurrence keeps its place, later ones go.
    bool found = false;
    // i moves on only when nothing was removed, since removeAt shifts the next entry into place i.
    // Setting a to 9 in a=1, b=2, a=3 leaves a=9, b=2.
    for (qsizetype i = 0; i < m_params.size();) {
        if (m_params[i].first == key) {
            if (found) {
                m_params.removeAt(i);
                continue;
            }
            m_params[i].second = value;
            found = true;
        }
        ++i;
    }
    if (!found)
        m_params.append({key, value});
}

void PostgrestFilterBuilder::appendParam(const QString& key, const QString& value) {
    m_params.append({key, value});
}

PostgrestFilterBuilder& PostgrestFilterBuilder::select(const QString& columns) {
    // Whitespace goes, except inside double quotes.
    QString cleaned;
    cleaned.reserve(columns.size());
    bool quoted = false;
    for (const QChar c : columns) {
        if (c.isSpace() && !quoted)
            continue;
        if (c == u'"')
            quoted = !quoted;
        cleaned.append(c);
    }
    setParam(u"select"_s, cleaned);
    // A write returns no rows unless asked, so selecting columns on it also requests the changed
    // rows.
    if (m_method != "GET" && m_method != "HEAD")
        appendPrefer(u"return=representation"_s);
    return *this;
}

PostgrestFilterBuilder& PostgrestFilterBuilder::order(const QString& column) {
    return order(column, OrderOptions{});
}

// Repeated calls add sort keys after the earlier ones: ascending a and then descending b give
// a.asc,b.desc. Each referenced table has its own key and so its own list. An unset nullsFirst
// adds no suffix and leaves the placement of nulls to the database.
PostgrestFilterBuilder& PostgrestFilterBuilder::order(const QString& column,
                                                      const OrderOptions& options) {
    const QString key = keyFor(options.referencedTable, u"order"_s);
    QString term = column + (options.ascending ? u".asc"_s : u".desc"_s);
    if (options.nullsFirst)
        term += *options.nullsFirst ? u".nullsfirst"_s : u".nullslast"_s;
    QString existing;
    for (const auto& [k, v] : std::as_const(m_params)) {
        if (k == key) {
            existing = v;
            break;
        }
    }
    setParam(key, existing.isEmpty() ? term : existing + u',' + term);
    return *this;
}

PostgrestFilterBuilder& PostgrestFilterBuilder::limit(qint64 count) {
    return limit(count, ReferencedTableOptions{});
}

PostgrestFilterBuilder& PostgrestFilterBuilder::limit(qint64 count,
                                                      const ReferencedTableOptions& options) {
    setParam(keyFor(options.referencedTable, u"limit"_s), QString::number(count));
    return *this;
}

PostgrestFilterBuilder& PostgrestFilterBuilder::range(qint64 from, qint64 to) {
    return range(from, to, ReferencedTableOptions{});
}

// Both ends are inclusive: 10 to 19 sets offset 10 and limit 10. The limit key is shared with
// limit(), so whichever is called last decides.
PostgrestFilterBuilder& PostgrestFilterBuilder::range(qint64 from, qint64 to,
                                                      const ReferencedTableOptions& options) {
    setParam(keyFor(options.referencedTable, u"offset"_s), QString::number(from));
    setParam(keyFor(options.referencedTable, u"limit"_s), QString::number(to - from + 1));
    return *this;
}

// The Accept type asks the server for one bare object, and it answers with an error when the
// result is not exactly one row. csv writes the same m_accept, so the later call decides the
// header.
PostgrestFilterBuilder& PostgrestFilterBuilder::single() {
    m_single = true;
    m_accept = "application/vnd.pgrst.object+json";
    return *this;
}

// Leaves Accept alone; run judges the number of rows, so an empty result is no error.
PostgrestFilterBuilder& PostgrestFilterBuilder::maybeSingle() {
    m_maybeSingle = true;
    return *this;
}

PostgrestFilterBuilder& PostgrestFilterBuilder::csv() {
    m_csv = true;
    m_accept = "text/csv";
    return *this;
}

// PostgREST heeds max-affected only under strict handling, hence both preferences go out together.
PostgrestFilterBuilder& PostgrestFilterBuilder::maxAffected(qint64 count) {
    appendPrefer(u"handling=strict"_s);
    appendPrefer(u"max-affected="_s + QString::number(count));
    return *this;
}

PostgrestFilterBuilder& PostgrestFilterBuilder::header(const QByteArray& name,
                                                       const QByteArray& value) {
    m_extraHeaders.append({name, value});
    return *this;
}

void PostgrestFilterBuilder::setBody(QByteArray body) {
    m_body = std::move(body);
}

// The check keeps repeated calls, such as two of select on a write, from listing a preference
// twice.
void PostgrestFilterBuilder::appendPrefer(const QString& preference) {
    if (!m_prefer.contains(preference))
        m_prefer.append(preference);
}

// The count arrives in Content-Range, which run reads only when m_countRequested is set. None
// returns early and does not clear an earlier request.
void PostgrestFilterBuilder::setCount(Count count) {
    if (count == Count::None)
        return;
    m_countRequested = true;
    appendPrefer(u"count="_s + countName(count));
}

HttpRequest PostgrestFilterBuilder::buildRequest() const {
    HttpRequest request;
    request.method = m_method;
    QByteArray url = m_baseUrl.toUtf8();
    url.append('/');
    // The slash is exempt from encoding so that a path such as rpc/name keeps its segments.
    url.append(QUrl::toPercentEncoding(m_path, "/"));
    if (!m_params.isEmpty()) {
        url.append('?');
        url.append(QueryEncoding::encode(m_params));
    }
    request.url = std::move(url);
    // PostgREST takes the schema from Accept-Profile for reads and from Content-Profile for other
    // methods.
    const bool read = m_method == "GET" || m_method == "HEAD";
    request.setHeader(read ? QByteArrayLiteral("Accept-Profile")
                           : QByteArrayLiteral("Content-Profile"),
                      m_schema.toUtf8());
    if (!read)
        request.setHeader("Content-Type", "application/json");
    if (!m_prefer.isEmpty())
        request.setHeader("Prefer", m_prefer.join(u", "_s).toUtf8());
    if (!m_accept.isEmpty())
        request.setHeader("Accept", m_accept);
    for (const auto& header : m_extraHeaders)
        request.setHeader(header.first, header.second);
    request.body = m_body;
    // The pointer alone cannot tell a request without an owner from one whose owner was destroyed,
    // as a QPointer is null in both cases; hasOwner carries that difference.
    if (m_hasOwner) {
        request.owner = m_owner;
        request.hasOwner = true;
    }
    return request;
}

PostgrestFilterBuilder& PostgrestFilterBuilder::owner(QObject* context) {
    m_owner = context;
    m_hasOwner = context != nullptr;
    return *this;
}

// Unlike owner(), this marks the request as owned even if the pointer is already null, so an owner
// destroyed earlier is not mistaken for none.
void PostgrestFilterBuilder::setOwner(const QPointer<QObject>& owner) {
    m_owner = owner;
    m_hasOwner = true;
}

// Not a coroutine itself: the request is built at once from the current state and handed to run by
// value, so the builder need not outlive the returned task. The builder is left unchanged and can
// be executed again.
QCoro::Task<PostgrestResponse> PostgrestFilterBuilder::execute() const {
    Flags flags;
    flags.single = m_single;
    flags.maybeSingle = m_maybeSingle;
    flags.csv = m_csv;
    flags.countRequested = m_countRequested;
    flags.head = m_method == "HEAD";
    return run(m_transport, buildRequest(), flags);
}

} // namespace halvio::supabase
