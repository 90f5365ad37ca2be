// The pages against halvio-backend, each case with users of its own: a medal asked for on its
// page, seen by an administrator, approved and turned to granted on the requester's open page
// without reopening; a rejection with its reason and a new request; the levels and statistics
// pages loaded, at zero and failing; the verification screen's requests and refusals; and the
// statistics sync's throttle on an injected clock. Screenshots at 500, 900 and 1400 px.
#include "app/awards/admin_medal_requests_page.h"
#include "app/awards/awards_api.h"
#include "app/awards/medal_detail_page.h"
#include "app/awards/scale_in_effect.h"
#include "app/awards/user_awards_page.h"
#include "app/awards/user_badges_popup.h"
#include "app/awards/user_levels_overview_page.h"
#include "app/awards/user_statistics_page.h"
#include "app/awards/user_stats_sync.h"
#include "app/awards/verify_account_screen.h"
#include "app/badges/local_awards_store.h"
#include "app/core/app_theme.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "tests/support/backend_harness.h"
#include "tests/support/recording_screens.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolButton>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// A signed-in person with the calls of the medal screens.
struct Person {
    // Members are destroyed in reverse order, so sync goes before the api it was built on, and api
    // before the client behind it. Keep this order when adding a member.
    std::unique_ptr<test::SignedInClient> client;
    std::unique_ptr<AwardsApi> api;
    std::unique_ptr<UserStatsSync> sync;
    // Hands out raw pointers into this Person, so the Person has to outlive every page given them.
    // Moving the Person does not hurt them, since the objects stay where they are on the heap.
    // Both are null when sign-in failed.
    AwardsServices services() { return {api.get(), sync.get()}; }
    QString id() const { return client->userId(); }
};

// A page in a window of its own, with a way back and a screen opener that writes down taps.
struct Shown {
    std::unique_ptr<QWidget> window;
    // A plain pointer: the window owns the navigator as its child, so it is valid only while
    // window lives.
    Navigator* navigator = nullptr;
    test::RecordingScreens screens;
};

} // namespace

// Pages start their own loading, so the cases poll isLoading() or spy on a finishing signal before
// they read anything. The theme and LocalAwardsStore belong to the whole process and carry over
// from case to case; the store is kept apart by user id.
class AwardsPagesTest : public QObject {
    Q_OBJECT

private:
    // Declared before users, which is built from it and so has to be destroyed first.
    test::BackendHarness harness;
    test::SignedInPool users{harness, u"awards-pages"_s};

    // When sign-in fails the Person still comes back, but with api and sync null. Each case
    // therefore checks client->ok() before it touches services() or dereferences api.
    Person person() {
        Person p;
        p.client = users.take();
        if (p.client->ok()) {
            p.api = std::make_unique<AwardsApi>(p.client->client());
            p.sync = std::make_unique<UserStatsSync>(*p.api);
        }
        return p;
    }
    // Writes as the administrator, so a case can set counts and flags directly instead of earning
    // them through the app. A QVERIFY that fails here leaves only this helper; the calling case is
    // marked failed but runs on.
    void setProfile(const QString& user, const QJsonObject& values) {
        QVERIFY(!harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + user, values).isNull());
    }
    // For followers only: a feed of another suite running beside this one would count a view.
    void addPosts(const QString& user, int count, int views, int likes) {
        // Each post takes two calls: the insert returns the new row with its id, and the PATCH
        // then sets the counters on that id. The totals are count times each figure, so 6 posts
        // with 25 views give 150 views.
        for (int i = 0; i < count; ++i) {
            const QJsonObject post{{u"user_id"_s, user},
                                   {u"content"_s, u"نص"_s},
                                   {u"posts_privacy"_s, u"followers"_s}};
            const QJsonArray rows = harness.adminRest("POST", u"/rest/v1/posts"_s, post).toArray();
            // Guards rows.first() below, which must not be called on an empty array.
            QCOMPARE(rows.size(), 1);
            harness.adminRest("PATCH",
                              u"/rest/v1/posts?id=eq."_s + rows.first()[u"id"_s].toString(),
                              QJsonObject{{u"views_count"_s, views}, {u"likes_count"_s, likes}});
        }
    }
    // Puts the page in a navigator that fills the window without margins, so the window's width is
    // the page's width. The result must be kept for as long as the case uses the page.
    std::unique_ptr<Shown> show(QWidget* page, int width = 500) {
        // On the heap because the opener is given the address of screens below, and that address
        // must stay the same after the return.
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
    // Saves six pictures per call, three widths in light and in dark, named like
    // awards_medal_eligible_500 and awards_medal_eligible_500_dark. The window is left at 1400 px,
    // and its height is not changed.
    static void shoot(QWidget* w, const QString& shot) {
        for (int width : {500, 900, 1400}) {
            w->resize(width, w->height());
            for (bool dark : {false, true}) {
                AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                            : AppTheme::getLightTheme(u"default"_s));
                // Relayout and restyling after a resize or theme change arrive as posted events,
                // so they have to run before the picture is taken.
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
                test::saveScreenshot(
                    w, u"awards_%1_%2%3"_s.arg(shot).arg(width).arg(dark ? u"_dark"_s : QString()));
            }
        }
        // The loop ends in the dark theme, and the theme applies to the whole application, so
        // without this the next steps would run dark.
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
    }
    // Searches all descendants for this type and object name and gives nullptr when there is none.
    // The cases rely on that null to show that something is not on the page.
    template <typename T> static T* find(QWidget* root, const QString& name) {
        return root->findChild<T*>(name);
    }

private Q_SLOTS:
    // Qt Test runs this once before the cases and skips them all if it fails, so a backend that
    // did not start is reported once, here.
    void initTestCase() {
        // Moves the standard paths to test locations, so the run does not touch the settings of
        // whoever runs it.
        QStandardPaths::setTestModeEnabled(true);
        // Has to come before the first person() call, so that sign-ins happen with the in-memory
        // store already in place.
        SecureStore::useInMemoryBackend();
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
        QVERIFY2(harness.valid(), "the backend fixture did not start");
    }

    // A asks for gold, M approves: A's open page turns to granted; B sees the medal. M rejects
    // silver with a reason: A's page shows it and lets A ask again.
    void medalRequestedReviewedAndGrantedLive() {
        Person a = person();
        Person b = person();
        Person m = person();
        QVERIFY(a.client->ok() && b.client->ok() && m.client->ok());
        // M must be an administrator before the review page opens further down.
        setProfile(m.id(), {{u"is_admin"_s, true}});
        setProfile(a.id(), {{u"followers_count"_s, 1000}, {u"name"_s, u"أمل"_s}});
        // Makes 10,000 views and 2,000 likes in all. With the 1,000 followers above that is enough
        // for medal 1, whose progress is checked to be 100 below.
        addPosts(a.id(), 50, 200, 40);
        // The awards page syncs A's counts and computes the medals from them.
        auto awards = show(new UserAwardsPage(a.id(), a.services()));
        auto* page = qobject_cast<UserAwardsPage*>(awards->navigator->currentPage());
        QVERIFY(
            test::waitFor([&] { return !page->isLoading() && page->dataSource() == u"local"_s; }));
        QVERIFY(page->eligibleOf(1));
        QCOMPARE(page->progressOf(1), 100.0);
        // Medals that need a review wait for a request; the others are granted here.
        QVERIFY(LocalAwardsStore::getGrantedMedalIds(a.id()).contains(6));
        QVERIFY(!LocalAwardsStore::getGrantedMedalIds(a.id()).contains(1));
        shoot(awards->window.get(), u"awards_page"_s);

        // Pushed onto the same navigator, above the awards page. It stays open through the whole
        // review, which is what lets the live change be seen later.
        auto* gold = new MedalDetailPage(MedalCatalogue::entry(1), a.id(), *a.api);
        awards->navigator->push(gold);
        QVERIFY(test::waitFor([&] { return !gold->isLoading(); }));
        QCOMPARE(gold->requestButton()->text(), u"تقديم طلب"_s);
        QVERIFY(gold->requestButton()->isEnabled());
        shoot(awards->window.get(), u"medal_eligible"_s);
        // Created before the tap, because a spy records only what is emitted after it exists.
        QSignalSpy asked(gold, &MedalDetailPage::requestFinished);
        test::click(gold->requestButton());
        // A second tap while the first runs sends nothing.
        spawn(gold->_submitRequest(), u"second tap"_s);
        // wait() runs the event loop until the next emission and fails after 20 seconds. It would
        // miss a signal sent before it was called, so nothing that spins the loop may be put
        // between the tap and this line.
        QVERIFY(asked.wait(20000));
        QCOMPARE(asked.first().first().toBool(), true);
        // The button is asked for again after each change and may be null for a while, so no
        // pointer to it is kept across a request.
        QVERIFY(test::waitFor([&] { return gold->requestButton(); }));
        QCOMPARE(gold->requestButton()->text(), u"قيد المراجعة"_s);
        QVERIFY(!gold->requestButton()->isEnabled());
        // The real proof for the second tap: the server holds exactly one request of A's.
        QCOMPARE(harness.adminRest("GET", u"/rest/v1/medal_requests?user_id=eq."_s + a.id())
                     .toArray()
                     .size(),
                 1);
        shoot(awards->window.get(), u"medal_pending"_s);

        auto admin = show(new AdminMedalRequestsPage(*m.api));
        auto* list = qobject_cast<AdminMedalRequestsPage*>(admin->navigator->currentPage());
        QVERIFY(test::waitFor([&] { return !list->isLoading(); }));
        qint64 goldRequest = 0;
        for (const QJsonObject& row : list->rows())
            if (row.value(u"user_id"_s).toString() == a.id())
                goldRequest = qint64(row.value(u"id"_s).toDouble());
        QVERIFY(goldRequest > 0);
        shoot(admin->window.get(), u"admin_rows"_s);
        // This spy serves the rest of the case, and its count marks the steps: 1 after the
        // approval, 2 after the refused reason, 3 after the rejection.
        QSignalSpy decided(list, &AdminMedalRequestsPage::decided);
        spawn(list->_approve(goldRequest), u"approve"_s);
        QVERIFY(decided.wait(20000));
        QCOMPARE(decided.first().first().toBool(), true);
        // Checked without a wait: the approved row must already be gone from the list when decided
        // is emitted.
        for (const QJsonObject& row : list->rows())
            QVERIFY(qint64(row.value(u"id"_s).toDouble()) != goldRequest);

        // Without reopening, through the live stream.
        QVERIFY(test::waitFor([&] { return gold->isGranted(); }, 30000));
        // The flag and the button text are awaited separately, so the case does not depend on both
        // changing in the same step.
        QVERIFY(test::waitFor([&] {
            return gold->requestButton() && gold->requestButton()->text() == u"الميدالية مُنحت"_s;
        }));
        shoot(awards->window.get(), u"medal_granted"_s);
        // Read through B, an ordinary user. Medal 6 was granted in A's local store above, yet the
        // answer must be medal 1 alone, so a local grant does not show up for others.
        const auto seen = test::await(b.api->fetchGrantedMedalIds(a.id()));
        QVERIFY(seen.ok());
        QCOMPARE(*seen.value, QList<int>{1});

        // Silver: asked, rejected with a reason, asked again.
        awards->navigator->pop();
        // Takes the place of the gold page just popped; gold must not be used from here on.
        auto* silver = new MedalDetailPage(MedalCatalogue::entry(2), a.id(), *a.api);
        awards->navigator->push(silver);
        // Needs both conditions, since the button is tapped right after and must exist.
        QVERIFY(test::waitFor([&] { return !silver->isLoading() && silver->requestButton(); }));
        QSignalSpy silverAsked(silver, &MedalDetailPage::requestFinished);
        test::click(silver->requestButton());
        QVERIFY(silverAsked.wait(20000));
        // The review list is reloaded by hand here to pick up the silver request, unlike the medal
        // page, which is left to follow by itself.
        spawn(list->_load(), u"reload"_s);
        // Other programs' requests may be pending too: only A's are looked at.
        const auto requestOf = [&](const QString& user) -> qint64 {
            // Gives the first matching row's id, or 0 for none. The waits below use both sides:
            // above 0 means the request has arrived, equal to 0 means it has left the list.
            for (const QJsonObject& row : list->rows())
                if (row.value(u"user_id"_s).toString() == user)
                    return qint64(row.value(u"id"_s).toDouble());
            return 0;
        };
        QVERIFY(test::waitFor([&] { return !list->isLoading() && requestOf(a.id()) > 0; }));
        const qint64 silverRequest = requestOf(a.id());
        // A reason of 10,000 characters is refused before it is sent.
        spawn(list->rejectWith(silverRequest, QString(10000, u'x')), u"reject"_s);
        // Counts emissions instead of calling wait(), because a refusal made without the server
        // may be emitted before a wait() could start.
        QVERIFY(test::waitFor([&] { return decided.size() == 2; }));
        QCOMPARE(decided.last().first().toBool(), false);
        // The spaces around the reason are deliberate: the text read back on A's page below has
        // none, so they are trimmed on the way.
        spawn(list->rejectWith(silverRequest, u"  يحتاج تفاعلاً أكثر  "_s), u"reject"_s);
        QVERIFY(test::waitFor([&] { return decided.size() == 3; }, 20000));
        QCOMPARE(decided.last().first().toBool(), true);
        // lastRequest() is empty until a request is known, so it is tested before its status is
        // read. The silver page is not reloaded; the rejection has to reach it by itself.
        QVERIFY(test::waitFor(
            [&] { return silver->lastRequest() && silver->lastRequest()->status == u"rejected"_s; },
            30000));
        QCOMPARE(silver->lastRequest()->reason, u"يحتاج تفاعلاً أكثر"_s);
        QVERIFY(test::waitFor(
            [&] { return silver->requestButton() && silver->requestButton()->isEnabled(); }));
        QVERIFY(test::waitFor([&] { return !list->isLoading() && requestOf(a.id()) == 0; }));
        shoot(admin->window.get(), u"admin_empty"_s);
        QVERIFY(a.client->settle() && m.client->settle() && b.client->settle());
    }

    // Qt Test calls levelsPage() once per row, and QFETCH finds the value by the column's name, so
    // the two names must match.
    void levelsPage_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("loaded") << false;
        QTest::newRow("unreadable") << true;
    }
    void levelsPage() {
        QFETCH(bool, fails);
        Person a = person();
        QVERIFY(a.client->ok());
        setProfile(a.id(), {{u"followers_count"_s, 55}});
        // Gives 150 views. Together with the 55 followers this puts A at level 2, halfway to the
        // next, as checked below.
        addPosts(a.id(), 6, 25, 0);
        // The id "abc" names no user and makes the read fail, although A is signed in.
        auto shown = show(new UserLevelsOverviewPage(fails ? u"abc"_s : a.id(), *a.api));
        auto* page = qobject_cast<UserLevelsOverviewPage*>(shown->navigator->currentPage());
        // Taken before any wait to catch the page while it loads. No check depends on the picture.
        if (!fails)
            shoot(shown->window.get(), u"levels_skeleton"_s);
        QVERIFY(test::waitFor([&] { return !page->isLoading(); }));
        if (fails) {
            // No invented level: the error and a retry.
            QVERIFY(!page->currentLevel());
            QVERIFY(find<QPushButton>(page, u"levelsRetry"_s));
            QCOMPARE(find<QLabel>(page, u"levelsErrorText"_s)->text(), u"تعذر تحميل المستوى"_s);
            shoot(shown->window.get(), u"levels_error"_s);
            return;
        }
        QCOMPARE(*page->currentLevel(), UserLevel::Beginner);
        QCOMPARE(page->progressText(), u"50%"_s);
        QVERIFY(page->_isLevelUnlocked(UserLevel::Newbie));
        QVERIFY(!page->_isLevelUnlocked(UserLevel::Intermediate));
        QCOMPARE(find<QWidget>(page, u"levelCard_2"_s)->property("levelState").toString(),
                 u"current"_s);
        QCOMPARE(find<QWidget>(page, u"levelCard_3"_s)->property("levelState").toString(),
                 u"locked"_s);
        // The cards grow in once, then stand at full size.
        QVERIFY(test::waitFor([&] { return !page->isEntering(); }));
        // A card is at full size either with no effect left on it or with one resting at scale
        // 1.0, so both are accepted.
        for (int level = 1; level <= 8; ++level) {
            const QWidget* card = find<QWidget>(page, u"levelCard_"_s + QString::number(level));
            const auto* effect = qobject_cast<const halvio::ScaleInEffect*>(card->graphicsEffect());
            QVERIFY(!effect || effect->scale() == 1.0);
        }
        shoot(shown->window.get(), u"levels_loaded"_s);
        QWidget* sheet = page->_showLevelDetails(UserLevel::Intermediate);
        // The sheet's widget is returned at once, but its content is read only after it has become
        // visible.
        QVERIFY(test::waitFor([&] { return sheet->isVisible(); }));
        QCOMPARE(sheet->findChildren<QLabel*>(u"levelTip"_s).size(), 6);
        QCOMPARE(find<QWidget>(sheet, u"requirement_group"_s)->property("met").toBool(), false);
        shoot(shown->window.get(), u"levels_sheet"_s);
        QVERIFY(a.client->settle());
    }

    // The three kinds share one body: data adds followers and posts, zeros leaves the new user as
    // it is, and error asks for an id that cannot be read.
    void statisticsPage_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("data") << u"data"_s;
        QTest::newRow("zeros") << u"zeros"_s;
        QTest::newRow("error") << u"error"_s;
    }
    void statisticsPage() {
        QFETCH(QString, kind);
        Person a = person();
        QVERIFY(a.client->ok());
        if (kind == u"data"_s) {
            setProfile(a.id(), {{u"followers_count"_s, 40}});
            // Four posts with 250 views each make the 1,000 views read back below.
            addPosts(a.id(), 4, 250, 2);
        }
        const QString who = kind == u"error"_s ? u"abc"_s : a.id();
        auto shown = show(new UserStatisticsPage(who, u"أمل"_s, *a.api));
        auto* page = qobject_cast<UserStatisticsPage*>(shown->navigator->currentPage());
        // Compares the two states with each other instead of expecting one, so it holds whether or
        // not loading is still running.
        QCOMPARE(page->refreshButton()->isEnabled(), !page->isLoading());
        QVERIFY(test::waitFor([&] { return !page->isLoading(); }));
        QVERIFY(page->refreshButton()->isEnabled());
        shoot(shown->window.get(), u"statistics_"_s + kind);
        if (kind == u"error"_s) {
            QVERIFY(page->error());
            QVERIFY(find<QPushButton>(page, u"statisticsRetry"_s));
            return;
        }
        QVERIFY(!page->error());
        // With no views the engagement rate has nothing to divide by; the page must still print a
        // plain zero in Arabic digits and put a note in place of the chart.
        if (kind == u"zeros"_s) {
            QVERIFY(find<QLabel>(page, u"pyramidEmpty"_s));
            QVERIFY(!find<QLabel>(page, u"kpiViews_footnote"_s));
            QCOMPARE(find<QLabel>(page, u"kpiEngagement_value"_s)->text(), u"٠.٠%"_s);
        } else {
            QCOMPARE(page->_v(u"views"_s), 1000);
            QCOMPARE(page->_v(u"followers"_s), 40);
            QVERIFY(find<QWidget>(page, u"pyramidChart"_s));
            QVERIFY(find<QLabel>(page, u"kpiPosts_footnote"_s));
        }
        QVERIFY(a.client->settle());
    }

    void verificationRequests() {
        Person a = person();
        Person b = person();
        QVERIFY(a.client->ok() && b.client->ok());
        // A stands exactly on the limit of 10,000 and B one below it, so the pair pins down that
        // the limit itself is enough.
        setProfile(a.id(), {{u"followers_count"_s, 10000}});
        setProfile(b.id(), {{u"followers_count"_s, 9999}});
        auto shownB = show(new VerifyAccountScreen(*b.api));
        auto* screenB = qobject_cast<VerifyAccountScreen*>(shownB->navigator->currentPage());
        QVERIFY(test::waitFor([&] { return !screenB->isLoading(); }));
        auto* closed = find<QPushButton>(screenB, u"blueRequestButton"_s);
        QVERIFY(closed && !closed->isEnabled());
        QCOMPARE(closed->text(), u"تحقق من الشروط أولاً"_s);
        // B has 99.99 percent of the followers needed. The label must cut this to 99 and not round
        // it up to 100 while the condition is unmet.
        QCOMPARE(find<QLabel>(screenB, u"followersPercent"_s)->text(), u"99%"_s);
        QVERIFY(find<QWidget>(screenB, u"verificationUnmetNote"_s));
        shoot(shownB->window.get(), u"verify_unmet"_s);
        // The server refuses a blue request under 10,000 followers even when asked directly.
        QSignalSpy refusedB(screenB, &VerifyAccountScreen::requestFinished);
        // Called directly because the button is disabled and a tap would do nothing.
        spawn(screenB->_requestBlueVerification(), u"blue"_s);
        QVERIFY(refusedB.wait(20000));
        QCOMPARE(refusedB.first().first().toBool(), false);

        auto shown = show(new VerifyAccountScreen(*a.api));
        auto* screen = qobject_cast<VerifyAccountScreen*>(shown->navigator->currentPage());
        QVERIFY(test::waitFor([&] { return !screen->isLoading(); }));
        QVERIFY(find<QWidget>(screen, u"blueUnverified"_s));
        auto* request = find<QPushButton>(screen, u"blueRequestButton"_s);
        QVERIFY(request->isEnabled());
        shoot(shown->window.get(), u"verify_eligible"_s);
        QSignalSpy done(screen, &VerifyAccountScreen::requestFinished);
        test::click(request);
        // A second tap while the first runs sends nothing.
        spawn(screen->_requestBlueVerification(), u"blue"_s);
        QVERIFY(done.wait(20000));
        // One emission in all shows that the second call ended without a result of its own.
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.first().first().toBool(), true);
        QVERIFY(find<QWidget>(screen, u"bluePending"_s));
        // Looked up afresh instead of through request, since the screen may have rebuilt its
        // buttons when the state changed.
        QVERIFY(!find<QPushButton>(screen, u"blueRequestButton"_s)->isEnabled());
        shoot(shown->window.get(), u"verify_pending"_s);
        // Tab 1 is gold and tab 0 is blue.
        screen->selectTab(1);
        test::click(find<QPushButton>(screen, u"goldRequestButton"_s));
        QVERIFY(done.wait(20000));
        QVERIFY(find<QWidget>(screen, u"goldPending"_s));
        // The two tabs differ here: a pending gold request has no button at all, while a pending
        // blue one keeps its button, disabled.
        QVERIFY(!find<QPushButton>(screen, u"goldRequestButton"_s));
        // A reviewer marks A verified: the next opening shows it.
        setProfile(a.id(), {{u"is_verified"_s, true}, {u"is_gold_verified"_s, true}});
        // Reading the profile again on the open screen stands in for a new opening.
        spawn(screen->_loadUserStats(), u"reload"_s);
        QVERIFY(test::waitFor([&] { return !screen->isLoading(); }));
        QVERIFY(find<QWidget>(screen, u"goldVerified"_s));
        screen->selectTab(0);
        QVERIFY(find<QWidget>(screen, u"blueVerified"_s));
        shoot(shown->window.get(), u"verify_verified"_s);
        QVERIFY(a.client->settle() && b.client->settle());
    }

    void verificationLoadFailures() {
        // Signed out: the general text and a retry.
        auto client = harness.makeClient();
        // Declared after the client and before the window, so the screen is destroyed first, then
        // the api it calls, then the client.
        AwardsApi api(*client);
        auto shown = show(new VerifyAccountScreen(api));
        auto* screen = qobject_cast<VerifyAccountScreen*>(shown->navigator->currentPage());
        QVERIFY(test::waitFor([&] { return !screen->isLoading(); }));
        // value_or() turns a missing message into a failed comparison instead of reading an empty
        // optional.
        QCOMPARE(screen->errorMessage().value_or(QString()),
                 u"فشل في تحميل البيانات. حاول مرة أخرى لاحقًا."_s);
        QVERIFY(find<QPushButton>(screen, u"verificationRetry"_s));
        shoot(shown->window.get(), u"verify_error"_s);
    }

    void syncThrottlePerUser() {
        Person a = person();
        QVERIFY(a.client->ok());
        setProfile(a.id(), {{u"followers_count"_s, 25}});
        // The clock is captured by reference, so assigning to now moves time for sync. It must be
        // declared first to outlive it. The Person's own sync is not used because it was built
        // without this clock.
        QDateTime now = QDateTime::currentDateTime();
        UserStatsSync sync(*a.api, [&now] { return now; });
        // A random id that has never been synced, used to show that A's recent run does not hold
        // back another user.
        const QString other = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QCOMPARE(*test::await(sync.syncUserStats(a.id())).value, true);
        QCOMPARE(LocalAwardsStore::getUserStats(a.id()).value(u"recent_followers_growth"_s), 3);
        now = now.addSecs(299);
        // At 299 seconds the call is held back, which shows as false and not as an error. The
        // forced call on the next line runs at the same moment.
        QCOMPARE(*test::await(sync.syncUserStats(a.id())).value, false);
        QCOMPARE(*test::await(sync.syncUserStats(a.id(), true)).value, true);
        QCOMPARE(*test::await(sync.syncUserStats(other)).value, true);
        // The clock now stands at 599 seconds, exactly 300 after the forced run, so a wait of
        // exactly 300 seconds is enough.
        now = now.addSecs(300);
        QCOMPARE(*test::await(sync.syncUserStats(a.id())).value, true);
        // A failed calculation stores nothing and keeps what was there.
        const auto before = LocalAwardsStore::getUserStats(a.id());
        // Forced, so that false can only come from the failed calculation and not from the
        // throttle.
        QCOMPARE(*test::await(sync.syncUserStats(u"abc"_s, true)).value, false);
        QCOMPARE(LocalAwardsStore::getUserStats(u"abc"_s), LocalAwardsStore::_defaultStats());
        QCOMPARE(LocalAwardsStore::getUserStats(a.id()), before);
        QVERIFY(a.client->settle());
    }

    void badgesPopup() {
        Person a = person();
        QVERIFY(a.client->ok());
        setProfile(a.id(), {{u"followers_count"_s, 12}});
        addPosts(a.id(), 5, 60, 0);
        // Stores the medal ids as strings under A's key, and has to happen before the popup opens
        // and reads them.
        PreferenceStore::instance().setStringList(LocalAwardsStore::medalsKey(a.id()),
                                                  {u"6"_s, u"1"_s});
        // The popup needs only a widget to open from, so an empty page will do.
        auto shown = show(new QWidget);
        spawn(UserBadgesPopup::showUserBadgesPopup(shown->navigator->currentPage(), a.id(),
                                                   u"اسم لا يظهر"_s, a.services()),
              u"popup"_s);
        QWidget* sheet = nullptr;
        // The call hands back no widget, so the popup is looked for by name among all widgets of
        // the application. Hidden ones are passed over.
        QVERIFY(test::waitFor([&] {
            for (QWidget* w : QApplication::allWidgets())
                if (w->objectName() == u"userBadgesPopup"_s && w->isVisible())
                    sheet = w;
            return sheet != nullptr;
        }));
        // 12 followers and 5 posts with 60 views each, 300 in all, come out as level 2. The title
        // shows the level, not the name passed in.
        QCOMPARE(find<QLabel>(sheet, u"badgesPopupTitle"_s)->text(), u"المستوى 2 - مبتدئ"_s);
        QVERIFY(find<QWidget>(sheet, u"badgesPopupMedal_newcomer"_s));
        for (QLabel* l : sheet->findChildren<QLabel*>())
            QVERIFY(!l->text().contains(u"اسم لا يظهر"_s));
        shoot(shown->window.get(), u"badges_popup"_s);
        // Despite its name this is a button release, sent without a press before it; the medal has
        // to react to the release alone.
        QMouseEvent press(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(find<QWidget>(sheet, u"badgesPopupMedal_newcomer"_s), &press);
        // sendEvent() delivers before it returns, so the tap is already recorded here. Comparing
        // the whole list also shows that just one screen was opened.
        QCOMPARE(shown->screens.seen, QStringList{u"awards "_s + a.id()});
        QVERIFY(a.client->settle());
    }
};

HALVIO_REGISTER_TEST(AwardsPagesTest)

} // namespace halvio
#include "awards_pages_test.moc"
