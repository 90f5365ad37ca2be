/*
 * Keeps a local copy of a table's rows current by combining full REST reads with single realtime
 * changes. start() opens a channel and begins the first read; reload() replaces the list, and
 * onChange() patches it through apply(), which filters, sorts and trims it. While m_loading is
 * set, changes gather in m_pending and reload() replays them once its read ends. Listeners get the
 * whole list from emitRows() and may destroy the stream while they run, which is why a QPointer to
 * it is tested after callbacks and waits.
 */
#include "platform/supabase/realtime_table_stream.h"

#include "platform/supabase/backend_error.h"
#include "platform/supabase/postgrest_filter_builder.h"
#include "platform/supabase/query_encoding.h"
#include "platform/supabase/realtime_client.h"
#include "platform/supabase/supabase_logging.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <optional>
#include <utility>

namespace halvio::supabase {

using namespace Qt::StringLiterals;

namespace {

// Times come as "2026-01-01T10:00:00+00:00" from REST and "2026-01-01 10:00:00+00" from
// realtime; compare them as instants.
std::optional<QDateTime> asTime(const QString& text) {
    // A full date and time has at least 19 characters, so a bare date such as "2026-01-01" is not
    // taken as a time here. The check also makes sure that index 10, written below, exists.
    if (text.size() < 19 || text.at(4) != u'-' || text.at(7) != u'-')
        return std::nullopt;
    QString iso = text;
    iso[10] = u'T';
    // Qt's ISO parser gets an offset with minutes: a trailing "+00" becomes "+00:00". An offset
    // that already has minutes does not match, since its last two digits follow a colon.
    static const QRegularExpression shortOffset(u"([+-]\\d\\d)$"_s);
    iso.replace(shortOffset, u"\\1:00"_s);
    QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// Orders two JSON values for sorting, filtering and key matching, returning a negative number,
// zero or a positive number. It tries numbers, then times, then numeric text, and plain text last.
// A step applies only when both sides fit it, so values that differ in JSON type can still be
// equal.
int compareValues(const QJsonValue& a, const QJsonValue& b) {
    if (a.isNull() || a.isUndefined())
        return (b.isNull() || b.isUndefined()) ? 0 : 1; // nulls last
    if (b.isNull() || b.isUndefined())
        return -1;
    if (a.isDouble() && b.isDouble())
        return a.toDouble() < b.toDouble() ? -1 : (a.toDouble() > b.toDouble() ? 1 : 0);
    const QString ta = QueryEncoding::valueText(a);
    const QString tb = QueryEncoding::valueText(b);
    const auto da = asTime(ta);
    const auto db = asTime(tb);
    if (da && db)
        return *da < *db ? -1 : (*da > *db ? 1 : 0);
    bool okA = false;
    // As numbers, the texts 9 and 10 compare as 9 < 10; as plain text "10" would come first.
    bool okB = false;
    const double na = ta.toDouble(&okA);
    const double nb = tb.toDouble(&okB);
    if (okA && okB)
        return na < nb ? -1 : (na > nb ? 1 : 0);
    return ta.compare(tb);
}

} // namespace

RealtimeTableStream::RealtimeTableStream(QPointer<HttpTransport> transport, QString restUrl,
                                         QString schema, QString table, QStringList primaryKey,
                                         std::optional<SupabaseStreamBuilder::Filter> filter,
                                         QString orderColumn, bool ascending,
                                         std::optional<qint64> limit,
                                         QPointer<RealtimeClient> realtime, QObject* parent)
    : QObject(parent)
    , m_transport(std::move(transport))
    , m_restUrl(std::move(restUrl))
    , m_schema(std::move(schema))
    , m_table(std::move(table))
    , m_primaryKey(std::move(primaryKey))
    , m_filter(std::move(filter))
    , m_orderColumn(std::move(orderColumn))
    , m_ascending(ascending)
    , m_limit(limit)
    , m_realtime(std::move(realtime)) {}

// The client owns the channel until removeChannel(), so without this call the channel would
// outlive the stream. Either pointer may already be null if its object went first.
RealtimeTableStream::~RealtimeTableStream() {
    if (m_realtime && m_channel)
        m_realtime->removeChannel(m_channel);
}

void RealtimeTableStream::setCallbacks(std::function<void(const QJsonArray&)> onData,
                                       std::function<void(const BackendError&)> onError) {
    m_onData = std::move(onData);
    m_onError = std::move(onError);
}

void RealtimeTableStream::start() {
    // Without a realtime client the stream is a single read with no changes after it.
    if (!m_realtime) {
        reload();
        return;
    }
    // The random part gives each stream a channel of its own, even when several watch the same
    // table.
    const QString name =
        m_schema + u':' + m_table + u':' + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_channel = m_realtime->channel(name);
    PostgresChangeFilter changes;
    changes.schema = m_schema;
    changes.table = m_table;
    // The filter is written as column=op.value, for example id=eq.7; for "in" the value is put in
    // parentheses.
    if (m_filter) {
        const QString value = m_filter->op == u"in"
                                  ? u'(' + QueryEncoding::valueText(m_filter->value) + u')'
                                  : QueryEncoding::valueText(m_filter->value);
        changes.filter = m_filter->column + u'=' + m_filter->op + u'.' + value;
    }
    // The callbacks are held by the channel, so they capture a guarded pointer and do nothing once
    // the stream is gone.
    QPointer<RealtimeTableStream> self(this);
    m_channel->onPostgresChanges(changes, [self](const PostgresChangePayload& change) {
        if (self)
            self->onChange(change);
    });
    m_channel->subscribe([self](RealtimeSubscribeStatus status, const QString& error) {
        if (!self)
            return;
        if (status == RealtimeSubscribeStatus::Subscribed) {
            // First join, or back after an error or a reconnect: read the rows again so
            // nothing missed in between stays missing.
            self->reload();
        } else if (status == RealtimeSubscribeStatus::ChannelError) {
            qCDebug(lcRealtime) << "table stream channel error, waiting for the rejoin:" << error;
        }
    });
    // The first rows never wait for the realtime connection; the join reads once more, for a
    // change made before it.
    reload();
}

QCoro::Task<> RealtimeTableStream::reload() {
    // One read at a time: one asked for meanwhile follows it, so the changes kept during each
    // read are replayed on top of its own rows.
    if (m_loading) {
        // However many calls come in during a read, they lead to one further read.
        m_reloadPending = true;
        co_return;
    }
    QPointer<RealtimeTableStream> self(this);
    const Generation::Ticket generation = m_generation.next();
    PostgrestFilterBuilder query(m_transport, m_restUrl, m_table, m_schema, "GET");
    // The read ends with the stream: a screen that closes its stream leaves no read behind.
    query.owner(this);
    query.select(u"*"_s);
    if (m_filter) {
        if (m_filter->op == u"in")
            query.in(m_filter->column, m_filter->value.toArray());
        else
            query.filter(m_filter->column, m_filter->op, m_filter->value);
    }
    if (!m_orderColumn.isEmpty())
        query.order(m_orderColumn, OrderOptions{.ascending = m_ascending});
    if (m_limit)
        query.limit(*m_limit);
    // Set before the wait, so that changes and further calls arriving during it are kept back.
    m_loading = true;
    std::optional<BackendError> failure;
    bool unchanged = false;
    try {
        const PostgrestResponse response = co_await query.execute();
        // The stream may have been destroyed during the wait, so no member may be touched before
        // this test.
        if (!self || !generation.isCurrent())
            co_return;
        // Noted before the members are overwritten. On the first read hadRows is false, so even an
        // empty table is reported to the listener once.
        const bool hadRows = m_loaded;
        const QJsonArray shown = m_rows;
        m_rows = response.data.toArray();
        m_loaded = true;
        unchanged = hadRows && m_rows == shown;
    } catch (const BackendError& error) {
        // A failed read leaves m_rows and m_loaded as they were, so rows shown earlier stay.
        if (!self || !generation.isCurrent())
            co_return;
        failure = error;
    }
    m_loading = false;
    // Changes that came in meanwhile go on top (a change the read already holds is applied
    // again, which leaves it as it is). Without any rows yet they are dropped: the next read
    // holds them.
    const QList<PostgresChangePayload> pending = std::exchange(m_pending, {});
    // Measured before the replay, which may shrink the list. With a limit of 10, a read of 10 rows
    // and one replayed delete leave 9, and the list is read again to fill the gap.
    const bool wasFull = m_limit && m_rows.size() >= *m_limit;
    if (m_loaded) {
        for (const PostgresChangePayload& change : pending)
            apply(change);
    }
    // Taken into a local and cleared before the callbacks run, because the stream may be gone
    // after them.
    const bool again = std::exchange(m_reloadPending, false);
    if (failure) {
        qCDebug(lcRealtime) << "table stream read failed:" << failure->status << failure->code;
        // The kept changes were applied to the older rows, so the listener gets that list before
        // the error.
        if (m_loaded && !pending.isEmpty())
            emitRows();
        if (m_onError)
            m_onError(*failure);
        // A failed read is repeated here only if another one was asked for while it ran.
        if (self && again)
            reload();
        co_return;
    }
    // The join's read of rows already shown says nothing: listeners work on every list.
    if (!unchanged || !pending.isEmpty())
        emitRows();
    // A row left the full page: the next one is on the server only.
    if (self && (again || (wasFull && m_rows.size() < *m_limit)))
        reload();
}

void RealtimeTableStream::onChange(const PostgresChangePayload& change) {
    if (m_loading) {
        m_pending.append(change);
        return;
    }
    if (!m_loaded)
        return; // the first read brings the current rows
    // Must be taken before apply(). With a limit of 3, a delete takes a full list from 3 rows to 2
    // and causes a read; a list that already had 2 rows held everything the read returned, so it
    // causes none.
    const bool wasFull = m_limit && m_rows.size() >= *m_limit;
    if (!apply(change))
        return;
    // The listener called by emitRows() may delete this stream.
    QPointer<RealtimeTableStream> self(this);
    emitRows();
    if (self && wasFull && m_rows.size() < *m_limit) {
        // A row left a full page: the next one is on the server only.
        reload();
    }
}

bool RealtimeTableStream::samePrimaryKey(const QJsonObject& a, const QJsonObject& b) const {
    // Each key column must be present in both rows. With no key columns nothing matches; otherwise
    // every row would match the first one in the list.
    for (const QString& key : m_primaryKey) {
        if (!a.contains(key) || !b.contains(key) || compareValues(a.value(key), b.value(key)) != 0)
            return false;
    }
    return !m_primaryKey.isEmpty();
}

bool RealtimeTableStream::matchesFilter(const QJsonObject& row) const {
    if (!m_filter)
        return true;
    const QJsonValue value = row.value(m_filter->column);
    const QString& op = m_filter->op;
    // An empty candidate list matches no row.
    if (op == u"in") {
        for (const QJsonValue& candidate : m_filter->value.toArray()) {
            if (compareValues(value, candidate) == 0)
                return true;
        }
        return false;
    }
    const int cmp = compareValues(value, m_filter->value);
    if (op == u"eq")
        return cmp == 0;
    if (op == u"neq")
        return cmp != 0;
    if (op == u"lt")
        return cmp < 0;
    if (op == u"lte")
        return cmp <= 0;
    if (op == u"gt")
        return cmp > 0;
    if (op == u"gte")
        return cmp >= 0;
    // An operator not handled above does not exclude the row.
    return true;
}

void RealtimeTableStream::sortAndLimit() {
    if (!m_orderColumn.isEmpty()) {
        QList<QJsonObject> rows;
        rows.reserve(m_rows.size());
        for (const QJsonValue& row : std::as_const(m_rows))
            rows.append(row.toObject());
        // The sort is stable, so rows with equal order values keep their places and a newly
        // appended one goes after them. Descending order swaps the test, which puts nulls first
        // instead of last.
        std::stable_sort(
            rows.begin(), rows.end(), [this](const QJsonObject& a, const QJsonObject& b) {
                const int cmp = compareValues(a.value(m_orderColumn), b.value(m_orderColumn));
                return m_ascending ? cmp < 0 : cmp > 0;
            });
        QJsonArray sorted;
        for (const QJsonObject& row : std::as_const(rows))
            sorted.append(row);
        m_rows = sorted;
    }
    if (m_limit) {
        // Trimming follows sorting, so the rows that sort last drop out: with a limit of 3, values
        // 1, 2, 3 and a new 0 become 0, 1, 2.
        while (m_rows.size() > *m_limit)
            m_rows.removeLast();
    }
}

bool RealtimeTableStream::apply(const PostgresChangePayload& change) {
    // A delete is matched by its old record, the other kinds by the new one.
    const QJsonObject& key =
        change.eventType == PostgresChangeEvent::Delete ? change.oldRecord : change.newRecord;
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (samePrimaryKey(m_rows.at(i).toObject(), key)) {
            index = i;
            break;
        }
    }
    switch (change.eventType) {
    case PostgresChangeEvent::Insert:
    case PostgresChangeEvent::Update:
        // Insert and update are treated alike: a matching row replaces the one held or is
        // appended. So an insert seen twice adds no second row, and an update that brings a row
        // into the filter adds it.
        if (matchesFilter(change.newRecord)) {
            if (index >= 0)
                m_rows.replace(index, change.newRecord);
            else
                m_rows.append(change.newRecord);
        } else if (index >= 0) {
            // The update moved the row out of the filter, so it leaves the list as if deleted.
            m_rows.removeAt(index);
        } else {
            return false;
        }
        break;
    case PostgresChangeEvent::Delete:
        if (index < 0)
            return false;
        m_rows.removeAt(index);
        break;
    case PostgresChangeEvent::All:
        return false;
    }
    sortAndLimit();
    return true;
}

void RealtimeTableStream::emitRows() {
    if (m_onData)
        m_onData(m_rows);
}

} // namespace halvio::supabase
