// The social graph: the follow button's looks, the relative and join-date texts and search
// patterns alone; then, against the local backend, follow commands and their failures, the
// request stream, blocks ending follows, mutes the backend refused, the device copy per user,
// paging through 300 seeded users with blocks among them, and the follow button, follow
// requests screen and users directory as a user sees them (screenshots at 500 and 1280 px).
#include "app/accounts/accounts_api.h"
#include "app/badges/interactive_gold_verified_badge.h"
#include "app/core/app_config.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/supabase_service.h"
#include "app/core/user_settings_api.h"
#include "app/notifications/notifications_api.h"
#include "app/social_graph/blocked_users_page.h"
#include "app/social_graph/follow_answer.h"
#include "app/social_graph/follow_button.h"
#include "app/social_graph/follow_button_look.h"
#include "app/social_graph/follow_list_page.h"
#include "app/social_graph/follow_request_service.h"
#include "app/social_graph/follow_requests_badge.h"
#include "app/social_graph/follow_requests_screen.h"
#include "app/social_graph/follow_suggestions_card.h"
#include "app/social_graph/follow_suggestions_card_rules.h"
#include "app/social_graph/follow_suggestions_page.h"
#include "app/social_graph/person_row.h"
#include "app/social_graph/picker_user.h"
#include "app/social_graph/sent_requests_page.h"
#include "app/social_graph/social_graph_api.h"
#include "app/social_graph/social_graph_events.h"
#include "app/social_graph/social_graph_keys.h"
#include "app/social_graph/social_graph_rules.h"
#include "app/social_graph/social_graph_slots.h"
#include "app/social_graph/sound_service.h"
#include "app/social_graph/suggestion_tile.h"
#include "app/social_graph/users_page.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_client_options.h"
#include "platform/ui/snack_bar.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/process_accounts.h"
#include "tests/support/recording_screens.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"
#include "tests/support/unreachable_network.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabBar>
#include <QUuid>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::findByName;
using halvio::test::findByText;
using halvio::test::SignedInClient;
using halvio::test::waitFor;

namespace halvio {

// Qt Test runs the private slots in the order they are declared, and a slot named with _data feeds
// its rows to the slot of the same name. The backend tests share one process client, whose
// signed-in user changes with signInAs, so a test makes accounts of its own rather than relying on
// what an earlier one left. Changes by other people go through a SignedInClient, and checks of the
// stored rows go through the harness with admin rights, past what the signed-in user may read.
class SocialGraphTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. Its early return without a backend leaves the tests of plain
    // rules able to run, while the backend tests check hasBackend themselves and fail rather than
    // skip.
    void initTestCase();

    // Without a backend.
    void buttonLooks_data();
    void buttonLooks();
    void relativeTimes_data();
    void relativeTimes();
    void joinDates_data();
    void joinDates();
    void badgeCounts();
    void followListOrder_data();
    void followListOrder();
    void followJoinLines_data();
    void followJoinLines();
    void searchPatterns_data();
    void searchPatterns();
    void networkFailures_data();
    void networkFailures();
    void commandAnswerShapes_data();
    void commandAnswerShapes();
    void suggestionJoinDates_data();
    void suggestionJoinDates();
    void suggestionMutualLines_data();
    void suggestionMutualLines();
    void suggestionHeaderAndCap();
    void namesInRowsAndTilesShowAsTyped();
    void rowsShowTheirMarks_data();
    void rowsShowTheirMarks();

    // Against the backend.
    void followCommands();
    void commandsWithoutAnAnswer_data();
    void commandsWithoutAnAnswer();
    void acceptNotifiesTheFollowerOnce();
    void acceptNoticeReachesTheFollower();
    void pendingStreamFollowsTheTable();
    void blockEndsFollowsAndUnblockLiftsIt();
    void refusedMuteIsNotKept();
    void lockedProfilesWithheld();
    void relationReadsForPickers();
    void privacyMapAsOthersSeeIt();
    void directoryPagesWithoutRepeatOrGap();
    void directoryReadsOfAGoneApiEndCancelled();
    void followButtonStates_data();
    void followButtonStates();
    void sentRequestsPage();
    void tabStripBadgeCountsLive();
    void followRequestsScreen();
    void usersPageAsSeen();
    void usersPagePullsToRefresh();
    void onboardingPageHandsOverOnce();
    void dismissalsBelongToTheUserInOrder();
    void suggestionsCardAsSeen();
    void suggestionsSheetFollowsAndDismisses();

private:
    // Makes accounts and reads or writes rows with admin rights, apart from the process client, so
    // seeding a relation or checking a table does not depend on who is signed in.
    BackendHarness harness;
    // Set once in initTestCase from the harness. The tests against the backend read it first,
    // since the client and the services below are not built without it.
    bool hasBackend = false;
    // The process client's network: it can be made to stop answering. It goes with the client.
    test::UnreachableNetwork* network = nullptr;

    // The process-wide facade. It wraps the client installed in initTestCase, so a call before
    // that set-up would not meet the test network.
    SupabaseService& service() { return SupabaseService::instance(); }
    // The social graph on the process's client, as a root of that client owns it.
    std::shared_ptr<SocialGraphApi> socialApi;
    // Dereferences the shared pointer filled in initTestCase; the onboarding test passes the
    // pointer itself, because that page takes a share in the API.
    SocialGraphApi& social() { return *socialApi; }
    // The follow model as the composition root builds it for the process's client: an
    // accepted follower is told through the notifications.
    std::unique_ptr<UserSettingsApi> settingsApi;
    // Declared before followsApi so that it is destroyed after it: the accept callback held by the
    // follow service keeps a raw pointer to this object.
    std::unique_ptr<NotificationsApi> noticesApi;
    std::unique_ptr<FollowRequestService> followsApi;
    // The one follow service most screens here are given. It reports on the same events object as
    // the social API, so a change made by one is heard by listeners of the other.
    FollowRequestService& follows() { return *followsApi; }
    // An account of its own that signs in with the default password.
    BackendHarness::User makeUser(const QString& tag, bool locked = false);
    // Accounts made in one call, one per name, in order; those that need not sign in skip
    // the password, the slow part of making an account.
    QList<BackendHarness::User> seedUsers(const QString& tag, const QStringList& names,
                                          bool canSignIn);
    // The account whose password the seeded users share. seedUsers sends its id as p_like when the
    // new users must sign in, so the costly password step happens once for the whole run.
    BackendHarness::User passwordTemplate;
    void signInAs(const BackendHarness::User& user);
    // Reads rows past the signed-in user's rights, so an empty answer means that no row matches,
    // not that the row is hidden from this user. The argument is a table name with its query,
    // without the leading path.
    QJsonArray adminRows(const QString& pathAndQuery) {
        return harness.adminRest("GET", u"/rest/v1/"_s + pathAndQuery).toArray();
    }
    // Returns a shown window that takes over the content through its layout. The caller deletes
    // the window, and the content goes with it.
    QWidget* window(QWidget* content, int width);
    // The card as the feed holds it: at the top, as tall as it is.
    QWidget* feedWindow(QWidget* card, int width) {
        // The column passes to window() and ends with it. The stretch below the card takes the
        // spare height of the 800-pixel window, so the card keeps its natural height.
        auto* column = new QWidget;
        auto* l = new QVBoxLayout(column);
        l->addWidget(card);
        l->addStretch(1);
        return window(column, width);
    }
    // A user and ten people followed by someone they follow, so exactly those ten rank first
    // among the user's suggestions whatever other tests add.
    struct SuggestionScene {
        // Invalid when any account of the scene could not be made, which is what the tests check
        // before they go on.
        BackendHarness::User me;
        QStringList people; // newest first
    };
    // Builds the scene with admin writes and signs nobody in; the test does that afterwards with
    // scene.me.
    SuggestionScene makeSuggestionScene(const QString& tag);
    // Presses the action button of the snack bar now showing for the context, which in these tests
    // is the undo of a dismissal.
    static void clickSnackAction(QWidget* context);
    // <name>_<width>.png and <name>_<width>_dark.png for each width; the light theme after.
    static void shootLightAndDark(QWidget* w, const QString& name,
                                  const QList<int>& widths = {500, 1280});
    // Each of `askers` sends `target` a follow request on a client of their own.
    bool askToFollow(const QList<BackendHarness::User>& askers, const QString& target);
};

// The order matters. The test paths and the cleared preferences come first, so no earlier run's
// copies are read; the client is installed before the facade is initialised on it; and the
// services come last, since they take the client or each other in their constructors.
void SocialGraphTest::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    PreferenceStore::instance().clear();
    // Keeps what a sign-in stores in memory, so a run neither reads nor leaves entries in the
    // machine's own secret store.
    SecureStore::useInMemoryBackend();
    // The sounds are asked for (and checked) but not played on the test machine.
    SoundService::instance().setSoundEnabled(false);
    // A fixed light theme at the start gives the widgets and screenshots the same colours on each
    // run. shootLightAndDark returns to this theme when it is done.
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
    hasBackend = harness.valid();
    if (!hasBackend)
        return;
    // The same address and key go both to the client built by hand below and to initializeClient,
    // so the facade and the client speak to one backend.
    BackendSettings settings;
    settings.url = harness.backend().url;
    settings.anonKey = harness.backend().anonKey;
    settings.local = true;
    // The process client as start-up builds it, on a network the tests can cut.
    network = new test::UnreachableNetwork;
    // The cuttable network enters through the client's options, so the requests the process client
    // sends pass through it. The harness does not use this object.
    supabase::SupabaseClientOptions options;
    options.networkAccessManager = network;
    auto* client = new supabase::SupabaseClient(settings.url, settings.anonKey, options,
                                                QCoreApplication::instance());
    // Makes the client the owner of the network. The raw pointer in the test class stays usable as
    // long as the client, which itself belongs to the application object.
    network->setParent(client);
    // Installed before initializeClient, so that the facade picks up this client with its cuttable
    // network.
    supabase::SupabaseClient::setInstance(client);
    QVERIFY(await(SupabaseService::initializeClient(settings)).ok());
    SupabaseService::instance();
    settingsApi = std::make_unique<UserSettingsApi>(service().client());
    socialApi = std::make_shared<SocialGraphApi>(
        service(), test::processAccounts(),
        SocialGraphApi::Options{.preferences = nullptr, .settings = settingsApi.get()});
    // Built before the follow service, whose callback captures its raw pointer.
    noticesApi = std::make_unique<NotificationsApi>(SupabaseService::instance().client());
    FollowRequestService::Options followOptions;
    // The callback is the single link from an accepted follow to a notification. The first
    // argument is the one who accepts, the second the follower who is told; swapped, the notice
    // would reach the wrong person.
    followOptions.notifyFollowAccepted = [n = noticesApi.get()](const QString& accepter,
                                                                const QString& follower) {
        return n->notifyFollowRequestAccepted(accepter, follower);
    };
    // Takes the events of the social API rather than its own, so follow changes and blocks are
    // announced in one place.
    followsApi = std::make_unique<FollowRequestService>(service().client(), socialApi->events(),
                                                        std::move(followOptions));
    // The one account made the slow way; the others take its password.
    passwordTemplate = harness.createUser(u"template"_s);
    QVERIFY(passwordTemplate.valid());
}

// Sends the names in one procedure call and puts the answer back in the order of the names. The
// list returned has one place per name even when a row is missing, so callers check valid() on the
// entries they use.
QList<BackendHarness::User> SocialGraphTest::seedUsers(const QString& tag, const QStringList& names,
                                                       bool canSignIn) {
    QJsonObject args{{u"p_tag"_s, tag}, {u"p_names"_s, QJsonArray::fromStringList(names)}};
    // With p_like the new accounts get the password of the template account. Left out, they have
    // no password to sign in with and serve only as rows that others look at.
    if (canSignIn)
        args.insert(u"p_like"_s, passwordTemplate.id);
    const QJsonArray rows =
        harness.adminRest("POST", u"/rest/v1/rpc/fixture_seed_users"_s, args).toArray();
    // Sized in advance so that a row can be placed by its ordinal whatever order the rows arrive
    // in.
    QList<BackendHarness::User> users(names.size());
    for (const QJsonValue& v : rows) {
        // Ordinals count from 1: the row with ordinal 1 goes to place 0. A row with no readable
        // ordinal gives 0 - 1 = -1 and is dropped by the range check below.
        const int at = v[u"ordinal"_s].toInt() - 1;
        if (at >= 0 && at < users.size())
            users[at] = {v[u"id"_s].toString(), v[u"email"_s].toString(),
                         canSignIn ? BackendHarness::defaultPassword() : QString()};
    }
    // A short answer is logged and not failed here, since this helper does not return a verdict;
    // the missing users stay as default entries.
    if (rows.size() != names.size())
        qWarning() << "seeded" << rows.size() << "of" << names.size() << "users";
    return users;
}

// Seeds one user named "مستخدم " plus the tag, the name several tests compare with later. The lock
// is a second write to the profile, made only when the account itself came into being.
BackendHarness::User SocialGraphTest::makeUser(const QString& tag, bool locked) {
    auto user = seedUsers(tag, {u"مستخدم "_s + tag}, true).value(0);
    if (user.valid() && locked)
        harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + user.id,
                          QJsonObject{{u"profile_locked"_s, true}});
    return user;
}

// Changes the user of the process client, and with it the user of social(), follows() and the
// pages built on them. The last check makes sure the facade already reports the new id before a
// test goes on.
void SocialGraphTest::signInAs(const BackendHarness::User& user) {
    const auto out = await(halvio::test::processAccounts().signIn(user.email, user.password));
    QVERIFY2(out.ok(), qPrintable(out.describe()));
    QCOMPARE(service().getCurrentUserId().value_or(QString()), user.id);
}

// Sets right-to-left layout, as the Arabic screens need, and removes the margins so the content
// has the full width asked for. The window is shown because isVisible() is false for children of a
// hidden window.
QWidget* SocialGraphTest::window(QWidget* content, int width) {
    auto* w = new QWidget;
    w->setLayoutDirection(Qt::RightToLeft);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(content);
    w->resize(width, 800);
    w->show();
    return w;
}

// ---- Without a backend ----

void SocialGraphTest::buttonLooks_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QColor>("fill");
    // Each row gives a status text, the busy flag and the look expected from them. A refused
    // request looks like no request at all, so the person may ask again.
    QTest::newRow("not following")
        << u"not_following"_s << false << false << true << u"متابعة"_s << FollowButtonLook::blue();
    QTest::newRow("refused") << u"rejected"_s << false << false << true << u"متابعة"_s
                             << FollowButtonLook::blue();
    // A waiting request disables the button: there is nothing left to do but wait, and it cannot
    // be withdrawn from here.
    QTest::newRow("waiting") << u"pending"_s << false << false << false << u"طلب مرسل"_s
                             << FollowButtonLook::orange();
    QTest::newRow("following") << u"accepted"_s << false << false << true << u"متابَع"_s
                               << QColor(Qt::white);
    // Busy overrules the status: an accepted follow shows the progress text on blue, disabled,
    // instead of the white look it has at rest.
    QTest::newRow("busy") << u"accepted"_s << true << false << false << u"جاري..."_s
                          << FollowButtonLook::blue();
    // One's own profile hides the button, and so does a status that could not be read. For a
    // hidden button the label is empty and the fill is a default, invalid colour.
    QTest::newRow("self") << u"self"_s << false << true << false << QString() << QColor();
    QTest::newRow("unreadable") << u"error"_s << false << true << false << QString() << QColor();
    // A status the look does not know falls back to the follow button, unlike "error", which hides
    // it.
    QTest::newRow("unknown text") << u"blocked"_s << false << false << true << u"متابعة"_s
                                  << FollowButtonLook::blue();
}

void SocialGraphTest::buttonLooks() {
    QFETCH(QString, status);
    QFETCH(bool, busy);
    QFETCH(bool, hidden);
    QFETCH(bool, enabled);
    QFETCH(QString, label);
    QFETCH(QColor, fill);
    const FollowButtonLook look = FollowButtonLook::of(status, busy);
    QCOMPARE(look.hidden, hidden);
    QCOMPARE(look.enabled, enabled);
    QCOMPARE(look.label, label);
    QCOMPARE(look.fill, fill);
    // The glow has no column of its own because it follows from the others: accepted at rest
    // glows, accepted while busy does not.
    QCOMPARE(look.glows, status == u"accepted"_s && !busy);
}

// The rows sit on the borders between units. Counts are cut down, not rounded: 61 minutes is 1
// hour, 6 days 23 hours is 6 days, and 13 days is 13 / 7 = 1 week, while 14 days makes 2.
void SocialGraphTest::relativeTimes_data() {
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QString>("text");
    QTest::newRow("59 s") << qint64(59) << u"الآن"_s;
    // A time five minutes ahead, as a device with a slow clock sees it, reads as now and not as a
    // negative count.
    QTest::newRow("future") << qint64(-300) << u"الآن"_s;
    QTest::newRow("5 min") << qint64(300) << u"منذ 5 دقيقة"_s;
    QTest::newRow("61 min") << qint64(61 * 60) << u"منذ 1 ساعة"_s;
    QTest::newRow("6 d 23 h") << qint64((6 * 24 + 23) * 3600) << u"منذ 6 يوم"_s;
    QTest::newRow("13 d") << qint64(13 * 86400) << u"منذ 1 أسبوع"_s;
    QTest::newRow("14 d") << qint64(14 * 86400) << u"منذ 2 أسبوع"_s;
}

void SocialGraphTest::relativeTimes() {
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, text);
    // A fixed moment is passed in instead of the clock, so the borders can be met to the second.
    const QDateTime now = QDateTime::fromString(u"2026-12-15T12:00:00Z"_s, Qt::ISODate);
    QCOMPARE(social_graph_rules::relativeTime(now.addSecs(-secondsAgo).toString(Qt::ISODate), now),
             text);
    // A missing or unreadable time gives no text at all, so a row shows nothing rather than a
    // made-up age.
    QCOMPARE(social_graph_rules::relativeTime(QString(), now), QString());
    QCOMPARE(social_graph_rules::relativeTime(u"yesterday"_s, now), QString());
}

// Unlike relativeTime, a missing and an unreadable date each get a sentence of their own here.
// Between them the rows cover the four forms: today, yesterday, a count of days, and the full
// date.
void SocialGraphTest::joinDates_data() {
    QTest::addColumn<QString>("createdAt");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << QString() << u"تاريخ الانضمام غير متوفر"_s;
    QTest::newRow("unreadable") << u"soon"_s << u"تاريخ الانضمام غير صحيح"_s;
    QTest::newRow("today") << u"2026-12-15T08:00:00Z"_s << u"انضم اليوم"_s;
    // From 06:00 on the 14th to 12:00 on the 15th is 30 hours, one whole day, hence yesterday.
    QTest::newRow("30 hours") << u"2026-12-14T06:00:00Z"_s << u"انضم أمس"_s;
    QTest::newRow("3 days") << u"2026-12-12T11:00:00Z"_s << u"انضم منذ ٣ أيام"_s;
    // Ten days and an hour is past the range counted in days, so the weekday and date are written
    // out, with Arabic-Indic digits as in the count above.
    QTest::newRow("10 days") << u"2026-12-05T11:00:00Z"_s << u"انضم يوم السبت ٥ ديسمبر ٢٠٢٦"_s;
}

void SocialGraphTest::joinDates() {
    QFETCH(QString, createdAt);
    QFETCH(QString, text);
    const QDateTime now = QDateTime::fromString(u"2026-12-15T12:00:00Z"_s, Qt::ISODate);
    QCOMPARE(social_graph_rules::joinDate(createdAt, now), text);
}

// Zero gives an empty text, which the badge tests read as no marker. The cut is after 99: 99 is
// still shown as it is, and 100 becomes "99+".
void SocialGraphTest::badgeCounts() {
    QCOMPARE(social_graph_rules::badgeCount(0), QString());
    QCOMPARE(social_graph_rules::badgeCount(1), u"1"_s);
    QCOMPARE(social_graph_rules::badgeCount(99), u"99"_s);
    QCOMPARE(social_graph_rules::badgeCount(100), u"99+"_s);
}

void SocialGraphTest::followListOrder_data() {
    QTest::addColumn<QList<qint64>>("hoursAgo"); // -1: no time
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("order");
    // b is 2 hours old and d 95, so both are new and come first by name; a, c and e follow by
    // name. e at 96 hours is just not new, which puts the limit at four days.
    QTest::newRow("new first, by name")
        << QList<qint64>{100, 2, 200, 95, 96} << QStringList{u"c"_s, u"b"_s, u"a"_s, u"d"_s, u"e"_s}
        << QStringList{u"b"_s, u"d"_s, u"a"_s, u"c"_s, u"e"_s};
    // Without a time, a cannot count as new, so b goes first although its name sorts after a.
    QTest::newRow("no time is not new")
        << QList<qint64>{-1, 1} << QStringList{u"a"_s, u"b"_s} << QStringList{u"b"_s, u"a"_s};
    // A follow dated ahead of now is new, so z comes before a, which is 300 hours old.
    QTest::newRow("future counts as new")
        << QList<qint64>{-50, 300} << QStringList{u"z"_s, u"a"_s} << QStringList{u"z"_s, u"a"_s};
}

void SocialGraphTest::followListOrder() {
    QFETCH(QList<qint64>, hoursAgo);
    QFETCH(QStringList, names);
    QFETCH(QStringList, order);
    const QDateTime now = QDateTime::fromString(u"2026-12-15T12:00:00Z"_s, Qt::ISODate);
    QList<FollowPerson> rows;
    QList<bool> isNew;
    for (int i = 0; i < names.size(); ++i) {
        FollowPerson p;
        p.name = names[i];
        // -1 stands for no time and leaves createdAt empty, so a row cannot use it for one hour
        // ahead; the future row uses -50.
        if (hoursAgo[i] != -1)
            p.createdAt = now.addSecs(-hoursAgo[i] * 3600).toString(Qt::ISODate);
        rows.append(p);
        // The flags are worked out before sorting and passed along with the rows, since the order
        // depends on them.
        isNew.append(FollowListPage::isNewFollow(p.createdAt, now));
    }
    // Sorts the list in place; the names are read back from the same list below.
    FollowListPage::sortRows(rows, isNew);
    QStringList got;
    for (const FollowPerson& p : rows)
        got.append(p.name);
    QCOMPARE(got, order);
}

void SocialGraphTest::followJoinLines_data() {
    QTest::addColumn<QString>("createdAt");
    QTest::addColumn<QString>("line");
    // Both a missing and an unreadable time give an empty line, where joinDate would give a
    // sentence.
    QTest::newRow("none") << QString() << QString();
    QTest::newRow("unreadable") << u"yesterday"_s << QString();
    // The time carries no zone, so it is read as local time and the date comes out the same
    // wherever the test runs. Day and month are written without padding: 5/3/2026, not 05/03/2026.
    QTest::newRow("device time, no leading zeros")
        << u"2026-03-05T10:00:00"_s << u"انضم: 5/3/2026"_s;
    QTest::newRow("with fractions") << u"2025-11-21T08:15:30.123456"_s << u"انضم: 21/11/2025"_s;
}

void SocialGraphTest::followJoinLines() {
    QFETCH(QString, createdAt);
    QFETCH(QString, line);
    QCOMPARE(FollowListPage::joinedLine(createdAt), line);
}

// The text typed is trimmed and put between stars, the wildcard of the backend's pattern filters,
// so it matches anywhere in the value.
void SocialGraphTest::searchPatterns_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("plain") << u" ليلى "_s << u"*ليلى*"_s;
    // The percent sign and the underscore are wildcards in SQL patterns, so they are escaped. In
    // the string itself each has one backslash before it: *50\%\_off*.
    QTest::newRow("wildcards are literal") << u"50%_off"_s << u"*50\\%\\_off*"_s;
    // A star inside the text would act as a wildcard, so it is taken out: a*b is searched as ab.
    QTest::newRow("star dropped") << u"a*b"_s << u"*ab*"_s;
}

void SocialGraphTest::searchPatterns() {
    QFETCH(QString, typed);
    QFETCH(QString, pattern);
    QCOMPARE(social_graph_rules::containsPattern(typed), pattern);
}

// The kind of the error decides, not its wording. A client error that speaks of a failed host
// lookup is no network failure, while the network and time-out kinds are, whatever their message
// says.
void SocialGraphTest::networkFailures_data() {
    using K = supabase::BackendError::Kind;
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("network");
    QTest::newRow("no answer") << int(K::Network) << u"connection refused"_s << true;
    QTest::newRow("time-out") << int(K::Timeout) << u"timed out"_s << true;
    QTest::newRow("host lookup") << int(K::Network) << u"network failure: HostNotFoundError"_s
                                 << true;
    QTest::newRow("text alone names no network failure")
        << int(K::Client) << u"Failed host lookup: x"_s << false;
    QTest::newRow("procedure error") << int(K::Rest) << u"permission denied"_s << false;
}

void SocialGraphTest::networkFailures() {
    QFETCH(int, kind);
    QFETCH(QString, message);
    QFETCH(bool, network);
    // The kind travels through the table as an int and is cast back here. The status code is 0, as
    // for an error that has no HTTP answer behind it.
    const supabase::BackendError error(supabase::BackendError::Kind(kind), 0, message);
    QCOMPARE(FollowRequestService::isNetworkFailure(error), network);
}

// A procedure's answer is taken only in its documented shape; any other becomes the command's
// fixed failure text rather than a success or a raw value on screen.
void SocialGraphTest::commandAnswerShapes_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("status");
    // The status may be missing and then reads as an empty text, but success must be a JSON
    // boolean and message a JSON text. The text "true", the number 1 and a message of 3 are all
    // turned down.
    QTest::newRow("answer")
        << QByteArray(R"({"success":true,"message":"تمت المتابعة","status":"accepted"})") << true
        << true << u"accepted"_s;
    QTest::newRow("refusal without a status")
        << QByteArray(R"({"success":false,"message":"لا يمكنك متابعة نفسك"})") << true << false
        << QString();
    // A list is refused even when its one entry has the right shape; it is not unwrapped.
    QTest::newRow("a list") << QByteArray(R"([{"success":true,"message":"x"}])") << false << false
                            << QString();
    QTest::newRow("a bare text") << QByteArray(R"("ok")") << false << false << QString();
    QTest::newRow("null") << QByteArray("null") << false << false << QString();
    QTest::newRow("success as text")
        << QByteArray(R"({"success":"true","message":"x"})") << false << false << QString();
    QTest::newRow("success as a number")
        << QByteArray(R"({"success":1,"message":"x"})") << false << false << QString();
    QTest::newRow("no message") << QByteArray(R"({"success":true})") << false << false << QString();
    QTest::newRow("message as a number")
        << QByteArray(R"({"success":true,"message":3})") << false << false << QString();
}

void SocialGraphTest::commandAnswerShapes() {
    QFETCH(QByteArray, json);
    QFETCH(bool, taken);
    QFETCH(bool, success);
    QFETCH(QString, status);
    // A JSON document parsed by Qt has an array or an object at its root, so the bare text and the
    // null are wrapped in a list and taken out again. This brings them to fromMap as real values
    // instead of parse failures.
    const QJsonValue value = QJsonDocument::fromJson("[" + json + "]").array().first();
    const std::optional<FollowAnswer> answer = FollowAnswer::fromMap(value);
    QCOMPARE(answer.has_value(), taken);
    // The other columns are compared only for an answer that was taken; for the refused shapes
    // they are fillers.
    if (answer) {
        QCOMPARE(answer->success, success);
        QCOMPARE(answer->status, status);
        QVERIFY(!answer->message.isEmpty());
    }
}

// ---- The suggestions card without a backend ----

void SocialGraphTest::suggestionJoinDates_data() {
    QTest::addColumn<QString>("iso");
    QTest::addColumn<QString>("text");
    const QDateTime now = QDateTime(QDate(2026, 6, 30), QTime(12, 0), Qt::UTC);
    // Builds a time a number of days, and some seconds more, before the fixed moment. The test
    // function repeats the same moment, so the two must be changed together.
    auto daysAgo = [&](qint64 d, qint64 extraSeconds = 0) {
        return now.addSecs(-(d * 86400 + extraSeconds)).toString(Qt::ISODate);
    };
    QTest::newRow("none") << QString() << u"غير متوفر"_s;
    QTest::newRow("not a time") << u"yesterday"_s << u"غير صحيح"_s;
    QTest::newRow("hours ago") << daysAgo(0, 23 * 3600) << u"انضم اليوم"_s;
    // A date ahead of now counts as today, so a clock that runs behind does not show a negative
    // age.
    QTest::newRow("ahead of now") << now.addDays(3).toString(Qt::ISODate) << u"انضم اليوم"_s;
    QTest::newRow("1 d") << daysAgo(1) << u"انضم أمس"_s;
    QTest::newRow("6 d") << daysAgo(6, 3600) << u"منذ 6 أيام"_s;
    // From a week on the counts are whole divisions: 7 / 7 = 1 week, 29 / 7 = 4 weeks, 30 / 30 = 1
    // month, 364 / 30 = 12 months, and from 365 days on years.
    QTest::newRow("7 d") << daysAgo(7) << u"منذ 1 أسبوع"_s;
    QTest::newRow("29 d") << daysAgo(29) << u"منذ 4 أسبوع"_s;
    QTest::newRow("30 d") << daysAgo(30) << u"منذ 1 شهر"_s;
    QTest::newRow("364 d") << daysAgo(364) << u"منذ 12 شهر"_s;
    QTest::newRow("365 d") << daysAgo(365) << u"منذ 1 سنة"_s;
    // The form the backend sends, with microseconds and an offset, must be readable too. It lies
    // 26 hours and 44 minutes before the fixed moment, so it is yesterday.
    QTest::newRow("backend form") << u"2026-06-29T09:15:30.123456+00:00"_s << u"انضم أمس"_s;
}

void SocialGraphTest::suggestionJoinDates() {
    QFETCH(QString, iso);
    QFETCH(QString, text);
    const QDateTime now = QDateTime(QDate(2026, 6, 30), QTime(12, 0), Qt::UTC);
    QCOMPARE(follow_suggestions_card_rules::joinDate(iso, now), text);
}

// A suggestion shows people in common twice, on an upper and a lower line, and each has its own
// fallback. The figures are pictures when people are named and icons when there is only a count.
void SocialGraphTest::suggestionMutualLines_data() {
    QTest::addColumn<QJsonObject>("row");
    QTest::addColumn<int>("upperPictures");
    QTest::addColumn<int>("upperIcons");
    QTest::addColumn<QString>("upperChip");
    QTest::addColumn<QString>("upperText");
    QTest::addColumn<int>("lowerFigures"); // pictures or icons; -1: no lower line
    QTest::addColumn<QString>("lowerText");
    // The creation time is null on purpose: where the upper line falls back to the join date, it
    // shows the fixed text for a missing one, which does not depend on the clock.
    const QJsonObject base{{u"id"_s, u"u1"_s}, {u"created_at"_s, QJsonValue()}};
    auto with = [&](std::initializer_list<std::pair<QString, QJsonValue>> extra) {
        QJsonObject o = base;
        for (const auto& [k, v] : extra)
            o.insert(k, v);
        return o;
    };
    QJsonArray six;
    for (int i = 0; i < 6; ++i)
        six.append(QJsonObject{{u"avatar_url"_s, u"https://example.invalid/%1.png"_s.arg(i)}});
    // A large count is cut at 99. The upper chip puts its plus before that and becomes "+99+", the
    // lower line "99+ مشترك معك" with three figures.
    QTest::newRow("150 counted, none named")
        << with({{u"mutual_followers"_s, 150}}) << 0 << 0 << u"+99+"_s << u"مشتركون معك"_s << 3
        << u"99+ مشترك معك"_s;
    // Five is too many for icons on the upper line, so it shows a chip and a text; three, in the
    // next row, is drawn as three icons and needs neither.
    QTest::newRow("5 counted") << with({{u"mutual_followers"_s, 5}}) << 0 << 0 << u"+5"_s
                               << u"مشتركون معك"_s << 3 << u"5 مشترك معك"_s;
    QTest::newRow("3 counted") << with({{u"mutual_followers"_s, 3}}) << 0 << 3 << QString()
                               << QString() << 3 << u"3 مشترك معك"_s;
    // With names but no count, the count is the length of the list: four pictures above and a chip
    // for the other 6 - 4 = 2, then three pictures and the total of 6 below.
    QTest::newRow("six named, no count")
        << with({{u"mutuals"_s, six}}) << 4 << 0 << u"+2"_s << QString() << 3 << u"6 مشترك معك"_s;
    // A value of the wrong type in place of the list is treated as no list. The row still gives a
    // user, and the line falls back as if nobody were in common.
    QTest::newRow("named list not a list") << with({{u"mutuals"_s, u"x"_s}}) << 0 << 0 << QString()
                                           << u"غير متوفر"_s << -1 << QString();
    QTest::newRow("neither: the join date twice")
        << base << 0 << 0 << QString() << u"غير متوفر"_s << -1 << QString();
    QTest::newRow("zero counted") << with({{u"mutual_followers"_s, 0}}) << 0 << 0 << QString()
                                  << u"غير متوفر"_s << -1 << QString();
}

void SocialGraphTest::suggestionMutualLines() {
    QFETCH(QJsonObject, row);
    QFETCH(int, upperPictures);
    QFETCH(int, upperIcons);
    QFETCH(QString, upperChip);
    QFETCH(QString, upperText);
    QFETCH(int, lowerFigures);
    QFETCH(QString, lowerText);
    const auto user = DirectoryUser::fromMap(row);
    QVERIFY(user);
    // The clock is read here, but no row depends on it, because the only date in them is null.
    const auto upper =
        follow_suggestions_card_rules::upperMutuals(*user, QDateTime::currentDateTimeUtc());
    QCOMPARE(upper.pictures.size(), upperPictures);
    QCOMPARE(upper.icons, upperIcons);
    QCOMPARE(upper.chip, upperChip);
    QCOMPARE(upper.text, upperText);
    const auto lower = follow_suggestions_card_rules::lowerMutuals(*user);
    QCOMPARE(lower.shown, lowerFigures >= 0);
    // Pictures and icons are added up because the lower line may use either; the table gives one
    // number for both.
    if (lower.shown) {
        QCOMPARE(int(lower.pictures.size()) + lower.icons, lowerFigures);
        QCOMPARE(lower.text, lowerText);
    }
}

// Takes the rules around the strip one after the other: the chip in the header, the header text,
// the cap with the dismissals, and the name shown.
void SocialGraphTest::suggestionHeaderAndCap() {
    namespace rules = follow_suggestions_card_rules;
    // Seven suggestions need no chip; from the eighth on it counts those beyond seven. The ten
    // people of the card test therefore show "+3".
    QCOMPARE(rules::headerChip(7), QString());
    QCOMPARE(rules::headerChip(8), u"+1"_s);
    QList<DirectoryUser> list;
    // 25 people, of whom the first alone has mutual followers. Without that first one the header
    // falls back to the general text, as it does for an empty list.
    for (int i = 0; i < 25; ++i)
        list.append(*DirectoryUser::fromMap(
            {{u"id"_s, u"p%1"_s.arg(i)}, {u"mutual_followers"_s, i == 0 ? 4 : 0}}));
    QCOMPARE(rules::headerText(list), u"مشتركون معك: 4"_s);
    QCOMPARE(rules::headerText(list.mid(1)), u"اقتراحات لك"_s);
    QCOMPARE(rules::headerText({}), u"اقتراحات لك"_s);
    // The cap comes first: dismissing two of the first twenty leaves eighteen, and someone
    // dismissed beyond the cap changes nothing.
    const auto kept = rules::keep(list, {u"p3"_s, u"p19"_s, u"p22"_s});
    // The first twenty are p0 to p19. p3 and p19 leave, and p22 was not among them, so 20 - 2 = 18
    // remain and p20 does not move up into a free place.
    QCOMPARE(kept.size(), 18);
    QCOMPARE(kept.first().id, u"p0"_s);
    QVERIFY(std::none_of(kept.begin(), kept.end(), [](const DirectoryUser& u) {
        return u.id == u"p3"_s || u.id == u"p20"_s;
    }));
    // The display name falls back to the user name, then to the generic name.
    auto named = [](const QJsonObject& o) {
        return rules::displayName(*DirectoryUser::fromMap(o));
    };
    // The person's own name wins when both are given. The second case has no name and uses the
    // user name, the third has neither.
    QCOMPARE(named({{u"id"_s, u"a"_s}, {u"name"_s, u"ليلى"_s}, {u"username"_s, u"layla"_s}}),
             u"ليلى"_s);
    QCOMPARE(named({{u"id"_s, u"a"_s}, {u"username"_s, u"layla"_s}}), u"layla"_s);
    QCOMPARE(named({{u"id"_s, u"a"_s}}), u"مستخدم"_s);
}

// A person's name and handle in the lists and the suggestions strip are shown as typed: markup
// in them neither restyles the row nor loads a file from the reader's disk.
void SocialGraphTest::namesInRowsAndTilesShowAsTyped() {
    const QString markup = u"<img src='file:///etc/hostname'><b style='font-size:90px'>ليلى</b>"_s;
    QWidget host;
    auto* l = new QVBoxLayout(&host);
    auto* row = new PersonRow(u"p1"_s, markup, QString(), false);
    row->addLine(u"@"_s + markup);
    l->addWidget(row);
    SuggestionTile::Options tile;
    tile.follows = &follows();
    l->addWidget(new SuggestionTile(
        *DirectoryUser::fromMap({{u"id"_s, u"p2"_s}, {u"name"_s, markup}}), tile));
    int shown = 0;
    for (const QLabel* label : host.findChildren<QLabel*>()) {
        if (!label->text().contains(u"<img"_s))
            continue;
        ++shown;
        QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
    }
    // Guards the loop above, which would pass with no label found at all.
    QCOMPARE(shown, 3);
}

// A row shows the blue and the gold mark as the person has them, each once.
void SocialGraphTest::rowsShowTheirMarks_data() {
    QTest::addColumn<bool>("verified");
    QTest::addColumn<bool>("gold");
    QTest::newRow("none") << false << false;
    QTest::newRow("blue") << true << false;
    QTest::newRow("gold") << false << true;
    QTest::newRow("both") << true << true;
}

void SocialGraphTest::rowsShowTheirMarks() {
    QFETCH(bool, verified);
    QFETCH(bool, gold);
    // The row stands on the stack with no window, since the badges are counted as child objects
    // and need not be visible.
    PersonRow row(u"p1"_s, u"ليلى"_s, QString(), {verified, gold});
    int blue = 0, golden = 0;
    // The search by the base class finds both kinds of badge. The cast then tells gold from blue,
    // and the conditional picks the counter to raise.
    for (const auto* badge : row.findChildren<halvio::InteractiveVerifiedBadge*>())
        ++(qobject_cast<const halvio::InteractiveGoldVerifiedBadge*>(badge) ? golden : blue);
    QCOMPARE(blue, verified ? 1 : 0);
    QCOMPARE(golden, gold ? 1 : 0);
}

// ---- Against the backend ----

void SocialGraphTest::followCommands() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto me = makeUser(u"cmd"_s), open = makeUser(u"open"_s),
               locked = makeUser(u"locked"_s, true);
    QVERIFY(me.valid() && open.valid() && locked.valid());
    signInAs(me);
    auto& follows = this->follows();
    HALVIO_AWAIT_OK(toOpen, follows.sendFollowRequest(open.id));
    QVERIFY(toOpen.value->success);
    HALVIO_AWAIT_OK(openStatus, follows.getFollowStatus(open.id));
    QCOMPARE(*openStatus.value, u"accepted"_s);
    // A locked profile takes the same command, which succeeds too; the difference shows in the
    // status, pending instead of accepted.
    HALVIO_AWAIT_OK(toLocked, follows.sendFollowRequest(locked.id));
    QVERIFY(toLocked.value->success);
    HALVIO_AWAIT_OK(lockedStatus, follows.getFollowStatus(locked.id));
    QCOMPARE(*lockedStatus.value, u"pending"_s);
    // A refusal by the procedure is an answer and not an error: the call itself ends well, with
    // success false and a message to show.
    HALVIO_AWAIT_OK(self, follows.sendFollowRequest(me.id));
    QVERIFY(!self.value->success);
    QVERIFY(!self.value->message.isEmpty());
    // A malformed id is the procedure's error: the fixed text, not a raw error.
    HALVIO_AWAIT_OK(bad, follows.sendFollowRequest(u"not-an-id"_s));
    QCOMPARE(bad.value->success, false);
    QCOMPARE(bad.value->message, FollowRequestService::sendFailedText());
    // The status read turns a failure into the text "error", the one for which FollowButtonLook
    // hides the button.
    HALVIO_AWAIT_OK(badStatus, follows.getFollowStatus(u"not-an-id"_s));
    QCOMPARE(*badStatus.value, u"error"_s);
    HALVIO_AWAIT_OK(stats, follows.getUserFollowStats(me.id));
    QCOMPARE(stats.value->followingCount, 1);
    HALVIO_AWAIT_OK(following, follows.fetchFollowingOfUser(me.id));
    QCOMPARE(following.value->size(), 1);
    QCOMPARE(following.value->first().id, open.id);
    // The same command that ends a follow also withdraws a request still waiting; afterwards there
    // is no relation at all.
    HALVIO_AWAIT_OK(cancel, follows.cancelFollow(locked.id));
    QVERIFY(cancel.value->success);
    HALVIO_AWAIT_OK(after, follows.getFollowStatus(locked.id));
    QCOMPARE(*after.value, u"not_following"_s);
    HALVIO_AWAIT_OK(message, follows.canMessageUser(open.id));
    QVERIFY(*message.value);
    // A question the backend cannot answer reads as not allowed, so a failure does not open the
    // chat.
    HALVIO_AWAIT_OK(badMessage, follows.canMessageUser(u"x"_s));
    QVERIFY(!*badMessage.value);
}

void SocialGraphTest::commandsWithoutAnAnswer_data() {
    QTest::addColumn<int>("mode");
    // Refused fails at once, while Silent ends when the time-out runs out. Both must lead to the
    // same text.
    QTest::newRow("connection refused") << int(test::UnreachableNetwork::Mode::Refused);
    QTest::newRow("backend stops answering") << int(test::UnreachableNetwork::Mode::Silent);
}

// A command whose request never gets an answer says there is no connection, and nothing is
// announced as changed; the reads fail closed.
void SocialGraphTest::commandsWithoutAnAnswer() {
    QFETCH(int, mode);
    if (!hasBackend)
        QFAIL("no backend");
    // The mode goes into the names so the two runs of this test keep their users apart.
    const auto me = makeUser(u"offline%1"_s.arg(mode)),
               other = makeUser(u"offline-other%1"_s.arg(mode));
    QVERIFY(me.valid() && other.valid());
    signInAs(me);
    auto& follows = this->follows();
    // Set before the network is cut, so it counts the announcements of the failing commands as
    // well as that of the one that works at the end.
    QSignalSpy announced(&follows.events(), &SocialGraphEvents::relationChanged);
    supabase::HttpTransport& transport = service().client().transport();
    // Shortened so that the silent mode gives up after a second and a half per request instead of
    // the client's usual wait.
    transport.setDefaultTimeout(std::chrono::milliseconds(1500));
    // Cuts the procedure calls by their path. It comes after the sign-in, which has to reach the
    // backend first.
    network->setMode(test::UnreachableNetwork::Mode(mode), u"/rest/v1/rpc/"_s);
    struct Restore {
        test::UnreachableNetwork* network;
        supabase::HttpTransport& transport;
        // A failing check returns from the test at once, so the network and the time-out are put
        // back by a destructor. Otherwise the tests that follow would run on a cut client.
        ~Restore() {
            network->setMode(test::UnreachableNetwork::Mode::Answering);
            transport.setDefaultTimeout(supabase::SupabaseClientOptions{}.requestTimeout);
        }
    } restore{network, transport};

    HALVIO_AWAIT_OK(send, follows.sendFollowRequest(other.id));
    QCOMPARE(send.value->success, false);
    QCOMPARE(send.value->message, FollowRequestService::noConnectionText());
    HALVIO_AWAIT_OK(cancel, follows.cancelFollow(other.id));
    QCOMPARE(cancel.value->message, FollowRequestService::noConnectionText());
    HALVIO_AWAIT_OK(respond, follows.respondToFollowRequest(other.id, u"accept"_s));
    QCOMPARE(respond.value->message, FollowRequestService::noConnectionText());
    HALVIO_AWAIT_OK(status, follows.getFollowStatus(other.id));
    QCOMPARE(*status.value, u"error"_s);
    HALVIO_AWAIT_OK(message, follows.canMessageUser(other.id));
    QVERIFY(!*message.value);
    // Asked where no answer must not read as a refusal, the permission questions say so.
    for (const auto& asked : {await(follows.askCanMessageUser(other.id)),
                              await(follows.askCanCommentOnAnyPost(other.id))}) {
        QVERIFY(!asked.ok());
        QVERIFY2(ErrorUtils::isNetworkError(asked.exception), qPrintable(asked.describe()));
    }
    // None of the three failed commands may announce a change, or screens would show a relation
    // the backend does not hold.
    QCOMPARE(announced.size(), 0);

    // Back on line, the same command goes through.
    network->setMode(test::UnreachableNetwork::Mode::Answering);
    HALVIO_AWAIT_OK(again, follows.sendFollowRequest(other.id));
    QVERIFY(again.value->success);
    // The spy has run since before the cut, so a total of 1 belongs to this one command.
    QCOMPARE(announced.size(), 1);
    HALVIO_AWAIT_OK(comment, follows.askCanCommentOnAnyPost(other.id));
    QVERIFY(*comment.value);
}

void SocialGraphTest::acceptNotifiesTheFollowerOnce() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto me = makeUser(u"accepter"_s, true), asker = makeUser(u"asker"_s),
               refused = makeUser(u"refused"_s);
    QVERIFY(me.valid() && asker.valid() && refused.valid());
    QVERIFY(askToFollow({asker, refused}, me.id));
    signInAs(me);
    // A service of the test's own, sharing the events of the social API, whose notifier writes
    // down the pair and then fails. This shows both how often it is called and that its failure
    // stays without effect.
    QList<QPair<QString, QString>> notices;
    FollowRequestService follows(
        service().client(), social().events(),
        {.notifyFollowAccepted = [&notices](const QString& accepter,
                                            const QString& follower) -> QCoro::Task<> {
            notices.append({accepter, follower});
            throw std::runtime_error("push service down");
            // Not reached, but its presence makes the lambda a coroutine, so the exception is kept
            // in the task and comes out where the task is awaited, not at the call itself.
            co_return;
        }});
    HALVIO_AWAIT_OK(pending, follows.getPendingFollowRequests());
    QCOMPARE(pending.value->size(), 2);
    HALVIO_AWAIT_OK(accept, follows.respondToFollowRequest(asker.id, u"accept"_s));
    QVERIFY(accept.value->success); // a failing notice changes nothing
    // A rejection succeeds without a notice: the list of notices still has one entry at the end.
    HALVIO_AWAIT_OK(reject, follows.respondToFollowRequest(refused.id, u"reject"_s));
    QVERIFY(reject.value->success);
    // The request has been answered already, so the second accept is refused and sends no second
    // notice.
    HALVIO_AWAIT_OK(again, follows.respondToFollowRequest(asker.id, u"accept"_s));
    QVERIFY(!again.value->success);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first(), qMakePair(me.id, asker.id));
    HALVIO_AWAIT_OK(followers, follows.getAcceptedFollowers());
    QCOMPARE(followers.value->size(), 1);
    QCOMPARE(followers.value->first().id, asker.id);
    QCOMPARE(followers.value->first().name, u"مستخدم asker"_s);
    auto* list = new FollowListPage(me.id, true, follows);
    QWidget* w = window(list, 500);
    QVERIFY(waitFor([&] { return !list->isLoading(); }, 15000));
    QCOMPARE(list->rows().size(), 1);
    // The follow was accepted a moment ago, well inside the time that counts as new, so the row
    // carries its flag and the chip shows.
    QCOMPARE(list->newFlags(), QList<bool>{true});
    QVERIFY(findByName(list, u"newFollowChip"_s));
    shootLightAndDark(w, u"follow_list"_s);
    delete w;
}

// The same steps as with the failing notifier, but through the real notifications, so the outcome
// is read from the table: one row for the accepted asker, none for the refused one.
void SocialGraphTest::acceptNoticeReachesTheFollower() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto me = makeUser(u"notice-accepter"_s, true), asker = makeUser(u"notice-asker"_s),
               refused = makeUser(u"notice-refused"_s);
    QVERIFY(me.valid() && asker.valid() && refused.valid());
    QVERIFY(askToFollow({asker, refused}, me.id));
    signInAs(me);
    // The process's service, as the screens use it.
    FollowRequestService& follows = this->follows();
    // The answer returns after the notice was attempted, so the rows can be read straight away
    // with no waiting loop.
    QVERIFY(await(follows.respondToFollowRequest(asker.id, u"accept"_s)).value->success);
    QVERIFY(await(follows.respondToFollowRequest(refused.id, u"reject"_s)).value->success);
    const QJsonArray told =
        adminRows(u"notifications?receiver_id=eq."_s + asker.id + u"&select=sender_id,type"_s);
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first()[u"sender_id"_s].toString(), me.id);
    QCOMPARE(told.first()[u"type"_s].toString(), u"follow_accept"_s);
    QVERIFY(adminRows(u"notifications?receiver_id=eq."_s + refused.id).isEmpty());
}

void SocialGraphTest::pendingStreamFollowsTheTable() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto me = makeUser(u"streamer"_s, true), asker = makeUser(u"stream-asker"_s);
    QVERIFY(me.valid() && asker.valid());
    signInAs(me);
    // The listeners are tied to this object and end with it when the test returns.
    QObject context;
    QList<QList<FollowPerson>> received, sent;
    follows().listenToPendingRequests(&context,
                                      [&](const QList<FollowPerson>& l) { received.append(l); });
    follows().listenToSentRequests(&context, [&](const QList<FollowPerson>& l) { sent.append(l); });
    auto* badge = new FollowRequestsBadge(&follows(), &social());
    QWidget* w = window(badge, 100);
    // Both lists must have arrived once, even if empty, before anything changes. What comes later
    // is then an update of the running stream and not its first reading.
    QVERIFY(waitFor([&] { return !received.isEmpty() && !sent.isEmpty(); }, 15000));
    QVERIFY(waitFor([&] { return !badge->isLoading(); }, 15000));
    QCOMPARE(badge->markerText(), QString());
    QVERIFY(received.last().isEmpty());
    // The asker acts on a client of their own, so the process client learns of the request through
    // the stream alone.
    SignedInClient other(harness, asker);
    QVERIFY(other.ok());
    QVERIFY(await(other->rpc(u"send_follow_request"_s, QJsonObject{{u"p_following_id"_s, me.id}})
                      .execute())
                .ok());
    QVERIFY(waitFor([&] { return received.last().size() == 1; }, 15000));
    QCOMPARE(received.last().first().id, asker.id);
    // The entry carries the profile name as well as the id, so the stream delivers people ready to
    // show.
    QCOMPARE(received.last().first().name, u"مستخدم stream-asker"_s);
    QVERIFY(waitFor([&] { return badge->markerText() == u"1"_s; }, 15000)); // no reload
    // A request received must not turn up in the list of requests sent, though both come from the
    // same relation.
    QVERIFY(sent.last().isEmpty());
    // Withdrawn elsewhere: it leaves the list at the next emission.
    QVERIFY(
        await(other->rpc(u"cancel_follow"_s, QJsonObject{{u"p_following_id"_s, me.id}}).execute())
            .ok());
    QVERIFY(waitFor([&] { return received.last().isEmpty(); }, 15000));
    QVERIFY(waitFor([&] { return badge->markerText().isEmpty() && badge->count() == 0; }, 15000));
    delete w;
}

void SocialGraphTest::blockEndsFollowsAndUnblockLiftsIt() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto me = makeUser(u"blocker"_s), other = makeUser(u"blocked"_s);
    QVERIFY(me.valid() && other.valid());
    {
        SignedInClient c(harness, other);
        QVERIFY(c.ok());
        QVERIFY(await(c->rpc(u"send_follow_request"_s, QJsonObject{{u"p_following_id"_s, me.id}})
                          .execute())
                    .ok());
    }
    signInAs(me);
    auto& api = social();
    QVERIFY(await(follows().sendFollowRequest(other.id)).ok());
    // Puts the other person into the shared profile cache first, so their absence after the block
    // shows that the block removed them.
    auto cache = social().accounts().profileCache().value();
    cache.insert(other.id, *UserProfile::fromMap(QJsonObject{{u"id"_s, other.id}}));
    social().accounts().profileCache().set(cache);

    HALVIO_AWAIT_OK(block, api.blockUser(other.id));
    // The two tables are checked in both directions, with the user as follower or as followed.
    QVERIFY(adminRows(u"follows?or=(follower_id.eq.%1,following_id.eq.%1)"_s.arg(me.id)).isEmpty());
    // In this table an ended follow may stay as a row with its end time, so only rows without that
    // time count as still running.
    QVERIFY(adminRows(
                u"followers?or=(follower_id.eq.%1,following_id.eq.%1)&unfollowed_at=is.null"_s.arg(
                    me.id))
                .isEmpty());
    // The block takes effect on the device at once: the shared set of blocked ids gains the
    // person, the profile cache loses them, and the cached question answers yes without a request.
    QVERIFY(service().blockedUserIdsNotifier.value().contains(other.id));
    QVERIFY(!social().accounts().profileCache().value().contains(other.id));
    QVERIFY(api.isUserBlockedCached(other.id));
    HALVIO_AWAIT_OK(twice, api.blockUser(other.id)); // blocked already: still done
    HALVIO_AWAIT_OK(byMe, api.isBlockedByCurrentUser(other.id));
    QVERIFY(*byMe.value);
    HALVIO_AWAIT_OK(listed, api.fetchBlockedUsers());
    QCOMPARE(listed.value->size(), 1);
    QCOMPARE(listed.value->first().name, u"مستخدم blocked"_s);

    // A block that the backend refuses is a failure, not a change.
    const auto refused = await(api.blockUser(u"not-an-id"_s));
    QVERIFY(!refused.ok());
    // The failure comes with its text ready for the screen, a fixed opening followed by the cause.
    // The set of blocked ids must not have gained the id that was refused.
    QVERIFY(refused.otherError.startsWith(u"فشل حظر المستخدم: "_s));
    QVERIFY(!service().blockedUserIdsNotifier.value().contains(u"not-an-id"_s));
    // A check the backend cannot answer hides rather than shows, both ways round.
    HALVIO_AWAIT_OK(unreadableByMe, api.isBlockedByCurrentUser(u"not-an-id"_s));
    QVERIFY(*unreadableByMe.value);
    HALVIO_AWAIT_OK(unreadableByThem, api.isBlockedByOtherUser(u"not-an-id"_s));
    QVERIFY(*unreadableByThem.value);

    // Lifted from the blocked users page.
    auto* page = new BlockedUsersPage(social());
    QWidget* w = window(page, 500);
    // One entry is left: the second block of the same person added none, and the refused id is not
    // listed.
    QVERIFY(waitFor([&] { return !page->isLoading() && page->entries().size() == 1; }, 15000));
    shootLightAndDark(w, u"blocked_users"_s);
    test::click(findByName(page, u"unblockButton_"_s + other.id));
    QVERIFY(waitFor([&] { return findByName(page, u"blockedEmpty"_s) != nullptr; }, 15000));
    delete w;
    QVERIFY(adminRows(u"blocks?blocker_id=eq."_s + me.id).isEmpty());
    // Lifting the block on the page also clears the shared set, so lists that filter by it can
    // show the person again.
    QVERIFY(!service().blockedUserIdsNotifier.value().contains(other.id));
    HALVIO_AWAIT_OK(lifted, api.isBlockedByCurrentUser(other.id));
    QVERIFY(!*lifted.value);
}

void SocialGraphTest::refusedMuteIsNotKept() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto me = makeUser(u"muter"_s), other = makeUser(u"muted"_s), next = makeUser(u"next"_s);
    QVERIFY(me.valid() && other.valid() && next.valid());
    signInAs(me);
    auto& api = social();
    // A mute that is kept leaves traces in three places checked here: the answer of the API, the
    // row in the backend, and the device copy stored under this user's key.
    HALVIO_AWAIT_OK(mute, api.setUserContentMuted(other.id, u"stories"_s, true));
    QVERIFY(*mute.value);
    HALVIO_AWAIT_OK(muted, api.isUserContentMuted(other.id, u"stories"_s));
    QVERIFY(*muted.value);
    QCOMPARE(adminRows(u"mute_story_users?user_id=eq."_s + me.id).size(), 1);
    QVERIFY(PreferenceStore::instance().contains(social_graph_keys::mutesCopy(me.id)));

    // A refused mute is a normal outcome with the value false. The id must be in neither the list
    // in memory nor the copy on the device, or it would come back as muted at the next start.
    HALVIO_AWAIT_OK(refused, api.setUserMutedByCurrentUser(u"not-an-id"_s, true));
    QVERIFY(!*refused.value);
    HALVIO_AWAIT_OK(whole, api.getMutedUserIds());
    QVERIFY(!whole.value->contains(u"not-an-id"_s));
    QVERIFY(!PreferenceStore::instance()
                 .getString(social_graph_keys::mutesCopy(me.id))
                 .value_or(QString())
                 .contains(u"not-an-id"_s));
    // The person is real but the kind of content is not known, so the answer is false here as
    // well.
    HALVIO_AWAIT_OK(unknownKind, api.setUserContentMuted(other.id, u"songs"_s, true));
    QVERIFY(!*unknownKind.value);

    // Another account on the same device starts from its own lists.
    signInAs(next);
    HALVIO_AWAIT_OK(theirs, api.isUserContentMuted(other.id, u"stories"_s));
    QVERIFY(!*theirs.value);
}

void SocialGraphTest::relationReadsForPickers() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto me = makeUser(u"picker"_s), both = makeUser(u"picker-both"_s),
               followed = makeUser(u"picker-followed"_s), fan = makeUser(u"picker-fan"_s),
               locked = makeUser(u"picker-locked"_s, true);
    QVERIFY(me.valid() && both.valid() && followed.valid() && fan.valid() && locked.valid());
    // Writes the relation straight into the table with admin rights, which allows any status and
    // direction without signing in each of the people.
    auto follow = [&](const QString& follower, const QString& following, const QString& status) {
        harness.adminRest("POST", u"/rest/v1/follows"_s,
                          QJsonObject{{u"follower_id"_s, follower},
                                      {u"following_id"_s, following},
                                      {u"status"_s, status}});
    };
    follow(me.id, both.id, u"accepted"_s);
    follow(both.id, me.id, u"accepted"_s);
    follow(me.id, followed.id, u"accepted"_s);
    follow(fan.id, me.id, u"accepted"_s);
    // A waiting request counts nowhere, in either direction.
    follow(me.id, locked.id, u"pending"_s);
    follow(locked.id, me.id, u"pending"_s);
    signInAs(me);
    SocialGraphApi& api = social();
    // Ids are compared sorted, since this test is about who is in the lists and not in which
    // order.
    auto ids = [](const QList<PickerUser>& people) {
        QStringList out;
        for (const PickerUser& p : people)
            out.append(p.id);
        out.sort();
        return out;
    };
    auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    HALVIO_AWAIT_OK(following, api.fetchFollowingUsers());
    QCOMPARE(ids(*following.value), sorted({both.id, followed.id}));
    HALVIO_AWAIT_OK(followers, api.fetchFollowersUsers());
    QCOMPARE(ids(*followers.value), sorted({both.id, fan.id}));
    // Of the people in the two lists only one is in both: the one followed is not a follower, and
    // the fan is not followed back.
    HALVIO_AWAIT_OK(mutual, api.fetchMutualFollowers());
    QCOMPARE(ids(*mutual.value), QStringList{both.id});
    QCOMPARE(mutual.value->first().name, u"مستخدم picker-both"_s);
    // Fan-out: every follower with their profile, as another user reads it.
    HALVIO_AWAIT_OK(fanOut, api.fetchFollowersOf(me.id));
    QCOMPARE(ids(*fanOut.value), sorted({both.id, fan.id}));
    for (const PickerUser& p : *fanOut.value)
        QVERIFY(!p.createdAt.isEmpty() && !p.name.isEmpty());
    // A pair the plain pairs no longer hold still counts as mutual while follows holds it.
    harness.adminRest("DELETE", u"/rest/v1/followers?follower_id=eq."_s + both.id +
                                    u"&following_id=eq."_s + me.id);
    HALVIO_AWAIT_OK(mutualAgain, api.fetchMutualFollowers());
    QCOMPARE(ids(*mutualAgain.value), QStringList{both.id});
    HALVIO_AWAIT_OK(followersAgain, api.fetchFollowersUsers());
    QCOMPARE(ids(*followersAgain.value), QStringList{fan.id});
}

void SocialGraphTest::privacyMapAsOthersSeeIt() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto me = makeUser(u"privacy-reader"_s), open = makeUser(u"privacy-open"_s),
               locked = makeUser(u"privacy-locked"_s, true),
               blocker = makeUser(u"privacy-blocker"_s);
    QVERIFY(me.valid() && open.valid() && locked.valid() && blocker.valid());
    // This user has a settings row with two values set. The optional fields then tell a stored
    // false from a value that is not known.
    harness.adminRest("POST", u"/rest/v1/user_settings"_s,
                      QJsonObject{{u"user_id"_s, open.id},
                                  {u"privacy_messages"_s, u"none"_s},
                                  {u"show_last_seen"_s, false}});
    // The blocker has a settings row as well, so the empty map at the end comes from the block and
    // not from missing data.
    harness.adminRest("POST", u"/rest/v1/user_settings"_s,
                      QJsonObject{{u"user_id"_s, blocker.id}, {u"privacy_messages"_s, u"none"_s}});
    harness.adminRest("POST", u"/rest/v1/blocks"_s,
                      QJsonObject{{u"user_id"_s, blocker.id}, {u"blocked_user_id"_s, me.id}});
    signInAs(me);
    SocialGraphApi& api = social();
    HALVIO_AWAIT_OK(openMap, api.getOtherUserPrivacySettings(open.id));
    QCOMPARE(openMap.value->messagesAudience(), u"none"_s);
    QCOMPARE(openMap.value->showLastSeen, std::optional<bool>(false));
    QCOMPARE(openMap.value->profileLocked, std::optional<bool>(false));
    // No settings row: only the lock of the profile is known.
    HALVIO_AWAIT_OK(lockedMap, api.getOtherUserPrivacySettings(locked.id));
    QCOMPARE(lockedMap.value->profileLocked, std::optional<bool>(true));
    // Values that are not known stay empty and are not filled with defaults; the audience for
    // messages is worked out from that and falls back to everyone.
    QVERIFY(!lockedMap.value->privacyMessages && !lockedMap.value->showEmail);
    QCOMPARE(lockedMap.value->messagesAudience(), u"everyone"_s);
    // Across a block nothing is known, not even the lock.
    HALVIO_AWAIT_OK(blockedMap, api.getOtherUserPrivacySettings(blocker.id));
    QVERIFY(blockedMap.value->isEmpty());
}

void SocialGraphTest::lockedProfilesWithheld() {
    if (!hasBackend)
        QFAIL("no backend");
    // The viewer's own profile is locked too, which shows below that a lock does not apply to its
    // owner.
    const auto me = makeUser(u"lock-viewer"_s, true), open = makeUser(u"lock-open"_s),
               locked = makeUser(u"lock-owner"_s, true);
    QVERIFY(me.valid() && open.valid() && locked.valid());
    // An accepted follower is refused like anyone else.
    harness.adminRest("POST", u"/rest/v1/follows"_s,
                      QJsonObject{{u"follower_id"_s, me.id},
                                  {u"following_id"_s, locked.id},
                                  {u"status"_s, u"accepted"_s}});
    signInAs(me);
    SocialGraphApi& api = social();
    QCOMPARE(await(api.isProfileLockedForViewer(locked.id)).value, std::optional<bool>(true));
    QCOMPARE(await(api.isProfileLockedForViewer(open.id)).value, std::optional<bool>(false));
    QCOMPARE(await(api.isProfileLockedForViewer(me.id)).value, std::optional<bool>(false));
    QList<Post> posts;
    // The authors in order are open, locked, me, locked, open, numbered 0 to 4. Without the locked
    // one, 0, 2 and 4 remain in their old order, the viewer's own post among them.
    for (const QString& author : {open.id, locked.id, me.id, locked.id, open.id}) {
        Post p;
        p.id = QString::number(posts.size());
        p.userId = author;
        posts.append(p);
    }
    const auto kept = await(api.filterOutLockedProfilesList(posts));
    QVERIFY(kept.ok());
    QStringList ids;
    for (const Post& p : *kept.value)
        ids.append(p.id);
    QCOMPARE(ids, (QStringList{u"0"_s, u"2"_s, u"4"_s}));
}

// The API goes with its root while its directory read waits on the facade's blocked list (an
// empty cached set makes it ask): the read ends cancelled instead of going on with the API.
void SocialGraphTest::directoryReadsOfAGoneApiEndCancelled() {
    QVERIFY(hasBackend);
    const auto reader = makeUser(u"gone-api"_s);
    signInAs(reader);
    service().blockedUserIdsNotifier.set({});
    // Two APIs of their own, so they can be destroyed without harming the shared one, with one
    // read of each kind in flight.
    auto everyone = std::make_unique<SocialGraphApi>(service(), test::processAccounts());
    auto paging = std::make_unique<SocialGraphApi>(service(), test::processAccounts());
    auto all = test::start(everyone->fetchUsers(50));
    auto page = test::start(paging->fetchUsersPaginated(30));
    // Destroys both while their reads are suspended, before the test gives the event loop a chance
    // to finish them.
    everyone.reset();
    paging.reset();
    QVERIFY(all->wait());
    QVERIFY2(all->cancelled(), qPrintable(all->describe()));
    QVERIFY(page->wait());
    QVERIFY2(page->cancelled(), qPrintable(page->describe()));
}

// Compares the pages of the directory with an order worked out in the test. Shared creation times
// and blocks among the rows are the two things that make a page skip or repeat someone when it
// starts from the wrong place.
void SocialGraphTest::directoryPagesWithoutRepeatOrGap() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto me = makeUser(u"dir-viewer"_s);
    QVERIFY(me.valid());
    // 300 users newer than anyone else, in three groups sharing one creation time each, so
    // the order within a group rests on the id alone.
    QStringList names;
    for (int i = 0; i < 300; ++i)
        names.append(u"مستخدم dir %1"_s.arg(i));
    // Kept in the order of the names, so that the groups and the blocks below can be picked by
    // index.
    QList<QString> seeded;
    for (const auto& u : seedUsers(u"dir"_s, names, false)) {
        QVERIFY(u.valid());
        seeded.append(u.id);
    }
    const QStringList times{u"2100-01-03T00:00:00Z"_s, u"2100-01-02T00:00:00Z"_s,
                            u"2100-01-01T00:00:00Z"_s};
    // Group 0 gets the newest time and so comes first. The 100 people of a group are changed in
    // one request.
    for (int g = 0; g < 3; ++g) {
        const QStringList ids = seeded.mid(g * 100, 100);
        harness.adminRest("PATCH", u"/rest/v1/profiles?id=in.(%1)"_s.arg(ids.join(u',')),
                          QJsonObject{{u"created_at"_s, times[g]}});
    }
    QJsonArray blocks;
    QSet<QString> blocked;
    // The viewer blocks 14 people, at places 0, 23 and so on up to 299. The second loop adds 8
    // from place 7 in steps of 41. Place 253 is in both, so 21 people are blocked and 279 are
    // expected.
    for (int i = 0; i < 300; i += 23) { // the viewer blocks some
        blocks.append(QJsonObject{{u"user_id"_s, me.id}, {u"blocked_user_id"_s, seeded[i]}});
        blocked.insert(seeded[i]);
    }
    for (int i = 7; i < 300; i += 41) { // some block the viewer
        blocks.append(QJsonObject{{u"user_id"_s, seeded[i]}, {u"blocked_user_id"_s, me.id}});
        blocked.insert(seeded[i]);
    }
    harness.adminRest("POST", u"/rest/v1/blocks"_s, blocks);
    QStringList expected;
    for (int g = 0; g < 3; ++g) {
        QStringList ids = seeded.mid(g * 100, 100);
        // Inside a group the higher id comes first. The groups are already in order of time, so
        // joining the sorted groups gives the whole order.
        std::sort(ids.begin(), ids.end(), std::greater<>());
        for (const QString& id : ids)
            if (!blocked.contains(id))
                expected.append(id);
    }
    signInAs(me);
    // Empties the cached set, because the blocks were written behind the client's back and have to
    // be read from the backend.
    service().blockedUserIdsNotifier.set({});

    auto* page = new UsersPage(UsersPage::Options{.api = &social(), .follows = &follows()});
    QWidget* w = window(page, 500);
    const QSet<QString> seededSet(seeded.begin(), seeded.end());
    // Other users may stand in the directory as well, so the comparison looks at the seeded ones
    // in the order in which the page holds them.
    auto seenSeeded = [&] {
        QStringList ids;
        for (const DirectoryUser& u : page->loadedUsers())
            if (seededSet.contains(u.id))
                ids.append(u.id);
        return ids;
    };
    // Loading may stop once the last person loaded is not a seeded one, or when there are no more
    // pages. The seeded users are dated far ahead, so older people come after them.
    auto pastTheSeeded = [&] {
        const auto& users = page->loadedUsers();
        return !page->hasMore() || (!users.isEmpty() && !seededSet.contains(users.last().id));
    };
    QVERIFY(waitFor([&] { return !page->isLoading(); }, 20000));
    // The count of rounds is a limit for a list that does not end; normally the second condition
    // stops the loop.
    for (int round = 0; round < 40 && !pastTheSeeded(); ++round) {
        QScrollBar* bar = page->scrollArea()->verticalScrollBar();
        const int before = int(page->loadedUsers().size());
        // A reader keeps scrolling to the end: right after a page arrives, its cards are not
        // laid out yet, and the end the bar knows is where the reader already is. So the page
        // may ask for the next one at once: a page counts as arrived when the list grew, in
        // flight or not.
        const bool arrived = waitFor(
            [&] {
                bar->setValue(bar->maximum());
                return page->loadedUsers().size() > before || !page->hasMore();
            },
            20000);
        QVERIFY2(arrived, qPrintable(u"page %1 did not arrive: %2 loaded, loading more %3"_s.arg(
                              QString::number(round), QString::number(page->loadedUsers().size()),
                              QString::number(page->isLoadingMore()))));
    }
    QVERIFY(pastTheSeeded());
    QVERIFY(waitFor([&] { return !page->isLoadingMore(); }, 20000));
    // One comparison for three faults: a gap, a repeat and a blocked person would each make the
    // lists differ.
    QCOMPARE(seenSeeded(), expected);
    QStringList all;
    for (const DirectoryUser& u : page->loadedUsers())
        all.append(u.id);
    QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), all.size());
    // The whole list, read in pages of its own: the same order, the blocked left out.
    HALVIO_AWAIT_OK(whole, social().fetchUsers(150));
    QStringList wholeSeeded, wholeIds;
    for (const DirectoryUser& u : *whole.value) {
        wholeIds.append(u.id);
        if (seededSet.contains(u.id))
            wholeSeeded.append(u.id);
    }
    QVERIFY(wholeSeeded.size() > 100); // past the first page of the read
    // This read may stop before the end of the seeded users, so it is compared with as much of the
    // expected order as it holds.
    QCOMPARE(wholeSeeded, expected.mid(0, wholeSeeded.size()));
    QCOMPARE(QSet<QString>(wholeIds.begin(), wholeIds.end()).size(), wholeIds.size());
    // Filtering starts no request and keeps the cards.
    const int loaded = int(page->loadedUsers().size());
    test::type(findByName<QLineEdit>(page, u"usersFilter"_s), u"nobody-by-this-name"_s);
    // The filter hides the cards and leaves the loaded list as it was, so clearing the filter
    // needs no new reading.
    QVERIFY(page->visibleUserIds().isEmpty());
    QCOMPARE(int(page->loadedUsers().size()), loaded);
    delete w;
}

void SocialGraphTest::followButtonStates_data() {
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("taps");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("enabled");
    // The sounds in the order asked for: the one for the tap and then the one for success. Two
    // taps on an open profile give four, first for the follow and then for the unfollow.
    QTest::addColumn<QStringList>("sounds");
    const QString follow = u"sounds/follow.mp3"_s, unfollow = u"sounds/unfollow.wav"_s,
                  success = u"sounds/success.mp3"_s;
    QTest::newRow("open profile: followed at once")
        << false << 1 << u"accepted"_s << true << QStringList{follow, success};
    QTest::newRow("locked profile: request waits")
        << true << 1 << u"pending"_s << false << QStringList{follow, success};
    QTest::newRow("followed, then unfollowed") << false << 2 << u"not_following"_s << true
                                               << QStringList{follow, success, unfollow, success};
}

void SocialGraphTest::followButtonStates() {
    if (!hasBackend)
        QFAIL("no backend");
    QFETCH(bool, locked);
    QFETCH(int, taps);
    QFETCH(QString, status);
    QFETCH(bool, enabled);
    QFETCH(QStringList, sounds);
    const auto me = makeUser(u"btn"_s), target = makeUser(u"btn-target"_s, locked);
    QVERIFY(me.valid() && target.valid());
    signInAs(me);
    // A button for the user's own profile stands next to the real one, to show that it works out
    // the case by itself and hides.
    auto* own = new FollowButton(me.id, u"أنا"_s, {.follows = &follows()});
    auto* button = new FollowButton(target.id, u"هدف"_s, {.follows = &follows()});
    QStringList played;
    // The sounds are switched off for the run, but the request for each is still announced, and
    // that is what is collected here.
    QObject::connect(&SoundService::instance(), &SoundService::requested, button,
                     [&played](const QString& asset) { played.append(asset); });
    auto* box = new QWidget;
    auto* l = new QHBoxLayout(box);
    l->addWidget(own);
    l->addWidget(button);
    QWidget* w = window(box, 500);
    QVERIFY(waitFor([&] { return own->status() == u"self"_s; }, 5000));
    QVERIFY(!own->isVisible());
    // The status has to be read and the button at rest first, since a tap while it is busy is
    // ignored.
    QVERIFY(waitFor([&] { return button->status() == u"not_following"_s && !button->isBusy(); },
                    15000));
    QCOMPARE(button->text(), u"متابعة"_s);
    for (int i = 0; i < taps; ++i) {
        // A new spy for each round, so that its count of 1 shows that the second tap started no
        // command of its own.
        QSignalSpy done(button, &FollowButton::commandFinished);
        test::click(button);
        test::click(button); // a second tap while busy does nothing
        QVERIFY(done.wait(15000));
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.first().first().toBool(), true);
    }
    QCOMPARE(button->status(), status);
    QCOMPARE(button->isButtonEnabled(), enabled);
    QCOMPARE(played, sounds);
    QCOMPARE(button->text(), FollowButtonLook::of(status, false).label);
    // Unfollowing removes the row, while a waiting request keeps one just as an accepted follow
    // does.
    QCOMPARE(adminRows(u"follows?follower_id=eq."_s + me.id).size(),
             status == u"not_following"_s ? 0 : 1);
    // The name of the data row becomes part of the file name, with blanks, colons and commas
    // replaced: "open profile: followed at once" becomes open_profile__followed_at_once.
    shootLightAndDark(w, u"follow_button_"_s + QString::fromLatin1(QTest::currentDataTag())
                                                   .replace(u' ', u'_')
                                                   .replace(u':', u'_')
                                                   .replace(u',', u'_'));
    delete w;
}

void SocialGraphTest::tabStripBadgeCountsLive() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto me = makeUser(u"badge-owner"_s, true), first = makeUser(u"badge-asker1"_s),
               second = makeUser(u"badge-asker2"_s);
    QVERIFY(me.valid() && first.valid() && second.valid());
    // The first request is sent before the badge exists, so the count of 1 comes from the first
    // reading and the 2 later from the stream.
    SignedInClient asker(harness, first);
    QVERIFY(asker.ok());
    QVERIFY(await(asker->rpc(u"send_follow_request"_s, QJsonObject{{u"p_following_id"_s, me.id}})
                      .execute())
                .ok());
    signInAs(me);
    // The shell's tab: a button with a 22-pixel box for the badge.
    auto* strip = new QWidget;
    strip->setFixedHeight(56);
    auto* tab = new QPushButton(strip);
    tab->setGeometry(20, 10, 44, 36);
    auto* box = new QWidget(tab);
    box->setGeometry(11, 7, 22, 22);
    // Installed through the slot the shell uses and not built by hand, so the size check below
    // also covers how the badge fills its box.
    SocialGraphSlots::installBadge(box, {.social = &social(), .follows = &follows()});
    QWidget* w = window(strip, 500);
    auto* badge = box->findChild<FollowRequestsBadge*>();
    QVERIFY(badge);
    QCOMPARE(badge->size(), QSize(22, 22));
    QVERIFY(waitFor([&] { return badge->markerText() == u"1"_s; }, 15000));
    // A request arriving while the shell shows raises the count without a reload.
    SignedInClient later(harness, second);
    QVERIFY(later.ok());
    QVERIFY(await(later->rpc(u"send_follow_request"_s, QJsonObject{{u"p_following_id"_s, me.id}})
                      .execute())
                .ok());
    QVERIFY(waitFor([&] { return badge->markerText() == u"2"_s; }, 15000));
    // A tap on the badge is the tab's.
    QSignalSpy tapped(tab, &QPushButton::clicked);
    // The position is the centre of the badge's box in the coordinates of the tab. The tab must
    // receive its click although the badge lies there.
    QTest::mouseClick(tab, Qt::LeftButton, {}, box->geometry().center());
    QCOMPARE(tapped.size(), 1);
    test::saveScreenshot(w, u"follow_requests_tab_badge_500"_s);
    delete w;
}

// The target is locked, because a follow of an open profile is accepted at once and would leave
// nothing waiting to list.
void SocialGraphTest::sentRequestsPage() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto me = makeUser(u"sender"_s), target = makeUser(u"sent-to"_s, true);
    QVERIFY(me.valid() && target.valid());
    signInAs(me);
    QVERIFY(await(follows().sendFollowRequest(target.id)).ok());
    auto* page = new SentRequestsPage(&follows());
    QWidget* w = window(page, 500);
    QVERIFY(waitFor([&] { return page->hasList() && page->rows().size() == 1; }, 15000));
    QCOMPARE(page->rows().first().name, u"مستخدم sent-to"_s);
    shootLightAndDark(w, u"sent_requests"_s);
    // Listens before the click, so the signal cannot be missed. It carries whether the cancel
    // succeeded.
    QSignalSpy done(page, &SentRequestsPage::cancelFinished);
    test::click(findByName(page, u"cancelSent_"_s + target.id));
    QVERIFY(done.wait(15000));
    QCOMPARE(done.first().first().toBool(), true);
    QVERIFY(waitFor([&] { return findByName(page, u"sentEmpty"_s) != nullptr; }, 15000));
    // A withdrawn request leaves no row behind, not one with another status.
    QVERIFY(adminRows(u"follows?follower_id=eq."_s + me.id).isEmpty());
    delete w;
}

void SocialGraphTest::followRequestsScreen() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto me = makeUser(u"screen"_s, true), a = makeUser(u"req-a"_s), b = makeUser(u"req-b"_s);
    QVERIFY(me.valid() && a.valid() && b.valid());
    for (const auto& u : {a, b}) {
        SignedInClient c(harness, u);
        QVERIFY(c.ok());
        QVERIFY(await(c->rpc(u"send_follow_request"_s, QJsonObject{{u"p_following_id"_s, me.id}})
                          .execute())
                    .ok());
    }
    signInAs(me);
    // A new screen for each width, so each picture shows a layout built at that size. Nothing is
    // answered yet, and both screens find the same two requests.
    for (int width : {500, 1280}) {
        auto* screen = new FollowRequestsScreen(
            FollowRequestsScreen::Options{.follows = &follows(), .api = &social()});
        QWidget* w = window(screen, width);
        QVERIFY(waitFor(
            [&] { return !screen->isLoadingPending() && !screen->isLoadingDirectory(); }, 20000));
        QCOMPARE(screen->pendingCount(), 2);
        QVERIFY(waitFor([&] { return findByText(screen, u"يريد متابعتك"_s) != nullptr; }, 3000));
        QTest::qWait(50);
        shootLightAndDark(w, u"follow_requests"_s, {width});
        delete w;
    }
    auto* screen = new FollowRequestsScreen(
        FollowRequestsScreen::Options{.follows = &follows(), .api = &social()});
    QWidget* w = window(screen, 500);
    QVERIFY(waitFor([&] { return !screen->isLoadingPending() && !screen->isLoadingFollowers(); },
                    20000));
    QSignalSpy counts(screen, &FollowRequestsScreen::pendingCountChanged);
    test::click(findByName(screen, u"acceptRequest_"_s + a.id));
    // The live list may drop the answered request before the answer itself returns.
    QVERIFY(waitFor([&] { return screen->pendingCount() == 1 && screen->answeredCount() == 1; },
                    15000));
    // The accept makes the followers load again. Waiting for the end of that keeps it out of the
    // count of requests taken further down.
    QVERIFY(waitFor([&] { return !screen->isLoadingFollowers(); }, 15000));
    test::click(findByName(screen, u"rejectRequest_"_s + b.id));
    QVERIFY(waitFor([&] { return screen->pendingCount() == 0; }, 15000));
    QVERIFY(waitFor([&] { return findByName(screen, u"pendingEmpty"_s) != nullptr; }, 3000));
    // The last count announced has to agree with the empty list, since whoever shows the number
    // learns it from this signal.
    QCOMPARE(counts.last().first().toInt(), 0);
    QCOMPARE(adminRows(u"follows?following_id=eq.%1&status=eq.accepted"_s.arg(me.id)).size(), 1);

    // The followers tab: one reload after the accept, then typing only filters.
    screen->tabs()->setCurrentIndex(1);
    QVERIFY(waitFor([&] { return findByName(screen, u"followerRow"_s) != nullptr; }, 15000));
    // The number of requests so far is the base for the rest: the followers' search must not raise
    // it, and the search for users must raise it by exactly one.
    const int started = screen->requestsStarted();
    auto* field = findByName<QLineEdit>(screen, u"followersSearch"_s);
    test::type(field, u"zzz-nomatch"_s);
    QVERIFY(waitFor([&] { return findByName(screen, u"followersEmpty"_s) != nullptr; }, 3000));
    // The field must stay when nothing matches, or the reader could not take the text back.
    QVERIFY(field->isVisible());
    field->setCursorPosition(0);
    field->clear();
    QVERIFY(waitFor([&] { return findByName(screen, u"followerRow"_s) != nullptr; }, 3000));
    test::type(field, u"REQ-A"_s); // case and spaces do not matter
    QVERIFY(waitFor([&] { return findByName(screen, u"followerRow"_s) != nullptr; }, 3000));
    QCOMPARE(screen->requestsStarted(), started);

    // The users tab: spaces alone find nothing; a name is searched once after typing.
    screen->tabs()->setCurrentIndex(2);
    auto* users = findByName<QLineEdit>(screen, u"usersSearch"_s);
    test::type(users, u"   "_s);
    QVERIFY(waitFor([&] { return findByName(screen, u"noResults"_s) != nullptr; }, 3000));
    users->clear();
    test::type(users, u"req-b"_s);
    // Five letters are typed but one request is started, so the search waits until typing has
    // paused. The blanks typed before started none.
    QVERIFY(waitFor(
        [&] { return !screen->isSearching() && screen->requestsStarted() == started + 1; }, 15000));
    // Watches for another 600 ms, so that a second search started late by the same typing would be
    // noticed.
    QVERIFY(halvio::test::staysTrue([&] { return screen->requestsStarted() == started + 1; },
                                    std::chrono::milliseconds(600)));
    delete w;
}

// Pulling the directory past its top reads it again from the first page: someone who joined
// meanwhile shows up.
void SocialGraphTest::usersPagePullsToRefresh() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto me = makeUser(u"puller"_s);
    QVERIFY(me.valid());
    signInAs(me);
    auto* page = new UsersPage(UsersPage::Options{.api = &social(), .follows = &follows()});
    QWidget* w = window(page, 500);
    QVERIFY(waitFor([&] { return !page->isLoading(); }, 20000));
    // Made after the page has loaded, so the person can appear only through a new reading.
    const auto joined = makeUser(u"joined-later"_s);
    QVERIFY(joined.valid());
    // Newer than the other tests' users, some of which are dated far ahead.
    harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + joined.id,
                      QJsonObject{{u"created_at"_s, u"2300-01-01T00:00:00Z"_s}});
    QVERIFY(!page->visibleUserIds().contains(joined.id));
    // Two wheel notches up at the top of the list.
    QWidget* viewport = page->scrollArea()->viewport();
    for (int i = 0; i < 2; ++i) {
        // 120 is the angle of one notch of an ordinary wheel, and positive means up. The list is
        // already at its top, so the notches pull instead of scrolling.
        QWheelEvent wheel(QPointF(100, 100), viewport->mapToGlobal(QPointF(100, 100)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    QVERIFY(waitFor([&] { return page->visibleUserIds().contains(joined.id); }, 20000));
    delete w;
}

void SocialGraphTest::usersPageAsSeen() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto me = makeUser(u"seer"_s);
    QVERIFY(me.valid());
    // A name of its own: a filter by it finds this user only, whatever else the backend holds.
    const QString freshName = u"new-member-"_s + QUuid::createUuid().toString(QUuid::Id128).left(8);
    const auto fresh = makeUser(freshName);
    const auto old = makeUser(u"old-member"_s);
    // Newer than every other user of the run, so it stands on the first page.
    harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + fresh.id,
                      QJsonObject{{u"created_at"_s, u"2200-01-01T00:00:00Z"_s}});
    harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + old.id,
                      QJsonObject{{u"created_at"_s, u"2020-05-01T10:00:00Z"_s},
                                  {u"bio"_s, u"عضو قديم يحب القراءة"_s}});
    signInAs(me);
    // A fuller entry read elsewhere (the profile screen) keeps what the directory lacks.
    {
        auto cache = social().accounts().profileCache().value();
        // Seeds an entry with an old name and a cover picture. The directory must replace the name
        // and leave the cover, as the end of the loop checks.
        cache.insert(fresh.id, *UserProfile::fromMap(QJsonObject{
                                   {u"id"_s, fresh.id},
                                   {u"name"_s, u"اسم قديم"_s},
                                   {u"cover_url"_s, u"https://example.com/cover.jpg"_s}}));
        social().accounts().profileCache().set(cache);
    }
    for (int width : {500, 1280}) {
        auto* page = new UsersPage(UsersPage::Options{.api = &social(), .follows = &follows()});
        QWidget* w = window(page, width);
        QVERIFY(waitFor([&] { return !page->isLoading(); }, 20000));
        QVERIFY(page->visibleUserIds().contains(fresh.id));
        QVERIFY(findByName(page, u"newMembersHeader"_s)->isVisible());
        auto* filter = findByName<QLineEdit>(page, u"usersFilter"_s);
        test::type(filter, freshName);
        QTest::keyClick(filter, Qt::Key_Return);
        QCOMPARE(page->visibleUserIds(), QStringList{fresh.id});
        QCOMPARE(page->recentFilters(), QStringList{freshName});
        // The same filter entered again must not be listed a second time.
        QTest::keyClick(filter, Qt::Key_Return);
        QCOMPARE(page->recentFilters().size(), 1);
        if (width == 500) {
            // «رسالة» opens the chat with that member through the window's screens.
            test::RecordingScreens screens;
            ScreenOpener::attach(w, &screens);
            QPushButton* message = nullptr;
            // The buttons share one object name, and the member's id is in the accessible name, so
            // the right one is found by going through them.
            for (auto* button : page->findChildren<QPushButton*>(u"messageButton"_s))
                if (button->accessibleName() == u"messageButton_"_s + fresh.id)
                    message = button;
            QVERIFY(message);
            test::click(message);
            QVERIFY(waitFor([&] { return screens.seen.contains(u"chat "_s + fresh.id); }));
        }
        filter->clear();
        QTest::qWait(50);
        shootLightAndDark(w, u"users_page"_s, {width});
        // The profile cache gains the rows without losing what it held.
        const UserProfile cached = social().accounts().profileCache().value().value(fresh.id);
        // The directory's row is newer than the seeded entry, so its name wins; the cover it does
        // not carry is kept.
        QCOMPARE(cached.name, u"مستخدم "_s + freshName);
        QCOMPARE(cached.coverUrl, u"https://example.com/cover.jpg"_s);
        delete w;
    }
}

void SocialGraphTest::onboardingPageHandsOverOnce() {
    if (!hasBackend)
        QFAIL("no backend");
    // Five accounts with one name make sure that the page has at least five people to choose from,
    // whatever else is in the backend. They need not sign in.
    for (const auto& u : seedUsers(u"onboard"_s, QStringList(5, u"مستخدم onboard"_s), false))
        QVERIFY(u.valid());
    QList<QStringList> completed;
    int skipped = 0;
    auto* page = new FollowSuggestionsPage(
        socialApi, [&](QStringList ids) { completed.append(ids); }, [&] { ++skipped; });
    QWidget* w = window(page, 500);
    QVERIFY(waitFor([&] { return !page->isLoading(); }, 15000));
    QVERIFY(page->users().size() >= 5);
    QVERIFY(page->users().size() <= 50);
    auto* create = findByName<QPushButton>(page, u"createAccountWithFollows"_s);
    QStringList picked;
    // Four choices are one short of the five needed, so the button stays hidden; the fifth shows
    // it and gives the number in its text.
    for (int i = 0; i < 4; ++i) {
        picked.append(page->users()[i].id);
        test::click(findByName(page, u"chooseSuggestion_"_s + picked.last()));
    }
    QVERIFY(!create->isVisible());
    picked.append(page->users()[4].id);
    test::click(findByName(page, u"chooseSuggestion_"_s + picked.last()));
    QVERIFY(create->isVisible());
    QCOMPARE(create->text(), u"إنشاء الحساب والبدء (5 متابع)"_s);
    shootLightAndDark(w, u"follow_suggestions"_s);
    test::click(create);
    test::click(create); // the wizard is working: no second account
    test::click(findByName(page, u"skipFollowSuggestions"_s));
    // One entry, with the ids in the order they were chosen: the second click on the button and
    // the one on skip came while the page was working and had no effect.
    QCOMPARE(completed, QList<QStringList>{picked});
    QCOMPARE(skipped, 0);
    page->setWorking(false);
    // With the page at rest again, taking back one choice leaves four and hides the button.
    page->toggleFollow(picked.first());
    QVERIFY(!create->isVisible());
    delete w;
}

SocialGraphTest::SuggestionScene SocialGraphTest::makeSuggestionScene(const QString& tag) {
    SuggestionScene scene;
    scene.me = makeUser(tag);
    const auto friendUser = makeUser(tag + u"-friend"_s);
    if (!scene.me.valid() || !friendUser.valid())
        return {};
    // Writes an accepted follow straight into the table. The user follows the friend and the
    // friend follows the ten, which makes the friend the one mutual person for each of them.
    auto follow = [&](const QString& follower, const QString& following) {
        harness.adminRest("POST", u"/rest/v1/follows"_s,
                          QJsonObject{{u"follower_id"_s, follower},
                                      {u"following_id"_s, following},
                                      {u"status"_s, u"accepted"_s}});
    };
    follow(scene.me.id, friendUser.id);
    QStringList names;
    for (int i = 0; i < 10; ++i)
        names.append(u"مستخدم "_s + tag + u"-p%1"_s.arg(i));
    const auto people = seedUsers(tag + u"-p"_s, names, false);
    for (int i = 0; i < 10; ++i) {
        const auto& person = people[i];
        if (!person.valid())
            return {};
        // Newest first among the ten; the last one keeps a locked profile.
        QJsonObject change{
            {u"created_at"_s,
             QDateTime::currentDateTimeUtc().addDays(-2 * i - 1).toString(Qt::ISODate)}};
        if (i == 9)
            change.insert(u"profile_locked"_s, true);
        harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + person.id, change);
        follow(friendUser.id, person.id);
        scene.people.append(person.id);
    }
    return scene;
}

bool SocialGraphTest::askToFollow(const QList<BackendHarness::User>& askers,
                                  const QString& target) {
    // Stops at the first failure. Each asker gets a client that ends with its round, so the user
    // of the process client stays as it is.
    for (const auto& u : askers) {
        SignedInClient c(harness, u);
        if (!c.ok() ||
            !await(c->rpc(u"send_follow_request"_s, QJsonObject{{u"p_following_id"_s, target}})
                       .execute())
                 .ok())
            return false;
    }
    return true;
}

void SocialGraphTest::shootLightAndDark(QWidget* w, const QString& name, const QList<int>& widths) {
    for (int width : widths) {
        w->resize(width, w->height());
        for (bool dark : {false, true}) {
            AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                        : AppTheme::getLightTheme(u"default"_s));
            // A new theme and size reach the widgets through posted events. They are worked off
            // here, so the picture does not show the state before.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            test::saveScreenshot(
                w, u"%1_%2%3"_s.arg(name).arg(width).arg(dark ? u"_dark"_s : QString()));
        }
    }
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
}

void SocialGraphTest::clickSnackAction(QWidget* context) {
    SnackBar* bar = currentSnackBar(context);
    QVERIFY(bar);
    auto* action = bar->findChild<QPushButton*>(u"snackBarAction"_s);
    QVERIFY(action);
    test::click(action);
}

void SocialGraphTest::dismissalsBelongToTheUserInOrder() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto a = makeUser(u"dismisser"_s);
    const auto b = makeUser(u"dismisser-two"_s);
    const auto x = makeUser(u"waved-x"_s);
    const auto y = makeUser(u"waved-y"_s);
    QVERIFY(a.valid() && b.valid() && x.valid() && y.valid());
    SocialGraphApi& api = social();
    signInAs(a);
    // Dismiss and take back at once: the backend must end as asked, in order.
    auto first = api.dismissSuggestion(x.id);
    auto second = api.undoDismissSuggestion(x.id);
    auto third = api.dismissSuggestion(y.id);
    QVERIFY(await(std::move(first)).ok());
    QVERIFY(await(std::move(second)).ok());
    const auto last = await(std::move(third));
    QVERIFY(last.ok() && *last.value);
    QCOMPARE(await(api.getDismissedSuggestions()).value.value_or(QStringList{}), QStringList{y.id});
    QCOMPARE(adminRows(u"dismissed_suggestions?user_id=eq."_s + a.id).size(), 1);
    // A second dismissal of the same person is no failure and adds nothing.
    QVERIFY(*await(api.dismissSuggestion(y.id)).value);
    QCOMPARE(adminRows(u"dismissed_suggestions?user_id=eq."_s + a.id).size(), 1);
    // Another account on this device starts with nothing dismissed.
    signInAs(b);
    QCOMPARE(await(api.getDismissedSuggestions()).value.value_or(QStringList{u"?"_s}),
             QStringList{});
    QVERIFY(PreferenceStore::instance()
                .getStringList(social_graph_keys::dismissedSuggestions(b.id))
                .value_or(QStringList{})
                .isEmpty());
    QCOMPARE(PreferenceStore::instance()
                 .getStringList(social_graph_keys::dismissedSuggestions(a.id))
                 .value_or(QStringList{}),
             QStringList{y.id});
}

void SocialGraphTest::suggestionsCardAsSeen() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto scene = makeSuggestionScene(u"card"_s);
    QVERIFY(scene.me.valid());
    signInAs(scene.me);
    // Takes the place of the card's shuffle and leaves the list alone, so the order of the scene
    // can be compared.
    const auto keepOrder = [](QList<DirectoryUser>&) {};
    int closed = 0;
    int sounds = 0;
    FollowSuggestionsCard::Options options;
    options.api = &social();
    options.follows = &follows();
    options.shuffle = keepOrder;
    options.playFollowSound = [&] { ++sounds; };
    // The card is built anew for each width, and the first two only look. What is dismissed or
    // followed later must not show in their pictures.
    for (int width : {500, 1280}) {
        auto* card = new FollowSuggestionsCard([&] { ++closed; }, options);
        QWidget* w = feedWindow(card, width);
        QVERIFY(waitFor([&] { return card->isLoaded(); }, 20000));
        QStringList ids;
        for (const DirectoryUser& u : card->suggestions())
            ids.append(u.id);
        QCOMPARE(ids, scene.people);
        // The ten people are all known through the same friend, so the header says 1 and not 10.
        // The chip next to it counts the 10 - 7 = 3 beyond seven.
        QCOMPARE(findByName<QLabel>(card, u"suggestionsHeaderText"_s)->text(), u"مشتركون معك: 1"_s);
        QCOMPARE(findByName<QPushButton>(card, u"allSuggestionsChip"_s)->text(), u"+3"_s);
        QVERIFY(findByName(card, u"viewAllSuggestions"_s)->isVisible());
        shootLightAndDark(w, u"suggestions_card"_s, {width});
        delete w;
    }

    auto* card = new FollowSuggestionsCard([&] { ++closed; }, options);
    QWidget* w = feedWindow(card, 1280);
    QVERIFY(waitFor([&] { return card->isLoaded(); }, 20000));
    // Dismiss the fifth: it leaves the strip, is remembered, and undo brings it back first.
    const QString fifth = scene.people[4];
    test::click(findByName(card, u"dismissSuggestion_"_s + fifth));
    QVERIFY(!card->tile(fifth));
    QCOMPARE(card->suggestions().size(), 9);
    QCOMPARE(currentSnackBar(card)->text(), u"تم إخفاء الاقتراح"_s);
    // The strip changes at once and the backend a little later, so the row is waited for. The undo
    // then has something to take back.
    QVERIFY(waitFor(
        [&] { return adminRows(u"dismissed_suggestions?user_id=eq."_s + scene.me.id).size() == 1; },
        10000));
    clickSnackAction(card);
    // The undo puts the person at the front of the strip, not back in fifth place.
    QCOMPARE(card->suggestions().first().id, fifth);
    QVERIFY(waitFor(
        [&] { return adminRows(u"dismissed_suggestions?user_id=eq."_s + scene.me.id).isEmpty(); },
        10000));
    // Follow from a tile: an open profile and a locked one both end as "متابع" on the tile.
    for (const QString& id : {scene.people[0], scene.people[9]}) {
        SuggestionTile* tile = card->tile(id);
        QVERIFY(tile);
        QCOMPARE(tile->followLabel(), u"طلب متابعة"_s);
        test::click(findByName(tile, u"suggestionFollow_"_s + id));
        QVERIFY(waitFor([&] { return !tile->isRequestRunning(); }, 10000));
        QCOMPARE(tile->followLabel(), u"متابع"_s);
    }
    QCOMPARE(sounds, 2);
    QCOMPARE(adminRows(u"follows?follower_id=eq."_s + scene.me.id + u"&following_id=eq."_s +
                       scene.people[9] + u"&select=status"_s)
                 .first()[u"status"_s]
                 .toString(),
             u"pending"_s);
    // Dismissed for good: a new card leaves the person out.
    const QString gone = scene.people[2];
    test::click(findByName(card, u"dismissSuggestion_"_s + gone));
    // Takes away the offer to undo, so this dismissal stands; its row is waited for before a new
    // card is built that must respect it.
    hideCurrentSnackBar(card);
    QVERIFY(waitFor(
        [&] { return adminRows(u"dismissed_suggestions?user_id=eq."_s + scene.me.id).size() == 1; },
        10000));
    test::click(findByName(card, u"closeSuggestions"_s));
    // Still 1 after four windows' worth of cards would be wrong to read as a reload: the counter
    // is shared by the cards of this test, and deleting the earlier ones did not count as closing.
    QCOMPARE(closed, 1);
    QVERIFY(!card->isVisible());
    QVERIFY(card->suggestions().isEmpty());
    delete w;

    // Built without a callback for closing. It loads from the backend again, so the missing person
    // shows that the dismissal was kept there and not just in the old card.
    auto* again = new FollowSuggestionsCard({}, options);
    w = feedWindow(again, 500);
    QVERIFY(waitFor([&] { return again->isLoaded(); }, 20000));
    QVERIFY(!again->suggestions().isEmpty());
    for (const DirectoryUser& u : again->suggestions())
        QVERIFY(u.id != gone);
    delete w;
}

void SocialGraphTest::suggestionsSheetFollowsAndDismisses() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto scene = makeSuggestionScene(u"sheet"_s);
    QVERIFY(scene.me.valid());
    signInAs(scene.me);
    FollowSuggestionsCard::Options options;
    options.api = &social();
    options.follows = &follows();
    // No shuffle here either, since the sheet test picks people by their place in the list.
    options.shuffle = [](QList<DirectoryUser>&) {};
    auto* card = new FollowSuggestionsCard({}, options);
    QWidget* w = feedWindow(card, 1280);
    w->resize(1280, 900);
    QVERIFY(waitFor([&] { return card->isLoaded(); }, 20000));
    test::click(findByName(card, u"allSuggestionsChip"_s));
    QWidget* sheet = nullptr;
    QVERIFY(waitFor([&] {
        // The sheet is looked for from the window and not from the card, because it opens over the
        // whole of it.
        sheet = w->window()->findChild<QWidget*>(u"allSuggestionsSheet"_s);
        return sheet && sheet->isVisible();
    }));
    QVERIFY(findByText(sheet, u"اقترحات لك"_s));
    QCOMPARE(sheet->findChildren<QWidget*>(u"allSuggestionsRow"_s).size(), 10);
    test::saveScreenshot(sheet, u"suggestions_sheet_1280"_s);
    // Follow from the sheet: busy, then gone from both the sheet and the strip.
    const QString followed = scene.people[1];
    test::click(findByName(sheet, u"sheetFollow_"_s + followed));
    // Checked right after the click, with no waiting: the person is marked as in flight at once,
    // before the backend has answered.
    QVERIFY(card->inFlightIds().contains(followed));
    QVERIFY(waitFor([&] { return card->followedIds().contains(followed); }, 10000));
    QVERIFY(!card->inFlightIds().contains(followed));
    QVERIFY(!card->tile(followed));
    QVERIFY(waitFor([&] { return !findByName(sheet, u"sheetFollow_"_s + followed); }));
    // Dismiss the third row, then undo: it returns to the third place.
    const QString third = card->suggestions()[2].id;
    // Clears an earlier message first, so the one waited for below belongs to this dismissal.
    hideCurrentSnackBar(card);
    test::click(findByName(sheet, u"sheetDismiss_"_s + third));
    // Ten less the one followed and the one dismissed leaves eight.
    QCOMPARE(card->suggestions().size(), 8);
    QVERIFY(!card->tile(third));
    QVERIFY(waitFor([&] {
        return currentSnackBar(card) && currentSnackBar(card)->text() == u"تم إخفاء الاقتراح"_s;
    }));
    clickSnackAction(card);
    // From the sheet, the undo returns the person to the place they had, index 2, whereas the undo
    // on the strip puts them first.
    QCOMPARE(card->suggestions()[2].id, third);
    QVERIFY(card->tile(third));
    QVERIFY(waitFor([&] { return findByName(sheet, u"sheetDismiss_"_s + third); }));
    delete w;
}

} // namespace halvio

// Names the test class for the program's entry point. The generated moc file is included after it
// because the class with Q_OBJECT is declared in a source file, and its meta-object code needs the
// full class before it.
HALVIO_TEST_MAIN(halvio::SocialGraphTest)
#include "social_graph_test.moc"
