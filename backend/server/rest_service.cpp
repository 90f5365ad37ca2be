/*
 * Answers REST requests on relations and database functions under /rest/v1 by building SQL,
 * running it as the caller and shaping the result into an HTTP response. handleDeferring() settles
 * the schema, form body and request settings; handleIn() then checks the request and takes the
 * function, read or write path. The response settings statement runs last in a batch, with a
 * planner EXPLAIN or PUT's existing-row count first, so results are picked by position. Writes and
 * guarded calls keep their transaction open until the row count is checked, then Worker::finish()
 * commits or undoes it. A table read can instead be handed back as a DeferredRead that builds its
 * answer later.
 */
#include "backend/server/rest_service.h"

#include "backend/server/name_suggestion.h"
#include "backend/server/rest_error.h"
#include "backend/server/rest_query.h"
#include "backend/server/rest_sql_builder.h"
#include "backend/server/schema_cache.h"
#include "backend/server/schema_watcher.h"
#include "backend/server/server.h"
#include "backend/server/worker.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>

Q_LOGGING_CATEGORY(lcRest, "halvio.backend.rest")

namespace halvio::backend {

namespace {

using Builder = RestSqlBuilder;

// The parsed Prefer header. The text of return, count and resolution is kept as sent even when it
// is not understood; the entry then also stands in `invalid`, which is how preferenceApplied()
// leaves it out of its answer. A preference given twice keeps its last value.
struct Prefer {
    QStringList invalid; // preferences not understood, refused under handling=strict
    QString ret;         // representation, minimal, headers-only
    QString count;       // exact, planned, estimated
    QString resolution;  // merge-duplicates, ignore-duplicates
    bool missingDefault = false;
    bool rollback = false;
    bool strict = false;
    bool singleObject = false; // params=single-object
    QString timezone;          // one the database knows
    std::optional<qint64> maxAffected;
};

// The database's time zone names, read once: a preference naming another is not understood.
bool knownTimezone(Worker& w, const QString& name) {
    // The set is shared by all workers, so the lock is held across the query too: callers arriving
    // during the first load wait for it instead of each running their own. A failed query leaves
    // the set empty, and the next call then tries again.
    static QMutex mutex;
    static QSet<QString> names;
    const QMutexLocker lock(&mutex);
    if (names.isEmpty()) {
        const PgResult r = w.admin().exec("select name from pg_timezone_names");
        for (int i = 0; r.ok() && i < r.rows(); ++i)
            names.insert(r.text(i, 0));
    }
    return names.contains(name);
}

// Splits the header at commas and each part at its first '='. Each part is first judged against
// the known words and listed in `invalid` if it fails, then stored in its field. Nothing is
// refused here: handleIn() decides that once the whole header is read, so handling=strict also
// covers parts that come before it.
Prefer parsePrefer(const QByteArray& header, Worker& w) {
    Prefer p;
    static const QHash<QString, QStringList> known = {
        {QStringLiteral("return"),
         {QStringLiteral("representation"), QStringLiteral("minimal"),
          QStringLiteral("headers-only")}},
        {QStringLiteral("count"),
         {QStringLiteral("exact"), QStringLiteral("planned"), QStringLiteral("estimated")}},
        {QStringLiteral("resolution"),
         {QStringLiteral("merge-duplicates"), QStringLiteral("ignore-duplicates")}},
        {QStringLiteral("missing"), {QStringLiteral("default"), QStringLiteral("null")}},
        {QStringLiteral("tx"), {QStringLiteral("commit"), QStringLiteral("rollback")}},
        {QStringLiteral("handling"), {QStringLiteral("strict"), QStringLiteral("lenient")}},
        {QStringLiteral("params"), {QStringLiteral("single-object")}},
    };
    for (const QByteArray& raw : header.split(',')) {
        const QString part = QString::fromUtf8(raw).trimmed();
        if (part.isEmpty())
            continue;
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const QString k = eq < 0 ? part : part.left(eq).trimmed();
        const QString v = eq < 0 ? QString() : part.mid(eq + 1).trimmed();
        // max-affected and timezone have no fixed word list, so they are tested by reading the
        // number and by asking the database. For the rest an unknown name finds an empty list, and
        // a bare word such as "return" has a null value that no list holds, so both count as not
        // understood.
        bool number = false;
        v.toLongLong(&number);
        const bool understood = k == QLatin1String("max-affected") ? number
                                : k == QLatin1String("timezone")   ? knownTimezone(w, v)
                                                                   : known.value(k).contains(v);
        // The part is cut to 100 characters because it is echoed in the error message for strict
        // handling.
        if (!understood)
            p.invalid.append(part.left(100));
        if (eq < 0)
            continue;
        if (k == QLatin1String("return"))
            p.ret = v;
        else if (k == QLatin1String("count"))
            p.count = v;
        else if (k == QLatin1String("resolution"))
            p.resolution = v;
        else if (k == QLatin1String("missing"))
            p.missingDefault = v == QLatin1String("default");
        else if (k == QLatin1String("params"))
            p.singleObject = v == QLatin1String("single-object");
        else if (k == QLatin1String("tx"))
            p.rollback = v == QLatin1String("rollback");
        else if (k == QLatin1String("handling"))
            p.strict = v == QLatin1String("strict");
        else if (k == QLatin1String("timezone") && understood)
            p.timezone = v;
        else if (k == QLatin1String("max-affected")) {
            // A limit is kept only when it is zero or more. It takes effect only together with
            // handling=strict, which the callers check when they compare it with the row count.
            bool ok = false;
            const qint64 n = v.toLongLong(&ok);
            if (ok && n >= 0)
                p.maxAffected = n;
        }
    }
    return p;
}

// What the Accept header settled on. With all defaults the answer is a JSON array. `ok` turns
// false only when a header was sent and none of its types can be answered, which handleIn() turns
// into a 406.
struct Media {
    bool singular = false;
    bool stripNulls = false;
    bool csv = false; // text/csv: reads answer in CSV
    bool ok = true;
};

// The first media type of the Accept header that we answer in, by quality and then by place
// (a quality of 0 refuses the type).
Media parseAccept(const QByteArray& header) {
    Media m;
    if (header.trimmed().isEmpty())
        return m;
    struct Range {
        QByteArray type;
        QList<QByteArray> params;
        double quality = 1;
    };
    // Gathers the acceptable types before choosing, because a later one may have the higher
    // quality. The header is lowercased as a whole, so types and parameters compare without regard
    // to case.
    QList<Range> ranges;
    for (const QByteArray& part : header.toLower().split(',')) {
        QList<QByteArray> fields = part.split(';');
        Range r;
        r.type = fields.takeFirst().trimmed();
        // The quality is taken out of the parameters and the others are kept for the
        // nulls=stripped test below. A quality that is not a number reads as 0, which drops the
        // type.
        for (const QByteArray& f : fields) {
            const QByteArray param = f.trimmed();
            if (param.startsWith("q="))
                r.quality = param.mid(2).toDouble();
            else
                r.params.append(param);
        }
        if (!r.type.isEmpty() && r.quality > 0)
            ranges.append(r);
    }
    // The sort must be stable so that equal qualities keep the caller's order. For
    // "text/csv;q=0.5, application/json" the JSON type has quality 1 and moves to the front, so
    // the answer is JSON although CSV was named first.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const Range& a, const Range& b) { return a.quality > b.quality; });
    for (const Range& r : ranges) {
        // The object media type, with or without its +json suffix.
        const bool singular = r.type == "application/vnd.pgrst.object+json" ||
                              r.type == "application/vnd.pgrst.object";
        if (!singular && r.type != "text/csv" && r.type != "application/json" &&
            r.type != "application/vnd.pgrst.array+json" && r.type != "*/*" &&
            r.type != "application/*")
            continue;
        // Wildcards and the array type leave both `singular` and `csv` false, which means a plain
        // JSON array. The nulls=stripped parameter counts only on the type that was chosen.
        m.singular = singular;
        m.csv = r.type == "text/csv";
        m.stripNulls = r.params.contains("nulls=stripped");
        return m;
    }
    m.ok = false;
    return m;
}

// Turns the builder's own error into a response. It dereferences error() unchecked, so it may be
// called only after a build call on the same builder returned no statement.
HttpResponse builderError(const Builder& b) {
    const auto& e = *b.error();
    return HttpResponse::restError(e.status, e.code, e.message, e.details, e.hint);
}

// 416 with the Content-Range of what there is.
HttpResponse rangeError(const QString& details, const QByteArray& contentRange) {
    HttpResponse resp =
        HttpResponse::restError(416, QStringLiteral("PGRST103"),
                                QStringLiteral("Requested range not satisfiable"), details);
    resp.header("Content-Range", contentRange);
    return resp;
}

// An argument's value: a variadic one gathers every value given, any other keeps the last.
void putArgument(QJsonObject& args, const QString& name, const QString& value, bool variadic) {
    if (!variadic) {
        args.insert(name, value);
        return;
    }
    // A name not seen yet yields an empty array, so the first value already starts a list: ids=1
    // and ids=2 end as ["1","2"]. Values stay JSON strings in both forms.
    QJsonArray items = args.value(name).toArray();
    items.append(value);
    args.insert(name, items);
}

// Answers a failed RestQuery::parse(), from the most specific case to the least. A refused range
// needs a 416 and its Content-Range, so it is tested before the general error codes. Without a
// code of its own the failure is a PGRST100, headed by errorMessage when the parser recorded one
// and by a fixed text otherwise, with the parser's message as details.
HttpResponse parseError(const RestQuery& q, const QString& message) {
    if (q.errorCode == QLatin1String("PGRST103"))
        return rangeError(message, "*/*");
    if (q.errorCode == QLatin1String("PGRST108"))
        return HttpResponse::restError(400, q.errorCode, message, QJsonValue::Null, q.errorHint);
    if (!q.errorCode.isEmpty())
        return HttpResponse::restError(400, q.errorCode, message, q.errorHint);
    if (!q.errorMessage.isEmpty())
        return HttpResponse::restError(400, QStringLiteral("PGRST100"), q.errorMessage, message);
    return HttpResponse::restError(400, QStringLiteral("PGRST100"),
                                   QStringLiteral("\"failed to parse the query string\""), message);
}

// Covers no rows as well as several: anything but exactly one cannot be a single object. It only
// builds the response, so a caller with an open transaction has to undo it first.
HttpResponse singularError(qint64 rows) {
    return HttpResponse::restError(
        406, QStringLiteral("PGRST116"),
        QStringLiteral("Cannot coerce the result to a single JSON object"),
        QStringLiteral("The result contains %1 rows").arg(rows));
}

// Only builds the response, like singularError(); the callers undo the open transaction before
// they return it.
HttpResponse maxAffectedError(qint64 rows) {
    return HttpResponse::restError(
        400, QStringLiteral("PGRST124"),
        QStringLiteral("Query result exceeds max-affected preference constraint"),
        QStringLiteral("The query affects %1 rows").arg(rows));
}

// The columns of a function's result rows: its row type's relation, or its own output columns.
QStringList resultColumns(const SchemaCache& cache, const SchemaCache::Function& f) {
    // The relation's columns win when the cache knows the row type; outputColumns serves functions
    // that declare their own. handleRpc() uses these names to tell a filter on the result from an
    // argument of the same name.
    if (const SchemaCache::Relation* r = cache.relation(f.returnsRelation)) {
        QStringList names;
        for (const auto& c : r->columns)
            names.append(c.name);
        return names;
    }
    return f.outputColumns;
}

const PgStatement& responseSettingsStatement() {
    return RestService::responseSettingsStatement();
}

// Applies response.status (a status code) and response.headers (a JSON array of objects of
// one name and a text value each) to `resp`; an unreadable value answers 500 instead.
HttpResponse withResponseSettings(HttpResponse resp, const PgResult& settings) {
    // A result that failed or does not hold exactly one row leaves the response as it is. Column 0
    // is the status and column 1 the headers, in the order responseSettingsStatement() selects
    // them. A null or empty value means the setting was not used.
    if (!settings.ok() || settings.rows() != 1)
        return resp;
    if (!settings.isNullAt(0, 1) && !settings.value(0, 1).isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(settings.value(0, 1));
        // Headers are collected first and added only after the whole array has passed, so one bad
        // entry changes nothing on the response. [{"X-A":"1"},{"X-B":"2"}] passes; [{"X-A":1}]
        // fails because the value is not a string.
        QList<QPair<QByteArray, QByteArray>> headers;
        bool valid = doc.isArray();
        for (const QJsonValue& v : doc.array()) {
            const QJsonObject o = v.toObject();
            if (!v.isObject() || o.size() != 1 || !o.begin().value().isString()) {
                valid = false;
                break;
            }
            headers.append({o.begin().key().toUtf8(), o.begin().value().toString().toUtf8()});
        }
        if (!valid)
            return HttpResponse::restError(
                500, QStringLiteral("PGRST111"),
                QStringLiteral("response.headers guc must be a JSON array composed of objects "
                               "with a single key and a string value"));
        for (const auto& [name, value] : headers)
            resp.header(name, value);
    }
    if (!settings.isNullAt(0, 0) && !settings.value(0, 0).isEmpty()) {
        // Accepts 100 to 599, blanks around the number included. This runs after the headers, and
        // a bad status returns a new error response, so the headers just added are dropped with
        // the old one.
        bool ok = false;
        const int status = QString::fromUtf8(settings.value(0, 0)).trimmed().toInt(&ok);
        if (!ok || status < 100 || status > 599)
            return HttpResponse::restError(
                500, QStringLiteral("PGRST112"),
                QStringLiteral("response.status guc must be a valid status code"));
        resp.status = status;
    }
    return resp;
}

// Splits the response settings' result off the end of a successful run.
PgResult takeResponseSettings(std::vector<PgResult>& rs) {
    // Needs a non-empty list. It has to run before rs.back() is read as the main result or the
    // list goes to totalOf(), since both expect the settings row to be gone.
    PgResult last = std::move(rs.back());
    rs.pop_back();
    return last;
}

// Cuts the first and last byte: [{"id":1}] becomes {"id":1}. It does not look inside, so callers
// make sure there is exactly one row; with two, the remainder would be two objects joined by a
// comma, which is not JSON.
QByteArray unwrapSingle(const QByteArray& arrayJson) {
    // json_agg of one row: "[" + object + "]".
    return arrayJson.mid(1, arrayJson.size() - 2).trimmed();
}

QByteArray contentType(bool singular) {
    return singular ? QByteArrayLiteral("application/vnd.pgrst.object+json; charset=utf-8")
                    : QByteArrayLiteral("application/json; charset=utf-8");
}

// An absent or unknown word means no count, so a value that parsePrefer() did not understand costs
// a read or a function call nothing.
Builder::Count countOf(const Prefer& p) {
    if (p.count == QLatin1String("exact"))
        return Builder::Count::Exact;
    if (p.count == QLatin1String("planned"))
        return Builder::Count::Planned;
    if (p.count == QLatin1String("estimated"))
        return Builder::Count::Estimated;
    return Builder::Count::None;
}

// Rows the planner expects at the top of an EXPLAIN (FORMAT JSON) answer; -1 if unreadable.
qint64 plannedRows(const PgResult& r) {
    if (!r.ok() || r.rows() < 1)
        return -1;
    // Follows [0], "Plan", "Plan Rows". A missing step gives a value that is not a number, so
    // malformed or unexpected output ends in -1 like a failed query.
    const QJsonValue rows = QJsonDocument::fromJson(r.value(0, 0))
                                .array()
                                .at(0)[QLatin1String("Plan")][QLatin1String("Plan Rows")];
    return rows.isDouble() ? qint64(rows.toDouble()) : -1;
}

// Statements of a read: the EXPLAIN first when the count comes from the planner.
std::vector<PgStatement> readStatements(const Builder& b, const PgStatement& main) {
    // plan() is filled while the main statement is built, so this is called after the build. The
    // EXPLAIN goes first so that totalOf() finds it at the front and the main result stays at the
    // back.
    if (b.plan())
        return {*b.plan(), main};
    return {main};
}

// The total of a read's Content-Range, or -1 when none was asked for or none is known.
qint64 totalOf(const std::vector<PgResult>& rs, Builder::Count count) {
    const PgResult& main = rs.back();
    // Column 0 of the main result holds the counted rows and is null when nothing was counted.
    // More than one result in the list means that an EXPLAIN ran before the main statement.
    const qint64 counted = main.isNullAt(0, 0) ? -1 : main.value(0, 0).toLongLong();
    switch (count) {
    case Builder::Count::Exact:
        return counted;
    // Uses both sources. With 40 rows counted, within the threshold, and a planner figure of 55,
    // the total is 55; with a planner figure of 12 it stays 40. An unreadable plan gives -1 and
    // never lowers the count.
    case Builder::Count::Estimated:
        // Counted rows (up to the threshold) stand unless the planner guesses more.
        if (counted >= 0 && counted <= Builder::kEstimatedExactRows)
            return std::max(counted, rs.size() > 1 ? plannedRows(rs.front()) : -1);
        // A count past the threshold, or none at all, says only that there are many rows, so the
        // planner's figure is used as it is for a planned count.
        [[fallthrough]];
    case Builder::Count::Planned:
        return rs.size() > 1 ? plannedRows(rs.front()) : -1;
    case Builder::Count::None:
        break;
    }
    return -1;
}

// The rows' objects of a read that answered them apart, joined as json_agg joins them.
QByteArray rowsBody(const PgResult& r) {
    const int n = r.rows();
    // Has to return before the size is computed: with no rows the separator count would be -1.
    if (n == 0)
        return QByteArrayLiteral("[]");
    static constexpr char kSeparator[] = ", \n ";
    constexpr qsizetype separator = sizeof(kSeparator) - 1;
    PGresult* raw = r.raw();
    // The exact length, so the body is allocated once: two brackets, one separator fewer than
    // there are rows, and the values. Three rows of 10 bytes need 2 + 4 * 2 + 30 = 40 bytes. The
    // loops below must append exactly what is counted here.
    qsizetype size = 2 + separator * (n - 1);
    for (int i = 0; i < n; ++i)
        size += PQgetlength(raw, i, 0);
    QByteArray body;
    body.reserve(size);
    body += '[';
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            body.append(kSeparator, separator);
        body.append(PQgetvalue(raw, i, 0), PQgetlength(raw, i, 0));
    }
    body += ']';
    return body;
}

// Page answer for reads and rpc sets; `total` -1 when not counted.
HttpResponse pageResponse(const PgResult& r, qint64 offset, const Media& media, qint64 total,
                          bool exact, bool rowsApart = false) {
    // Two result shapes meet here. Normally one row holds the total, the number of rows and the
    // finished body in columns 0 to 2; with `rowsApart` each result row is one object, so the
    // count is the number of rows and the body is joined here.
    const qint64 n = rowsApart ? r.rows() : r.value(0, 1).toLongLong();
    QByteArray body = rowsApart ? rowsBody(r) : r.value(0, 2);
    // Only an exact total proves the range empty; the planner's figure is a guess.
    if (exact && total >= 0 && offset > 0 && offset > total)
        return rangeError(
            QStringLiteral("An offset of %1 was requested, but there are only %2 rows.")
                .arg(offset)
                .arg(total),
            "*/" + QByteArray::number(total));
    // Singular answers are checked after the range, so an offset past an exact total gives the 416
    // and not the 406. The check also guarantees the single row that unwrapSingle() needs.
    if (media.singular) {
        if (n != 1)
            return singularError(n);
        body = unwrapSingle(body);
    }
    HttpResponse resp = HttpResponse::rawJson(200, body);
    // The response starts as JSON; its headers are dropped so that the type chosen from Accept is
    // the one sent.
    resp.headers.clear();
    resp.header("Content-Type", media.csv ? QByteArrayLiteral("text/csv; charset=utf-8")
                                          : contentType(media.singular));
    const QByteArray totalText = total >= 0 ? QByteArray::number(total) : QByteArrayLiteral("*");
    resp.header("Content-Range",
                n > 0 ? QByteArray(QByteArray::number(offset) + '-' +
                                   QByteArray::number(offset + n - 1) + '/' + totalText)
                      : QByteArray("*/" + totalText));
    // 206 needs a known total, because only then can the page be seen to be a part. 10-19 of 25 is
    // partial, 0-24 of 25 is the whole and stays 200. An offset equal to the total passes the
    // range check above and answers an empty 206. A single object stays 200.
    if (total > 0 && (offset > 0 || offset + n < total) && !media.singular)
        resp.status = 206;
    return resp;
}

// Range: first-last in items (the unit may be named in Range-Unit or as "items="). With
// limit/offset as well, the page is where both ranges overlap. A range whose last item comes
// before its first is refused; other forms are not ours to read and are ignored.
std::optional<HttpResponse> applyRange(const HttpRequest& req, RestQuery& q) {
    const QByteArray range = req.header("range").trimmed();
    if (range.isEmpty())
        return std::nullopt;
    const QByteArray unit = req.header("range-unit").trimmed().toLower();
    if (!unit.isEmpty() && unit != "items")
        return std::nullopt;
    // At most 18 digits are accepted on each side, which fits a qint64, so the conversions below
    // cannot overflow. The last position may be left out, as in "5-", which sets an offset and no
    // limit.
    static const QRegularExpression re(QStringLiteral("^(?:items=)?(\\d{1,18})-(\\d{0,18})$"));
    const auto m = re.match(QString::fromLatin1(range));
    if (!m.hasMatch())
        return std::nullopt;
    const qint64 from = m.captured(1).toLongLong();
    std::optional<qint64> to;
    if (!m.captured(2).isEmpty())
        to = m.captured(2).toLongLong();
    if (to && *to < from)
        return rangeError(
            QStringLiteral("The lower boundary must be lower than or equal to the upper boundary "
                           "in the Range header."),
            "*/*");
    // Both windows are turned into first and last positions and cut to their overlap. Range 5-14
    // with offset=10 and limit=20 gives first = max(5, 10) = 10 and last = min(14, 29) = 14, so
    // the query reads 5 rows from offset 10.
    const qint64 offset = q.root.offset.value_or(0);
    const qint64 first = std::max(from, offset);
    std::optional<qint64> last = to;
    if (q.root.limit) {
        const qint64 byLimit = offset + *q.root.limit - 1;
        last = last ? std::min(*last, byLimit) : byLimit;
    }
    // A page that starts at 0 without a given offset leaves the offset unset, so "0-9" only adds a
    // limit.
    if (first > 0 || q.root.offset)
        q.root.offset = first;
    // Windows that do not meet would give a negative limit: Range 0-4 with offset=10 comes to 4 -
    // 10 + 1 = -5. It is raised to 0, so the read answers an empty page.
    if (last)
        q.root.limit = std::max<qint64>(0, *last - first + 1);
    return std::nullopt;
}

// OPTIONS: the methods a relation takes by what it is, whatever the caller may do.
HttpResponse allowedMethods(const SchemaCache::Relation& rel) {
    // PUT asks for more than the others because handlePut() inserts or replaces one row by its
    // primary key: it needs both rights on the relation and a key to name the row with.
    QByteArray allow = "OPTIONS,GET,HEAD";
    if (rel.insertable)
        allow += ",POST";
    if (rel.insertable && rel.updatable && !rel.primaryKey.isEmpty())
        allow += ",PUT";
    if (rel.updatable)
        allow += ",PATCH";
    if (rel.deletable)
        allow += ",DELETE";
    HttpResponse resp = HttpResponse::empty(200);
    resp.header("Allow", allow);
    return resp;
}

const SchemaCache::Relation* findRelation(std::shared_ptr<const SchemaCache>& cache,
                                          const QString& name, Worker& w) {
    // The pointer returned leads into the snapshot held by `cache`. That is why the caller's own
    // shared pointer is replaced on a reload: the relation stays valid as long as the caller keeps
    // that pointer.
    if (const auto* r = cache->relation(name))
        return r;
    // Created a moment ago? Reload at most once a second.
    if (SchemaCache::reloadIfOlder(w.admin(), 1000)) {
        cache = SchemaCache::current(cache->schema());
        return cache ? cache->relation(name) : nullptr;
    }
    return nullptr;
}

// Percent-encoded as a query's part, where most parts have nothing to encode.
QByteArray encodedPart(const QString& s) {
    // Stops at the first character outside letters, digits and "-._~" and encodes the whole string
    // then. If the loop runs through, the text is pure ASCII, so toLatin1() loses nothing.
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
              u == '-' || u == '.' || u == '_' || u == '~'))
            return QUrl::toPercentEncoding(s);
    }
    return s.toLatin1();
}

// Where a read's answer lives: the relation with its query parameters in a canonical order
// (sorted by name, a name's values in their order joined by commas, each part percent-encoded).
QByteArray contentLocation(const QString& relation, const QList<QPair<QString, QString>>& params) {
    QByteArray out = '/' + relation.toUtf8();
    // The relation name goes into a header as plain UTF-8, so control bytes, line breaks among
    // them, are replaced before they could split it.
    for (char& c : out)
        if (uchar(c) < 0x20 || c == 0x7f)
            c = '_';
    QList<QPair<QString, QString>> sorted = params;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    QByteArray query;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        if (i > 0 && sorted.at(i).first == sorted.at(i - 1).first) {
            query += ',' + encodedPart(sorted.at(i).second);
            continue;
        }
        if (!query.isEmpty())
            query += '&';
        query += encodedPart(sorted.at(i).first) + '=' + encodedPart(sorted.at(i).second);
    }
    return query.isEmpty() ? out : out + '?' + query;
}

// The kind of write, which decides the status and whether a Content-Range or Location is sent. Put
// is kept apart from Insert because its 201 depends on a count taken beforehand.
enum class Write { Insert, Update, Delete, Put };

// Runs a write and answers it. For PUT, `existing` counts the rows the key names beforehand,
// so an insert answers 201.
HttpResponse writeResponse(Worker& w, const RequestContext& ctx,
                           const Worker::RequestSettings& settings, const PgStatement& stmt,
                           const Prefer& prefer, const Media& media, Write kind,
                           const QString& table, const PgStatement* existing = nullptr) {
    const bool representation = prefer.ret == QLatin1String("representation");
    std::vector<PgStatement> statements;
    // The count has to run ahead of the write, or it would already see the new row. The order is
    // count (PUT only), write, settings; the code below reads the count from the front and the
    // write from the back.
    if (existing)
        statements.push_back(*existing);
    statements.push_back(stmt);
    statements.push_back(responseSettingsStatement());
    const size_t expected = statements.size();
    // keepOpen leaves the transaction pending so that the checks on the row count below can still
    // undo the write.
    auto rs =
        w.runAs(ctx, statements,
                Worker::RunOptions{.readOnly = false, .keepOpen = true, .request = &settings});
    // Fewer results than statements, or a failed last one, means the batch did not complete; the
    // last result received carries the error. From here on each way out calls w.finish() exactly
    // once, which a new early return has to do as well.
    if (rs.size() != expected || !rs.back().ok())
        return restErrorFromResult(
            rs.empty() ? PgResult::clientError(QStringLiteral("no result")) : rs.back(), ctx);
    const PgResult responseSettings = takeResponseSettings(rs);
    const PgResult& r = rs.back();
    // A merge reports the rows it inserted (fourth column): none of several is an update.
    const bool merged = kind == Write::Insert && r.columns() > 3 &&
                        r.value(0, 0).toLongLong() > 0 && r.value(0, 3).toLongLong() == 0;
    // Decides 201 against 200 or 204. A merge that touched 3 rows and inserted none counts as an
    // update; if it inserted even one, the answer is 201. A PUT is an insert when the count at the
    // front was 0.
    const bool inserted = (kind == Write::Insert && !merged) ||
                          (existing && rs.front().value(0, 0).toLongLong() == 0);
    // A bare statement (no representation) reports its count in the command tag.
    const qint64 n = r.columns() == 0 ? r.affected() : r.value(0, 0).toLongLong();
    // `.single()` on a write: several (or no) rows changed is refused and undone, whether or
    // not the rows are sent back.
    if (media.singular && n != 1) {
        w.finish(false);
        return singularError(n);
    }
    // The limit itself is allowed: with max-affected=5, five rows pass and a sixth undoes the
    // write.
    if (prefer.strict && prefer.maxAffected && n > *prefer.maxAffected) {
        w.finish(false);
        return maxAffectedError(n);
    }
    // The commit comes before the response is built because it can fail itself, for example on a
    // deferred constraint, and that has to reach the caller as an error. With tx=rollback the
    // changes are undone here and the answer still describes them.
    PgResult failure;
    if (!w.finish(!prefer.rollback, &failure))
        return restErrorFromResult(failure, ctx);

    HttpResponse resp;
    const bool counted = !prefer.count.isEmpty();
    const QByteArray total = counted ? QByteArray::number(n) : QByteArrayLiteral("*");
    if (representation) {
        QByteArray body = r.value(0, 1);
        if (media.singular)
            body = unwrapSingle(body);
        resp = HttpResponse::rawJson(inserted ? 201 : 200, body);
        resp.headers.clear();
        resp.header("Content-Type", media.csv ? QByteArrayLiteral("text/csv; charset=utf-8")
                                              : contentType(media.singular));
    } else {
        resp = HttpResponse::empty(inserted ? 201 : 204);
    }
    // Inserts and deletes give no range, only the count; updates the range of changed rows.
    if (kind == Write::Insert || kind == Write::Delete || n == 0)
        resp.header("Content-Range", "*/" + total);
    else if (kind != Write::Put)
        resp.header("Content-Range", "0-" + QByteArray::number(n - 1) + '/' + total);
    if (kind == Write::Insert && prefer.ret == QLatin1String("headers-only") && !r.isNullAt(0, 2)) {
        // The key's columns and values in its order, a NULL as `is.null`.
        const QJsonArray key = QJsonDocument::fromJson(r.value(0, 2)).array();
        QByteArray location = '/' + QUrl::toPercentEncoding(table);
        QByteArray sep = "?";
        for (qsizetype i = 0; i + 1 < key.size(); i += 2) {
            // QJsonDocument holds only arrays and objects, so a value that is not a string is
            // wrapped in an array, printed and stripped of its brackets: 7 becomes [7] and then 7.
            const QJsonValue value = key.at(i + 1);
            const QString v =
                value.isString()
                    ? value.toString()
                    : QString::fromUtf8(
                          QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))
                          .mid(1)
                          .chopped(1);
            location +=
                sep + QUrl::toPercentEncoding(key.at(i).toString()) +
                (value.isNull() ? QByteArray("=is.null") : "=eq." + QUrl::toPercentEncoding(v));
            sep = "&";
        }
        resp.header("Location", location);
    }
    return withResponseSettings(std::move(resp), responseSettings);
}

// Keys of a body (object, or array of objects) in first-seen order, and each row's key set.
bool bodyKeys(const QJsonDocument& doc, QStringList* keys, QList<QStringList>* keySets) {
    // Two sets with two jobs: `seen` keeps each key once in `keys`, and `seenSets` keeps each
    // distinct combination once in `keySets`. If all rows name the same keys, keySets therefore
    // has one entry, which is what handleIn() tests.
    QSet<QString> seen;
    QSet<QString> seenSets;
    auto add = [&](const QJsonObject& o) {
        QStringList set = o.keys();
        for (const QString& k : set)
            if (!seen.contains(k)) {
                seen.insert(k);
                keys->append(k);
            }
        // QJsonObject returns its keys sorted, so rows with the same keys in another order give
        // the same id. The NUL between them keeps the keys "a" and "b" apart from a single key
        // "ab".
        const QString id = set.join(QChar(0));
        if (!seenSets.contains(id)) {
            seenSets.insert(id);
            keySets->append(set);
        }
    };
    if (doc.isObject()) {
        add(doc.object());
        return true;
    }
    // Stops at the first element that is not an object, with `keys` and `keySets` only partly
    // filled. An empty array succeeds and leaves both empty.
    for (const QJsonValue& v : doc.array()) {
        if (!v.isObject())
            return false;
        add(v.toObject());
    }
    return true;
}

// The answer of a function call from its statement's result.
HttpResponse rpcResponse(const SchemaCache::Function& f, bool scalar, const PgResult& r,
                         const std::vector<PgResult>& rs, const RestQuery& q, const Media& media,
                         Builder::Count count) {
    if (f.returnsVoid)
        return HttpResponse::empty(204);
    // One value, or one row of a composite type (the object itself, or null), is one item.
    const QByteArray oneItem = count == Builder::Count::None ? "0-0/*" : "0-0/1";
    // A single value arrives as JSON in column 2. SQL NULL has no text there, so it is written out
    // as the JSON null. Accept's singular and CSV forms play no part in this branch.
    if (scalar && !f.returnsSet) {
        const QByteArray body = r.isNullAt(0, 2) ? QByteArrayLiteral("null") : r.value(0, 2);
        HttpResponse resp = HttpResponse::rawJson(200, body);
        resp.header("Content-Range", oneItem);
        return resp;
    }
    // One composite row arrives as an array. No row is answered as null; otherwise the brackets
    // are removed, which holds because a function that returns no set gives at most one row.
    if (!f.returnsSet) {
        const QByteArray arr = r.value(0, 2);
        HttpResponse resp = HttpResponse::rawJson(
            200, r.value(0, 1).toLongLong() == 0 ? QByteArrayLiteral("null") : unwrapSingle(arr));
        resp.header("Content-Range", oneItem);
        return resp;
    }
    return pageResponse(r, q.root.offset.value_or(0), media, totalOf(rs, count),
                        count == Builder::Count::Exact);
}

// Calls a function: gathers the argument names and their JSON, picks the one overload that fits,
// parses what is left of the query, runs the call and checks the row count. `cache` is taken by
// value on purpose: the Function pointers kept in the lists below lead into this snapshot, so it
// must live until the answer is built.
HttpResponse handleRpc(const HttpRequest& req, const RequestContext& ctx, Worker& w,
                       const Worker::RequestSettings& settings, const QString& name,
                       std::shared_ptr<const SchemaCache> cache, const Media& media,
                       const Prefer& prefer) {
    QList<const SchemaCache::Function*> overloads = cache->functions(name);
    // An unknown name may belong to a function created since the last load, so the cache is
    // reloaded, but not if it is under a second old. Snapshot and overloads are replaced together,
    // since pointers from the old one must not outlive it.
    if (overloads.isEmpty() && SchemaCache::reloadIfOlder(w.admin(), 1000)) {
        if (auto fresh = SchemaCache::current(cache->schema())) {
            cache = std::move(fresh);
            overloads = cache->functions(name);
        }
    }
    // Answered from the overloads alone, without looking at arguments. For an unknown name the
    // request goes on to the lookup below and ends as a missing function.
    if (req.method == "OPTIONS" && !overloads.isEmpty()) {
        // A volatile function is called by POST only: GET runs read-only.
        const bool volatileFn = std::any_of(overloads.cbegin(), overloads.cend(),
                                            [](auto* f) { return f->volatility == 'v'; });
        HttpResponse resp = HttpResponse::empty(200);
        resp.header("Allow", volatileFn ? "OPTIONS,POST" : "OPTIONS,GET,HEAD,POST");
        return resp;
    }
    const QString& schema = cache->schema();
    const bool isGet = req.method == "GET" || req.method == "HEAD";
    QJsonObject args;
    QByteArray argsJson;
    QStringList given;
    // Names are pooled over all overloads because the one to call is not known yet; the arguments
    // gathered with their help are what selects it.
    QSet<QString> allNames;
    for (const auto* f : overloads)
        for (const auto& a : f->args)
            allNames.insert(a.name);
    QSet<QString> variadicNames;
    for (const auto* f : overloads)
        for (const auto& a : f->args)
            if (a.variadic)
                variadicNames.insert(a.name);
    // Parameters such as a charset are cut off, so "text/plain; charset=utf-8" still counts as
    // text. An unlisted type leaves rawType empty, and the body is then read as JSON.
    const QByteArray mediaType = req.header("content-type").split(';').front().trimmed().toLower();
    // A POST body that is not JSON reaches only a function taking it whole: one unnamed
    // parameter of the body's type.
    const QString rawType = isGet                                     ? QString()
                            : mediaType == "text/plain"               ? QStringLiteral("text")
                            : mediaType == "text/xml"                 ? QStringLiteral("xml")
                            : mediaType == "application/octet-stream" ? QStringLiteral("bytea")
                                                                      : QString();
    // A function of one unnamed parameter of the body's own type is the fallback when no
    // function matches by argument names.
    auto takesBody = [&](const SchemaCache::Function* f) {
        if (isGet || f->args.size() != 1 || !f->args.front().name.isEmpty())
            return false;
        const QString& type = f->args.front().type;
        return rawType.isEmpty() ? type == QLatin1String("json") || type == QLatin1String("jsonb")
                                 : type == rawType;
    };
    Builder::BodyArg bodyArg = Builder::BodyArg::None;
    // Whether the arguments come by name (a JSON array body names none).
    bool namesArguments = rawType.isEmpty();
    // The query parameters left for select, filters and order once the arguments are taken.
    QList<QPair<QString, QString>> queryParams = req.params;
    if (isGet) {
        // A name that is an argument and a result column is a filter when its value reads as
        // one ("id=eq.3"); the rest are arguments. Repeated names fill a variadic argument;
        // otherwise the last value counts.
        QSet<QString> resultNames;
        // Needed for a function whose argument shares its name with a result column. With such an
        // `id`, id=3 is the argument, since "3" does not parse as a filter, while id=eq.3 filters
        // the result. Without the column, id=eq.3 would be passed as the argument's text.
        for (const auto* f : overloads)
            for (const QString& c : resultColumns(*cache, *f))
                resultNames.insert(c);
        // Starts empty so that q.parse() later sees only what was not taken as an argument. Left
        // in, an argument like id=3 would be refused there as a malformed filter.
        queryParams.clear();
        for (const auto& [k, v] : req.params) {
            RestQuery::Condition probe;
            QString ignored;
            // Names of the query grammar, and values that read as filters, are not arguments;
            // any other name is one, known or not (an unknown one finds no function).
            static const QSet<QString> reserved = {
                QStringLiteral("select"), QStringLiteral("order"),   QStringLiteral("limit"),
                QStringLiteral("offset"), QStringLiteral("columns"), QStringLiteral("on_conflict"),
                QStringLiteral("or"),     QStringLiteral("and"),     QStringLiteral("not.or"),
                QStringLiteral("not.and")};
            const bool isFilter = RestQuery::parseFilter(k, v, &probe, &ignored);
            if (reserved.contains(k) || k.contains(QLatin1Char('.')) ||
                (allNames.contains(k) ? resultNames.contains(k) && isFilter : isFilter)) {
                queryParams.append({k, v});
                continue;
            }
            putArgument(args, k, v, variadicNames.contains(k));
            // A repeated name is listed once: overloads are matched by which names were given,
            // while putArgument() has already dealt with the values.
            if (!given.contains(k))
                given.append(k);
        }
        argsJson = QJsonDocument(args).toJson(QJsonDocument::Compact);
    } else if (!rawType.isEmpty()) {
        // The bytes are passed on untouched and `given` stays empty, since a raw body names no
        // argument.
        argsJson = req.body;
    } else {
        // An empty body counts as {}, so a function without parameters can be called by a bare
        // POST.
        QByteArray body = req.body.trimmed().isEmpty() ? QByteArrayLiteral("{}") : req.body;
        QJsonParseError pe;
        QJsonDocument doc = QJsonDocument::fromJson(body, &pe);
        if (pe.error != QJsonParseError::NoError)
            return HttpResponse::restError(400, QStringLiteral("PGRST102"),
                                           QStringLiteral("Empty or invalid json"));
        // Has to be known before an array is looked at: when some overload takes the whole body,
        // or single-object was asked for, the array is passed on whole and not reduced to its
        // first object.
        bool bodyTaker = false;
        for (const auto* f : overloads)
            bodyTaker = bodyTaker || takesBody(f);
        // An array of objects for a function taking named arguments calls it once, with the
        // first object.
        if (doc.isArray() && !bodyTaker && !prefer.singleObject && !doc.array().isEmpty() &&
            doc.array().first().isObject()) {
            doc = QJsonDocument(doc.array().first().toObject());
            body = doc.toJson(QJsonDocument::Compact);
        }
        if (doc.isObject() && req.hasParam(QStringLiteral("columns"))) {
            // columns= names the arguments; a named one the body lacks is passed as null.
            for (const QString& c :
                 req.param(QStringLiteral("columns")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                // Names may come in double quotes, which are removed before they are compared with
                // parameter names. Only the names come from columns=; the body itself is passed on
                // unchanged.
                QString name = c.trimmed();
                if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) &&
                    name.endsWith(QLatin1Char('"')))
                    name = name.mid(1).chopped(1);
                if (!given.contains(name))
                    given.append(name);
            }
        } else if (doc.isObject()) {
            given = doc.object().keys();
        } else if (bodyTaker || prefer.singleObject) {
            // Reached for an array that is passed whole. The overload loop then skips matching by
            // name, so only the body-taking fallback or single-object can claim it.
            namesArguments = false;
        } else {
            return HttpResponse::restError(
                400, QStringLiteral("PGRST102"),
                QStringLiteral("Function arguments must be a JSON object"));
        }
        argsJson = body;
    }
    // Sorts the overloads into those that fit by argument names and those that would take the
    // whole body. The second list is used only if the first ends up empty, so named arguments win.
    QList<const SchemaCache::Function*> matching;
    QList<const SchemaCache::Function*> fallbacks;
    for (const auto* f : overloads) {
        if (takesBody(f))
            fallbacks.append(f);
        if (prefer.singleObject && !isGet) {
            // params=single-object: the one json argument, named or not, takes the body.
            const QString type = f->args.size() == 1 ? f->args.front().type : QString();
            if (type == QLatin1String("json") || type == QLatin1String("jsonb"))
                matching.append(f);
            continue;
        }
        // A body that names no argument (raw, or a JSON array) reaches the fallback only; a raw
        // one also reaches a function whose parameters all have defaults.
        if (!namesArguments && (rawType.isEmpty() || f->args.isEmpty()))
            continue;
        // An overload fits when every parameter without a default was given and no given name is
        // unknown to it. For add(a, b default 1), giving a fits, giving b alone lacks a, and
        // giving a and c fails on c.
        QSet<QString> names;
        bool ok = true;
        for (const auto& a : f->args) {
            names.insert(a.name);
            if (!a.hasDefault && !given.contains(a.name))
                ok = false;
        }
        for (const QString& g : given)
            if (!names.contains(g))
                ok = false;
        // A body-taking function whose parameter has a default would also fit a call without
        // arguments. It is kept to the fallback list so that the body still reaches it.
        if (ok && !fallbacks.contains(f))
            matching.append(f);
    }
    // Records how the body reaches the function: None means by argument name, the others hand it
    // over whole as JSON, text or bytes. Under single-object `matching` already holds only
    // functions with one json or jsonb parameter.
    if (prefer.singleObject && !isGet && !matching.isEmpty())
        bodyArg = Builder::BodyArg::Json;
    else if (matching.isEmpty() && !fallbacks.isEmpty()) {
        matching = fallbacks;
        bodyArg = rawType == QLatin1String("bytea") ? Builder::BodyArg::Bytes
                  : rawType.isEmpty()               ? Builder::BodyArg::Json
                                                    : Builder::BodyArg::Text;
    }
    if (matching.isEmpty()) {
        // A name that is not there suggests a function's name; one that is, the argument
        // list of its overloads closest to the one given.
        auto argumentList = [](const QStringList& names) -> QString {
            return QLatin1Char('(') + names.join(QStringLiteral(", ")) + QLatin1Char(')');
        };
        QStringList lists;
        for (const auto* f : overloads) {
            QStringList names;
            for (const auto& a : f->args)
                names.append(a.name);
            lists.append(argumentList(names));
        }
        // Compares whole argument lists as text, so the overload suggested is the one whose
        // parameter names look most like those given. The list is used only when the function name
        // exists; otherwise a similar function name is looked for.
        const QString closestList = NameSuggestion::closest(argumentList(given), lists);
        const QString near = overloads.isEmpty()
                                 ? NameSuggestion::closest(name, cache->functionNames())
                             : closestList.isEmpty() ? QString()
                                                     : name + closestList;
        const QString with =
            given.isEmpty() ? QStringLiteral(" without parameters")
            : given.size() == 1
                ? QStringLiteral(" with parameter ") + given.front()
                : QStringLiteral(" with parameters ") + given.join(QStringLiteral(", "));
        const QString searched =
            rawType.isEmpty()
                ? with + (isGet ? QString()
                                : QStringLiteral(" or with a single unnamed json/jsonb parameter"))
                : QStringLiteral(" with a single unnamed %1 parameter").arg(rawType);
        return HttpResponse::restError(
            404, QStringLiteral("PGRST202"),
            QStringLiteral("Could not find the function %1.%2%3 in the schema cache")
                .arg(schema, name.left(63),
                     !rawType.isEmpty() ? QString()
                     : given.isEmpty()
                         ? QStringLiteral(" without parameters")
                         : QLatin1Char('(') + given.join(QStringLiteral(", ")) + QLatin1Char(')')),
            QStringLiteral("Searched for the function %1.%2%3, but no matches were found in the "
                           "schema cache.")
                .arg(schema, name.left(63), searched),
            near.isEmpty()
                ? QJsonValue(QJsonValue::Null)
                : QJsonValue(QStringLiteral("Perhaps you meant to call the function %1.%2")
                                 .arg(schema, near)));
    }
    // Several overloads fit equally well and none is preferred. This also covers the fallback:
    // f(json) and f(jsonb) both take a JSON body, so having both is ambiguous.
    if (matching.size() > 1) {
        QStringList sigs;
        for (const auto* f : matching) {
            QStringList a;
            for (const auto& arg : f->args)
                a.append(arg.name + QStringLiteral(" => ") + arg.type);
            sigs.append(schema + QLatin1Char('.') + f->name + QLatin1Char('(') +
                        a.join(QStringLiteral(", ")) + QLatin1Char(')'));
        }
        return HttpResponse::restError(
            300, QStringLiteral("PGRST203"),
            QStringLiteral("Could not choose the best candidate function between: ") +
                sigs.join(QStringLiteral(", ")),
            QJsonValue::Null,
            QStringLiteral("Try renaming the parameters or the function itself in the database so "
                           "function overloading can be resolved"));
    }
    // Parsed only after the overload is settled, so a missing function is reported before a
    // malformed filter. For a POST all query parameters get here, because its arguments came from
    // the body.
    RestQuery q;
    QString error;
    if (!q.parse(queryParams, {}, &error))
        return parseError(q, error);
    // A Range header pages a GET call only; POST and HEAD calls ignore it.
    if (req.method == "GET")
        if (auto refused = applyRange(req, q))
            return *refused;
    Builder b(*cache);
    // b.rpc() sets this while building the statement; rpcResponse() needs it to tell a plain value
    // from a composite row, as both come back in column 2.
    bool scalar = false;
    const SchemaCache::Function* f0 = matching.front();
    Builder::RpcCall call{f0, argsJson, given, bodyArg};
    const Builder::Count count = countOf(prefer);
    auto stmt =
        b.rpc(q, call,
              {.count = count, .stripNulls = media.stripNulls, .csv = media.csv && f0->returnsSet},
              &scalar);
    if (!stmt)
        return builderError(b);
    // The singular and max-affected checks run before the function's changes are committed.
    const bool maxAffected = prefer.strict && prefer.maxAffected;
    // Either check may still refuse the call after it has run, so the transaction has to stay open
    // for it. keepOpen below and the finish() further down depend on the same condition, and the
    // two have to be changed together.
    const bool guarded = media.singular || maxAffected;
    std::vector<PgStatement> statements = readStatements(b, *stmt);
    statements.push_back(responseSettingsStatement());
    const size_t expected = statements.size();
    // A GET or HEAD call runs read-only, so a function that tries to write fails there instead of
    // changing data.
    auto rs = w.runAs(ctx, statements,
                      Worker::RunOptions{.readOnly = isGet,
                                         .keepOpen = prefer.rollback || guarded,
                                         .request = &settings});
    if (rs.size() != expected || !rs.back().ok())
        return restErrorFromResult(
            rs.empty() ? PgResult::clientError(QStringLiteral("no result")) : rs.back(), ctx);
    const PgResult responseSettings = takeResponseSettings(rs);
    const PgResult& r = rs.back();
    const auto* f = matching.front();
    if (guarded) {
        // A void function counts as one item. It is exempt from the singular check but not from
        // the limit: with max-affected=0 a void call is undone and refused.
        const qint64 n = f->returnsVoid ? 1 : r.value(0, 1).toLongLong();
        if (media.singular && !f->returnsVoid && n != 1) {
            w.finish(false);
            return singularError(n);
        }
        if (maxAffected && n > *prefer.maxAffected) {
            w.finish(false);
            return maxAffectedError(n);
        }
    }
    // Mirrors keepOpen: without rollback or a guard this function has no transaction left to end.
    // A guarded call that passed is committed, and tx=rollback undoes it in either case.
    if (prefer.rollback || guarded) {
        PgResult failure;
        if (!w.finish(guarded && !prefer.rollback, &failure))
            return restErrorFromResult(failure, ctx);
    }
    return withResponseSettings(rpcResponse(*f, scalar, r, rs, q, media, count), responseSettings);
}

// PUT: one row, named by its whole primary key in eq filters, inserted or replaced.
HttpResponse handlePut(const HttpRequest& req, const RequestContext& ctx, Worker& w,
                       const Worker::RequestSettings& settings, const RestQuery& q,
                       const SchemaCache::Relation& rel, Builder& b, Builder::WriteOptions wo,
                       const Prefer& prefer, const Media& media) {
    // A PUT names one row, so paging it makes no sense; this is checked before anything in the
    // body is read.
    if (q.root.limit || q.root.offset)
        return HttpResponse::restError(
            400, QStringLiteral("PGRST114"),
            QStringLiteral("limit/offset querystring parameters are not allowed for PUT"));
    // Collects the key from the filters. For a key of org and id, org=eq.1&id=eq.7 is accepted; a
    // logic group, a negation, another operator, a JSON path, another column or a column named
    // twice is not.
    QHash<QString, QString> keyValues;
    bool onlyKey = !rel.primaryKey.isEmpty() && q.root.existence.isEmpty();
    for (const auto& c : q.root.filters) {
        if (c.kind != RestQuery::Condition::Kind::Leaf || c.negated ||
            c.op != QLatin1String("eq") || !c.field.path.isEmpty() ||
            !rel.primaryKey.contains(c.field.column) || keyValues.contains(c.field.column)) {
            onlyKey = false;
            break;
        }
        keyValues.insert(c.field.column, c.value);
    }
    // The loop lets in only key columns and each of them once, so equal sizes prove that the whole
    // key is present.
    if (!onlyKey || keyValues.size() != rel.primaryKey.size())
        return HttpResponse::restError(
            405, QStringLiteral("PGRST105"),
            QStringLiteral("Filters must include all and only primary key columns with 'eq' "
                           "operators"));
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(req.body, &pe);
    // One object, or an array whose first object is the row (any others are not read).
    const bool one = doc.isObject() ||
                     (doc.isArray() && !doc.array().isEmpty() && doc.array().first().isObject());
    if (pe.error != QJsonParseError::NoError || !one)
        return HttpResponse::restError(400, QStringLiteral("PGRST102"),
                                       QStringLiteral("Empty or invalid json"));
    const QJsonObject row = doc.isObject() ? doc.object() : doc.array().first().toObject();
    // The row must repeat the key from the URL, compared as text. A JSON number is printed first,
    // so both 7 and "7" match id=eq.7. A key column absent from the body is refused.
    for (const QString& k : rel.primaryKey) {
        const QJsonValue v = row.value(k);
        const QString text =
            v.isString() ? v.toString()
            : v.isDouble()
                ? QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact))
                      .mid(1)
                      .chopped(1)
                : QString();
        if (v.isUndefined() || text != keyValues.value(k))
            return HttpResponse::restError(
                400, QStringLiteral("PGRST115"),
                QStringLiteral("Payload values do not match URL in primary key column(s)"));
    }
    QStringList keys = row.keys();
    // columns= narrows the fields written to those it lists; names it lists that the row lacks are
    // not added here.
    if (q.columns) {
        QStringList kept;
        for (const QString& k : keys)
            if (q.columns->contains(k))
                kept.append(k);
        keys = kept;
    }
    // Turns the request into an insert that merges on the primary key. The filters are cleared
    // because they only named that key, and the conflict target replaces whatever on_conflict the
    // request gave.
    RestQuery insertQuery = q;
    insertQuery.root.filters.clear();
    insertQuery.onConflict = rel.primaryKey;
    wo.resolution = Builder::Resolution::Merge;
    const QByteArray rowJson = QJsonDocument(row).toJson(QJsonDocument::Compact);
    auto stmt = b.insert(insertQuery, rel, rowJson, false, keys, {keys}, wo);
    if (!stmt)
        return builderError(b);
    // Whether the key names a row already, as the caller sees it: a new one answers 201.
    QStringList conditions;
    // The key values go in as parameters $1, $2 and so on, numbered by the size of the list after
    // each is added; only the quoted column names become part of the SQL text.
    PgParams values;
    for (const QString& k : rel.primaryKey) {
        values.push_back(keyValues.value(k).toUtf8());
        conditions.append(Builder::quoteIdent(k) + QStringLiteral(" = $") +
                          QString::number(values.size()));
    }
    const PgStatement existing{
        (QStringLiteral("select count(*) from ") +
         Builder::quoteIdent(rel.schema.isEmpty() ? QStringLiteral("public") : rel.schema) +
         QLatin1Char('.') + Builder::quoteIdent(rel.name) + QStringLiteral(" where ") +
         conditions.join(QStringLiteral(" and ")))
            .toUtf8(),
        values};
    return writeResponse(w, ctx, settings, *stmt, prefer, media, Write::Put, rel.name, &existing);
}

// The preferences a request's answer honoured, in the order the hosted service lists them.
QByteArray preferenceApplied(const HttpRequest& req, const QString& schema, Worker& w) {
    const QByteArray header = req.header("prefer");
    if (header.isEmpty())
        return {}; // nothing asked, nothing applied
    // Parsed again from the request because the answer reports what the header asked for,
    // whichever path handled it. The result goes out only with a status below 400, which
    // handleDeferring() checks.
    const Prefer p = parsePrefer(header, w);
    const bool isRpc = req.path.contains(QLatin1String("/rpc/"));
    const bool isRead = req.method == "GET" || req.method == "HEAD";
    const bool tableWrite = !isRpc && !isRead;
    // Values not understood are ignored, so never reported as applied.
    const QString ignored = QStringLiteral("|%1|").arg(p.invalid.join(QLatin1Char('|')));
    QList<QByteArray> out;
    // Bars around the joined entries make this a match on whole entries: an ignored count=exactly
    // does not hide an honoured count=exact.
    auto given = [&](const QString& name, const QString& value) {
        const QString pref = name + QLatin1Char('=') + value;
        if (!value.isEmpty() && !ignored.contains(QLatin1Char('|') + pref + QLatin1Char('|')))
            out.append(pref.toUtf8());
    };
    // A table without a primary key, and no on_conflict, leaves nothing to resolve.
    auto resolvable = [&] {
        if (req.hasParam(QStringLiteral("on_conflict")))
            return true;
        // Looks at the last path segment, the relation's name. When the cache does not know it,
        // the preference counts as resolvable.
        const QString relation = req.path.section(QLatin1Char('/'), -1);
        const auto cache = SchemaCache::current(schema);
        const SchemaCache::Relation* rel = cache ? cache->relation(relation) : nullptr;
        return !rel || !rel->primaryKey.isEmpty();
    };
    if (tableWrite && req.method == "POST" && !p.resolution.isEmpty() && resolvable())
        given(QStringLiteral("resolution"), p.resolution);
    // missingDefault is false both for missing=null and for no preference at all, so the header
    // text is what shows that one was sent. The same goes for tx and handling below.
    if (tableWrite && header.contains("missing=")) {
        given(QStringLiteral("missing"),
              p.missingDefault ? QStringLiteral("default") : QStringLiteral("null"));
    }
    if (tableWrite)
        given(QStringLiteral("return"), p.ret);
    given(QStringLiteral("count"), p.count);
    if (header.contains("tx="))
        given(QStringLiteral("tx"),
              p.rollback ? QStringLiteral("rollback") : QStringLiteral("commit"));
    if (header.contains("handling="))
        given(QStringLiteral("handling"),
              p.strict ? QStringLiteral("strict") : QStringLiteral("lenient"));
    given(QStringLiteral("timezone"), p.timezone);
    // The limit is compared only under strict handling, so without it nothing was applied that
    // could be reported.
    if (p.strict && p.maxAffected && !isRead)
        given(QStringLiteral("max-affected"), QString::number(*p.maxAffected));
    return out.join(", ");
}

// Cuts each part at its first '=' only, so "a=1; b=x=y" becomes {"a":"1","b":"x=y"}. Parts without
// a name or without '=' are dropped, and a repeated name keeps its last value.
QByteArray cookiesJson(const QByteArray& header) {
    QJsonObject cookies;
    for (const QByteArray& part : header.split(';')) {
        const qsizetype eq = part.indexOf('=');
        if (eq <= 0)
            continue;
        cookies.insert(QString::fromUtf8(part.left(eq).trimmed()),
                       QString::fromUtf8(part.mid(eq + 1).trimmed()));
    }
    return QJsonDocument(cookies).toJson(QJsonDocument::Compact);
}

// The peer as the database sees an address: IPv4 for a v4-mapped one.
QString plainAddress(const QHostAddress& peer) {
    // A dual-stack socket reports an IPv4 peer in mapped IPv6 form. Writing it as plain IPv4 keeps
    // one caller from appearing under two spellings.
    bool mapped = false;
    const QHostAddress v4(peer.toIPv4Address(&mapped));
    return (mapped ? v4 : peer).toString();
}

// Compares complete address texts, so each entry has to be a single address spelled as
// QHostAddress prints it; a subnet in the list matches no peer. With an empty list no proxy is
// accepted.
bool isTrustedProxy(const QHostAddress& peer, const QStringList& proxies) {
    return !peer.isNull() && !proxies.isEmpty() && proxies.contains(plainAddress(peer));
}

// What the request's SQL reads back through current_setting('request.…'), and a search_path
// of its schema, then the extra ones, so unqualified names in functions and defaults resolve.
Worker::RequestSettings requestSettings(const HttpRequest& req, const QString& schema, Worker& w) {
    Worker::RequestSettings s;
    s.method = req.method;
    s.path = req.path.mid(QStringLiteral("/rest/v1").size()).toUtf8();
    // A client sends the same headers request after request: their JSON is kept for the next
    // request on this thread.
    thread_local QHash<QByteArray, QByteArray> lastHeaders;
    thread_local QHostAddress lastPeer;
    thread_local QByteArray lastHeadersJson;
    // The peer is compared as well as the headers because its address may be written into the
    // JSON. Anything else that the JSON comes to depend on per request has to join this
    // comparison, or a later request on the thread would get an earlier one's text.
    if (lastHeadersJson.isNull() || req.headers != lastHeaders || req.peer != lastPeer) {
        QJsonObject headers;
        for (auto it = req.headers.cbegin(); it != req.headers.cend(); ++it)
            headers.insert(QString::fromLatin1(it.key()), QString::fromUtf8(it.value()));
        // Rate limits and counters key on the caller's address: a caller names it only through
        // a proxy the server was told to trust; anyone else gets the connection's own.
        if (!isTrustedProxy(req.peer, w.server().settings().trustedProxies)) {
            for (const char* name : {"forwarded", "x-forwarded-for", "x-real-ip",
                                     "cf-connecting-ip", "true-client-ip", "x-client-ip"})
                headers.remove(QLatin1String(name));
            headers.insert(QStringLiteral("x-forwarded-for"), plainAddress(req.peer));
        }
        lastHeadersJson = QJsonDocument(headers).toJson(QJsonDocument::Compact);
        lastHeaders = req.headers;
        lastPeer = req.peer;
    }
    s.headers = lastHeadersJson;
    const QByteArray cookieHeader = req.header("cookie");
    s.cookies = cookieHeader.isEmpty() ? QByteArrayLiteral("{}") : cookiesJson(cookieHeader);
    // The request's schema comes first and so wins when names clash. An extra equal to it is
    // skipped: schema api with the extras public and api gives api, public.
    QStringList path{Builder::quoteIdent(schema)};
    for (const QString& extra : w.server().settings().dbExtraSearchPath)
        if (extra != schema)
            path.append(Builder::quoteIdent(extra));
    s.searchPath = path.join(QStringLiteral(", ")).toUtf8();
    // Checked by text first, so a request without a timezone does not parse the header here. An
    // unknown zone leaves the value empty, because parsePrefer() stores only names the database
    // has.
    if (const QByteArray prefer = req.header("prefer"); prefer.contains("timezone="))
        s.timezone = parsePrefer(prefer, w).timezone.toUtf8();
    return s;
}

} // namespace

// The second argument `true` makes current_setting() return NULL instead of failing when the
// setting was never made. Callers put the statement last in a batch, after the SQL whose functions
// or triggers may set these values, and withResponseSettings() reads the columns in this order.
const PgStatement& RestService::responseSettingsStatement() {
    static const PgStatement s{"select current_setting('response.status', true), "
                               "current_setting('response.headers', true)",
                               {}};
    return s;
}

void RestService::registerRoutes(Server& server) {
    server.addDeferringRoute(QStringLiteral("/rest/v1"), &RestService::handle,
                             &RestService::handleDeferring);
}

// The exposed schemas are set before the watcher starts. A failed start is only logged, because
// handleIn() tries to load the cache itself when a request finds none.
void RestService::start(Server& server) {
    SchemaCache::setExposedSchemas(server.settings().dbSchemas);
    m_watcher = new SchemaWatcher(server.adminConnInfo(), &server);
    QString error;
    if (!m_watcher->start(&error))
        qCWarning(lcRest) << "schema cache not loaded yet:" << error;
}

// Passing no DeferredRead makes each request run to its end here, reads included.
HttpResponse RestService::handle(const HttpRequest& req, const RequestContext& ctx, Worker& w) {
    return handleDeferring(req, ctx, w, nullptr);
}

// Wraps handleIn() with what applies to every kind of request. If `defer` comes back with a finish
// function, the returned response is a placeholder and the real one is what that function builds.
// `defer` must come in with finish unset, since that is how the two cases are told apart.
HttpResponse RestService::handleDeferring(const HttpRequest& req, const RequestContext& ctx,
                                          Worker& w, DeferredRead* defer) {
    const bool isRead = req.method == "GET" || req.method == "HEAD";
    const QStringList exposed = SchemaCache::exposedSchemas();
    // Reads name their schema in Accept-Profile, other methods in Content-Profile. Without one the
    // first exposed schema is used, so the list must not be empty.
    const QByteArray profile = req.header(isRead ? "accept-profile" : "content-profile").trimmed();
    const QString schema = profile.isEmpty() ? exposed.front() : QString::fromUtf8(profile);
    if (!exposed.contains(schema))
        return HttpResponse::restError(406, QStringLiteral("PGRST106"),
                                       QStringLiteral("The schema must be one of the following: ") +
                                           exposed.join(QStringLiteral(", ")));
    // A form-encoded body is read as the JSON object of its fields.
    const QByteArray mediaType = req.header("content-type").split(';').front().trimmed().toLower();
    std::optional<HttpRequest> fromForm;
    if (mediaType == "application/x-www-form-urlencoded") {
        fromForm = req;
        // A repeated field fills a variadic argument of the function called; otherwise the
        // last value counts.
        QSet<QString> variadic;
        // Only a path of the form rpc/name can have variadic arguments. Without a loaded cache
        // none are known here, and a repeated field then keeps its last value.
        const QStringList segments = req.path.mid(QStringLiteral("/rest/v1").size())
                                         .split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (segments.size() == 2 && segments.front() == QLatin1String("rpc"))
            if (const auto cache = SchemaCache::current(schema))
                for (const auto* f : cache->functions(segments.at(1)))
                    for (const auto& a : f->args)
                        if (a.variadic)
                            variadic.insert(a.name);
        QJsonObject fields;
        // '+' is turned into a space before percent-decoding, so an encoded plus survives: "x+y"
        // is read as "x y" and "x%2By" as "x+y". A field without '=' gets an empty value.
        for (const QByteArray& pair : req.body.split('&')) {
            if (pair.isEmpty())
                continue;
            const qsizetype eq = pair.indexOf('=');
            auto decode = [](QByteArray part) {
                return QUrl::fromPercentEncoding(part.replace('+', ' '));
            };
            const QString key = decode(eq < 0 ? pair : pair.left(eq));
            const QString value = eq < 0 ? QString() : decode(pair.mid(eq + 1));
            putArgument(fields, key, value, variadic.contains(key));
        }
        fromForm->body = QJsonDocument(fields).toJson(QJsonDocument::Compact);
        // The header has to follow the body, because handleRpc() chooses how to read the body by
        // its content type. The request settings are built from this copy too, so SQL also sees
        // application/json.
        fromForm->headers.insert("content-type", "application/json");
    }
    const HttpRequest& request = fromForm ? *fromForm : req;
    const Worker::RequestSettings settings = requestSettings(request, schema, w);
    HttpResponse resp = handleIn(request, ctx, w, schema, settings, defer);
    // Holds its own copies of the schema name and the applied preferences, because for a deferred
    // read it runs after this function has returned. The schema name stays empty when only one is
    // exposed, and no Content-Profile is sent then.
    auto finishUp = [profile = exposed.size() > 1 ? schema.toUtf8() : QByteArray(),
                     applied = preferenceApplied(request, schema, w)](HttpResponse resp) {
        // With several schemas the answer names the one it came from.
        if (!profile.isEmpty())
            resp.header("Content-Profile", profile);
        if (resp.status < 400) {
            if (!applied.isEmpty())
                resp.header("Preference-Applied", applied);
        } else if (const QJsonValue code =
                       QJsonDocument::fromJson(resp.body)[QLatin1String("code")];
                   code.isString()) {
            // Which of our checks refused the request, for whatever sits in between.
            resp.header("Proxy-Status", "halvio-backend; error=" + code.toString().toUtf8());
        }
        return resp;
    };
    // finish is set only when handleIn() really put a read off. Requests refused before that, for
    // a bad filter for instance, arrive here with a complete response and take the direct way
    // below.
    if (defer && defer->finish) {
        // Chains the two steps: the results go to the read's own finish first, and its response
        // then gets the common headers. A deferred answer therefore carries the same headers as a
        // direct one.
        defer->finish = [read = std::move(defer->finish), finishUp = std::move(finishUp)](
                            std::vector<PgResult> rs) { return finishUp(read(std::move(rs))); };
        return resp;
    }
    return finishUp(std::move(resp));
}

// Checks path, schema cache, Accept and Prefer in that order, then branches into a function call,
// a read or a write. Everything up to the branch is common to all of them, and each failed check
// returns at once.
HttpResponse RestService::handleIn(const HttpRequest& req, const RequestContext& ctx, Worker& w,
                                   const QString& schema, const Worker::RequestSettings& settings,
                                   DeferredRead* defer) {
    const bool isRead = req.method == "GET" || req.method == "HEAD";
    const QStringList segments =
        req.path.mid(QStringLiteral("/rest/v1").size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Accepted are /name and /rpc/name. "/rpc" alone has one segment and is looked up as a
    // relation of that name.
    if (segments.isEmpty() || segments.size() > 2 ||
        (segments.size() == 2 && segments.front() != QLatin1String("rpc")))
        return HttpResponse::restError(404, QStringLiteral("PGRST125"),
                                       QStringLiteral("Invalid path specified in request URL"));

    std::shared_ptr<const SchemaCache> cache = SchemaCache::current(schema);
    if (!cache) {
        // With no cache at all there is nothing to serve from, so the age limit is 0 here instead
        // of the second used for unknown names. If that brings no cache either, the 503 tells the
        // client it may try again.
        SchemaCache::reloadIfOlder(w.admin(), 0);
        cache = SchemaCache::current(schema);
        if (!cache)
            return HttpResponse::restError(
                503, QStringLiteral("PGRST002"),
                QStringLiteral("Could not query the database for the schema cache. Retrying."));
    }
    const Media media = parseAccept(req.header("accept"));
    if (!media.ok)
        return HttpResponse::restError(406, QStringLiteral("PGRST107"),
                                       QStringLiteral("None of these media types are available: ") +
                                           QString::fromUtf8(req.header("accept")).left(100));
    const Prefer prefer = parsePrefer(req.header("prefer"), w);
    // Tested after the whole header is parsed. Without strict handling the entries are passed over
    // silently and missing from Preference-Applied.
    if (prefer.strict && !prefer.invalid.isEmpty())
        return HttpResponse::restError(
            400, QStringLiteral("PGRST122"),
            QStringLiteral("Invalid preferences given with handling=strict"),
            QString(QStringLiteral("Invalid preferences: ") +
                    prefer.invalid.join(QStringLiteral(", "))));

    if (segments.size() == 2) {
        if (!isRead && req.method != "POST" && req.method != "OPTIONS")
            return HttpResponse::restError(405, QStringLiteral("PGRST101"),
                                           QStringLiteral("Cannot use the %1 method on RPC")
                                               .arg(QString::fromLatin1(req.method.left(16))));
        return handleRpc(req, ctx, w, settings, segments.at(1), cache, media, prefer);
    }

    const QString name = segments.front();
    // This may replace `cache` with a newer snapshot, so the builder further down has to be
    // created after it to see the same catalogue that `rel` belongs to.
    const SchemaCache::Relation* rel = findRelation(cache, name, w);
    if (!rel) {
        const QString near = NameSuggestion::closest(name, cache->relationNames());
        return HttpResponse::restError(
            404, QStringLiteral("PGRST205"),
            QStringLiteral("Could not find the table '%2.%1' in the schema cache")
                .arg(name.left(63), schema),
            QJsonValue::Null,
            near.isEmpty()
                ? QJsonValue(QJsonValue::Null)
                : QJsonValue(
                      QStringLiteral("Perhaps you meant the table '%1.%2'").arg(schema, near)));
    }
    // Answered before the query string is parsed, so malformed filters do not disturb an OPTIONS
    // request.
    if (req.method == "OPTIONS")
        return allowedMethods(*rel);
    RestQuery q;
    QString error;
    if (!q.parse(req.params, {}, &error))
        return parseError(q, error);
    Builder b(*cache);

    if (isRead) {
        // HEAD answers what GET would, headers only.
        if (auto refused = applyRange(req, q))
            return *refused;
        const Builder::Count count = countOf(prefer);
        auto stmt =
            b.read(q, *rel, {.count = count, .stripNulls = media.stripNulls, .csv = media.csv});
        if (!stmt)
            return builderError(b);
        // A planned count makes this three statements, EXPLAIN, read and settings; without a plan
        // there are two. `expected` below takes its value from the complete list.
        std::vector<PgStatement> statements = readStatements(b, *stmt);
        statements.push_back(responseSettingsStatement());
        // Captures what it needs by value, since a deferred read runs it after q, b and req may be
        // gone. The size is captured here because the list itself is moved away when the read is
        // deferred. `rowsApart` is known only after b.read().
        auto answer = [expected = statements.size(), ctx, offset = q.root.offset.value_or(0), media,
                       count, rowsApart = b.rowsApart(),
                       location = contentLocation(name, req.params)](std::vector<PgResult> rs) {
            if (rs.size() != expected || !rs.back().ok())
                return restErrorFromResult(
                    rs.empty() ? PgResult::clientError(QStringLiteral("no result")) : rs.back(),
                    ctx);
            const PgResult responseSettings = takeResponseSettings(rs);
            HttpResponse page = pageResponse(rs.back(), offset, media, totalOf(rs, count),
                                             count == Builder::Count::Exact, rowsApart);
            // Only a page that was really served has a location; a refused range or a failed
            // singular request goes out without it.
            if (page.status < 400)
                page.header("Content-Location", location);
            return withResponseSettings(std::move(page), responseSettings);
        };
        if (defer) {
            *defer = DeferredRead{ctx, std::move(statements), settings, std::move(answer)};
            return HttpResponse{};
        }
        // The direct way runs the same statements and hands them to the same function, so both
        // ways give equal answers. A read changes nothing, so no transaction is kept open.
        return answer(
            w.runAs(ctx, statements,
                    Worker::RunOptions{.readOnly = true, .keepOpen = false, .request = &settings}));
    }

    Builder::WriteOptions wo;
    wo.representation = prefer.ret == QLatin1String("representation");
    // A write's count is the number of rows it changed, so exact, planned and estimated all come
    // down to the same yes or no.
    wo.count = !prefer.count.isEmpty();
    wo.stripNulls = media.stripNulls;
    wo.csv = media.csv;
    // Only a new row has an address to give.
    wo.location = prefer.ret == QLatin1String("headers-only") && req.method == "POST";
    wo.missingDefault = prefer.missingDefault;
    wo.resolution =
        prefer.resolution == QLatin1String("merge-duplicates")    ? Builder::Resolution::Merge
        : prefer.resolution == QLatin1String("ignore-duplicates") ? Builder::Resolution::Ignore
                                                                  : Builder::Resolution::None;
    std::optional<PgStatement> stmt;
    // Update is the starting value and stays for PATCH; POST and DELETE set their own kind. PUT
    // leaves before the body is read here, because handlePut() has its own rules for it.
    Write kind = Write::Update;
    if (req.method == "PUT")
        return handlePut(req, ctx, w, settings, q, *rel, b, wo, prefer, media);
    if (req.method == "POST" || req.method == "PATCH") {
        QJsonParseError pe;
        const QJsonDocument doc = QJsonDocument::fromJson(req.body, &pe);
        if (pe.error != QJsonParseError::NoError || (!doc.isObject() && !doc.isArray()))
            return HttpResponse::restError(400, QStringLiteral("PGRST102"),
                                           QStringLiteral("Empty or invalid json"));
        // `keys` becomes the column list of the statement and `keySets` the distinct key
        // combinations of the rows. A body with an element that is not an object is refused with
        // the same message as one with uneven keys.
        QStringList keys;
        QList<QStringList> keySets;
        if (!bodyKeys(doc, &keys, &keySets))
            return HttpResponse::restError(400, QStringLiteral("PGRST102"),
                                           QStringLiteral("All object keys must match"));
        // Without `columns` every object of an array names the same keys.
        if (!q.columns && keySets.size() > 1)
            return HttpResponse::restError(400, QStringLiteral("PGRST102"),
                                           QStringLiteral("All object keys must match"));
        QStringList absent; // keys of `columns` the body leaves out
        if (q.columns) {
            // The `columns` list takes the place of the body's keys. With columns=a,b,c and a body
            // of {"a":1,"d":2}, absent is b and c, keys is a, b, c, and the row's own set shrinks
            // from a, d to a.
            for (const QString& k : *q.columns)
                if (!keys.contains(k))
                    absent.append(k);
            keys = *q.columns;
            for (QStringList& set : keySets) {
                QStringList kept;
                for (const QString& k : set)
                    if (keys.contains(k))
                        kept.append(k);
                set = kept;
            }
        }
        if (req.method == "POST") {
            kind = Write::Insert;
            stmt = b.insert(q, *rel, req.body.trimmed(), doc.isArray(), keys, keySets, wo);
        } else {
            // An array sets the values of its first object ([] and [{}] set nothing).
            const QByteArray object =
                doc.isObject() ? req.body
                : doc.array().isEmpty()
                    ? QByteArrayLiteral("{}")
                    : QJsonDocument(doc.array().first().toObject()).toJson(QJsonDocument::Compact);
            // An UPDATE without a column to set is not valid SQL, so a PATCH that sets nothing is
            // answered here without touching the database. With `columns` given, keys is that list
            // and not the body's keys.
            if (keys.isEmpty()) {
                HttpResponse empty = wo.representation
                                         ? HttpResponse::rawJson(200, QByteArrayLiteral("[]"))
                                         : HttpResponse::empty(204);
                empty.header("Content-Range", "*/*");
                return empty;
            }
            // With missing=default a column named in `columns` but absent takes its default
            // (a view's own column default first).
            stmt =
                b.update(q, *rel, object, keys, prefer.missingDefault ? absent : QStringList(), wo);
        }
    } else if (req.method == "DELETE") {
        kind = Write::Delete;
        stmt = b.remove(q, *rel, wo);
    } else {
        return HttpResponse::restError(405, QStringLiteral("PGRST117"),
                                       QStringLiteral("Unsupported HTTP method: ") +
                                           QString::fromLatin1(req.method));
    }
    if (!stmt)
        return builderError(b);
    // Insert, update and delete share this last step, where the statement runs, the row count is
    // checked and the transaction is ended.
    return writeResponse(w, ctx, settings, *stmt, prefer, media, kind, rel->name);
}

HALVIO_BACKEND_SERVICE(RestService);

} // namespace halvio::backend
