// The studio against halvio-backend, each case with users of its own: B views, likes, comments
// on and shares A's post and follows A, C follows and leaves; A's dashboard load equals the
// reference order's and shows them against a seeded earlier period; the daily net puts each
// change on its local day; a second re-sync adds nothing; the pages with their screenshots at
// 500, 900 and 1400 px, light and dark; the activity log written by the root's writers.
#include "app/comments/comments_api.h"
#include "app/core/app_theme.h"
#include "app/home/app_services.h"
#include "app/posts/new_post.h"
#include "app/posts/post_create_api.h"
#include "app/posts/post_writes_api.h"
#include "app/posts/posts_parts.h"
#include "app/studio/activity_log_api.h"
#include "app/studio/activity_log_screen.h"
#include "app/studio/analytics_api.h"
#include "app/studio/analytics_dashboard_page.h"
#include "app/studio/analytics_rules.h"
#include "app/studio/earnings_page.h"
#include "app/studio/followers_net_daily_page.h"
#include "app/studio/halvio_analytics_page.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/date_range_picker.h"
#include "platform/ui/navigator.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/recording_screens.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabBar>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Three signed-in users and the id of A's post. The post id stays empty when a sign-in or the
// post's insert failed, so the cases check it before they use anything else.
struct Scene {
    std::unique_ptr<test::SignedInClient> a, b, c;
    QString post;
};

// Keeps a page on screen for as long as it lives. The window owns the navigator through Qt's
// parenting, so the raw pointer must not be deleted or used after the window. The window is given
// the address of screens, so a Shown stays where it was made, on the heap.
struct Shown {
    std::unique_ptr<QWidget> window;
    Navigator* navigator = nullptr;
    test::RecordingScreens screens;
};

} // namespace

// Most cases write rows for fresh users, build an API on one of those clients and read the result
// from the API or the page's widgets. The exact counts hold only because no two cases share a
// user.
class StudioPagesTest : public QObject {
    Q_OBJECT

private:
    // Declared before users, which is built from it: members are destroyed in reverse, so the pool
    // goes first.
    test::BackendHarness harness;
    test::SignedInPool users{harness, u"studio-pages"_s};

    // Reads past the users' own clients, so it shows what the server holds. A reply that is no
    // array counts as no rows.
    QJsonArray adminRows(const QString& pathAndQuery) {
        return harness.adminRest("GET", u"/rest/v1/"_s + pathAndQuery).toArray();
    }

    // Waits for the server's answer. scene() drops the result, so a row refused there shows up
    // later as a wrong figure.
    bool insert(test::SignedInClient& who, const QString& table, const QJsonObject& row) {
        return test::await(who->from(table).insert(row).execute()).ok();
    }

    // Writes the rows in the order the events would happen. For A's current period that makes one
    // view, like, comment and share, all by B, and two follows with one leaving, set against two
    // views in the earlier period.
    Scene scene() {
        Scene s{users.take(), users.take(), users.take(), {}};
        if (!s.a->ok() || !s.b->ok() || !s.c->ok())
            return s;
        // The only profile details set here: the audience lists are expected to open with exactly
        // these two values.
        harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + s.b->userId(),
                          QJsonObject{{u"gender"_s, u"ذكر"_s}, {u"country"_s, u"الأردن"_s}});
        // Asks for the new row's id in the same request, since each later row refers to the post
        // by it.
        const auto posted =
            test::await((*s.a)
                            ->from(u"posts"_s)
                            .insert(QJsonObject{{u"user_id"_s, s.a->userId()},
                                                {u"content"_s, u"منشور"_s},
                                                {u"title"_s, u"أول منشور"_s},
                                                {u"posts_privacy"_s, u"followers"_s}})
                            .select(u"id"_s)
                            .single()
                            .execute());
        if (!posted.ok())
            return s;
        s.post = posted.value->data[u"id"_s].toString();
        const QString a = s.a->userId(), b = s.b->userId(), c = s.c->userId();
        // Followers only, re-share included: the suite's other readers, whose feeds count a view
        // of every post they show, never see it, so its figures are this scene's alone.
        insert(*s.b, u"follows"_s, {{u"follower_id"_s, b}, {u"following_id"_s, a}});
        // Comes after the follow because the post is for followers. No source is passed with the
        // view, and its traffic is expected under the label for other sources.
        test::await(
            (*s.b)
                ->rpc(u"add_post_view"_s, supabase::RpcArguments().add(u"p_post_id"_s, s.post))
                .execute());
        insert(*s.b, u"reactions"_s,
               {{u"post_id"_s, s.post}, {u"user_id"_s, b}, {u"type"_s, u"like"_s}});
        insert(*s.b, u"comments"_s,
               {{u"post_id"_s, s.post}, {u"user_id"_s, b}, {u"content"_s, u"رائع"_s}});
        // A share is a post of its own with empty content that points at the original, so this is
        // B's row and not A's.
        insert(*s.b, u"posts"_s,
               {{u"user_id"_s, b},
                {u"content"_s, u""_s},
                {u"shared_post_id"_s, s.post},
                {u"posts_privacy"_s, u"followers"_s}});
        insert(*s.c, u"follows"_s, {{u"follower_id"_s, c}, {u"following_id"_s, a}});
        // Filtering by follower alone is enough, as C follows nobody but A. The leaving is also
        // kept as an unfollow row in follow_events, which the daily net case moves to another day.
        test::await((*s.c)->from(u"follows"_s).remove().eq(u"follower_id"_s, c).execute());
        // An earlier period: 2 views ten days ago.
        harness.adminRest(
            "POST", u"/rest/v1/user_daily_metrics"_s,
            QJsonObject{{u"user_id"_s, a},
                        {u"day"_s, QDate::currentDate().addDays(-10).toString(Qt::ISODate)},
                        {u"views"_s, 2}});
        return s;
    }

    // The caller must hold the result while it uses the page, since the widgets go with the
    // window. A case that makes its own API declares it before this result, so that the window is
    // destroyed first.
    std::unique_ptr<Shown> show(QWidget* page, int width = 900) {
        auto s = std::make_unique<Shown>();
        s->window = std::make_unique<QWidget>();
        s->window->resize(width, 900);
        auto* layout = new QVBoxLayout(s->window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        s->navigator = new Navigator(page, s->window.get());
        layout->addWidget(s->navigator);
        ScreenOpener::attach(s->window.get(), &s->screens);
        s->window->show();
        return s;
    }

    // Saves six images a call, three widths in light and dark: "earnings" at 500 in dark becomes
    // studio_earnings_500_dark. The window is left 1400 wide afterwards, so a check that depends
    // on the width has to run before this or resize again.
    static void shoot(QWidget* w, const QString& shot) {
        for (int width : {500, 900, 1400}) {
            w->resize(width, w->height());
            for (bool dark : {false, true}) {
                AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                            : AppTheme::getLightTheme(u"default"_s));
                // Delivers the events the theme change has queued before the wait starts.
                QCoreApplication::sendPostedEvents();
                // The charts lay their scenes out and place their rings a turn later.
                QTest::qWait(60);
                test::saveScreenshot(
                    w, u"studio_%1_%2%3"_s.arg(shot).arg(width).arg(dark ? u"_dark"_s : QString()));
            }
        }
        // The theme belongs to the whole application, so it goes back to light for whatever runs
        // next.
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
    }

    // Which parts of two loads differ, for the failure message.
    static QString differences(const AnalyticsSnapshot& a, const AnalyticsSnapshot& b) {
        // Serves the message only: the caller judges with the snapshots' own comparison. Related
        // fields share one name, so "totals" can mean the views, likes, comments, shares or
        // engagement rate.
        QStringList out;
        const auto check = [&out](bool same, const char* name) {
            if (!same)
                out << QString::fromLatin1(name);
        };
        check(a.error == b.error, "error");
        check(a.dailyRows == b.dailyRows, "dailyRows");
        check(a.followersTotal == b.followersTotal && a.netFollowers == b.netFollowers,
              "followers");
        check(a.views == b.views && a.likes == b.likes && a.comments == b.comments &&
                  a.shares == b.shares && a.engagementRate == b.engagementRate,
              "totals");
        check(a.interactionViews == b.interactionViews &&
                  a.interactionLikes == b.interactionLikes &&
                  a.interactionComments == b.interactionComments &&
                  a.interactionShares == b.interactionShares,
              "interactions");
        check(a.changeViews == b.changeViews && a.changeLikes == b.changeLikes &&
                  a.changeComments == b.changeComments && a.changeFollowers == b.changeFollowers,
              "changes");
        check(a.series == b.series, "series");
        check(a.hourly == b.hourly, "hourly");
        check(a.weekdays == b.weekdays, "weekdays");
        check(a.gender == b.gender && a.age == b.age && a.country == b.country, "audience");
        check(a.traffic == b.traffic, "traffic");
        check(a.content == b.content, "content");
        const auto rows = [](const QList<QJsonObject>& list) {
            QJsonArray array;
            for (const QJsonObject& row : list)
                array.append(row);
            return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
        };
        // The daily rows are the one part printed in full, as compact JSON from both loads, so
        // that the differing row can be read straight from the failure.
        if (a.dailyRows != b.dailyRows)
            out << rows(a.dailyRows) << rows(b.dailyRows);
        return out.join(u", "_s);
    }

    // Searches all descendants for an object name and gives null when none has both that name and
    // the type.
    template <typename T> static T* find(QWidget* root, const QString& name) {
        return root->findChild<T*>(name);
    }

private Q_SLOTS:
    // Runs once before the cases, and QtTest runs none of them if it fails. The in-memory store is
    // chosen before the first user is taken from the pool.
    void initTestCase() {
        SecureStore::useInMemoryBackend();
        QVERIFY2(harness.valid(), "the backend fixture did not start");
    }

    void loadMatchesTheReferenceOrder() {
        Scene s = scene();
        QVERIFY(!s.post.isEmpty());
        AnalyticsApi api(s.a->client());
        // The preset needs no custom range, hence the nullopt. Both loads get this one period, so
        // a clock that moves on between them cannot make them differ.
        const AnalyticsPeriod period = AnalyticsRules::effectiveRange(
            AnalyticsRangePreset::days7, std::nullopt, QDateTime::currentDateTime());
        // What either order shows before its top content: the whole load but the content.
        QList<AnalyticsSnapshot> early;
        // Both loads report to the same list. The first is awaited before the second starts, so
        // early[0] belongs to the first and early[1] to the second.
        const AnalyticsApi::BeforeContent keep = [&early](const AnalyticsSnapshot& figures) {
            early.append(figures);
        };
        const auto side = test::await(api._loadAnalytics(period, false, keep));
        const auto ordered = test::await(api._loadAnalytics(period, true, keep));
        // A load can end well and still hold no snapshot, so the outcome and the value inside it
        // are both checked before the double dereference below.
        QVERIFY(side.ok() && ordered.ok() && *side.value && *ordered.value);
        const AnalyticsSnapshot& v = **side.value;
        QVERIFY2(v == **ordered.value, qPrintable(differences(v, **ordered.value)));
        QCOMPARE(early.size(), 2);
        // The early report must equal the finished load in everything but the top content, so the
        // content is cleared on a copy and the rest compared whole.
        AnalyticsSnapshot withoutContent = v;
        withoutContent.content.clear();
        QVERIFY(early[0] == withoutContent);
        QVERIFY(early[1] == withoutContent);
        QCOMPARE(v.views, 1);
        QCOMPARE(v.likes, 1);
        QCOMPARE(v.comments, 1);
        QCOMPARE(v.shares, 1);
        // B's follow gives 1, C's follow and leaving cancel out: 1 + 1 - 1 = 1.
        QCOMPARE(v.netFollowers, 1);
        // One like, one comment and one share over one view: 3 / 1 * 100 = 300.
        QCOMPARE(v.engagementRate, 300.0);
        // One view now against the two seeded ten days ago: (1 - 2) / 2 = -50%. A missing change
        // would turn into 0 and fail here.
        QCOMPARE(v.changeViews.value_or(0), -50.0);
        // The earlier period has no followers seeded, and a rise from nothing is expected as 100
        // rather than as a missing value.
        QCOMPARE(v.changeFollowers.value_or(0), 100.0);
        // Checked first because first() on an empty list is not allowed.
        QVERIFY(!v.gender.isEmpty());
        QCOMPARE(v.gender.first().label, u"ذكر"_s);
        QCOMPARE(v.country.first().label, u"الأردن"_s);
        QCOMPARE(v.traffic.first().label, u"أخرى"_s);
        QCOMPARE(v.content.first().id, s.post);
        QCOMPARE(v.content.first().title, u"أول منشور"_s);
        qint64 events = 0;
        for (qint64 n : v.hourly)
            events += n;
        QCOMPARE(events, 1); // the first source with rows decides: the view
    }

    void dailyNetOnLocalDaysAndResync() {
        Scene s = scene();
        QVERIFY(!s.post.isEmpty());
        const QTimeZone riyadh("Asia/Riyadh");
        // The local day comes from the UTC clock and the named zone, so the machine's own time
        // zone has no say in it.
        const QDate localToday = QDateTime::currentDateTimeUtc().toTimeZone(riyadh).date();
        // C's leaving, late on a UTC day two days ago: the next day three hours east.
        const QDate utcDay = QDateTime::currentDateTimeUtc().date().addDays(-2);
        // 22:30 UTC is 01:30 of the next day in Riyadh. Counted by UTC days, the leaving would
        // land a day too early and the expected list below would not match.
        harness.adminRest("PATCH",
                          u"/rest/v1/follow_events?action=eq.unfollow&following_id=eq."_s +
                              s.a->userId(),
                          QJsonObject{{u"created_at"_s,
                                       QString(utcDay.toString(Qt::ISODate) + u"T22:30:00Z"_s)}});
        // The pair's end moves with it, as it would have been written then.
        const QString late = utcDay.toString(Qt::ISODate) + u"T22:30:00Z"_s;
        harness.adminRest("PATCH",
                          u"/rest/v1/followers?follower_id=eq."_s + s.c->userId() +
                              u"&following_id=eq."_s + s.a->userId(),
                          QJsonObject{{u"unfollowed_at"_s, late}, {u"deleted_at"_s, late}});
        AnalyticsApi api(s.a->client());
        // Set before the load, whose days are expected in this zone.
        api.setTimeZone(u"Asia/Riyadh"_s);
        const auto daily = test::await(api.loadFollowersNetDaily(QDateTime::currentDateTime()));
        QVERIFY(daily.ok() && *daily.value);
        const AnalyticsApi::NetDaily& d = **daily.value;
        // Only days with a change are listed. The leaving falls on yesterday's UTC date, while the
        // local today is the UTC date or, from 21:00 UTC, the one after, so the two days never
        // coincide.
        QCOMPARE(d.days, (QStringList{utcDay.addDays(1).toString(Qt::ISODate),
                                      localToday.toString(Qt::ISODate)}));
        // The moved leaving stands alone as -1. Both follows stayed on today and give 2, so the
        // sum is still the net of 1.
        QCOMPARE(d.net, (QList<double>{-1, 2}));
        const int before =
            int(adminRows(u"follow_events?following_id=eq."_s + s.a->userId()).size());
        // Runs twice because the first pass could add rows that a second would repeat. The
        // fallback of -2 keeps a call that failed from passing as zero failures.
        for (int round = 0; round < 2; ++round) {
            const auto failed = test::await(api._resyncLegacyFollowers());
            QCOMPARE(failed.valueOr(-2), 0);
        }
        QCOMPARE(int(adminRows(u"follow_events?following_id=eq."_s + s.a->userId()).size()),
                 before);
    }

    // Walks one page through all its steps, and the order matters: each step starts from the
    // preset, tab and load count that the one before it left.
    void dashboardPage() {
        Scene s = scene();
        QVERIFY(!s.post.isEmpty());
        AnalyticsApi api(s.a->client());
        auto* page = new HalvioAnalyticsPage(api);
        AnalyticsDashboardPage* dash = page->dashboard();
        // Connected before the window is shown and events run, so the first load cannot finish
        // unseen.
        QSignalSpy loaded(dash, &AnalyticsDashboardPage::loaded);
        auto shown = show(page);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() >= 1, 20000);
        QVERIFY(!dash->isLoading());
        auto* views = find<QWidget>(dash, u"metricViews"_s);
        QVERIFY(views);
        QCOMPARE(find<QLabel>(views, u"metricValue"_s)->text(), u"1"_s);
        // The same -50 as in the load's figures, here as the page words it with one decimal.
        QCOMPARE(find<QLabel>(views, u"deltaPillText"_s)->text(), u"-50.0%"_s);
        // The chosen chip again: no load.
        find<QPushButton>(dash, u"rangeChip0"_s)->click();
        // Looking at once is enough: a chip that does start a load sets isLoading within the
        // click, as the check after the two chips below shows.
        QVERIFY(!dash->isLoading());
        // Another preset loads; the newest load wins whole: the older one shows nothing, not
        // even before its top content, and the newer shows its figures while still loading.
        QList<AnalyticsSnapshot> early;
        // Keeps a copy of the snapshot at each early report, since the page's own changes again
        // when the content arrives.
        connect(dash, &AnalyticsDashboardPage::partlyLoaded, dash, [&early, dash] {
            QVERIFY(dash->isLoading());
            early.append(dash->snapshot());
        });
        // No events run between the two clicks, so the first load is still under way when the
        // second begins.
        find<QPushButton>(dash, u"rangeChip1"_s)->click();
        find<QPushButton>(dash, u"rangeChip2"_s)->click();
        QVERIFY(dash->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!dash->isLoading(), 20000);
        QCOMPARE(dash->selectedPreset(), AnalyticsRangePreset::days60);
        // Exactly one report: two would mean the overtaken load had shown its figures as well.
        QCOMPARE(early.size(), 1);
        QVERIFY(early.first().content.isEmpty());
        QCOMPARE(early.first().views, dash->snapshot().views);
        QCOMPARE(dash->snapshot().content.size(), 1);
        // The re-sync below starts another load, which would report here again.
        disconnect(dash, &AnalyticsDashboardPage::partlyLoaded, dash, nullptr);
        // The picker, cancelled: the period stays.
        find<QPushButton>(dash, u"rangeChipCustom"_s)->click();
        QTRY_VERIFY(shown->window->findChild<DateRangePicker*>());
        shoot(shown->window.get(), u"picker"_s);
        find<QPushButton>(shown->window.get(), u"rangeCancel"_s)->click();
        QTRY_VERIFY(!shown->window->findChild<DateRangePicker*>());
        QCOMPARE(dash->selectedPreset(), AnalyticsRangePreset::days60);
        // The re-sync dialog, confirmed: a load follows.
        dash->showTab(0);
        find<QToolButton>(dash, u"analyticsResync"_s)->click();
        QTRY_VERIFY(shown->window->findChild<QWidget*>(u"resyncDialog"_s));
        shoot(shown->window.get(), u"resync_dialog"_s);
        // Taken before the confirmation, so that only a load finishing after it ends the wait.
        const int loads = int(loaded.count());
        shown->window->findChild<QPushButton*>(u"resyncConfirm"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > loads, 20000);
        // The daily net page from the followers tab.
        dash->showTab(2);
        find<QPushButton>(dash, u"openNetDaily"_s)->click();
        // The opened page is looked for in the whole window and not in the dashboard, because the
        // navigator holds it.
        QTRY_VERIFY(shown->window->findChild<FollowersNetDailyPage*>());
        auto* net = shown->window->findChild<FollowersNetDailyPage*>();
        QTRY_VERIFY_WITH_TIMEOUT(!net->isLoading(), 20000);
        QVERIFY(!net->dayLabels().isEmpty());
        shoot(shown->window.get(), u"net_daily"_s);
    }

    // Each tab with data, light and dark, at the three widths.
    void dashboardTabShots_data() {
        QTest::addColumn<int>("tab");
        for (int tab = 0; tab < 5; ++tab)
            QTest::newRow(qPrintable(u"tab %1"_s.arg(tab))) << tab;
    }
    // Runs once for each tab, each time with a new scene, so one tab's failure leaves the others
    // to run.
    void dashboardTabShots() {
        QFETCH(int, tab);
        Scene s = scene();
        QVERIFY(!s.post.isEmpty());
        AnalyticsApi api(s.a->client());
        auto* page = new HalvioAnalyticsPage(api);
        QSignalSpy loaded(page->dashboard(), &AnalyticsDashboardPage::loaded);
        auto shown = show(page);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() >= 1, 20000);
        page->dashboard()->showTab(tab);
        // At the narrowest width the tab's content fits its window: nothing is cut off.
        shown->window->resize(500, 900);
        QTest::qWait(60);
        // Looked up as a plain widget and then cast, so a missing tab and one that is no scroll
        // area both end as null and fail the check below.
        auto* area = qobject_cast<QScrollArea*>(
            find<QWidget>(page->dashboard(), u"analyticsTab%1"_s.arg(tab)));
        QVERIFY(area && area->widget());
        QString widest;
        int widestWidth = 0;
        // Finds the widget that asks for the most width, for the failure message alone. Children
        // hidden within the tab are passed over, as they take no room.
        for (QWidget* w : area->widget()->findChildren<QWidget*>()) {
            const int need = w->minimumSizeHint().width();
            if (w->isVisibleTo(area) && need > widestWidth) {
                widestWidth = need;
                widest = QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
            }
        }
        // A content widget wider than the viewport would have to be scrolled sideways or cut off.
        // The check stands before the screenshots because those resize the window.
        QVERIFY2(area->widget()->width() <= area->viewport()->width(),
                 qPrintable(u"%1 > %2; widest: %3 (%4)"_s.arg(area->widget()->width())
                                .arg(area->viewport()->width())
                                .arg(widest)
                                .arg(widestWidth)));
        shoot(shown->window.get(), u"dashboard_tab%1"_s.arg(tab));
    }

    // A new user with no rows at all. The traffic list is expected to hold an entry saying there
    // is no data instead of being empty, and each tab must still draw.
    void emptyDashboard() {
        auto a = users.take();
        QVERIFY(a->ok());
        AnalyticsApi api(a->client());
        auto* page = new HalvioAnalyticsPage(api);
        QSignalSpy loaded(page->dashboard(), &AnalyticsDashboardPage::loaded);
        auto shown = show(page);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() >= 1, 20000);
        QCOMPARE(page->dashboard()->snapshot().traffic.first().label, u"لا بيانات"_s);
        for (int tab = 0; tab < 5; ++tab) {
            page->dashboard()->showTab(tab);
            shoot(shown->window.get(), u"dashboard_empty_tab%1"_s.arg(tab));
        }
    }

    void earningsPage() {
        auto shown = show(new EarningsPage());
        QCOMPARE(shown->window->findChildren<QWidget*>(u"earningFeature"_s).size(), 5);
        shoot(shown->window.get(), u"earnings"_s);
        // Dark: every drawn pixel in the one colour.
        const QColor flat(0x12, 0x34, 0x56);
        // In dark mode the icon is expected as a one-colour shape, whatever colours the file
        // itself has.
        const QImage dark =
            EarningsPage::featureIcon(u":/assets/money/gift.svg"_s, true, flat, 32, 1).toImage();
        int drawn = 0;
        for (int y = 0; y < dark.height(); ++y)
            for (int x = 0; x < dark.width(); ++x) {
                const QColor c = dark.pixelColor(x, y);
                if (c.alpha() < 255)
                    continue; // edges blend with the background
                ++drawn;
                // The masks drop the alpha byte, so only red, green and blue are compared.
                QCOMPARE(c.rgb() & 0xFFFFFF, flat.rgb() & 0xFFFFFF);
            }
        // Without this an icon that drew nothing would pass, since the loop would have compared no
        // pixel.
        QVERIFY(drawn > 100);
        const QImage light =
            EarningsPage::featureIcon(u":/assets/money/gift.svg"_s, false, flat, 32, 1).toImage();
        // In light mode the colour passed in must not take over: a pixel near the bottom centre
        // shows another one.
        QVERIFY(light.pixelColor(16, 30).rgb() != flat.rgb());
    }

    // Nothing is put into the log by hand: the four actions go through the app's services, and the
    // screen must then show the entries those left behind.
    void activityLogFromTheWriters() {
        auto a = users.take();
        QVERIFY(a->ok());
        const std::shared_ptr<AppServices> root = AppServices::forClient(a->client());
        // Far longer than the snippet the log keeps, so the cut can be checked further down.
        NewPost long_;
        long_.content = QString(10000, u'ن');
        const auto first = test::await(root->posts().create.createPostAndReturnId(long_));
        QVERIFY2(first.ok(), qPrintable(first.describe()));
        const QString post = *first.value;
        QVERIFY(test::await(root->posts().writes.toggleReaction(post, ReactionType::Like)).ok());
        QVERIFY(
            test::await(root->comments().createComment(u"تعليقي"_s, post, CommentType::Text)).ok());
        NewPost share;
        share.sharedPostId = post;
        QVERIFY(test::await(root->posts().create.createPostAndReturnId(share)).ok());
        // Polls the server because an action may report success before its log row has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(
            adminRows(u"activity_logs?user_id=eq."_s + a->userId()).size() >= 4, 10000);

        ActivityLogScreen::Options options;
        options.api = &root->activityLog();
        auto* screen = new ActivityLogScreen(options);
        QSignalSpy loaded(screen, &ActivityLogScreen::loaded);
        auto shown = show(screen);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() >= 1, 20000);
        QStringList types;
        for (const ActivityLogEntry& e : screen->entries())
            types.append(e.type);
        // Looks for each type without regard to order or to further entries.
        for (const QString& t :
             {u"create_post"_s, u"like_post"_s, u"create_comment"_s, u"share_post"_s})
            QVERIFY2(types.contains(t), qPrintable(types.join(u',')));
        QVERIFY(!screen->hasMore());
        const auto created = std::find_if(screen->entries().begin(), screen->entries().end(),
                                          [](const auto& e) { return e.type == u"create_post"_s; });
        // The 10000 letters are cut to the first 140 with an ellipsis after them. The search
        // cannot have come up empty, as the loop above already required this type.
        QCOMPARE(created->extraData->value(u"snippet"_s).toString(), QString(140, u'ن') + u"…"_s);
        shoot(shown->window.get(), u"activity_list"_s);
        // Delete through the dialog: gone on the server.
        const QString id = screen->entries().first().id;
        auto* card = shown->window->findChild<QWidget*>(u"activity_"_s + id);
        QVERIFY(card);
        card->findChild<QToolButton*>(u"activityDelete"_s)->click();
        QTRY_VERIFY(shown->window->findChild<QWidget*>(u"activityDeleteDialog"_s));
        shoot(shown->window.get(), u"activity_delete"_s);
        // Made before the confirming click, so the signal cannot be missed.
        QSignalSpy deleted(screen, &ActivityLogScreen::deleted);
        shown->window->findChild<QPushButton*>(u"activityDeleteConfirm"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(deleted.count() == 1, 10000);
        // Asks the server directly, since the screen's own list could drop the entry without the
        // row being gone.
        QVERIFY(adminRows(u"activity_logs?id=eq."_s + id).isEmpty());
        // Exactly one entry fewer than was counted before the deletion.
        QCOMPARE(screen->entries().size(), types.size() - 1);
        // Stories: nothing writes them.
        const int loads = int(loaded.count());
        shown->window->findChild<QPushButton*>(u"activityFilter_story"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > loads, 10000);
        QVERIFY(screen->entries().isEmpty());
        QVERIFY(shown->window->findChild<QLabel*>(u"activityEmpty"_s));
        shoot(shown->window.get(), u"activity_empty"_s);
    }

    // Two filter taps in a row: the list ends up with the last one's entries only.
    void lastFilterWins() {
        auto a = users.take();
        QVERIFY(a->ok());
        // One row of each kind, written straight to the table, so either filter alone would show
        // exactly one entry and the type tells which one won.
        for (const auto& [type, kind] : QList<std::pair<QString, QString>>{
                 {u"create_post"_s, u"post"_s}, {u"create_comment"_s, u"comment"_s}})
            QVERIFY(
                insert(*a, u"activity_logs"_s,
                       {{u"user_id"_s, a->userId()}, {u"type"_s, type}, {u"target_type"_s, kind}}));
        ActivityLogApi api(a->client());
        ActivityLogScreen::Options options;
        options.api = &api;
        auto* screen = new ActivityLogScreen(options);
        QSignalSpy loaded(screen, &ActivityLogScreen::loaded);
        auto shown = show(screen, 500);
        // Both calls come before events run again, so the answer for posts is still pending when
        // comments are chosen.
        screen->setFilter(u"post"_s);
        screen->setFilter(u"comment"_s);
        // Waits for loading to end as well as for a loaded signal, because a signal alone could
        // belong to an earlier request.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading() && loaded.count() >= 1, 10000);
        QCOMPARE(screen->entries().size(), 1);
        QCOMPARE(screen->entries().first().type, u"create_comment"_s);
    }
};

// main() names no test class, so the case runs only through this registration.
HALVIO_REGISTER_TEST(StudioPagesTest)

} // namespace halvio
#include "studio_pages_test.moc"
