// The main menu against the local backend: its sections at a narrow and a wide width, the
// profile card, linked apps read from linked_apps (a row that cannot be read is left out, a
// link outside the allowed schemes is never handed to the system), the administration entry only
// for the official account, the session recorded once per sign-in, web pages, and sign-out.
#include "app/accounts/accounts_api.h"
#include "app/core/app_config.h"
#include "app/core/app_theme.h"
#include "app/core/screen_opener.h"
#include "app/core/supabase_service.h"
#include "app/core/user_settings_api.h"
#include "app/home/app_services.h"
#include "app/main_menu/linked_app.h"
#include "app/main_menu/main_menu_api.h"
#include "app/main_menu/main_menu_page.h"
#include "app/main_menu/menu_accordion.h"
#include "app/main_menu/menu_entry_row.h"
#include "app/main_menu/menu_grid.h"
#include "app/main_menu/menu_link_opener.h"
#include "app/main_menu/menu_tile.h"
#include "app/security/security_service.h"
#include "app/settings/messages_service.h"
#include "app/settings/settings_api.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "tests/support/process_accounts.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_backend.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"
#include "tests/support/unreachable_network.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrlQuery>
#include <QUuid>
#include <QVBoxLayout>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::test::click;
using halvio::test::findByName;
using halvio::test::findByText;
using halvio::test::staysTrue;
using halvio::test::waitFor;

namespace halvio {

namespace {

// The menu calls of the process's client, as the composition root hands them to the menu.
halvio::MainMenuApi& menuApi() {
    // Built on the first call and not deleted, so every page showMenu opens shares one object. The
    // process client must already be in place, which initTestCase sees to. What a test sets on it,
    // such as the session record step, outlasts that test's pages, and cleanup has to take it off
    // again.
    static auto* api = new halvio::MainMenuApi(halvio::SupabaseService::instance().client());
    return *api;
}

// createUser gives this one password to the accounts it makes and signInAs uses it again, so a
// test needs only the e-mail to sign in.
const QString password = u"Menu-pass-2026"_s;

// How a task ended: `value` after a normal return, `error` after an exception. If the time ran out
// first, `done` is false and both of the others are empty.
template <typename T> struct Awaited {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

// Lets a plain test function wait for a coroutine: the task runs while waitFor waits for `done`.
// The state is shared with the coroutine because a timeout returns while the task may still be
// running, and its late write then lands in memory that still exists. The caller gets a copy of
// the state as it stood when the wait ended.
template <typename T> Awaited<T> run(QCoro::Task<T> task, int timeoutMs = 20000) {
    auto state = std::make_shared<Awaited<T>>();
    // Task and state come in as parameters, not captures: parameters are kept in the coroutine's
    // own frame, while captures live in the lambda object, which is gone once run returns.
    auto wrap = [](QCoro::Task<T> t, std::shared_ptr<Awaited<T>> s) -> QCoro::Task<> {
        try {
            s->value = co_await std::move(t);
        } catch (...) {
            s->error = std::current_exception();
        }
        // Set last, after the value or the error, so the waiting side does not see a finished task
        // without its outcome.
        s->done = true;
    };
    // The callback is empty because the wrapper has already stored the outcome itself.
    QCoro::connect(wrap(std::move(task), state), qApp, [] {});
    waitFor([&] { return state->done; }, timeoutMs);
    return *state;
}

// A task without a result has nothing to put into the optional of Awaited, so this empty type
// takes the place of the value.
struct Done {};
// Turns a task without a result into one that returns Done and hands it to the overload above. An
// exception passes through the inner co_await unchanged and ends up in `error` there.
Awaited<Done> run(QCoro::Task<> task, int timeoutMs = 20000) {
    auto wrapped = [](QCoro::Task<> t) -> QCoro::Task<Done> {
        co_await std::move(t);
        co_return Done{};
    };
    return run(wrapped(std::move(task)), timeoutMs);
}

// The visible tiles of a grid, in order.
QStringList visibleLabels(MenuGrid* grid) {
    // Visibility is asked relative to the grid, so a tile counts as soon as the grid itself has
    // not hidden it, even if the window around it is not on screen. The cast relies on the grid
    // holding nothing but MenuTile widgets.
    QStringList labels;
    for (QWidget* w : grid->tiles())
        if (w->isVisibleTo(grid))
            labels << static_cast<MenuTile*>(w)->label();
    return labels;
}

// The rows of a JSON text (tests write rows the way the backend sends them).
QJsonObject row(const char* json) {
    // Text that does not parse gives an empty object and no error, so a typing mistake in a test
    // row shows up as a row with no keys.
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

// Qt Test runs the slots in the order they are declared. initTestCase sets up the client, two
// accounts and the official-account setting once. init and cleanup run around every test function
// and every data row, so window, session and recorded links start afresh while accounts and
// backend rows carry over. A backend test usually signs in, calls showMenu, then waitLoaded, and
// only then looks at the page.
class MainMenuTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // Without a backend.
    void linkedAppRows_data();
    void linkedAppRows();
    void linkSchemes_data();
    void linkSchemes();
    void openingLinkedApps_data();
    void openingLinkedApps();
    void gridColumns_data();
    void gridColumns();
    void badges_data();
    void badges();

    // Against the backend.
    void menuOpensWithSections_data();
    void sectionsGridStaysInItsCells_data();
    void sectionsGridStaysInItsCells();
    void menuOpensWithSections();
    void profileCard_data();
    void profileCard();
    void linkedAppsFromBackend();
    void administrationEntry_data();
    void administrationEntry();
    void sessionRecordedOncePerSignIn();
    void failedSessionRecordIsTriedAgain();
    void webPages();
    void entriesWithoutAScreenSayNotAvailable_data();
    void entriesWithoutAScreenSayNotAvailable();
    void shareSheet();
    void signOut();

private:
    test::TestBackend backend;
    // Carries the calls of admin, apart from the client's own network, so cutting that one leaves
    // the test's direct access to the backend working.
    QNetworkAccessManager net;
    // The process client's network, which a test can cut.
    test::UnreachableNetwork* network = nullptr;
    // Holds the one menu window on show. showMenu deletes the earlier one and cleanup the last, so
    // a page pointer is good only until the next showMenu call.
    QWidget* window = nullptr;
    // `tag` is random for each run and is part of the e-mails, the user name and the linked-app
    // names, which keeps runs against the same backend apart and lets cleanup find its own rows.
    QString userEmail, userId, officialEmail, officialId, tag;
    // The official account found in the backend before the run, put back at the end.
    QJsonValue previousOfficial;
    QList<QUrl> opened;
    // The answer for every link while no openerRule is set; a rule, once set, takes precedence
    // over it.
    bool openerAccepts = true;
    std::function<bool(const QUrl&)> openerRule;
    // Links are recorded instead of reaching the system; the rule says which are taken.
    bool recordLink(const QUrl& url) {
        // Recorded before the answer is worked out, so a refused link is in the list too.
        // openingLinkedApps counts on this to see attempts that failed.
        opened << url;
        return openerRule ? openerRule(url) : openerAccepts;
    }

    SupabaseService& service() { return SupabaseService::instance(); }
    QJsonValue admin(const QByteArray& method, const QString& path, const QJsonValue& body = {});
    QString createUser(const QString& email, const QString& name);
    void signInAs(const QString& email);
    // `webSite`: the product site the settings name; empty: none.
    MainMenuPage* showMenu(int width, const QString& webSite = {});
    void setOfficial(const QJsonValue& id);
    void waitLoaded(MainMenuPage* page);
};

// Talks to the backend directly with the service key, for preparing and inspecting data outside
// the signed-in user's session. It blocks until the reply is finished, for at most ten seconds.
// The reply's JSON comes back as an array or an object, and anything that is not JSON becomes an
// empty object.
QJsonValue MainMenuTest::admin(const QByteArray& method, const QString& path,
                               const QJsonValue& body) {
    QNetworkRequest req(QUrl(backend.url + path));
    req.setRawHeader("apikey", backend.serviceKey.toUtf8());
    req.setRawHeader("Authorization", "Bearer " + backend.serviceKey.toUtf8());
    req.setRawHeader("Content-Type", "application/json");
    // Asks the REST interface to send the affected rows back after a write; without it the answer
    // to an insert or update carries no rows.
    req.setRawHeader("Prefer", "return=representation");
    // A body that is neither object nor array is sent as no bytes at all, which is what the GET
    // and DELETE calls rely on with the default argument.
    const QByteArray data =
        body.isObject() ? QJsonDocument(body.toObject()).toJson()
                        : (body.isArray() ? QJsonDocument(body.toArray()).toJson() : QByteArray());
    QNetworkReply* reply = net.sendCustomRequest(req, method, data);
    waitFor([reply] { return reply->isFinished(); }, 10000);
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
    reply->deleteLater();
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

QString MainMenuTest::createUser(const QString& email, const QString& name) {
    // The address is marked as confirmed so that the password sign-in works straight away. If the
    // reply has no id the result is an empty string, which the callers check for.
    return admin("POST", u"/auth/v1/admin/users"_s,
                 QJsonObject{{u"email"_s, email},
                             {u"password"_s, password},
                             {u"email_confirm"_s, true},
                             {u"user_metadata"_s, QJsonObject{{u"name"_s, name}}}})
        .toObject()
        .value(u"id"_s)
        .toString();
}

void MainMenuTest::signInAs(const QString& email) {
    // Goes through the same accounts object that showMenu gives the settings screens, so the menu
    // and the test share one session.
    const auto r = run(halvio::test::processAccounts().signIn(email, password));
    QVERIFY(!r.error);
    QVERIFY(service().getCurrentUserId().has_value());
}

void MainMenuTest::setOfficial(const QJsonValue& id) {
    // A PATCH changes existing rows and creates none, so the setting's row has to be there
    // already; initTestCase checks that. A null id stands for no official account.
    admin("PATCH", u"/rest/v1/app_settings?key=eq.official_user_id"_s,
          QJsonObject{{u"value"_s, id}});
}

MainMenuPage* MainMenuTest::showMenu(int width, const QString& webSite) {
    // Takes the previous page down together with its window, so a test that opens the menu several
    // times has only one menu alive. On the first call the pointer is null, which delete accepts.
    delete window;
    window = new QWidget;
    // The menu is laid out from right to left, and sectionsGridStaysInItsCells checks its tiles in
    // that direction.
    window->setLayoutDirection(Qt::RightToLeft);
    // An empty widget is the navigator's root and the menu is pushed on top of it, so the menu can
    // be taken away again, as signOut expects.
    auto* nav = new Navigator(new QWidget, window);
    auto* l = new QVBoxLayout(window);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(nav);
    window->resize(width, 900);
    window->show();
    // The settings calls of the process's client, as the root hands them to the settings pages.
    supabase::SupabaseClient& client = SupabaseService::instance().client();
    // These four are created on the first call and reused by every later window, like the object
    // behind menuApi. They keep the client they were given, so the process client must not be
    // replaced during the run.
    static auto* settings = new UserSettingsApi(client);
    static auto* security = new SecurityService(client);
    static auto* calls = new SettingsApi(client);
    static auto* messages = new MessagesService(client);
    SettingsScreens screens;
    screens.userSettings = settings;
    screens.security = security;
    screens.api = calls;
    screens.messages = messages;
    screens.accounts = &test::processAccounts();
    // Every link the menu wants to open ends in recordLink, so no browser or mail program starts
    // during a run. An empty webSite is passed on as it is and makes the menu behave as if no
    // product site were set.
    auto* page = new MainMenuPage({.api = &menuApi(),
                                   .openLink = [this](const QUrl& url) { return recordLink(url); },
                                   .settings = screens,
                                   .webSite = webSite});
    nav->push(page);
    waitFor([page] { return page->isVisible(); }, 3000);
    return page;
}

void MainMenuTest::waitLoaded(MainMenuPage* page) {
    // Covers the profile and the linked apps only. The official-account setting is read
    // separately, so administrationEntry has a wait of its own.
    QVERIFY(waitFor([page] { return !page->isLoadingProfile() && !page->isLoadingLinkedApps(); },
                    15000));
}

void MainMenuTest::initTestCase() {
    // Redirects the standard locations to separate test folders, and comes before the stores below
    // are used, so that the clearing does not reach the settings of a real user.
    QStandardPaths::setTestModeEnabled(true);
    PreferenceStore::instance().clear();
    SecureStore::useInMemoryBackend();
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));

    backend = test::testBackend();
    // A failure in initTestCase makes Qt Test skip all test functions, so none of them has to
    // check for a backend itself.
    QVERIFY2(backend.valid(), "the backend fixture did not start");
    BackendSettings settings;
    settings.url = backend.url;
    settings.anonKey = backend.anonKey;
    settings.local = true;
    // Created before the client because the client takes its network manager when it is built;
    // afterwards it is given to the client as a child and is deleted with it.
    network = new test::UnreachableNetwork;
    supabase::SupabaseClientOptions clientOptions;
    clientOptions.networkAccessManager = network;
    auto* client = new supabase::SupabaseClient(settings.url, settings.anonKey, clientOptions,
                                                QCoreApplication::instance());
    network->setParent(client);
    supabase::SupabaseClient::setInstance(client);
    // The prepared client is installed as the process instance before the service is initialized,
    // because failedSessionRecordIsTriedAgain depends on the service's calls passing through
    // `network`.
    QVERIFY(!run(SupabaseService::initializeClient(settings)).error);
    SupabaseService::instance();

    // Id128 gives 32 hexadecimal digits without braces or dashes, and the first ten are kept. They
    // can stand in e-mails, user names and query filters without escaping.
    tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
    userEmail = u"menu-"_s + tag + u"@example.com"_s;
    officialEmail = u"menu-official-"_s + tag + u"@example.com"_s;
    userId = createUser(userEmail, u"ليلى أحمد"_s);
    officialId = createUser(officialEmail, u"حساب هالفيو"_s);
    QVERIFY(!userId.isEmpty() && !officialId.isEmpty());
    // The name is left alone here and in profileCard, so the name given to createUser is what the
    // card is expected to show.
    admin("PATCH", u"/rest/v1/profiles?id=eq."_s + userId,
          QJsonObject{{u"username"_s, QString(u"layla_"_s + tag.left(8))},
                      {u"bio"_s, u"أحب القراءة والسفر"_s}});
    const QJsonArray settingsRows =
        admin("GET", u"/rest/v1/app_settings?key=eq.official_user_id"_s).toArray();
    QVERIFY(!settingsRows.isEmpty());
    // Read before the setting is changed for the first time, as otherwise the value to restore
    // would be lost.
    previousOfficial = settingsRows.first().toObject().value(u"value"_s);
    // The starting point for all tests: another account than `userId` is the official one.
    // administrationEntry changes it and returns to this value.
    setOfficial(officialId);
}

void MainMenuTest::cleanupTestCase() {
    // Also reached when initTestCase failed because the fixture did not start; there is then
    // nothing to restore and nobody to ask.
    if (!backend.valid())
        return;
    setOfficial(previousOfficial);
    // In a like filter the asterisk stands for any run of characters, so this removes every row
    // whose name starts with this run's tag and leaves rows of other runs alone.
    admin("DELETE", u"/rest/v1/linked_apps?app_name=like.menu-"_s + tag + u"*"_s);
}

void MainMenuTest::init() {
    // Runs before every data row as well, so the links and rules of one row do not leak into the
    // next.
    opened.clear();
    openerAccepts = true;
    openerRule = {};
}

void MainMenuTest::cleanup() {
    // The window goes first, so that no page is left that could still use the session or the
    // record step taken away below.
    delete window;
    window = nullptr;
    // The step set by sessionRecordedOncePerSignIn refers to local variables of that function,
    // while the object holding it lives on. Clearing it here also covers a test that ended early
    // on a failed check.
    menuApi().setSessionRecordStep({});
    // Ends this session only, not the user's others. Since every test leaves signed out, the next
    // signInAs counts as a new sign-in.
    if (SupabaseService::hasClient() && service().getCurrentUserId())
        run(service().client().auth().signOut(supabase::SignOutScope::Local));
}

// ---- Linked-app rows ----

void MainMenuTest::linkedAppRows_data() {
    QTest::addColumn<QJsonObject>("row");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("id"); // "" for none
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("icon"); // LinkedApp::IconSource

    // The enum values travel through the data table as plain int, a type the table takes without
    // registration.
    const int none = int(LinkedApp::IconSource::DefaultAsset);
    const int web = int(LinkedApp::IconSource::Network);
    const int asset = int(LinkedApp::IconSource::Asset);
    // The three icon sources are told apart by the text: null here gives the default picture, an
    // https address in the next row the network, and a plain path such as icons/b.png an asset.
    QTest::newRow("backend row, nulls are missing")
        << row(R"({"id":7,"app_name":"قارئ","package_name":null,"deep_link":null,)"
               R"("store_link":"https://s.example/q","icon_url":null})")
        << true << u"7"_s << u"قارئ"_s << none;
    QTest::newRow("id as whole-number text")
        << row(R"({"id":"42","app_name":"A","icon_url":"https://cdn.example/a.png"})") << true
        << u"42"_s << u"A"_s << web;
    // An id that cannot be read costs only the id, while a link, name or package name of the wrong
    // JSON type, further down, costs the whole row.
    QTest::newRow("id text that is no number: listed without id")
        << row(R"({"id":"abc","app_name":"B","icon_url":"icons/b.png"})") << true << QString()
        << u"B"_s << asset;
    QTest::newRow("camelCase keys") << row(R"({"appName":"C","deepLink":"c://x","iconUrl":"x"})")
                                    << true << QString() << u"C"_s << asset;
    QTest::newRow("no name at all") << row(R"({"id":1})") << true << u"1"_s << QString() << none;
    QTest::newRow("link of another type") << row(R"({"id":2,"app_name":"D","deep_link":12})")
                                          << false << QString() << QString() << none;
    QTest::newRow("name of another type")
        << row(R"({"id":3,"app_name":["x"]})") << false << QString() << QString() << none;
    QTest::newRow("package name of another type")
        << row(R"({"id":4,"app_name":"E","package_name":true})") << false << QString() << QString()
        << none;
}

void MainMenuTest::linkedAppRows() {
    QFETCH(QJsonObject, row);
    QFETCH(bool, readable);
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(int, icon);

    // A refused row comes back as an empty optional, so the fields of `app` may be read only after
    // the early return below.
    const auto app = LinkedApp::fromMap(row);
    QCOMPARE(app.has_value(), readable);
    // Inside a list the refused row drops out alone.
    const QJsonArray rows{QJsonObject{{u"app_name"_s, u"before"_s}}, row,
                          QJsonObject{{u"app_name"_s, u"after"_s}}};
    // Starts at a value no count can have, so the comparison also proves that the function writes
    // a zero when nothing was skipped.
    int skipped = -1;
    const QList<LinkedApp> list = LinkedApp::listFromRows(rows, &skipped);
    QCOMPARE(skipped, readable ? 0 : 1);
    // The row under test stands between two good ones: readable, all three come back; refused, the
    // neighbours remain and keep their places at both ends.
    QCOMPARE(list.size(), readable ? 3 : 2);
    QCOMPARE(list.first().appName, u"before"_s);
    QCOMPARE(list.last().appName, u"after"_s);
    if (!readable)
        return;
    // A missing id is written as an empty string to match the table: an id of 7 is compared as
    // "7", and the text "abc" gives no id and so "".
    QCOMPARE(app->id ? QString::number(*app->id) : QString(), id);
    QCOMPARE(app->appName, name);
    QCOMPARE(int(app->iconSource()), icon);
}

// ---- Which links may be opened ----

void MainMenuTest::linkSchemes_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("asDeepLink"); // an application's own scheme is accepted
    QTest::addColumn<bool>("openable");

    // The rows follow one rule: web links are accepted in either role, the halvio scheme only as a
    // deep link, and everything else is refused. The scheme is compared without regard to case,
    // and a web link also needs a host and must not carry a user name or password.
    QTest::newRow("https store") << u"https://store.example/app/1"_s << false << true;
    QTest::newRow("https deep") << u"https://app.example/open"_s << true << true;
    QTest::newRow("upper-case https") << u"HTTPS://store.example/x"_s << false << true;
    QTest::newRow("http store") << u"http://store.example/app"_s << false << true;
    QTest::newRow("http deep") << u"http://app.example/open"_s << true << true;
    QTest::newRow("https without host") << u"https:///path"_s << false << false;
    QTest::newRow("credentials in the link") << u"https://u:p@store.example/"_s << true << false;
    QTest::newRow("own scheme as deep link") << u"halvio://group-invite/abc"_s << true << true;
    QTest::newRow("own scheme upper-case") << u"HALVIO://post/1"_s << true << true;
    QTest::newRow("own scheme as store link") << u"halvio://post/1"_s << false << false;
    // Having the right scheme is not enough, because nothing follows it that could be opened.
    QTest::newRow("own scheme with nothing to open") << u"halvio:"_s << true << false;
    // Schemes no list of refused ones can foresee: each may start a program of its own.
    QTest::newRow("another app's scheme") << u"halvioquran://open/surah/1"_s << true << false;
    QTest::newRow("reverse-domain scheme") << u"com.example.reader:/start"_s << true << false;
    QTest::newRow("editor handler") << u"vscode://file/etc/passwd"_s << true << false;
    QTest::newRow("game launcher") << u"steam://run/1"_s << true << false;
    QTest::newRow("help handler") << u"help:open"_s << true << false;
    QTest::newRow("file") << u"file:///etc/passwd"_s << true << false;
    QTest::newRow("javascript") << u"javascript:alert(1)"_s << true << false;
    QTest::newRow("data") << u"data:text/html,hi"_s << true << false;
    QTest::newRow("network share") << u"smb://host/share"_s << true << false;
    QTest::newRow("system settings handler") << u"ms-settings:privacy"_s << true << false;
    QTest::newRow("search handler") << u"search-ms:query=x"_s << true << false;
    QTest::newRow("mail") << u"mailto:a@example.com"_s << true << false;
    QTest::newRow("relative") << u"/store/app"_s << true << false;
    QTest::newRow("not a link") << u"not a link at all"_s << true << false;
}

void MainMenuTest::linkSchemes() {
    QFETCH(QString, link);
    QFETCH(bool, asDeepLink);
    QFETCH(bool, openable);

    // Only the field under test is filled, so the result cannot come from the other link.
    LinkedApp app;
    (asDeepLink ? app.deepLink : app.storeLink) = link;
    const auto url = asDeepLink ? app.openableDeepLink() : app.openableStoreLink();
    QCOMPARE(url.has_value(), openable);
}

void MainMenuTest::openingLinkedApps_data() {
    QTest::addColumn<QString>("deep");   // "" for none
    QTest::addColumn<QString>("store");  // "" for none
    QTest::addColumn<QString>("refuse"); // a link the system will not take
    QTest::addColumn<QStringList>("expected");

    const QString deep = u"halvio://post/1"_s;
    const QString store = u"https://store.example/reader"_s;
    QTest::newRow("deep link taken") << deep << store << QString() << QStringList{deep};
    // The system refuses the deep link, so both addresses are recorded, the deep link first and
    // the store second.
    QTest::newRow("deep link not taken: store")
        << deep << store << deep << QStringList{deep, store};
    // With no deep link, the store address is handed over, refused and handed over once more,
    // after which it stops: two records of the same address.
    QTest::newRow("store refused by the system: tried once more")
        << QString() << store << store << QStringList{store, store};
    // Compare with the row where the system refuses the deep link: there it is recorded, here only
    // the store is, because the scheme is checked before the opener is called.
    QTest::newRow("refused deep scheme never reaches the system")
        << u"file:///bin/sh"_s << store << QString() << QStringList{store};
    QTest::newRow("another app's scheme never reaches the system")
        << u"reader://open"_s << store << QString() << QStringList{store};
    QTest::newRow("no links") << QString() << QString() << QString() << QStringList{};
}

void MainMenuTest::openingLinkedApps() {
    QFETCH(QString, deep);
    QFETCH(QString, store);
    QFETCH(QString, refuse);
    QFETCH(QStringList, expected);

    LinkedApp app;
    app.appName = u"Reader"_s;
    // An empty cell in the table means that the app has no such link, so the field is left unset
    // and not filled with empty text.
    if (!deep.isEmpty())
        app.deepLink = deep;
    if (!store.isEmpty())
        app.storeLink = store;
    // With an empty `refuse` no recorded link matches and all are taken. The text is captured by
    // copy because the rule is a member and stays set after this function has returned, until init
    // clears it.
    openerRule = [refuse](const QUrl& url) { return url.toString() != refuse; };
    // A static call that needs no page or window. Its attempts are already in `opened` when it
    // returns, so the comparison below does not wait.
    MainMenuPage::openLinkedApp(app, [this](const QUrl& url) { return recordLink(url); });
    QStringList got;
    for (const QUrl& url : std::as_const(opened))
        got << url.toString();
    QCOMPARE(got, expected);
}

// ---- Grid columns and badges ----

void MainMenuTest::gridColumns_data() {
    QTest::addColumn<int>("visible");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");

    // The count depends on the number of visible tiles as well as on the width: six tiles stay at
    // two columns even at 1200, while ten at 800 get four. The pairs 419/420 for nine tiles and
    // 999/1000 for fifteen sit on both sides of a width where a column is added.
    QTest::newRow("sections collapsed at 400") << 6 << 400 << 2;
    QTest::newRow("sections expanded at 400") << 10 << 400 << 2;
    QTest::newRow("sections expanded at 699") << 10 << 699 << 3;
    QTest::newRow("sections expanded at 800") << 10 << 800 << 4;
    QTest::newRow("sections expanded at 1200") << 10 << 1200 << 4;
    QTest::newRow("tools collapsed at 1200") << 6 << 1200 << 2;
    QTest::newRow("tools expanded at 419") << 9 << 419 << 2;
    QTest::newRow("tools expanded at 420") << 9 << 420 << 3;
    QTest::newRow("fifteen at 999") << 15 << 999 << 4;
    QTest::newRow("fifteen at 1000") << 15 << 1000 << 5;
    // An empty grid still counts one column, so the result can be used as a divisor, as the row
    // check in sectionsGridStaysInItsCells does.
    QTest::newRow("nothing visible") << 0 << 800 << 1;
}

void MainMenuTest::gridColumns() {
    QFETCH(int, visible);
    QFETCH(int, width);
    QFETCH(int, columns);
    QCOMPARE(MenuGrid::columnsFor(visible, width), columns);
}

void MainMenuTest::badges_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text"); // "" for no badge

    QTest::newRow("none") << 0 << QString();
    QTest::newRow("negative") << -3 << QString();
    QTest::newRow("one") << 1 << u"1"_s;
    QTest::newRow("ninety-nine") << 99 << u"99"_s;
    QTest::newRow("a hundred") << 100 << u"99+"_s;
}

void MainMenuTest::badges() {
    QFETCH(int, count);
    QFETCH(QString, text);
    QWidget host;
    auto* tile = new MenuTile(QPixmap(36, 36), u"المساحات"_s, {}, &host);
    host.show();
    // A badge is first brought up with 5, so the rows with 0 and -3 prove that an existing badge
    // is hidden again, not just that none appears.
    tile->setCount(5);
    tile->setCount(count);
    QCOMPARE(tile->badge()->isVisibleTo(&host), !text.isEmpty());
    if (!text.isEmpty()) {
        QCOMPARE(tile->badge()->text(), text);
        // Even a single digit keeps the badge at no less than 18 by 18, so "1" does not shrink it
        // to a sliver.
        QVERIFY(tile->badge()->width() >= 18 && tile->badge()->height() >= 18);
    }
}

// ---- The menu against the backend ----

void MainMenuTest::menuOpensWithSections_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("expandedSectionColumns");
    QTest::addColumn<int>("expandedToolColumns");
    QTest::addColumn<QString>("version"); // what the platform reports; "" for nothing
    QTest::addColumn<bool>("dark");
    // The width is the window's, while the column rule is applied to the width of the grid inside
    // it. At 1280 the ten sections reach four columns, but the nine tools stay at three.
    QTest::newRow("narrow") << 500 << 3 << 3 << QString() << false;
    QTest::newRow("wide") << 1280 << 4 << 3 << u"2.4.1"_s << false;
    QTest::newRow("wide dark") << 1280 << 4 << 3 << u"2.4.1"_s << true;
}

void MainMenuTest::menuOpensWithSections() {
    QFETCH(int, width);
    QFETCH(int, expandedSectionColumns);
    QFETCH(int, expandedToolColumns);
    QFETCH(QString, version);
    QFETCH(bool, dark);
    // Restores the light theme in its destructor because a failed check returns from the test at
    // once, and a dark theme left behind would change the tests that follow.
    struct Look {
        explicit Look(bool dark) {
            if (dark)
                AppTheme::apply(*qApp, AppTheme::getDarkTheme(u"default"_s));
        }
        ~Look() { AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s)); }
    } look(dark);
    const QString shot = dark ? u"main_menu_%1_dark"_s.arg(width) : u"main_menu_%1"_s.arg(width);
    // Set before the menu is built, so that the version line has it from the start. An empty
    // version stands for a platform that reports none, and the line is then hidden.
    QCoreApplication::setApplicationVersion(version);
    signInAs(userEmail);
    MainMenuPage* page = showMenu(width);
    waitLoaded(page);
    auto* versionLine = findByName<QLabel>(page, u"mainMenuVersion"_s);
    QCOMPARE(versionLine->isVisibleTo(page), !version.isEmpty());
    if (!version.isEmpty())
        QCOMPARE(versionLine->text(), u"Version "_s + version);
    QCoreApplication::setApplicationVersion({});

    for (const QString& heading : {u"القائمة الرئيسية"_s, u"الأقسام"_s, u"أدوات أخرى"_s,
                                   u"أكادمية المبدعين"_s, u"الإعدادات والحساب"_s})
        QVERIFY2(findByText(page, heading), qPrintable(heading));
    // The heading order down the page.
    auto y = [page](const QString& text) {
        QWidget* w = findByText(page, text);
        // The position is taken relative to the page, so headings in different containers can be
        // compared. A missing text gives -1, above everything else; the loop before has already
        // made sure that the headings exist.
        return w ? w->mapTo(page, QPoint()).y() : -1;
    };
    QVERIFY(y(u"ليلى أحمد"_s) < y(u"الأقسام"_s));
    QVERIFY(y(u"الأقسام"_s) < y(u"أدوات أخرى"_s));
    QVERIFY(y(u"أدوات أخرى"_s) < y(u"أكادمية المبدعين"_s));
    QVERIFY(y(u"أكادمية المبدعين"_s) < y(u"الإعدادات والحساب"_s));
    // The card is part of the page for an ordinary user too and is only hidden, so the lookup
    // finds it and the visibility is what counts.
    QVERIFY(!findByName(page, u"mainMenuAdminCard"_s)->isVisible());

    auto* sections = findByName<MenuGrid>(page, u"mainMenuSectionsGrid"_s);
    auto* tools = findByName<MenuGrid>(page, u"mainMenuToolsGrid"_s);
    QVERIFY(sections && tools);
    QCOMPARE(visibleLabels(sections), (QStringList{u"المساحات"_s, u"المجتمع"_s, u"المستخدمين"_s,
                                                   u"السوق"_s, u"العقارات"_s, u"الوظائف"_s}));
    // Two columns also in the 1280 window, because a collapsed grid shows just six tiles.
    QCOMPARE(sections->columns(), 2);
    QVERIFY(!visibleLabels(tools).contains(u"أوقات الصلاة"_s));
    QCOMPARE(tools->columns(), 2);
    test::saveScreenshot(window, shot);

    auto* sectionsToggle = findByName<QPushButton>(page, u"mainMenuSectionsToggle"_s);
    QCOMPARE(sectionsToggle->text(), u"عرض المزيد"_s);
    click(sectionsToggle);
    QCOMPARE(visibleLabels(sections).size(), 10);
    QCOMPARE(visibleLabels(sections).last(), u"الجداول"_s);
    QCOMPARE(sectionsToggle->text(), u"إخفاء عرض المزيد"_s);
    QCOMPARE(sections->columns(), expandedSectionColumns);

    auto* toolsToggle = findByName<QPushButton>(page, u"mainMenuToolsToggle"_s);
    click(toolsToggle);
    QCOMPARE(toolsToggle->text(), u"عرض أقل"_s);
    // Skips the six tools shown from the start and compares the three that the toggle added, which
    // makes nine visible in all.
    QCOMPARE(visibleLabels(tools).mid(6),
             (QStringList{u"أوقات الصلاة"_s, u"التسبيح والذكر"_s, u"حساب زكاة المال"_s}));
    QCOMPARE(tools->columns(), expandedToolColumns);
    // The television tool has no subtitle line; the others have theirs.
    auto* tv = qobject_cast<MenuTile*>(tools->tiles().at(4));
    // The tile is picked by position, the fifth tool, so a change in the order of the tools has to
    // be followed here.
    QVERIFY(!tv->findChild<QLabel*>(u"menuTileSubtitle"_s));
    QVERIFY(tools->tiles().at(0)->findChild<QLabel*>(u"menuTileSubtitle"_s));

    // Accordions start closed; opening one shows its entries.
    auto* pages = findByName<MenuAccordion>(page, u"pages_accordion"_s);
    QVERIFY(pages && !pages->isExpanded());
    QVERIFY(!findByText(page, u"من نحن"_s));
    click(pages->header());
    QVERIFY(pages->isExpanded());
    QVERIFY(findByText(page, u"من نحن"_s));
    test::saveScreenshot(window, shot + u"_expanded"_s);
    // The whole column, down to the settings area.
    click(findByName<MenuAccordion>(page, u"support_accordion"_s)->header());
    QTest::qWait(200); // let the column grow before taking its picture
    // The widget inside the scroll area is captured, not the window, so the picture also holds
    // what is scrolled out of view.
    test::saveScreenshot(findByName<QScrollArea>(page, u"mainMenuScroll"_s)->widget(),
                         shot + u"_full"_s);
}

void MainMenuTest::sectionsGridStaysInItsCells_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("1400") << 1400;
    QTest::newRow("800") << 800;
    QTest::newRow("500") << 500;
}

// «عرض المزيد» and back: the column count follows its rule, and every shown tile sits in its
// own cell of equal width inside the grid, none left where an earlier layout put it.
void MainMenuTest::sectionsGridStaysInItsCells() {
    QFETCH(int, width);
    signInAs(userEmail);
    MainMenuPage* page = showMenu(width);
    waitLoaded(page);
    auto* grid = findByName<MenuGrid>(page, u"mainMenuSectionsGrid"_s);
    auto* toggle = findByName<QPushButton>(page, u"mainMenuSectionsToggle"_s);
    QVERIFY(grid && toggle);
    auto check = [&](int visible) {
        // Lets the event loop run so that the layout has placed the tiles before their geometry is
        // read.
        QTest::qWait(50);
        // The expected count comes from the same rule that gridColumns tests, applied to the
        // grid's real width, so this proves that the grid follows the rule after a toggle and not
        // what the rule says.
        QCOMPARE(grid->columns(), MenuGrid::columnsFor(visible, grid->width()));
        QList<QRect> cells;
        for (QWidget* tile : grid->tiles())
            if (tile->isVisibleTo(grid))
                cells.append(tile->geometry());
        QCOMPARE(cells.size(), visible);
        const int columns = grid->columns();
        for (int i = 0; i < cells.size(); ++i) {
            QVERIFY2(grid->rect().contains(cells[i]), qPrintable(QString::number(i)));
            // One pixel of difference is allowed because a width seldom divides evenly: 1000 over
            // three columns gives 333, 333 and 334.
            QVERIFY(qAbs(cells[i].width() - cells[0].width()) <= 1);
            // Reading order: the tiles of a row from the right, rows downwards.
            if (i % columns != 0) {
                QCOMPARE(cells[i].top(), cells[i - 1].top());
                QVERIFY(cells[i].right() < cells[i - 1].left());
            } else if (i > 0) {
                // With four columns, tile 4 opens the second row (4 % 4 is 0) and must begin below
                // the bottom of tile 3, while tiles 5 to 7 are compared with the neighbour before
                // them. Tile 0 has nothing before it and is left out.
                QVERIFY(cells[i].top() > cells[i - 1].bottom());
            }
        }
        QVERIFY(toggle->isVisible());
    };
    check(6);
    click(toggle);
    // Expanded means every tile the grid holds, so a section added later needs no change here.
    check(int(grid->tiles().size()));
    test::saveScreenshot(window, u"main_menu_sections_%1_expanded"_s.arg(width));
    click(toggle);
    // Collapsing again is the step where tiles could keep the places of the expanded layout, so
    // the full set of checks is repeated.
    check(6);
}

void MainMenuTest::profileCard_data() {
    QTest::addColumn<QJsonObject>("values");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("username"); // "" for no line
    QTest::addColumn<QString>("bio");

    const QString prompt = u"اضغط لعرض الملف الشخصي"_s;
    // The user name is expected inside a pair of Unicode isolate characters, which keep the @ and
    // the Latin letters together and in order within right-to-left text.
    QTest::newRow("full row") << QJsonObject{{u"username"_s, u"card_full"_s},
                                             {u"bio"_s, u"سطر التعريف"_s}}
                              << u"ليلى أحمد"_s << u"\u2068@card_full\u2069"_s << u"سطر التعريف"_s;
    // A null bio brings up the prompt to open the profile, while an empty text, as in the next
    // row, is taken as the user's own choice and shown as nothing.
    QTest::newRow("no user name, no bio")
        << QJsonObject{{u"username"_s, QJsonValue::Null}, {u"bio"_s, QJsonValue::Null}}
        << u"ليلى أحمد"_s << QString() << prompt;
    QTest::newRow("empty bio stays empty")
        << QJsonObject{{u"username"_s, QJsonValue::Null}, {u"bio"_s, u""_s}} << u"ليلى أحمد"_s
        << QString() << QString();
}

void MainMenuTest::profileCard() {
    QFETCH(QJsonObject, values);
    QFETCH(QString, name);
    QFETCH(QString, username);
    QFETCH(QString, bio);
    // Written before the menu opens, because the page reads the profile while it loads.
    admin("PATCH", u"/rest/v1/profiles?id=eq."_s + userId, values);
    signInAs(userEmail);
    MainMenuPage* page = showMenu(700);
    waitLoaded(page);
    QCOMPARE(findByName<QLabel>(page, u"mainMenuProfileName"_s)->text(), name);
    auto* usernameLine = findByName<QLabel>(page, u"mainMenuProfileUsername"_s);
    QCOMPARE(usernameLine->isVisible(), !username.isEmpty());
    if (!username.isEmpty())
        QCOMPARE(usernameLine->text(), username);
    QCOMPARE(findByName<QLabel>(page, u"mainMenuProfileBio"_s)->text(), bio);

    // The card opens the signed-in user's profile.
    QSignalSpy spy(page, &MainMenuPage::profileRequested);
    click(findByName(page, u"mainMenuProfileCard"_s));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().first().toString(), userId);
    // Puts back the user name and bio from initTestCase, since the account is shared by the other
    // tests.
    admin("PATCH", u"/rest/v1/profiles?id=eq."_s + userId,
          QJsonObject{{u"username"_s, QString(u"layla_"_s + tag.left(8))},
                      {u"bio"_s, u"أحب القراءة والسفر"_s}});
}

void MainMenuTest::linkedAppsFromBackend() {
    const QString good = u"menu-"_s + tag + u"-reader"_s;
    const QString bad = u"menu-"_s + tag + u"-bad"_s;
    // The rows differ in keys: columns= names them all, as the client sends it.
    admin("POST", u"/rest/v1/linked_apps?columns=app_name,deep_link,store_link,icon_url"_s,
          QJsonArray{QJsonObject{{u"app_name"_s, good},
                                 {u"deep_link"_s, QString(u"halvio://post/"_s + tag)},
                                 {u"store_link"_s, u"https://store.example/reader"_s},
                                 {u"icon_url"_s, u"https://127.0.0.1:9/none.png"_s}},
                     QJsonObject{{u"app_name"_s, bad},
                                 {u"deep_link"_s, u"javascript:alert(1)"_s},
                                 {u"store_link"_s, u"file:///etc/passwd"_s}}});
    // Every reader sees every row: the rows go with the test.
    const auto dropRows = qScopeGuard(
        [&] { admin("DELETE", u"/rest/v1/linked_apps?app_name=like.menu-"_s + tag + u"-*"_s); });
    signInAs(userEmail);
    MainMenuPage* page = showMenu(700);
    waitLoaded(page);

    QStringList names;
    for (const LinkedApp& app : page->linkedApps())
        names << app.appName;
    // The read asks for no order: rows of other tests coming and going move where these two
    // land in the table, so only their presence is checked.
    QVERIFY(names.contains(good) && names.contains(bad));

    // Cards added to the shown page appear on the next turn of the event loop, which may come
    // after the loading flag went down.
    QVERIFY(waitFor([&] { return findByText(page, good) && findByText(page, bad); }));
    QWidget* goodRow = findByText(page, good);
    QWidget* badRow = findByText(page, bad);
    // The label is inside the card's entry, which takes the tap.
    click(goodRow->parentWidget());
    // Only the deep link is recorded: the opener took it, so the store link of the same row was
    // not needed.
    QCOMPARE(opened, (QList<QUrl>{QUrl(u"halvio://post/"_s + tag)}));
    opened.clear();
    click(badRow->parentWidget());
    // The row is listed although both its links have refused schemes, and a tap on it hands
    // nothing to the system.
    QVERIFY(opened.isEmpty());
    // Looks for the icon widget and not for a picture, so the address in the row need not deliver
    // an image.
    QVERIFY(findByName(page, u"mainMenuLinkedAppNetworkIcon"_s));
}

void MainMenuTest::administrationEntry_data() {
    QTest::addColumn<QString>("who");      // user or official
    QTest::addColumn<QString>("official"); // what the setting holds: self, upper, none
    QTest::addColumn<bool>("shown");

    // "other" has no branch of its own and falls into the last one, which sets the official
    // account; for an ordinary user that is somebody else.
    QTest::newRow("normal user") << u"user"_s << u"other"_s << false;
    QTest::newRow("official account") << u"official"_s << u"self"_s << true;
    // The same id in capitals is not accepted: the comparison with the setting is exact.
    QTest::newRow("id differing in case only") << u"official"_s << u"upper"_s << false;
    QTest::newRow("no official account set") << u"official"_s << u"none"_s << false;
}

void MainMenuTest::administrationEntry() {
    QFETCH(QString, who);
    QFETCH(QString, official);
    QFETCH(bool, shown);
    const QString self = who == u"user"_s ? userId : officialId;
    if (official == u"upper"_s)
        setOfficial(self.toUpper());
    else if (official == u"none"_s)
        setOfficial(QJsonValue::Null);
    else
        setOfficial(officialId);
    signInAs(who == u"user"_s ? userEmail : officialEmail);
    MainMenuPage* page = showMenu(700);
    waitLoaded(page);
    // The setting is read alongside the other loaders; give it the same bound.
    waitFor([page] { return page->showsAdministration(); }, shown ? 10000 : 1500);
    // When no entry is expected, the wait above runs its full 1500 ms, which gives a late answer
    // the time to show the card wrongly. When one is expected, it ends as soon as the entry is
    // there, after ten seconds at most.
    QWidget* card = findByName(page, u"mainMenuAdminCard"_s);
    QCOMPARE(card->isVisible(), shown);
    QCOMPARE(page->showsAdministration(), shown);
    if (shown) {
        click(findByName(page, u"mainMenuAdminEntry"_s));
        QVERIFY(waitFor([this] { return findByText(window, u"لوحة إدارة هالفيو"_s); }));
        QVERIFY(findByText(window, u"Admin Panel"_s));
        QTest::qWait(300); // the sheet's slide
        test::saveScreenshot(window, u"main_menu_admin_sheet"_s);
        // The dashboard is the support inbox: the sheet closes over it.
        click(findByText(window, u"لوحة إدارة هالفيو"_s)->parentWidget());
        QVERIFY(waitFor([this] {
            QWidget* shown = findByName(window, u"messages_dashboard_page"_s);
            return shown && shown->isVisible();
        }));
    }
    // Back to the value of initTestCase, so the upper-case and null settings do not reach later
    // tests.
    setOfficial(officialId);
}

void MainMenuTest::sessionRecordedOncePerSignIn() {
    int records = 0;
    // A counter takes the place of the recording step, so the test sees how often the menu starts
    // one. It refers to the local `records`, which is why cleanup removes it.
    menuApi().setSessionRecordStep([&records]() -> QCoro::Task<> {
        ++records;
        co_return;
    });
    signInAs(userEmail);
    for (int i = 0; i < 3; ++i) {
        MainMenuPage* page = showMenu(600);
        waitLoaded(page);
    }
    // The record may come after the loading flags have gone down, so the test first waits for one
    // and then checks that three openings made no more than that.
    QVERIFY(waitFor([&] { return records >= 1; }));
    QCOMPARE(records, 1);

    // New tokens of the same sign-in are not a new sign-in.
    QVERIFY(!run(service().client().auth().refreshSession()).error);
    waitLoaded(showMenu(600));
    QCOMPARE(records, 1);

    // A failed record is tried again at the next opening, and counts once it succeeds.
    run(service().client().auth().signOut(supabase::SignOutScope::Local));
    signInAs(userEmail);
    bool fail = true;
    menuApi().setSessionRecordStep([&records, &fail]() -> QCoro::Task<> {
        // Thrown before the counter goes up, so a failed attempt leaves `records` at 1. The next
        // opening succeeds and makes it 2, and the one after that finds the sign-in recorded and
        // leaves it there.
        if (fail)
            throw std::runtime_error("security service unreachable");
        ++records;
        co_return;
    });
    waitLoaded(showMenu(600));
    QCOMPARE(records, 1);
    fail = false;
    waitLoaded(showMenu(600));
    QVERIFY(waitFor([&] { return records == 2; }));
    waitLoaded(showMenu(600));
    QCOMPARE(records, 2);
}

// The menu as the home page opens it, on the process's root: a record of the session that
// fails is not taken as done, and a later opening of the menu records it.
void MainMenuTest::failedSessionRecordIsTriedAgain() {
    // An account of its own, so the count of known devices starts at zero whatever other tests
    // have recorded for the shared users.
    const QString email = u"menu-record-"_s + tag + u"@example.com"_s;
    const QString id = createUser(email, u"سلمى"_s);
    QVERIFY(!id.isEmpty());
    signInAs(email);
    const std::shared_ptr<AppServices> root = AppServices::forProcess();
    // Does what showMenu does, but with the services of the process root, so the real recording
    // step runs in place of the one behind menuApi. No link opener is given because this test
    // opens no links.
    const auto open = [&] {
        delete window;
        window = new QWidget;
        auto* nav = new Navigator(new QWidget, window);
        auto* l = new QVBoxLayout(window);
        l->addWidget(nav);
        window->show();
        MainMenuPage::Options options;
        options.api = &root->mainMenu();
        options.settings = root->settingsScreens();
        nav->push(new MainMenuPage(options));
    };
    // Asks the backend itself how many devices it knows for the new user, which is the lasting
    // trace of a successful record.
    const auto devices = [&] {
        return admin("GET", u"/rest/v1/known_devices?select=device_id&user_id=eq."_s + id)
            .toArray()
            .size();
    };
    int refused = 0;
    const QMetaObject::Connection counting =
        connect(network, &QNetworkAccessManager::finished, this, [&](QNetworkReply* reply) {
            if (reply->url().path().endsWith(u"/rpc/record_login_attempt"_s))
                ++refused;
        });
    // Only the recording call is refused; the menu's other requests go through, so the failure is
    // confined to the step under test.
    network->setMode(test::UnreachableNetwork::Mode::Refused,
                     u"/rest/v1/rpc/record_login_attempt"_s);
    open();
    // The refusal has to have happened before the network is restored, otherwise the first attempt
    // could succeed and no second one would be tested.
    QVERIFY(waitFor([&] { return refused > 0; }));
    network->setMode(test::UnreachableNetwork::Mode::Answering);
    // The handler refers to the local `refused`, while the network object lives as long as the
    // client, so the connection must end with this part of the test.
    disconnect(counting);
    QCOMPARE(devices(), 0);
    QVERIFY(waitFor(
        [&] {
            open();
            return waitFor([&] { return devices() == 1; }, 1000);
        },
        20000));
    // Takes the page down while `root`, whose services it uses, is still held by this function.
    delete window;
    window = nullptr;
}

void MainMenuTest::webPages() {
    signInAs(userEmail);
    const QString site = u"https://site.example"_s;
    // The address is given with a trailing slash here and without one further down; the expected
    // links have a single slash in either case.
    MainMenuPage* page = showMenu(700, site + u"/"_s);
    waitLoaded(page);
    click(findByName<MenuAccordion>(page, u"pages_accordion"_s)->header());
    click(findByName<MenuAccordion>(page, u"support_accordion"_s)->header());

    click(findByText(page, u"سياسة الخصوصية"_s)->parentWidget());
    click(findByText(page, u"الاتفاقيات والسياسات"_s)->parentWidget());
    click(findByText(page, u"تنزيل التطبيق"_s)->parentWidget());
    QVERIFY(waitFor([this] { return opened.size() == 3; }));
    QCOMPARE(opened, (QList<QUrl>{QUrl(site + u"/privacy"_s), QUrl(site + u"/agreements"_s),
                                  QUrl(site + u"/download"_s)}));

    // The copyright entry is the application's own page, not the site's agreements page.
    opened.clear();
    click(findByText(page, u"حقوق النشر DMCA"_s)->parentWidget());
    // There is no event to wait for when nothing should happen, so the list is watched for half a
    // second.
    QVERIFY(staysTrue([this] { return opened.isEmpty(); }, std::chrono::milliseconds(500)));

    // A page the system cannot open says so.
    page = showMenu(700, site);
    waitLoaded(page);
    click(findByName<MenuAccordion>(page, u"pages_accordion"_s)->header());
    // recordLink reads this at the time of the tap, so it takes effect on a page that is already
    // open.
    openerAccepts = false;
    click(findByText(page, u"من نحن"_s)->parentWidget());
    QVERIFY(waitFor([page] {
        SnackBar* bar = currentSnackBar(page);
        return bar && bar->text() == u"تعذر فتح الصفحة حالياً"_s;
    }));
    QCOMPARE(currentSnackBar(page)->durationMs(), 4000);

    // Without a site address nothing goes to the system: the entries the program has a page
    // for open it (through the application's router), the rest say they cannot open.
    page = showMenu(700);
    waitLoaded(page);
    click(findByName<MenuAccordion>(page, u"pages_accordion"_s)->header());
    click(findByName<MenuAccordion>(page, u"support_accordion"_s)->header());
    opened.clear();
    // The opener would accept again, so the message expected further down can only come from the
    // missing site address.
    openerAccepts = true;
    for (const QString& own : {u"مركز المساعدة"_s, u"شكاوى وبلاغات"_s, u"من نحن"_s,
                               u"الشروط والأحكام"_s, u"تنزيل التطبيق"_s})
        click(findByText(page, own)->parentWidget());
    QVERIFY(staysTrue([page] { return currentSnackBar(page) == nullptr; },
                      std::chrono::milliseconds(300)));
    click(findByText(page, u"المميزات"_s)->parentWidget());
    QVERIFY(waitFor([page] {
        SnackBar* bar = currentSnackBar(page);
        return bar && bar->text() == u"تعذر فتح الصفحة حالياً"_s;
    }));
    QVERIFY(opened.isEmpty());
}

void MainMenuTest::shareSheet() {
    signInAs(userEmail);
    MainMenuPage* page = showMenu(700);
    waitLoaded(page);
    // The shared link is built from the application's configuration, not from the webSite option
    // of the page, which is empty in this test.
    const QString channel = AppConfig::instance().webSiteUrl + u"/download"_s;

    click(findByName(page, u"mainMenuShare"_s));
    QVERIFY(waitFor([this] { return findByText(window, u"نسخ الرابط"_s); }));
    click(findByText(window, u"نسخ الرابط"_s)->parentWidget());
    QCOMPARE(QApplication::clipboard()->text(), channel); // the link alone
    QVERIFY(waitFor([page] {
        SnackBar* bar = currentSnackBar(page);
        return bar && bar->text() == u"تم نسخ الرابط"_s;
    }));
    QVERIFY(waitFor([this] { return !findByText(window, u"نسخ الرابط"_s); }));

    click(findByName(page, u"mainMenuShare"_s));
    QVERIFY(waitFor([this] { return findByText(window, u"مشاركة عبر طرق أخرى"_s); }));
    click(findByText(window, u"مشاركة عبر طرق أخرى"_s)->parentWidget());
    QCOMPARE(opened.size(), 1);
    // The subject and text are percent-encoded in the mailto address, so they are read fully
    // decoded before being compared with the Arabic wording.
    const QUrlQuery query(opened.first());
    QCOMPARE(opened.first().scheme(), u"mailto"_s);
    QCOMPARE(query.queryItemValue(u"subject"_s, QUrl::FullyDecoded), u"هالفيو - انضم الآن"_s);
    QCOMPARE(query.queryItemValue(u"body"_s, QUrl::FullyDecoded),
             u"تطبيق هالفيو — انضم الآن: "_s + channel);
}

void MainMenuTest::entriesWithoutAScreenSayNotAvailable_data() {
    QTest::addColumn<QString>("accordion"); // opened first; empty: none
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("opens"); // the object name of the page it opens
    const QString notAvailable = u"notAvailablePage"_s;
    QTest::newRow("tool") << QString() << u"آلة حاسبة"_s << notAvailable;
    QTest::newRow("studio") << QString() << u"التحليلات"_s << notAvailable;
    QTest::newRow("languages") << u"settings_accordion"_s << u"اللغات"_s
                               << u"language_settings_page"_s;
    QTest::newRow("general") << u"settings_accordion"_s << u"الإعدادات العامة"_s
                             << u"general_settings_page"_s;
    QTest::newRow("profile hub") << u"settings_accordion"_s << u"الملف الشخصي"_s
                                 << u"account_settings_page"_s;
    QTest::newRow("extras hub") << u"settings_accordion"_s << u"أدوات إضافية"_s
                                << u"extras_settings_page"_s;
    QTest::newRow("privacy") << u"security_privacy_accordion"_s << u"إعدادات الخصوصية"_s
                             << u"privacy_settings_page"_s;
    QTest::newRow("security") << u"security_privacy_accordion"_s << u"إعدادات الأمان"_s
                              << u"security_sub_page"_s;
    QTest::newRow("account management")
        << u"security_privacy_accordion"_s << u"إدارة الحساب"_s << u"account_management_page"_s;
    QTest::newRow("accounts") << QString() << u"الحسابات"_s << u"accounts_page"_s;
    // Nothing is connected to the page's section signal at this point, so the tile falls back to
    // the shared page.
    QTest::newRow("section without a shell") << QString() << u"السوق"_s << notAvailable;
}

// Entries open their screens, and those whose screens do not exist yet the shared page that
// says so, never nothing; a section tile asks the shell that holds the menu.
void MainMenuTest::entriesWithoutAScreenSayNotAvailable() {
    QFETCH(QString, accordion);
    QFETCH(QString, entry);
    QFETCH(QString, opens);
    signInAs(userEmail);
    MainMenuPage* page = showMenu(700);
    waitLoaded(page);
    if (!accordion.isEmpty())
        click(findByName<MenuAccordion>(page, accordion)->header());
    Navigator* nav = Navigator::maybeOf(page);
    QVERIFY(nav);
    // Compared after the tap: exactly one page more, so an entry that opens nothing and one that
    // opens two both fail.
    const int depth = nav->depth();
    QWidget* label = findByText(page, entry);
    QVERIFY2(label, qPrintable(entry));
    QWidget* target = label;
    // The text found is a label somewhere inside the entry, so the search climbs to the tile or
    // row that reacts to the tap. It ends with null if the label belongs to neither.
    while (target && !qobject_cast<MenuTile*>(target) && !qobject_cast<MenuEntryRow*>(target))
        target = target->parentWidget();
    QVERIFY(target);
    click(target);
    QVERIFY(waitFor([&] { return nav->depth() == depth + 1; }));
    QWidget* shown = nav->currentPage();
    QCOMPARE(shown->objectName(), opens);
    if (opens == u"notAvailablePage"_s) {
        QCOMPARE(findByName<QLabel>(shown, u"notAvailableText"_s)->text(),
                 ScreenOpener::notAvailableText());
        // The shared page carries the label of the entry that led to it, so the user can tell what
        // is not available.
        QCOMPARE(findByName<QLabel>(shown, u"notAvailableTitle"_s)->text(), entry);
    }
    // Returns to the menu, since the section check below taps the same tile again.
    nav->pop();

    // The same tile is tapped twice under different conditions. The first time nobody listened for
    // sections and the shared page opened; now the spy is connected to the signal, and the tap
    // must produce exactly one request, naming the marketplace.
    if (qobject_cast<MenuTile*>(target) && entry == u"السوق"_s) {
        QSignalSpy asked(page, &MainMenuPage::sectionRequested);
        click(target);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().first().value<MainMenuSection>(), MainMenuSection::Marketplace);
    }
}

void MainMenuTest::signOut() {
    signInAs(userEmail);
    MainMenuPage* page = showMenu(700);
    waitLoaded(page);
    QWidget* signOutEntry = findByName(page, u"mainMenuSignOut"_s);

    // Cancelling, or closing the dialog otherwise, keeps the user signed in.
    click(signOutEntry);
    QVERIFY(waitFor([this] { return findByText(window, u"تأكيد تسجيل الخروج"_s); }));
    click(findByText(window, u"إلغاء"_s));
    QVERIFY(waitFor([this] { return !findByText(window, u"تأكيد تسجيل الخروج"_s); }));
    click(signOutEntry);
    QVERIFY(waitFor([this] { return findByText(window, u"تأكيد تسجيل الخروج"_s); }));
    // The key goes to a label inside the dialog, which does not handle it, so it travels up to the
    // dialog itself.
    QTest::keyClick(findByText(window, u"تأكيد تسجيل الخروج"_s), Qt::Key_Escape);
    QVERIFY(waitFor([this] { return !findByText(window, u"تأكيد تسجيل الخروج"_s); }));
    // A sign-out would be carried out asynchronously, so one look straight after closing the
    // dialog would prove little; the session is watched for half a second.
    QVERIFY(staysTrue([this] { return service().getCurrentUserId().has_value(); },
                      std::chrono::milliseconds(500)));

    // Confirming signs out and takes the menu away.
    QPointer<MainMenuPage> guard(page);
    click(signOutEntry);
    QVERIFY(waitFor([this] { return findByText(window, u"تأكيد تسجيل الخروج"_s); }));
    const auto buttons = window->findChildren<QPushButton*>();
    // Only visible push buttons with exactly this text qualify, which leaves out the dialog's
    // title, whose longer wording contains the same words.
    QPushButton* confirm = nullptr;
    for (QPushButton* b : buttons)
        if (b->text() == u"تسجيل الخروج"_s && b->isVisible())
            confirm = b;
    QVERIFY(confirm);
    click(confirm);
    // The longer bound leaves room for the request that a sign-out may send to the backend.
    QVERIFY(waitFor([this] { return !service().getCurrentUserId().has_value(); }, 10000));
    // Once the page is deleted the plain pointer must not be used, so its end is observed through
    // the guard, which turns null by itself.
    QVERIFY(waitFor([&guard] { return guard.isNull(); }));
}

} // namespace halvio

// Supplies the program's main function. The generated meta-object code is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
HALVIO_TEST_MAIN(halvio::MainMenuTest)
#include "main_menu_test.moc"
