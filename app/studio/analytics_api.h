#pragma once

#include "app/studio/analytics_period.h"
#include "app/studio/analytics_snapshot.h"
#include "platform/supabase/postgrest_filter_builder.h"
#include "platform/supabase/request_owner.h"
#include "platform/supabase/rpc_arguments.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

// The studio dashboard's backend calls: the named statistics queries and the plain reads, each
// with its fallbacks. Every named query answers only for the signed-in user. Failures are
// silent except the daily metrics read, whose text the snapshot carries.
class AnalyticsApi {
public:
    struct Totals {
        qint64 views = 0, likes = 0, comments = 0, shares = 0;
        bool operator==(const Totals&) const = default;
    };
    // What the sources answered for one load, before the rules put it together.
    struct Inputs {
        QList<QJsonObject> daily;
        std::optional<QString> dailyError;
        Totals contentTotals; // read only without daily rows
        Totals interactions;
        qint64 netFallback = 0; // read only when the daily net is 0
        SeriesBundle fallbackSeries;
        qint64 followersTotal = 0;
        qint64 periodShares = 0;                        // read only with daily rows
        std::optional<QList<QJsonObject>> previousRows; // nullopt: the read failed
        std::array<QList<QJsonObject>, 3> audience;     // gender, age, country
        std::array<qint64, 24> hours{};
        std::array<qint64, 7> weekdays{};
        QList<QJsonObject> trafficRows;
        QList<ContentPerformanceItem> content;
    };
    struct NetDaily {
        QStringList days;
        QList<double> net;
    };

    explicit AnalyticsApi(supabase::SupabaseClient& client);

    std::optional<QString> currentUserId() const;
    // The IANA zone the day, hour and weekday buckets are counted in.
    QString timeZone() const { return m_timeZone; }
    void setTimeZone(const QString& zone) { m_timeZone = zone; }

    // Called once every source but the top content has answered, with the load's figures and
    // no content items yet.
    using BeforeContent = std::function<void(const AnalyticsSnapshot&)>;

    // One whole load of the dashboard for `period`; nullopt without a signed-in user.
    // Independent sources run side by side; `inOrder` runs them one after another in the
    // reference order instead (the same figures).
    QCoro::Task<std::optional<AnalyticsSnapshot>> _loadAnalytics(AnalyticsPeriod period,
                                                                 bool inOrder = false);
    QCoro::Task<std::optional<AnalyticsSnapshot>>
    _loadAnalytics(AnalyticsPeriod period, bool inOrder, BeforeContent beforeContent);
    // Steps 5 to 12 of a load on what the sources answered.
    static AnalyticsSnapshot assemble(const Inputs& in);

    // The follower history re-sync: the three backfill steps in order; the number that failed,
    // or -1 without a signed-in user.
    QCoro::Task<int> _resyncLegacyFollowers();
    // The net follower change per local day of the last 30 days and today; nullopt without a
    // signed-in user; throws when a row's net is not a number.
    QCoro::Task<std::optional<NetDaily>> loadFollowersNetDaily(QDateTime now);

    // Rows of (day, net) in order; a row without a day is skipped, a missing net counts 0;
    // throws when a net is present but not a number.
    static NetDaily netDailyFromRows(const QList<QJsonObject>& rows);

    // One named query; a failure or an answer that is not a list of rows gives no rows.
    QCoro::Task<QList<QJsonObject>> _tryExec(QString name, supabase::RpcArguments args);
    // The first call with rows; later ones are not made.
    QCoro::Task<QList<QJsonObject>> _tryExecAny(QString name, QList<supabase::RpcArguments> calls);
    QCoro::Task<qint64> _countFromQuery(QString name, supabase::RpcArguments args);

private:
    struct Bounds {
        QString me, firstDay, lastDay, from, to, dayStart, dayAfter;
    };
    Bounds boundsOf(const QString& me, const AnalyticsPeriod& period) const;
    supabase::RpcArguments windowArgs(const Bounds& b) const;

    QCoro::Task<QList<QJsonObject>> readRows(supabase::PostgrestFilterBuilder query);
    QCoro::Task<std::pair<QList<QJsonObject>, std::optional<QString>>> readDaily(Bounds b);
    QCoro::Task<Totals> postCounterTotals(Bounds b);
    QCoro::Task<Totals> _loadTotalsFromContent(Bounds b);
    QCoro::Task<Totals> _loadInteractionTotals(Bounds b);
    QCoro::Task<qint64> _loadFollowersNetFallback(Bounds b);
    QCoro::Task<qint64> _loadFollowersTotal(Bounds b);
    QCoro::Task<qint64> _loadShares(Bounds b);
    QCoro::Task<std::optional<QList<QJsonObject>>> previousRows(Bounds b, QString first,
                                                                QString last);
    QCoro::Task<SeriesBundle> _loadSeriesFallback(Bounds b);
    QCoro::Task<std::array<QList<QJsonObject>, 3>> _loadAudience(Bounds b);
    QCoro::Task<std::pair<std::array<qint64, 24>, std::array<qint64, 7>>>
    _loadActiveTimes(Bounds b);
    QCoro::Task<QList<QJsonObject>> _loadTrafficSources(Bounds b);
    QCoro::Task<QList<ContentPerformanceItem>> _loadTopContent(Bounds b);

    supabase::SupabaseClient& m_client;
    supabase::RequestOwner m_requests;
    QString m_timeZone;
};

} // namespace halvio
