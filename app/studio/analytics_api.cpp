/*
 * Gathers one user's figures for a period from tables and named queries and turns them into a
 * single snapshot for display. A load fixes the user and the period's bounds once, then reads the
 * daily rows first, because whether any exist decides which fallback reads are needed. Most reads
 * have a chain of weaker sources behind them and answer with zero or an empty list when the last
 * one fails; the daily read also reports its error text. The raw answers collect in an Inputs
 * value, and assemble alone decides which source wins for each figure. Two smaller entry points
 * repair and read the follower history.
 */
#include "app/studio/analytics_api.h"

#include "app/core/api_calls.h"
#include "app/studio/analytics_rules.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

Q_LOGGING_CATEGORY(lcAnalytics, "halvio.studio.analytics")

const QString kDailyMetrics = u"user_daily_metrics"_s;
const QString kContentPerformance = u"content_performance"_s;
const QString kPosts = u"posts"_s;
const QString kProfiles = u"profiles"_s;
const QString kEventCount = u"get_analytics_event_count"_s;
const QString kDailyCounts = u"get_analytics_daily_counts"_s;
const QString kFollowersNet = u"get_analytics_followers_net"_s;
const QString kFollowersNetDaily = u"get_analytics_followers_net_daily"_s;
const QString kBackfill = u"backfill_follow_events"_s;
const QString kAudience = u"get_analytics_audience"_s;
const QString kActiveHours = u"get_analytics_active_hours"_s;
const QString kActiveWeekdays = u"get_analytics_active_weekdays"_s;
const QString kTraffic = u"get_analytics_traffic_sources"_s;
const QString kTopContent = u"get_analytics_top_content"_s;

// The order is a contract: index 0 to 3 must match the fields of Totals (views, likes, comments,
// shares) and the four lists handed to seriesFromDailyCounts. Reordering here would silently swap
// figures.
const QStringList kSources{u"views"_s, u"likes"_s, u"comments"_s, u"shares"_s};

// Lenient by design: a value that is no array gives an empty list, and elements that are not
// objects are dropped, so [{"cnt":1}, 5, null] gives one row. Readers that must tell a bad answer
// from an empty one go through readRows instead.
QList<QJsonObject> rowsOf(const QJsonValue& data) {
    QList<QJsonObject> rows;
    if (!data.isArray())
        return rows;
    for (const QJsonValue& row : data.toArray())
        if (row.isObject())
            rows.append(row.toObject());
    return rows;
}

// Prefers the backend's own message, and falls back to what() when that message is empty or the
// exception is of another kind.
QString errorTextOf(const std::exception& e) {
    if (const auto* b = dynamic_cast<const supabase::BackendError*>(&e))
        return b->message.isEmpty() ? QString::fromUtf8(b->what()) : b->message;
    return QString::fromUtf8(e.what());
}

} // namespace

AnalyticsApi::AnalyticsApi(supabase::SupabaseClient& client)
    : m_client(client)
    , m_requests(client)
    , m_timeZone(QString::fromUtf8(QTimeZone::systemTimeZoneId())) {
    // The zone name goes out as p_time_zone with every query that groups by day, hour or weekday,
    // so it must not be empty.
    if (m_timeZone.isEmpty())
        m_timeZone = u"UTC"_s;
}

// An empty result means there is no user to load for; the public loads check it before they send
// anything.
std::optional<QString> AnalyticsApi::currentUserId() const {
    return api::canonicalUserId(m_client);
}

// Prepares three forms of the same period, since the sources compare differently: day texts for
// day columns (both ends included), exact instants for the event queries, and whole local days for
// the creation time of posts.
AnalyticsApi::Bounds AnalyticsApi::boundsOf(const QString& me,
                                            const AnalyticsPeriod& period) const {
    Bounds b;
    b.me = me;
    b.firstDay = AnalyticsRules::dayText(period.start);
    b.lastDay = AnalyticsRules::dayText(period.end);
    b.from = AnalyticsRules::instantText(period.start);
    b.to = AnalyticsRules::instantText(period.end, period.endsAtDayEnd);
    const QDate first = period.start.toLocalTime().date();
    const QDate last = period.end.toLocalTime().date();
    // The last day is covered by an exclusive bound at the start of the day after it. A period
    // from 3 to 5 May gives created_at >= 3 May 00:00 and < 6 May 00:00 local time, so a post from
    // late on 5 May still counts. startOfDay also copes with days on which a clock change skips
    // midnight.
    b.dayStart = AnalyticsRules::instantText(first.startOfDay());
    b.dayAfter = AnalyticsRules::instantText(last.addDays(1).startOfDay());
    return b;
}

// Gives a fresh argument set on each call. The callers then add their own source or method to it,
// and add changes the object in place, so one shared set would gather the arguments of several
// calls.
supabase::RpcArguments AnalyticsApi::windowArgs(const Bounds& b) const {
    return supabase::RpcArguments()
        .add(u"p_user_id"_s, b.me)
        .add(u"p_from"_s, b.from)
        .add(u"p_to"_s, b.to);
}

// ---- Named queries ----

QCoro::Task<QList<QJsonObject>> AnalyticsApi::_tryExec(QString name, supabase::RpcArguments args) {
    // A failed call and a call without rows look the same to the caller: both give an empty list,
    // and the reason goes to the debug log only. This lets the fallback chains move on without
    // handling errors. Anything thrown that is not a std::exception still passes through.
    try {
        auto call = m_requests->rpc(name, args);
        const auto answer = co_await call;
        co_return rowsOf(answer.data);
    } catch (const std::exception& e) {
        qCDebug(lcAnalytics) << name << "gave nothing:" << errorTextOf(e);
    }
    co_return QList<QJsonObject>{};
}

QCoro::Task<QList<QJsonObject>> AnalyticsApi::_tryExecAny(QString name,
                                                          QList<supabase::RpcArguments> calls) {
    // The calls run one after another, and the first that yields a row ends the search, so the
    // list must be sorted by preference. Being a by-value parameter, the list lives in the
    // coroutine frame and the loop's references stay valid across each wait.
    for (const supabase::RpcArguments& args : calls) {
        const QList<QJsonObject> rows = co_await _tryExec(name, args);
        if (!rows.isEmpty())
            co_return rows;
    }
    co_return QList<QJsonObject>{};
}

QCoro::Task<qint64> AnalyticsApi::_countFromQuery(QString name, supabase::RpcArguments args) {
    const QList<supabase::RpcArguments> calls{args};
    const QList<QJsonObject> rows = co_await _tryExecAny(name, calls);
    if (rows.isEmpty())
        co_return 0;
    const QJsonObject& row = rows.first();
    // The count may come under either of two column names. A cnt of 0 is an answer and is
    // returned; only a missing or null cnt leads to count.
    const QJsonValue cnt = row.value(u"cnt"_s);
    if (!cnt.isUndefined() && !cnt.isNull())
        co_return AnalyticsRules::toInt(cnt);
    co_return AnalyticsRules::toInt(row.value(u"count"_s));
}

// ---- Plain reads ----

QCoro::Task<QList<QJsonObject>> AnalyticsApi::readRows(supabase::PostgrestFilterBuilder query) {
    const auto answer = co_await query;
    // Throwing here keeps a malformed answer apart from a valid empty list. rowsOf would turn both
    // into no rows, and the callers' catch blocks could not treat the first as a failed read.
    if (!answer.data.isArray())
        throw std::invalid_argument("not a list of rows");
    co_return rowsOf(answer.data);
}

QCoro::Task<std::pair<QList<QJsonObject>, std::optional<QString>>>
AnalyticsApi::readDaily(Bounds b) {
    using Result = std::pair<QList<QJsonObject>, std::optional<QString>>;
    // A failure is returned as text beside an empty list instead of being thrown. The load then
    // continues with the fallback sources as if the period had no daily rows, and the snapshot
    // still carries the error.
    try {
        auto query = m_requests->from(kDailyMetrics)
                         .select(u"day, views, likes, comments, followers_gained, followers_lost"_s)
                         .eq(u"user_id"_s, b.me)
                         .gte(u"day"_s, b.firstDay)
                         .lte(u"day"_s, b.lastDay)
                         .order(u"day"_s, {.ascending = true});
        QList<QJsonObject> rows = co_await readRows(query);
        co_return Result{rows, std::nullopt};
    } catch (const std::exception& e) {
        co_return Result{{}, errorTextOf(e)};
    }
}

// Last resort for the totals: sums the counters stored on posts created within the period. These
// are the counters as they stand at the time of the read, so a post from before the period adds
// nothing, even if it was viewed during it.
QCoro::Task<AnalyticsApi::Totals> AnalyticsApi::postCounterTotals(Bounds b) {
    try {
        auto query = m_requests->from(kPosts)
                         .select(u"views_count,likes_count,comments_count,shares_count"_s)
                         .eq(u"user_id"_s, b.me)
                         .gte(u"created_at"_s, b.dayStart)
                         .lt(u"created_at"_s, b.dayAfter);
        const QList<QJsonObject> rows = co_await readRows(query);
        co_return Totals{AnalyticsRules::sumColumn(rows, u"views_count"_s),
                         AnalyticsRules::sumColumn(rows, u"likes_count"_s),
                         AnalyticsRules::sumColumn(rows, u"comments_count"_s),
                         AnalyticsRules::sumColumn(rows, u"shares_count"_s)};
    } catch (const std::exception&) {
    }
    co_return Totals{};
}

QCoro::Task<AnalyticsApi::Totals> AnalyticsApi::_loadTotalsFromContent(Bounds b) {
    try {
        auto query = m_requests->from(kContentPerformance)
                         .select(u"views, likes, comments, shares"_s)
                         .eq(u"user_id"_s, b.me)
                         .gte(u"date"_s, b.firstDay)
                         .lte(u"date"_s, b.lastDay);
        const QList<QJsonObject> rows = co_await readRows(query);
        // Having rows is what counts, not their sums: rows that add up to zero are returned as
        // zeros. An empty list or a failed read goes on to the post counters.
        if (!rows.isEmpty())
            co_return Totals{AnalyticsRules::sumColumn(rows, u"views"_s),
                             AnalyticsRules::sumColumn(rows, u"likes"_s),
                             AnalyticsRules::sumColumn(rows, u"comments"_s),
                             AnalyticsRules::sumColumn(rows, u"shares"_s)};
    } catch (const std::exception&) {
    }
    co_return co_await postCounterTotals(b);
}

QCoro::Task<AnalyticsApi::Totals> AnalyticsApi::_loadInteractionTotals(Bounds b) {
    std::array<qint64, 4> counts{};
    for (int i = 0; i < 4; ++i) {
        supabase::RpcArguments args = windowArgs(b);
        // Position i in kSources becomes position i in counts, which is then read back as views,
        // likes, comments, shares.
        args.add(u"p_source"_s, kSources[i]);
        counts[std::size_t(i)] = co_await _countFromQuery(kEventCount, args);
    }
    // The post counters step in only when all four counts are zero, which is also what four failed
    // calls give. With {0, 3, 0, 0} the counts are kept as they are, so the two sources are never
    // mixed within one result.
    if (counts == std::array<qint64, 4>{})
        co_return co_await postCounterTotals(b);
    co_return Totals{counts[0], counts[1], counts[2], counts[3]};
}

QCoro::Task<qint64> AnalyticsApi::_loadFollowersNetFallback(Bounds b) {
    QList<supabase::RpcArguments> calls;
    // Ways of working out the net change, in order of preference. The first to return a row
    // decides the figure, even when that row holds 0.
    for (const QString& method : {u"events"_s, u"followers_unfollowed"_s, u"followers_deleted"_s,
                                  u"follows_created"_s, u"followers_created"_s}) {
        supabase::RpcArguments args = windowArgs(b);
        args.add(u"p_method"_s, method);
        calls.append(args);
    }
    const QList<QJsonObject> rows = co_await _tryExecAny(kFollowersNet, calls);
    if (rows.isEmpty())
        co_return 0;
    const QJsonValue cnt = rows.first().value(u"cnt"_s);
    co_return AnalyticsRules::toInt(
        cnt.isUndefined() || cnt.isNull() ? rows.first().value(u"count"_s) : cnt);
}

QCoro::Task<qint64> AnalyticsApi::_loadFollowersTotal(Bounds b) {
    try {
        auto query =
            m_requests->from(kProfiles).select(u"followers_count"_s).eq(u"id"_s, b.me).limit(1);
        const QList<QJsonObject> rows = co_await readRows(query);
        if (!rows.isEmpty() && rows.first().value(u"followers_count"_s).isDouble())
            co_return qint64(rows.first().value(u"followers_count"_s).toDouble());
    } catch (const std::exception&) {
    }
    co_return 0;
}

// Needed only when daily rows exist, because those rows are read without a shares column. Without
// daily rows the shares come with the content totals.
QCoro::Task<qint64> AnalyticsApi::_loadShares(Bounds b) {
    try {
        auto query = m_requests->from(kPosts)
                         .select(u"shares_count"_s)
                         .eq(u"user_id"_s, b.me)
                         .gte(u"created_at"_s, b.dayStart)
                         .lt(u"created_at"_s, b.dayAfter);
        const QList<QJsonObject> rows = co_await readRows(query);
        qint64 sum = 0;
        for (const QJsonObject& row : rows) {
            // A missing or null counter is skipped, so 4, null, 3 adds up to 7, while 4 followed
            // by the text "3" discards the partial sum and gives 0.
            const QJsonValue v = row.value(u"shares_count"_s);
            if (v.isUndefined() || v.isNull())
                continue;
            if (!v.isDouble())
                co_return 0; // a value that is not a number fails the read
            sum += qint64(v.toDouble());
        }
        co_return sum;
    } catch (const std::exception&) {
    }
    co_return 0;
}

QCoro::Task<std::optional<QList<QJsonObject>>> AnalyticsApi::previousRows(Bounds b, QString first,
                                                                          QString last) {
    // The result keeps two cases apart: an empty list means the earlier period had no rows and is
    // compared as zero, whereas nullopt means the read failed and no comparison is made.
    try {
        auto query = m_requests->from(kDailyMetrics)
                         .select(u"views,likes,comments,followers_gained,followers_lost"_s)
                         .eq(u"user_id"_s, b.me)
                         .gte(u"day"_s, first)
                         .lte(u"day"_s, last);
        QList<QJsonObject> rows = co_await readRows(query);
        co_return rows;
    } catch (const std::exception&) {
    }
    co_return std::nullopt;
}

// Builds the chart without daily rows from three sources in turn: content rows, then event counts
// per day, then the views of posts created in the period. Each is tried only when the one before
// gave nothing usable, and an empty bundle is the final answer.
QCoro::Task<SeriesBundle> AnalyticsApi::_loadSeriesFallback(Bounds b) {
    try {
        auto query =
            m_requests->from(kContentPerformance)
                .select(u"date, views, likes, comments, shares, followers_gained, followers_lost"_s)
                .eq(u"user_id"_s, b.me)
                .gte(u"date"_s, b.firstDay)
                .lte(u"date"_s, b.lastDay);
        const QList<QJsonObject> rows = co_await readRows(query);
        if (!rows.isEmpty())
            co_return AnalyticsRules::seriesFromContentRows(rows);
    } catch (const std::exception&) {
    }
    std::array<QList<QJsonObject>, 4> counts;
    for (int i = 0; i < 4; ++i) {
        // Not windowArgs, because this query takes day texts as its bounds, together with the zone
        // that says where a day begins.
        const supabase::RpcArguments args = supabase::RpcArguments()
                                                .add(u"p_user_id"_s, b.me)
                                                .add(u"p_from"_s, b.firstDay)
                                                .add(u"p_to"_s, b.lastDay)
                                                .add(u"p_source"_s, kSources[i])
                                                .add(u"p_time_zone"_s, m_timeZone);
        const QList<supabase::RpcArguments> calls{args};
        counts[std::size_t(i)] = co_await _tryExecAny(kDailyCounts, calls);
    }
    // All four lists are judged together, so one source without rows does not by itself discard
    // the others at this point.
    if (const auto fromCounts = AnalyticsRules::seriesFromDailyCounts(counts))
        co_return *fromCounts;
    try {
        auto query = m_requests->from(kPosts)
                         .select(u"created_at, views_count"_s)
                         .eq(u"user_id"_s, b.me)
                         .gte(u"created_at"_s, b.dayStart)
                         .lt(u"created_at"_s, b.dayAfter);
        const QList<QJsonObject> rows = co_await readRows(query);
        co_return AnalyticsRules::seriesFromPostViews(rows);
    } catch (const std::exception&) {
    }
    co_return SeriesBundle{};
}

QCoro::Task<std::array<QList<QJsonObject>, 3>> AnalyticsApi::_loadAudience(Bounds b) {
    std::array<QList<QJsonObject>, 3> out;
    // The position carries the meaning from here on: assemble reads 0 as gender, 1 as age and 2 as
    // country, and picks the palette accordingly.
    const QString dimensions[] = {u"gender"_s, u"age"_s, u"country"_s};
    for (int d = 0; d < 3; ++d) {
        // Each dimension runs its own search, so gender may come from one source and country from
        // another. With six sources for each of three dimensions, a user without any audience data
        // costs 18 calls, made one at a time.
        QList<supabase::RpcArguments> calls;
        for (const QString& source :
             {u"view_columns"_s, u"views"_s, u"likes"_s, u"comments"_s, u"shares"_s, u"all"_s}) {
            supabase::RpcArguments args = windowArgs(b);
            args.add(u"p_dimension"_s, dimensions[d]).add(u"p_source"_s, source);
            calls.append(args);
        }
        out[std::size_t(d)] = co_await _tryExecAny(kAudience, calls);
    }
    co_return out;
}

QCoro::Task<std::pair<std::array<qint64, 24>, std::array<qint64, 7>>>
AnalyticsApi::_loadActiveTimes(Bounds b) {
    const auto callsOf = [this, &b] {
        QList<supabase::RpcArguments> calls;
        for (const QString& source :
             {u"views"_s, u"likes"_s, u"comments"_s, u"shares"_s, u"all"_s}) {
            supabase::RpcArguments args = windowArgs(b);
            args.add(u"p_source"_s, source).add(u"p_time_zone"_s, m_timeZone);
            calls.append(args);
        }
        return calls;
    };
    // One list serves both searches, but each stops at its own first source with rows, so the
    // hours and the weekdays may rest on different kinds of events.
    const QList<supabase::RpcArguments> calls = callsOf();
    const QList<QJsonObject> hours = co_await _tryExecAny(kActiveHours, calls);
    const QList<QJsonObject> days = co_await _tryExecAny(kActiveWeekdays, calls);
    co_return std::pair{AnalyticsRules::slots<24>(hours, u"hr"_s),
                        AnalyticsRules::slots<7>(days, u"dow"_s)};
}

QCoro::Task<QList<QJsonObject>> AnalyticsApi::_loadTrafficSources(Bounds b) {
    const QList<supabase::RpcArguments> calls{windowArgs(b)};
    co_return co_await _tryExecAny(kTraffic, calls);
}

QCoro::Task<QList<ContentPerformanceItem>> AnalyticsApi::_loadTopContent(Bounds b) {
    try {
        auto query = m_requests->from(kContentPerformance)
                         .select(u"content_id, title, thumbnail_url, views, likes, comments, "
                                 u"shares, date, followers_gained"_s)
                         .eq(u"user_id"_s, b.me)
                         .gte(u"date"_s, b.firstDay)
                         .lte(u"date"_s, b.lastDay);
        const QList<QJsonObject> rows = co_await readRows(query);
        // The table can hold several rows for one content item, one for each date, so they are
        // grouped before being mapped to list items.
        const QList<QJsonObject> grouped = AnalyticsRules::groupContentPerformance(rows);
        if (!grouped.isEmpty())
            co_return AnalyticsRules::mapContentRows(grouped);
    } catch (const std::exception&) {
    }
    const supabase::RpcArguments args = supabase::RpcArguments()
                                            .add(u"p_user_id"_s, b.me)
                                            .add(u"p_from"_s, b.firstDay)
                                            .add(u"p_to"_s, b.lastDay)
                                            .add(u"p_time_zone"_s, m_timeZone);
    // Second choice, a named query over the same days. A failure shows up as an empty list here,
    // which leads on to the posts.
    const QList<QJsonObject> merged = co_await _tryExec(kTopContent, args);
    if (!merged.isEmpty())
        co_return AnalyticsRules::mapContentRows(merged);
    QList<ContentPerformanceItem> items;
    try {
        auto query = m_requests->from(kPosts)
                         .select(u"id, title, thumbnail_url, created_at, views_count, "
                                 u"likes_count, comments_count, shares_count"_s)
                         .eq(u"user_id"_s, b.me)
                         .gte(u"created_at"_s, b.dayStart)
                         .lt(u"created_at"_s, b.dayAfter)
                         .order(u"views_count"_s, {.ascending = false})
                         .limit(20);
        const QList<QJsonObject> rows = co_await readRows(query);
        // The list is declared outside the try block so that a row that fails to convert can be
        // handled as a failed read: the catch clears what was already added, and no partial list
        // is returned.
        for (const QJsonObject& row : rows)
            items.append(AnalyticsRules::itemFromPostRow(row));
    } catch (const std::exception&) {
        items.clear();
    }
    co_return items;
}

// ---- The load ----

QCoro::Task<std::optional<AnalyticsSnapshot>> AnalyticsApi::_loadAnalytics(AnalyticsPeriod period,
                                                                           bool inOrder) {
    // An empty callback means no early snapshot is handed out; the caller gets only the finished
    // one.
    const BeforeContent none;
    co_return co_await _loadAnalytics(period, inOrder, none);
}

QCoro::Task<std::optional<AnalyticsSnapshot>>
AnalyticsApi::_loadAnalytics(AnalyticsPeriod period, bool inOrder, BeforeContent beforeContent) {
    const std::optional<QString> me = currentUserId();
    if (!me)
        co_return std::nullopt;
    // Computed once and passed to each read by value, so that all of them cover the same user and
    // the same window, and each task owns its copy while suspended.
    const Bounds b = boundsOf(*me, period);
    const auto [prevFirst, prevLast] = AnalyticsRules::previousDays(period);
    Inputs in;
    // The sequential form: each read starts after the previous one has ended. At most one task is
    // in flight, so an exception may leave at once, without the collecting of failures that the
    // concurrent form needs.
    if (inOrder) {
        auto daily = co_await readDaily(b);
        in.daily = daily.first;
        in.dailyError = daily.second;
        const bool rows = !in.daily.isEmpty();
        if (!rows)
            in.contentTotals = co_await _loadTotalsFromContent(b);
        in.interactions = co_await _loadInteractionTotals(b);
        const qint64 net = AnalyticsRules::sumColumn(in.daily, u"followers_gained"_s) -
                           AnalyticsRules::sumColumn(in.daily, u"followers_lost"_s);
        // The fallback is asked for when the daily rows cannot tell: there are none, or gains and
        // losses cancel out. Gained 5 and lost 5 gives 0 and triggers it; gained 5 and lost 2
        // gives 3 and saves the calls. The concurrent branch must follow the same condition.
        if (!rows || net == 0)
            in.netFallback = co_await _loadFollowersNetFallback(b);
        if (!rows)
            in.fallbackSeries = co_await _loadSeriesFallback(b);
        in.followersTotal = co_await _loadFollowersTotal(b);
        if (rows)
            in.periodShares = co_await _loadShares(b);
        in.previousRows = co_await previousRows(b, prevFirst, prevLast);
        in.audience = co_await _loadAudience(b);
        const auto times = co_await _loadActiveTimes(b);
        in.hours = times.first;
        in.weekdays = times.second;
        in.trafficRows = co_await _loadTrafficSources(b);
        if (beforeContent)
            beforeContent(assemble(in));
        in.content = co_await _loadTopContent(b);
        co_return assemble(in);
    }
    // Started at once (tasks run eagerly up to their first wait), awaited in turn.
    auto dailyTask = readDaily(b);
    auto interactionsTask = _loadInteractionTotals(b);
    auto followersTask = _loadFollowersTotal(b);
    auto previousTask = previousRows(b, prevFirst, prevLast);
    auto audienceTask = _loadAudience(b);
    auto timesTask = _loadActiveTimes(b);
    auto trafficTask = _loadTrafficSources(b);
    auto contentTask = _loadTopContent(b);
    // Every started task is awaited before this returns, also when one ends in a
    // cancellation (this API going): none may outlive its frame.
    std::exception_ptr failure;
    // Keeps the first failure only. Later ones are often consequences of it, and just one can be
    // rethrown at the end.
    const auto keep = [&failure](std::exception_ptr caught) {
        if (!failure)
            failure = caught;
    };
    try {
        auto daily = co_await dailyTask;
        in.daily = daily.first;
        in.dailyError = daily.second;
    } catch (...) {
        keep(std::current_exception());
    }
    // After a failure the dependent reads are not even started, since the load will end in an
    // exception anyway. The tasks already running are still awaited below.
    if (!failure) {
        const bool rows = !in.daily.isEmpty();
        const qint64 net = AnalyticsRules::sumColumn(in.daily, u"followers_gained"_s) -
                           AnalyticsRules::sumColumn(in.daily, u"followers_lost"_s);
        try {
            if (rows) {
                // Started before the follower fallback is awaited, so the two overlap. The inner
                // try exists for this task: if the fallback throws, control must still reach the
                // await of sharesTask.
                auto sharesTask = _loadShares(b);
                try {
                    if (net == 0)
                        in.netFallback = co_await _loadFollowersNetFallback(b);
                } catch (...) {
                    keep(std::current_exception());
                }
                in.periodShares = co_await sharesTask;
            } else {
                // Same pattern with two tasks in flight: each await that precedes another one has
                // its own try block, and the last can rely on the outer one.
                auto totalsTask = _loadTotalsFromContent(b);
                auto seriesTask = _loadSeriesFallback(b);
                try {
                    in.netFallback = co_await _loadFollowersNetFallback(b);
                } catch (...) {
                    keep(std::current_exception());
                }
                try {
                    in.contentTotals = co_await totalsTask;
                } catch (...) {
                    keep(std::current_exception());
                }
                in.fallbackSeries = co_await seriesTask;
            }
        } catch (...) {
            keep(std::current_exception());
        }
    }
    try {
        in.interactions = co_await interactionsTask;
    } catch (...) {
        keep(std::current_exception());
    }
    try {
        in.followersTotal = co_await followersTask;
    } catch (...) {
        keep(std::current_exception());
    }
    try {
        in.previousRows = co_await previousTask;
    } catch (...) {
        keep(std::current_exception());
    }
    try {
        in.audience = co_await audienceTask;
    } catch (...) {
        keep(std::current_exception());
    }
    try {
        const auto times = co_await timesTask;
        in.hours = times.first;
        in.weekdays = times.second;
    } catch (...) {
        keep(std::current_exception());
    }
    try {
        in.trafficRows = co_await trafficTask;
    } catch (...) {
        keep(std::current_exception());
    }
    // The top content, every daily row of every post, comes last by far: the rest is shown
    // without waiting for it.
    if (beforeContent && !failure)
        beforeContent(assemble(in));
    try {
        in.content = co_await contentTask;
    } catch (...) {
        keep(std::current_exception());
    }
    // Rethrown only here, after the awaits above, so that the frame and the locals it holds are
    // not destroyed under a running task.
    if (failure)
        std::rethrow_exception(failure);
    co_return assemble(in);
}

// Depends on nothing but its input, so it can run twice in one load: first with the content still
// empty for the early snapshot, then with everything. The order of the steps matters, as later
// figures build on totals corrected earlier.
AnalyticsSnapshot AnalyticsApi::assemble(const Inputs& in) {
    AnalyticsSnapshot s;
    s.error = in.dailyError;
    s.dailyRows = in.daily;
    const bool rows = !in.daily.isEmpty();
    if (rows) {
        s.views = AnalyticsRules::sumColumn(in.daily, u"views"_s);
        s.likes = AnalyticsRules::sumColumn(in.daily, u"likes"_s);
        s.comments = AnalyticsRules::sumColumn(in.daily, u"comments"_s);
        s.netFollowers = AnalyticsRules::sumColumn(in.daily, u"followers_gained"_s) -
                         AnalyticsRules::sumColumn(in.daily, u"followers_lost"_s);
    } else {
        s.views = in.contentTotals.views;
        s.likes = in.contentTotals.likes;
        s.comments = in.contentTotals.comments;
        s.shares = in.contentTotals.shares;
        s.netFollowers = 0;
    }
    s.interactionViews = in.interactions.views;
    s.interactionLikes = in.interactions.likes;
    s.interactionComments = in.interactions.comments;
    s.interactionShares = in.interactions.shares;
    // Event counts only fill gaps: they replace a total of 0 and never a larger one. With 0 views
    // and 12 counted the result is 12, while 8 views and 12 counted stays 8. The same holds for
    // the next two figures.
    if (s.views == 0 && s.interactionViews > 0)
        s.views = s.interactionViews;
    if (s.likes == 0 && s.interactionLikes > 0)
        s.likes = s.interactionLikes;
    if (s.comments == 0 && s.interactionComments > 0)
        s.comments = s.interactionComments;
    if (s.shares == 0 && s.interactionShares > 0)
        s.shares = s.interactionShares;
    if (s.netFollowers == 0 && in.netFallback > 0)
        s.netFollowers = in.netFallback;
    // The chart follows the same choice as the totals, so daily rows are never combined with a
    // fallback series.
    s.series = rows ? AnalyticsRules::seriesFromDailyRows(in.daily) : in.fallbackSeries;
    s.followersTotal = in.followersTotal;
    if (rows)
        s.shares = in.periodShares;
    // Must stay below the assignments to likes, comments, shares and views, or the rate would not
    // match the totals shown beside it.
    s.engagementRate = AnalyticsRules::engagementRate(s.likes, s.comments, s.shares, s.views);
    // When the earlier period could not be read, the change fields keep their defaults. When it
    // was read but is empty, the sums are 0 and change decides how to express growth from nothing.
    if (in.previousRows) {
        const QList<QJsonObject>& prev = *in.previousRows;
        const qint64 pv = AnalyticsRules::sumColumn(prev, u"views"_s);
        const qint64 pl = AnalyticsRules::sumColumn(prev, u"likes"_s);
        const qint64 pc = AnalyticsRules::sumColumn(prev, u"comments"_s);
        const qint64 pn = AnalyticsRules::sumColumn(prev, u"followers_gained"_s) -
                          AnalyticsRules::sumColumn(prev, u"followers_lost"_s);
        // Compares the final totals, fallbacks included, with the plain daily sums of the earlier
        // period.
        s.changeViews = AnalyticsRules::change(double(s.views), double(pv));
        s.changeLikes = AnalyticsRules::change(double(s.likes), double(pl));
        s.changeComments = AnalyticsRules::change(double(s.comments), double(pc));
        s.changeFollowers = AnalyticsRules::change(double(s.netFollowers), double(pn));
    }
    s.gender = AnalyticsRules::toSlices(in.audience[0], AnalyticsRules::genderPalette());
    s.age = AnalyticsRules::toSlices(in.audience[1], AnalyticsRules::agePalette());
    s.country = AnalyticsRules::toSlices(in.audience[2], AnalyticsRules::countryPalette());
    s.hourly = in.hours;
    s.weekdays = in.weekdays;
    // Without traffic rows a breakdown is derived from the period's totals, which is why this
    // comes after they are settled.
    const QList<QJsonObject> traffic =
        in.trafficRows.isEmpty()
            ? AnalyticsRules::fallbackTrafficRows(s.views, s.likes, s.comments, s.shares)
            : in.trafficRows;
    s.traffic = AnalyticsRules::toSlices(traffic, AnalyticsRules::trafficPalette());
    s.content = in.content;
    // Seven zeros count as no weekday data, whether the queries failed or found nothing, and the
    // days are then worked out from the daily rows.
    if (s.weekdays == std::array<qint64, 7>{})
        s.weekdays = AnalyticsRules::buildActiveDays(in.daily);
    return s;
}

// ---- Follower history ----

QCoro::Task<int> AnalyticsApi::_resyncLegacyFollowers() {
    const std::optional<QString> me = currentUserId();
    if (!me)
        co_return -1;
    // The result is the number of failed steps, 0 to 3, while -1 is kept for having no user, so a
    // caller can tell "nothing attempted" from "all done".
    int failed = 0;
    const QStringList columns{u"created_at"_s, u"unfollowed_at"_s, u"deleted_at"_s};
    for (const QString& column : columns) {
        // Each step on its own, so that a failing one does not stop the next.
        try {
            const supabase::RpcArguments args =
                supabase::RpcArguments().add(u"p_user_id"_s, *me).add(u"p_column"_s, column);
            auto call = m_requests->rpc(kBackfill, args);
            co_await call;
        } catch (const std::exception& e) {
            qCDebug(lcAnalytics) << "backfill" << column << "failed:" << errorTextOf(e);
            ++failed;
        }
    }
    co_return failed;
}

QCoro::Task<std::optional<AnalyticsApi::NetDaily>>
AnalyticsApi::loadFollowersNetDaily(QDateTime now) {
    const std::optional<QString> me = currentUserId();
    if (!me)
        co_return std::nullopt;
    // The days are those of the zone the rows are grouped in: with the device's clock in
    // another zone, late in its day the page would stop a day short and drop today.
    const QTimeZone zone(m_timeZone.toUtf8());
    // The instant is moved into the zone before its date is taken. For 10 June 23:30 UTC and a
    // zone nine hours ahead, local is 11 June 08:30, so the last day is 11 June. An unknown zone
    // name falls back to the device's local time.
    const QDateTime local = zone.isValid() ? now.toTimeZone(zone) : now.toLocalTime();
    // 2592000 seconds are 30 days of 86400 seconds, so in the example above the first day is 12
    // May.
    const QString first = local.addSecs(-2592000).date().toString(u"yyyy-MM-dd"_s);
    const QString last = local.date().toString(u"yyyy-MM-dd"_s);
    QList<supabase::RpcArguments> calls;
    for (const QString& method : {u"events"_s, u"followers_unfollowed"_s, u"followers_deleted"_s}) {
        calls.append(supabase::RpcArguments()
                         .add(u"p_user_id"_s, *me)
                         .add(u"p_from"_s, first)
                         .add(u"p_to"_s, last)
                         .add(u"p_method"_s, method)
                         .add(u"p_time_zone"_s, m_timeZone));
    }
    const QList<QJsonObject> rows = co_await _tryExecAny(kFollowersNetDaily, calls);
    // An empty history and failed calls both arrive here as no rows and give an empty result,
    // which differs from the nullopt for no user. A malformed net value throws out of this method,
    // as nothing here catches it.
    co_return netDailyFromRows(rows);
}

// Builds two parallel lists: days[i] belongs to net[i], so both are appended together or not at
// all. The rows' order is kept as received.
AnalyticsApi::NetDaily AnalyticsApi::netDailyFromRows(const QList<QJsonObject>& rows) {
    NetDaily out;
    for (const QJsonObject& row : rows) {
        const QJsonValue day = row.value(u"day"_s);
        const QString dayText = day.isString() ? day.toString() : QString();
        // A row without a usable day has no place on the axis and is skipped before its net is
        // looked at, so a bad net in such a row does not throw.
        if (dayText.isEmpty())
            continue;
        const QJsonValue net = row.value(u"net"_s);
        // A missing or null net stands for a day without change and stays 0. Any other value that
        // is not a number, such as the text "3", rejects the whole answer instead of drawing a
        // false zero.
        double value = 0;
        if (net.isDouble())
            value = net.toDouble();
        else if (!net.isUndefined() && !net.isNull())
            throw std::invalid_argument("a day's net is not a number");
        out.days.append(dayText);
        out.net.append(value);
    }
    return out;
}

} // namespace halvio
