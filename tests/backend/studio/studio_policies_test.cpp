// The studio's statistics and the activity log against halvio-backend through REST, each case
// with users of its own: the server keeps the event tables and daily sums from what people do,
// only the creator reads them and only through queries that answer for the caller, the view
// rows carry the viewer's public profile whatever the client sends, and the log is one's own.
#include "platform/store/secure_store.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_registry.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::supabase::RpcArguments;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

namespace {

// Compares what the analytics functions, the daily sums and the activity log answer with what
// users really did, and checks that others are turned away. The cases act as users from the pool
// through post(), insert() and call(), while admin requests fill in profiles, move dates, seed
// views and look at the stored rows. For exact sums, views are placed by microseconds from a fixed
// noon; fromNoon() and stamp() turn such an offset into a time and into text, and the case works
// out the expected totals itself. Windows around the present are sent as UTC text to the
// millisecond.
QString utc(const QDateTime& at) {
    return at.toUTC().toString(Qt::ISODateWithMs);
}

constexpr qint64 kMinute = 60'000'000; // microseconds

// Noon ten days ago (UTC), a quarter hour's start, moved by `us` microseconds: to the
// millisecond, and as text to the microsecond.
QDateTime fromNoon(qint64 us) {
    // Ten days back keeps even the latest seeded view, two days and five minutes after this noon,
    // in the past.
    const QDateTime noon(QDateTime::currentDateTimeUtc().date().addDays(-10), QTime(12, 0),
                         Qt::UTC);
    // Rounds down on both sides of noon, where plain division would round towards it. For -1 the
    // sum is (1 + 999) / 1000 = 1, so the time is one millisecond before noon; -1 / 1000 would
    // give 0 and land on noon itself.
    return noon.addMSecs(us >= 0 ? us / 1000 : -((-us + 999) / 1000));
}
// QDateTime stops at milliseconds, so the last three digits are worked out apart and appended. For
// -1 the time is 11:59:59.999 and the rest is -1 + 1000 = 999, which gives 11:59:59.999999Z.
QString stamp(qint64 us) {
    const QDateTime at = fromNoon(us);
    // Because fromNoon() rounds down, this lies between 0 and 999 for negative offsets too, and
    // three padded digits are enough.
    const qint64 below = us - (at.toMSecsSinceEpoch() - fromNoon(0).toMSecsSinceEpoch()) * 1000;
    return at.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) +
           QString::number(below).rightJustified(3, u'0') + u"Z"_s;
}

// The views of the sums case: microseconds from noon, the viewer (0 or 1) and whether the view
// came from the feed. The quarter hours they cut: 12:00, 12:15, 12:30 and 13:00 ten days ago.
struct SeededView {
    qint64 us;
    // Index into the viewers of sumsAnswerAsTheEvents(): 0 has a gender in the profile, 1 has none
    // and is expected under the label for unknown.
    int viewer;
    // False seeds a null source, which the traffic query must report under its label for other
    // sources.
    bool feed;
};
// Several views sit right at an edge: one microsecond before 12:15 and exactly on it, one
// microsecond before noon and on noon. The one two days later brings in a second weekday. The
// order does not matter, since each view is tested against the window by itself.
const QList<SeededView> kSeededViews{{0, 0, true},
                                     {7 * kMinute, 1, false},
                                     {15 * kMinute - 1, 0, false},
                                     {15 * kMinute, 1, true},
                                     {31 * kMinute, 0, true},
                                     {63 * kMinute, 1, false},
                                     {2 * 24 * 60 * kMinute + 5 * kMinute, 0, false},
                                     {-1, 1, true}};

} // namespace

// Qt Test runs the private slots as cases. A slot ending in _data is no case: it fills the table
// from which the slot of the same name is run once per row.
class StudioPoliciesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void eventsAreCountedForTheCreator();
    void queriesRefuseAnotherUser_data();
    void queriesRefuseAnotherUser();
    void unknownNamesAreRefused_data();
    void unknownNamesAreRefused();
    void onlyTheServerWrites_data();
    void onlyTheServerWrites();
    void viewColumnsComeFromTheProfile();
    void sumsAnswerAsTheEvents_data();
    void sumsAnswerAsTheEvents();
    void sumsFollowRemovals();
    void followHistoryByLocalDay();
    void activityLogIsOwn();

private:
    // Stands before users, which is constructed from it and has to be destroyed first.
    BackendHarness harness;
    halvio::test::SignedInPool users{harness, u"studio-rules"_s};

    QString post(SignedInClient& who, const QJsonObject& extra = {});
    bool insert(SignedInClient& who, const QString& table, const QJsonObject& row);
    halvio::test::Outcome<halvio::supabase::PostgrestResponse>
    call(SignedInClient& who, const QString& name, const RpcArguments& args);
    // Reads what is really stored, past the rules that limit the users' own queries. An answer
    // that is not an array comes back as an empty one.
    QJsonArray adminRows(const QString& pathAndQuery) {
        return harness.adminRest("GET", u"/rest/v1/"_s + pathAndQuery).toArray();
    }
    // A day to either side of now takes in whatever the case has just done and leaves room for
    // clocks that differ. The seeded views, eight or more days old, fall outside it.
    RpcArguments window(const QString& user) const {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        return RpcArguments()
            .add(u"p_user_id"_s, user)
            .add(u"p_from"_s, utc(now.addDays(-1)))
            .add(u"p_to"_s, utc(now.addDays(1)));
    }
    // The counterpart of window() for functions that take whole dates: the text is a plain
    // yyyy-MM-dd, two days to either side of today's UTC date.
    RpcArguments days(const QString& user) const {
        const QDate today = QDateTime::currentDateTimeUtc().date();
        return RpcArguments()
            .add(u"p_user_id"_s, user)
            .add(u"p_from"_s, today.addDays(-2).toString(Qt::ISODate))
            .add(u"p_to"_s, today.addDays(2).toString(Qt::ISODate));
    }
};

// The in-memory store is chosen before a case takes a client. If the backend is not up, the
// failure here makes Qt Test skip the cases.
void StudioPoliciesTest::initTestCase() {
    halvio::SecureStore::useInMemoryBackend();
    QVERIFY2(harness.valid(), "the backend fixture did not start");
}

// The owner is set after the extra fields and replaces any user_id among them, while the content
// is filled in only if the caller gave none. Returns the new post's id, or an empty string if it
// was not stored.
QString StudioPoliciesTest::post(SignedInClient& who, const QJsonObject& extra) {
    QJsonObject row = extra;
    row.insert(u"user_id"_s, who.userId());
    if (!row.contains(u"content"_s))
        row.insert(u"content"_s, u"منشور للإحصاءات"_s);
    const auto out = await(who->from(u"posts"_s).insert(row).select(u"id"_s).single().execute());
    return out.ok() ? out.value->data.toObject().value(u"id"_s).toString() : QString();
}

// Reduces the outcome to yes or no, which suits both the steps that must work and those that must
// be refused. The reason for a failure is lost; use call() or the query itself where it matters.
bool StudioPoliciesTest::insert(SignedInClient& who, const QString& table, const QJsonObject& row) {
    return await(who->from(table).insert(row).execute()).ok();
}

// Keeps the full outcome, because the refusal cases compare the error code and others print the
// description.
halvio::test::Outcome<halvio::supabase::PostgrestResponse>
StudioPoliciesTest::call(SignedInClient& who, const QString& name, const RpcArguments& args) {
    return await(who->rpc(name, args).execute());
}

// B views, likes, comments on and shares A's post and follows A; C follows and leaves.
void StudioPoliciesTest::eventsAreCountedForTheCreator() {
    auto a = users.take();
    auto b = users.take();
    auto c = users.take();
    QVERIFY(a->ok() && b->ok() && c->ok());
    // Set before B views the post: the view's own columns are filled from the viewer's profile,
    // and the audience query further down reads the gender from there.
    harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + b->userId(),
                      QJsonObject{{u"gender"_s, u"ذكر"_s}, {u"country"_s, u"الأردن"_s}});
    // For followers only, b the one follower: no other test's feed reader sees the post and
    // adds a view of its own.
    QVERIFY(insert(*b, u"follows"_s,
                   {{u"follower_id"_s, b->userId()}, {u"following_id"_s, a->userId()}}));
    const QString p = post(*a, {{u"title"_s, u"عنوان"_s}, {u"posts_privacy"_s, u"followers"_s}});
    QVERIFY(!p.isEmpty());
    // Goes through the function and names no source, which decides the label expected from the
    // traffic query below.
    QVERIFY(call(*b, u"add_post_view"_s, RpcArguments().add(u"p_post_id"_s, p)).ok());
    QVERIFY(insert(*b, u"reactions"_s,
                   {{u"post_id"_s, p}, {u"user_id"_s, b->userId()}, {u"type"_s, u"like"_s}}));
    QVERIFY(insert(*b, u"comments"_s,
                   {{u"post_id"_s, p}, {u"user_id"_s, b->userId()}, {u"content"_s, u"جميل"_s}}));
    // A share is a post of B's own that points to A's post; post() adds its content.
    QVERIFY(!post(*b, {{u"shared_post_id"_s, p}}).isEmpty());
    // C's follow and its removal must both stay in the history: the sums below expect a gain and a
    // loss, not a follow that never was.
    QVERIFY(insert(*c, u"follows"_s,
                   {{u"follower_id"_s, c->userId()}, {u"following_id"_s, a->userId()}}));
    QVERIFY(await((*c)->from(u"follows"_s)
                      .remove()
                      .eq(u"follower_id"_s, c->userId())
                      .eq(u"following_id"_s, a->userId())
                      .execute())
                .ok());

    // One function serves all four sources. window() builds new arguments in each round, so
    // p_source is added once per call.
    for (const auto& [source, expected] : QList<std::pair<QString, int>>{
             {u"views"_s, 1}, {u"likes"_s, 1}, {u"comments"_s, 1}, {u"shares"_s, 1}}) {
        RpcArguments args = window(a->userId());
        args.add(u"p_source"_s, source);
        const auto out = call(*a, u"get_analytics_event_count"_s, args);
        QVERIFY2(out.ok(), qPrintable(out.describe()));
        QCOMPARE(out.value->data.toArray().first()[u"cnt"_s].toInt(), expected);
    }
    // The daily sums: one view, like and comment, two followers gained and one lost.
    const auto metrics = await((*a)->from(u"user_daily_metrics"_s).select(u"*"_s).execute());
    QVERIFY(metrics.ok());
    const QJsonArray rows = metrics.value->data.toArray();
    // The query names no user. One row therefore means that A sees just their own sums, and that
    // all the events fell on one day.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()[u"views"_s].toInt(), 1);
    QCOMPARE(rows.first()[u"likes"_s].toInt(), 1);
    QCOMPARE(rows.first()[u"comments"_s].toInt(), 1);
    QCOMPARE(rows.first()[u"followers_gained"_s].toInt(), 2);
    QCOMPARE(rows.first()[u"followers_lost"_s].toInt(), 1);
    // Counted from the events, two follows less one departure: 2 - 1 = 1.
    RpcArguments net = window(a->userId());
    net.add(u"p_method"_s, u"events"_s);
    QCOMPARE(call(*a, u"get_analytics_followers_net"_s, net)
                 .value->data.toArray()
                 .first()[u"cnt"_s]
                 .toInt(),
             1);
    // The audience by the view's own columns, the source, the hour, the top content.
    RpcArguments audience = window(a->userId());
    audience.add(u"p_dimension"_s, u"gender"_s).add(u"p_source"_s, u"view_columns"_s);
    const auto gender = call(*a, u"get_analytics_audience"_s, audience);
    QVERIFY2(gender.ok(), qPrintable(gender.describe()));
    QCOMPARE(gender.value->data.toArray().first()[u"label"_s].toString(), u"ذكر"_s);
    const auto traffic = call(*a, u"get_analytics_traffic_sources"_s, window(a->userId()));
    QVERIFY(traffic.ok());
    // The view was stored without a source, so it has to appear under the label for other sources.
    QCOMPARE(traffic.value->data.toArray().first()[u"label"_s].toString(), u"أخرى"_s);
    RpcArguments hours = window(a->userId());
    hours.add(u"p_source"_s, u"all"_s).add(u"p_time_zone"_s, u"UTC"_s);
    const auto hourRows = call(*a, u"get_analytics_active_hours"_s, hours);
    QVERIFY(hourRows.ok());
    int events = 0;
    // Adds up the rows instead of expecting a particular hour, so the case also holds when the
    // clock passes a full hour between two actions. The follows are not part of this sum.
    for (const QJsonValue& row : hourRows.value->data.toArray()) {
        QVERIFY(row[u"hr"_s].toInt() >= 0 && row[u"hr"_s].toInt() < 24);
        events += row[u"cnt"_s].toInt();
    }
    QCOMPARE(events, 4); // the view, the like, the comment and the share
    RpcArguments top = days(a->userId());
    top.add(u"p_time_zone"_s, u"UTC"_s);
    const auto content = call(*a, u"get_analytics_top_content"_s, top);
    QVERIFY2(content.ok(), qPrintable(content.describe()));
    const QJsonObject first = content.value->data.toArray().first().toObject();
    // This is A's one post, so it must lead the list, with its own title and the share counted for
    // it and not for B's post.
    QCOMPARE(first[u"content_id"_s].toString(), p);
    QCOMPARE(first[u"title"_s].toString(), u"عنوان"_s);
    QCOMPARE(first[u"views"_s].toInt(), 1);
    QCOMPARE(first[u"shares"_s].toInt(), 1);
    // A taken-back like leaves the counts.
    QVERIFY(await((*b)->from(u"reactions"_s).remove().eq(u"post_id"_s, p).execute()).ok());
    RpcArguments likes = window(a->userId());
    likes.add(u"p_source"_s, u"likes"_s);
    QCOMPARE(call(*a, u"get_analytics_event_count"_s, likes)
                 .value->data.toArray()
                 .first()[u"cnt"_s]
                 .toInt(),
             0);
}

void StudioPoliciesTest::queriesRefuseAnotherUser_data() {
    QTest::addColumn<QString>("name");
    // Tells argsFor() what the function takes: the part before the plus picks the range, the part
    // after it the extra argument. "window+source" gives window() and p_source; "column" matches
    // neither range and falls to the backfill's arguments.
    QTest::addColumn<QString>("shape");
    QTest::newRow("event count") << u"get_analytics_event_count"_s << u"window+source"_s;
    QTest::newRow("daily counts") << u"get_analytics_daily_counts"_s << u"days+source"_s;
    QTest::newRow("followers net") << u"get_analytics_followers_net"_s << u"window+method"_s;
    QTest::newRow("followers net daily")
        << u"get_analytics_followers_net_daily"_s << u"days+method"_s;
    QTest::newRow("audience") << u"get_analytics_audience"_s << u"window+audience"_s;
    QTest::newRow("active hours") << u"get_analytics_active_hours"_s << u"window+source"_s;
    QTest::newRow("active weekdays") << u"get_analytics_active_weekdays"_s << u"window+source"_s;
    QTest::newRow("traffic") << u"get_analytics_traffic_sources"_s << u"window"_s;
    QTest::newRow("top content") << u"get_analytics_top_content"_s << u"days"_s;
    QTest::newRow("backfill") << u"backfill_follow_events"_s << u"column"_s;
}

void StudioPoliciesTest::queriesRefuseAnotherUser() {
    QFETCH(QString, name);
    QFETCH(QString, shape);
    auto a = users.take();
    auto b = users.take();
    QVERIFY(a->ok() && b->ok());
    // Builds arguments the function accepts, for whichever user is named. Both calls below use it
    // with A's id, so they differ in the caller alone.
    const auto argsFor = [&](const QString& user) {
        RpcArguments args;
        if (shape.startsWith(u"window"_s))
            args = window(user);
        else if (shape.startsWith(u"days"_s))
            args = days(user);
        else
            args = RpcArguments().add(u"p_user_id"_s, user).add(u"p_column"_s, u"created_at"_s);
        if (shape.endsWith(u"+source"_s))
            args.add(u"p_source"_s, u"views"_s);
        if (shape.endsWith(u"+method"_s))
            args.add(u"p_method"_s, u"events"_s);
        // This shape does not end in "+source", so p_source is added here and has not been added
        // before.
        if (shape.endsWith(u"+audience"_s))
            args.add(u"p_dimension"_s, u"country"_s).add(u"p_source"_s, u"views"_s);
        return args;
    };
    // A's own call has to succeed with these very arguments; without that, B's failure might come
    // from a malformed call.
    const auto own = call(*a, name, argsFor(a->userId()));
    QVERIFY2(own.ok(), qPrintable(own.describe()));
    const auto other = call(*b, name, argsFor(a->userId()));
    QVERIFY(!other.ok());
    // 42501 is PostgreSQL's code for insufficient privilege, so a failure for another reason does
    // not pass.
    QCOMPARE(other.backendError->code, u"42501"_s);
}

void StudioPoliciesTest::unknownNamesAreRefused_data() {
    QTest::addColumn<QString>("name");
    // The one argument that gets the bad value; the others the function takes keep a valid one.
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("value");
    QTest::newRow("source with SQL")
        << u"get_analytics_event_count"_s << u"p_source"_s << u"views;drop table posts"_s;
    // "all" is a valid source in other cases but not a method, so each parameter needs a list of
    // its own.
    QTest::newRow("method") << u"get_analytics_followers_net"_s << u"p_method"_s << u"all"_s;
    QTest::newRow("dimension") << u"get_analytics_audience"_s << u"p_dimension"_s << u"email"_s;
    QTest::newRow("time zone") << u"get_analytics_active_hours"_s << u"p_time_zone"_s
                               << u"Mars/Olympus"_s;
    QTest::newRow("column") << u"backfill_follow_events"_s << u"p_column"_s << u"id"_s;
}

void StudioPoliciesTest::unknownNamesAreRefused() {
    QFETCH(QString, name);
    QFETCH(QString, parameter);
    QFETCH(QString, value);
    auto a = users.take();
    QVERIFY(a->ok());
    // The backfill takes a user and a column but no time range, so it starts without p_from and
    // p_to.
    RpcArguments args = name == u"backfill_follow_events"_s
                            ? RpcArguments().add(u"p_user_id"_s, a->userId())
                            : window(a->userId());
    // Valid values for each parameter, so that the spoiled one is the sole reason for a refusal.
    const QMap<QString, QString> defaults{{u"p_source"_s, u"views"_s},
                                          {u"p_method"_s, u"events"_s},
                                          {u"p_dimension"_s, u"gender"_s},
                                          {u"p_time_zone"_s, u"UTC"_s},
                                          {u"p_column"_s, u"created_at"_s}};
    // Lists what each function is sent besides user and window. A function added to the data table
    // needs an entry here: for an unknown name the list is empty and the bad value would not be
    // sent at all.
    const QMap<QString, QStringList> takes{
        {u"get_analytics_event_count"_s, {u"p_source"_s}},
        {u"get_analytics_followers_net"_s, {u"p_method"_s}},
        {u"get_analytics_audience"_s, {u"p_dimension"_s, u"p_source"_s}},
        {u"get_analytics_active_hours"_s, {u"p_source"_s, u"p_time_zone"_s}},
        {u"backfill_follow_events"_s, {u"p_column"_s}}};
    // For the "dimension" row this sends p_dimension as "email" and p_source as its default
    // "views".
    for (const QString& p : takes.value(name))
        args.add(p, p == parameter ? value : defaults.value(p));
    const auto out = call(*a, name, args);
    QVERIFY(!out.ok());
    // 22023 is PostgreSQL's code for an invalid parameter value: the name was examined and turned
    // down, and did not fail later inside a query.
    QCOMPARE(out.backendError->code, u"22023"_s);
    // The posts table still answers, which matters most after the row whose source carries a drop
    // statement.
    QVERIFY(harness.adminRest("GET", u"/rest/v1/posts?select=id&limit=1"_s).isArray());
}

void StudioPoliciesTest::onlyTheServerWrites_data() {
    // Also the key into the rows of onlyTheServerWrites(); a table added here needs its row there,
    // or an empty object is sent.
    QTest::addColumn<QString>("table");
    QTest::newRow("user_daily_metrics") << u"user_daily_metrics"_s;
    QTest::newRow("content_performance") << u"content_performance"_s;
    QTest::newRow("follow_events") << u"follow_events"_s;
    QTest::newRow("post_likes") << u"post_likes"_s;
}

void StudioPoliciesTest::onlyTheServerWrites() {
    QFETCH(QString, table);
    auto a = users.take();
    QVERIFY(a->ok());
    // A real post for the rows that refer to one, so that they are not refused merely for a
    // missing target.
    const QString p = post(*a);
    const QString me = a->userId();
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // Each row speaks for A alone, so the refusal means the table is closed to users even for
    // their own data.
    const QHash<QString, QJsonObject> rows{
        {u"user_daily_metrics"_s, {{u"user_id"_s, me}, {u"day"_s, today}, {u"views"_s, 1000}}},
        {u"content_performance"_s,
         {{u"user_id"_s, me}, {u"content_id"_s, p}, {u"date"_s, today}, {u"views"_s, 1000}}},
        {u"follow_events"_s,
         {{u"follower_id"_s, me}, {u"following_id"_s, me}, {u"action"_s, u"follow"_s}}},
        {u"post_likes"_s, {{u"post_id"_s, p}, {u"user_id"_s, me}}}};
    QVERIFY(!insert(*a, table, rows.value(table)));
    // The failed insert shows what the client was told, this shows what was stored. follow_events
    // has no user_id in its row and is looked up by following_id.
    QVERIFY(adminRows(table + u"?select=*&"_s +
                      (table == u"follow_events"_s ? u"following_id"_s
                       : table == u"post_likes"_s  ? u"user_id"_s
                                                   : u"user_id"_s) +
                      u"=eq."_s + me)
                .isEmpty());
}

void StudioPoliciesTest::viewColumnsComeFromTheProfile() {
    auto a = users.take();
    auto b = users.take();
    QVERIFY(a->ok() && b->ok());
    // The profile holds a birth date but hides it, so the age group must stay out of the view even
    // though it could be worked out.
    harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + b->userId(),
                      QJsonObject{{u"gender"_s, u"أنثى"_s},
                                  {u"country"_s, u"مصر"_s},
                                  {u"birth_date"_s, u"1990-05-01"_s},
                                  {u"show_birth_date"_s, false}});
    const QString p = post(*a);
    // The insert is accepted although three of its values are false: the server replaces them and
    // does not reject the row. The checks below read what was kept.
    QVERIFY(insert(*b, u"post_views"_s,
                   {{u"post_id"_s, p},
                    {u"user_id"_s, b->userId()},
                    {u"source"_s, u"feed"_s},
                    {u"viewer_gender"_s, u"made up"_s},
                    {u"viewer_country"_s, u"nowhere"_s},
                    {u"viewer_age_group"_s, u"18-24"_s}}));
    const QJsonArray views = adminRows(u"post_views?post_id=eq."_s + p);
    QCOMPARE(views.size(), 1);
    const QJsonObject v = views.first().toObject();
    QCOMPARE(v[u"viewer_gender"_s].toString(), u"أنثى"_s);
    QCOMPARE(v[u"viewer_country"_s].toString(), u"مصر"_s);
    QVERIFY(v[u"viewer_age_group"_s].isNull()); // the birth date is hidden
    // The source is the client's to state and is stored as sent, unlike the viewer columns.
    QCOMPARE(v[u"source"_s].toString(), u"feed"_s);
    // A view's columns cannot be changed afterwards.
    (void)await((*b)->from(u"post_views"_s)
                    .update({{u"viewer_gender"_s, u"x"_s}})
                    .eq(u"post_id"_s, p)
                    .execute());
    // The update's own outcome is ignored, since an error and a change of no rows are equally
    // good. What counts is that the stored value is the same as before.
    QCOMPARE(adminRows(u"post_views?post_id=eq."_s + p).first()[u"viewer_gender"_s].toString(),
             u"أنثى"_s);
    // The null age group must not drop out of the audience: it is counted under the label for
    // unknown.
    RpcArguments age = window(a->userId());
    age.add(u"p_dimension"_s, u"age"_s).add(u"p_source"_s, u"view_columns"_s);
    QCOMPARE(call(*a, u"get_analytics_audience"_s, age)
                 .value->data.toArray()
                 .first()[u"label"_s]
                 .toString(),
             u"غير معروف"_s);
}

void StudioPoliciesTest::sumsAnswerAsTheEvents_data() {
    // Both ends are offsets in microseconds from the same noon as the seeded views, and both
    // belong to the window.
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<QString>("zone");
    // The zone's distance from UTC, given by hand so the expected hours do not rest on a time zone
    // database. It must match the zone beside it; in the POSIX form of the last row the sign is
    // reversed, so -00:20 there means 20 minutes east.
    QTest::addColumn<int>("offsetMinutes");
    const qint64 m = kMinute;
    QTest::newRow("every quarter whole") << -60 * m << 3 * 24 * 60 * m << u"UTC"_s << 0;
    // From 12:07 to 12:31 both ends fall inside a quarter hour. Four views count: at 7 minutes, a
    // microsecond before 15, at 15 and at 31.
    QTest::newRow("both ends cut") << 7 * m << 31 * m << u"UTC"_s << 0;
    // Starts a microsecond after the view at 12:07, so of all the views just the one right before
    // 12:15 is left.
    QTest::newRow("within one quarter") << 7 * m + 1 << 15 * m - 1 << u"UTC"_s << 0;
    // The cast is needed because the column holds qint64 and Qt Test checks the type of each
    // value; a bare 0 would be an int.
    QTest::newRow("one quarter exactly") << qint64(0) << 15 * m - 1 << u"UTC"_s << 0;
    // Start and end are the same instant, which still holds the view at exactly 12:15.
    QTest::newRow("one instant") << 15 * m << 15 * m << u"UTC"_s << 0;
    QTest::newRow("a microsecond before") << qint64(-1) << 7 * m << u"UTC"_s << 0;
    // 12:15 UTC is 18:00 there, so the local hour turns on a quarter of a UTC hour: the view a
    // microsecond earlier belongs to hour 17, the one at 12:15 to hour 18.
    QTest::newRow("quarter-hour zone")
        << -60 * m << 3 * 24 * 60 * m << u"Asia/Kathmandu"_s << 5 * 60 + 45;
    // Twenty minutes east: a quarter hour holds two local hours, so the events decide.
    QTest::newRow("uneven zone") << 7 * m << 3 * 24 * 60 * m << u"<+0020>-00:20"_s << 20;
}

// Views at instants that cut quarter hours: every named query over any window answers what
// the events themselves give, by count, source, gender, local hour and local weekday.
void StudioPoliciesTest::sumsAnswerAsTheEvents() {
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(QString, zone);
    QFETCH(int, offsetMinutes);
    auto a = users.take();
    auto b = users.take();
    auto c = users.take();
    QVERIFY(a->ok() && b->ok() && c->ok());
    // Only b gets a gender, so the audience query has one known and one unknown viewer to
    // separate.
    harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + b->userId(),
                      QJsonObject{{u"gender"_s, u"ذكر"_s}});
    const QString viewers[] = {b->userId(), c->userId()};
    QJsonArray views;
    // The expected answers, counted here from the seeded list without asking the server. A key
    // appears once something is counted for it, so no entry is 0.
    QMap<QString, qint64> sources, genders;
    QMap<int, qint64> hours, weekdays;
    qint64 count = 0;
    for (qsizetype i = 0; i < kSeededViews.size(); ++i) {
        const SeededView& v = kSeededViews[i];
        // Each view on a post of its own: a viewer sees a post once.
        const QString p = post(*a);
        QVERIFY(!p.isEmpty());
        QJsonObject row{
            {u"post_id"_s, p}, {u"user_id"_s, viewers[v.viewer]}, {u"created_at"_s, stamp(v.us)}};
        // Every row of one insert names the same columns.
        row.insert(u"source"_s, v.feed ? QJsonValue(u"feed"_s) : QJsonValue(QJsonValue::Null));
        // Appended before the window is tested: all eight views are stored, and the queries must
        // leave out those outside it.
        views.append(row);
        // Both ends are inclusive, as the data row with a single instant requires.
        if (v.us < from || v.us > to)
            continue;
        ++count;
        ++sources[v.feed ? u"feed"_s : u"أخرى"_s];
        ++genders[v.viewer == 0 ? u"ذكر"_s : u"غير معروف"_s];
        // The cut to milliseconds does no harm here, since rounding down cannot move a time into
        // another hour or day.
        const QDateTime local = fromNoon(v.us).addSecs(offsetMinutes * 60);
        ++hours[local.time().hour()];
        // Qt counts Monday as 1 to Sunday as 7, the server's dow has Sunday as 0. The remainder
        // turns 7 into 0 and leaves the other days as they are.
        ++weekdays[local.date().dayOfWeek() % 7];
    }
    // Sent by the admin in one request, with times in the past and rows for two different viewers.
    harness.adminRest("POST", u"/rest/v1/post_views"_s, views);
    // All eight have to be stored before the sums mean anything; a lost view would otherwise look
    // like a wrong total.
    QCOMPARE(adminRows(u"post_views?select=id&user_id=in.("_s + viewers[0] + u","_s + viewers[1] +
                       u")"_s)
                 .size(),
             kSeededViews.size());

    // Uses stamp() and not utc(), which would cut the ends to milliseconds and lose the windows
    // that begin or stop a microsecond off.
    const auto args = [&] {
        return RpcArguments()
            .add(u"p_user_id"_s, a->userId())
            .add(u"p_from"_s, stamp(from))
            .add(u"p_to"_s, stamp(to));
    };
    // A failed call gives one odd element and not an empty array, so it cannot pass for a result
    // without rows: as a map it becomes an entry with count 0, which the expected maps do not
    // contain.
    const auto rowsOf = [&](const QString& name, const RpcArguments& extra) {
        const auto out = call(*a, name, extra);
        return out.ok() ? out.value->data.toArray() : QJsonArray{QJsonValue(u"failed"_s)};
    };
    // Comparing maps leaves the order of the rows out of it. A label that the server returns with
    // count 0 would still be an extra key and fail the comparison.
    const auto byLabel = [](const QJsonArray& rows) {
        QMap<QString, qint64> m;
        for (const QJsonValue& r : rows)
            m[r[u"label"_s].toString()] = r[u"cnt"_s].toInteger();
        return m;
    };
    // The same for numbered slots; the key names the column, "hr" or "dow".
    const auto bySlot = [](const QJsonArray& rows, const QString& key) {
        QMap<int, qint64> m;
        for (const QJsonValue& r : rows)
            m[r[key].toInt()] = r[u"cnt"_s].toInteger();
        return m;
    };
    RpcArguments counted = args();
    counted.add(u"p_source"_s, u"views"_s);
    QCOMPARE(rowsOf(u"get_analytics_event_count"_s, counted).first()[u"cnt"_s].toInteger(), count);
    QCOMPARE(byLabel(rowsOf(u"get_analytics_traffic_sources"_s, args())), sources);
    RpcArguments gender = args();
    gender.add(u"p_dimension"_s, u"gender"_s).add(u"p_source"_s, u"view_columns"_s);
    QCOMPARE(byLabel(rowsOf(u"get_analytics_audience"_s, gender)), genders);
    // Views are the only events in this case, so "all" must give the same hours and weekdays as
    // "views". Storing the posts themselves must not count.
    for (const QString& source : {u"views"_s, u"all"_s}) {
        RpcArguments timed = args();
        timed.add(u"p_source"_s, source).add(u"p_time_zone"_s, zone);
        QCOMPARE(bySlot(rowsOf(u"get_analytics_active_hours"_s, timed), u"hr"_s), hours);
        QCOMPARE(bySlot(rowsOf(u"get_analytics_active_weekdays"_s, timed), u"dow"_s), weekdays);
    }
}

// A view taken away, a like taken back and a deleted post leave the sums as the events are;
// the creator's next post counts from nothing.
void StudioPoliciesTest::sumsFollowRemovals() {
    auto a = users.take();
    auto b = users.take();
    auto c = users.take();
    QVERIFY(a->ok() && b->ok() && c->ok());
    // For followers only, b and c the followers: no other test's feed reader sees the posts and
    // adds a view of its own.
    for (SignedInClient* follower : {b.get(), c.get()})
        QVERIFY(insert(*follower, u"follows"_s,
                       {{u"follower_id"_s, follower->userId()}, {u"following_id"_s, a->userId()}}));
    const QJsonObject followersOnly{{u"posts_privacy"_s, u"followers"_s}};
    const QString p = post(*a, followersOnly);
    QVERIFY(!p.isEmpty());
    // Two views and a like: the starting point from which the removals below are subtracted.
    QVERIFY(call(*b, u"add_post_view"_s, RpcArguments().add(u"p_post_id"_s, p)).ok());
    QVERIFY(call(*c, u"add_post_view"_s, RpcArguments().add(u"p_post_id"_s, p)).ok());
    QVERIFY(insert(*b, u"reactions"_s,
                   {{u"post_id"_s, p}, {u"user_id"_s, b->userId()}, {u"type"_s, u"like"_s}}));
    // Returns -1 for a failed call, a value no count can have, so a failure cannot be mistaken for
    // 0.
    const auto counted = [&](const QString& source) {
        RpcArguments args = window(a->userId());
        args.add(u"p_source"_s, source);
        const auto out = call(*a, u"get_analytics_event_count"_s, args);
        return out.ok() ? out.value->data.toArray().first()[u"cnt"_s].toInteger() : -1;
    };
    // Totals the hours of all sources, so it checks the sums by hour beside the plain count
    // without depending on the hour in which the case runs.
    const auto hourly = [&] {
        RpcArguments args = window(a->userId());
        args.add(u"p_source"_s, u"all"_s).add(u"p_time_zone"_s, u"UTC"_s);
        const auto out = call(*a, u"get_analytics_active_hours"_s, args);
        qint64 n = 0;
        for (const QJsonValue& r : out.ok() ? out.value->data.toArray() : QJsonArray())
            n += r[u"cnt"_s].toInteger();
        return n;
    };
    QCOMPARE(counted(u"views"_s), 2);
    QCOMPARE(hourly(), 3);
    // C's view is taken away by the admin, while B takes back the like as themselves below.
    harness.adminRest("DELETE",
                      u"/rest/v1/post_views?post_id=eq."_s + p + u"&user_id=eq."_s + c->userId());
    QVERIFY(await((*b)->from(u"reactions"_s).remove().eq(u"post_id"_s, p).execute()).ok());
    QCOMPARE(counted(u"views"_s), 1);
    QCOMPARE(counted(u"likes"_s), 0);
    // Of the three events one view and the like are gone: 3 - 2 = 1, B's view.
    QCOMPARE(hourly(), 1);
    QVERIFY(await((*a)->from(u"posts"_s).remove().eq(u"id"_s, p).execute()).ok());
    // Checked separately because a delete that matches no row also reports success.
    QVERIFY(adminRows(u"posts?select=id&id=eq."_s + p).isEmpty());
    // B's remaining view was not removed by itself; it has to leave the sums together with the
    // post.
    QCOMPARE(counted(u"views"_s), 0);
    QCOMPARE(hourly(), 0);
    // A count left over from the first post, or one reduced twice, would show here as something
    // other than 1.
    const QString next = post(*a, followersOnly);
    QVERIFY(call(*c, u"add_post_view"_s, RpcArguments().add(u"p_post_id"_s, next)).ok());
    QCOMPARE(counted(u"views"_s), 1);
}

// A follow late in a UTC day falls on the next local day three hours east; the backfill finds
// the events the triggers wrote and adds none.
void StudioPoliciesTest::followHistoryByLocalDay() {
    auto a = users.take();
    auto b = users.take();
    QVERIFY(a->ok() && b->ok());
    QVERIFY(insert(*b, u"follows"_s,
                   {{u"follower_id"_s, b->userId()}, {u"following_id"_s, a->userId()}}));
    // Three days back, so the next local day is past as well and both lie within the queried
    // range.
    const QDate day = QDateTime::currentDateTimeUtc().date().addDays(-3);
    const QString late = day.toString(Qt::ISODate) + u"T22:30:00Z"_s;
    harness.adminRest("PATCH", u"/rest/v1/follow_events?following_id=eq."_s + a->userId(),
                      QJsonObject{{u"created_at"_s, late}});
    // The follower row gets the same instant as its event, so the two still agree when the
    // backfill runs below.
    harness.adminRest("PATCH", u"/rest/v1/followers?following_id=eq."_s + a->userId(),
                      QJsonObject{{u"created_at"_s, late}});
    // Asks for five days on either side of the day, with the zone as the one thing that changes. A
    // failed call gives an empty array, whose first day reads as empty text and fails the
    // comparison.
    const auto netDaily = [&](const QString& zone) {
        RpcArguments args = RpcArguments()
                                .add(u"p_user_id"_s, a->userId())
                                .add(u"p_from"_s, day.addDays(-5).toString(Qt::ISODate))
                                .add(u"p_to"_s, day.addDays(5).toString(Qt::ISODate))
                                .add(u"p_method"_s, u"events"_s)
                                .add(u"p_time_zone"_s, zone);
        const auto out = call(*a, u"get_analytics_followers_net_daily"_s, args);
        return out.ok() ? out.value->data.toArray() : QJsonArray();
    };
    // The range starts five days earlier, so finding this day first also means that days without a
    // change are not listed before it.
    QCOMPARE(netDaily(u"UTC"_s).first()[u"day"_s].toString(), day.toString(Qt::ISODate));
    // 22:30 UTC plus three hours is 01:30, which belongs to the next date.
    QCOMPARE(netDaily(u"Asia/Riyadh"_s).first()[u"day"_s].toString(),
             day.addDays(1).toString(Qt::ISODate));
    QCOMPARE(netDaily(u"Asia/Riyadh"_s).first()[u"net"_s].toInt(), 1);
    // Six calls in all, each column twice, so a repeated backfill is covered too. B never left,
    // yet the two columns for departures must be accepted without an error.
    for (int round = 0; round < 2; ++round)
        for (const QString& column : {u"created_at"_s, u"unfollowed_at"_s, u"deleted_at"_s}) {
            const auto out =
                call(*a, u"backfill_follow_events"_s,
                     RpcArguments().add(u"p_user_id"_s, a->userId()).add(u"p_column"_s, column));
            QVERIFY2(out.ok(), qPrintable(out.describe()));
        }
    // Still the single event of B's follow: none of the six calls added a copy.
    QCOMPARE(adminRows(u"follow_events?following_id=eq."_s + a->userId()).size(), 1);
}

void StudioPoliciesTest::activityLogIsOwn() {
    auto a = users.take();
    auto b = users.take();
    QVERIFY(a->ok() && b->ok());
    QVERIFY(insert(*a, u"activity_logs"_s,
                   {{u"user_id"_s, a->userId()},
                    {u"type"_s, u"create_post"_s},
                    {u"target_type"_s, u"post"_s}}));
    // Nor in another's name.
    QVERIFY(!insert(*b, u"activity_logs"_s,
                    {{u"user_id"_s, a->userId()},
                     {u"type"_s, u"create_post"_s},
                     {u"target_type"_s, u"post"_s}}));
    // One row, so A's entry was stored and the one B tried to add under A's id was not.
    const QJsonArray stored = adminRows(u"activity_logs?user_id=eq."_s + a->userId());
    QCOMPARE(stored.size(), 1);
    // The id is a number in the JSON and is turned into text for the filters below.
    const QString id = QString::number(stored.first()[u"id"_s].toInteger());
    const auto read = await(
        (*b)->from(u"activity_logs"_s).select(u"*"_s).eq(u"user_id"_s, a->userId()).execute());
    // B's read succeeds and is empty: another's log is hidden, not refused with an error.
    QVERIFY(read.ok());
    QVERIFY(read.value->data.toArray().isEmpty());
    (void)await((*b)->from(u"activity_logs"_s).remove().eq(u"id"_s, id).execute());
    // The outcome of B's delete is not looked at, as it may succeed without matching anything.
    // That the row is still there is the proof.
    QCOMPARE(adminRows(u"activity_logs?id=eq."_s + id).size(), 1);
    // The same filter now works for the owner, so B's attempt failed because of who asked and not
    // because of the id.
    QVERIFY(await((*a)->from(u"activity_logs"_s).remove().eq(u"id"_s, id).execute()).ok());
    QVERIFY(adminRows(u"activity_logs?id=eq."_s + id).isEmpty());
}

// Enters the class in the registry that main() works through with runRegisteredTests().
HALVIO_REGISTER_TEST(StudioPoliciesTest)
#include "studio_policies_test.moc"
