// Accounts against the local backend: sign-up with its e-mail code, the account-state rules of
// sign-in, saved-account switching, row-level security of profiles and settings, bad input, and
// the sign-in, registration and reset screens driven by clicks and typing.
#include "app/accounts/account_switcher_sheet.h"
#include "app/accounts/accounts_api.h"
#include "app/accounts/accounts_routes.h"
#include "app/accounts/auth_brand_header.h"
#include "app/accounts/auth_error_text.h"
#include "app/accounts/email_verification_page.h"
#include "app/accounts/forgot_password_page.h"
#include "app/accounts/login_page.h"
#include "app/accounts/register_wizard_page.h"
#include "app/accounts/registration_rules.h"
#include "app/accounts/verify_and_reset_page.h"
#include "app/core/app_config.h"
#include "app/core/app_notifiers.h"
#include "app/core/supabase_service.h"
#include "app/core/user_facing_error.h"
#include "app/core/user_settings_api.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/navigator.h"
#include "platform/ui/router.h"
#include "platform/ui/snack_bar.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/process_accounts.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::test::click;
using halvio::test::findByName;
using halvio::test::waitFor;

namespace halvio {

namespace {

// Password of the users made through the admin interface, and the one `signInAs` uses. Accounts
// that a test registers itself have passwords of their own.
const QString demoPassword = u"halvio-demo-2026"_s;

// Tests compare the text of AuthErrorText rather than exception types, so expected messages
// include its "Exception: " prefix where it keeps one.
QString errorText(const std::exception_ptr& e) {
    return AuthErrorText::of(e);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, all on one instance. The tests
// share the process-wide service with its session, the saved accounts and the user Layla, so each
// makes fresh users for whatever it changes. `cleanup` closes the window and ends the session
// between tests, but saved accounts stay and pile up; a test that depends on the list has to clear
// it first.
class AccountsTest : public QObject {
    Q_OBJECT

private:
    // Built together with the test object, before `initTestCase`, which checks that the backend
    // really started.
    test::BackendHarness harness;
    // A confirmed user made at the start, the "other" user of several tests.
    QString laylaEmail;
    // Filled in by `initTestCase`. Tests use this user as the stranger who looks at another
    // profile, or as the victim whose row must not change.
    QString laylaId;
    // A user name known to be taken, for the registration wizard's check.
    QString laylaUsername;

    // One client for the whole process: signing in here also changes the session that the pages
    // and the other helpers see.
    SupabaseService& service() { return SupabaseService::instance(); }
    AccountsApi& accounts() { return test::processAccounts(); }
    supabase::AuthClient& auth() { return service().client().auth(); }

    // A call with the service key (tests only): admin users, outbox, rows as the service role.
    QJsonValue admin(const QByteArray& method, const QString& path, const QJsonValue& body = {}) {
        return harness.adminRest(method, path, body);
    }

    // Tests count mails per address and expect new addresses to be unregistered, so an address
    // must not be used twice.
    QString newEmail(const QString& tag) { return test::BackendHarness::uniqueEmail(tag); }

    // A confirmed user made through the admin interface; returns its id.
    QString createUser(const QString& email, const QString& name) {
        // `email_confirm` marks the address as confirmed, so the user can sign in at once without
        // a code from the outbox. The name travels in the account data, as it does in a real
        // sign-up.
        const QJsonObject user =
            admin("POST", u"/auth/v1/admin/users"_s,
                  QJsonObject{{u"email"_s, email},
                              {u"password"_s, demoPassword},
                              {u"email_confirm"_s, true},
                              {u"user_metadata"_s, QJsonObject{{u"name"_s, name}}}})
                .toObject();
        // A refused request has no "id" and gives an empty string, which callers test before they
        // go on.
        return user.value(u"id"_s).toString();
    }

    // Reads the stored row with the service key, whoever is signed in, so a test can see what
    // really landed. A missing row gives an empty object, whose values compare unequal to the
    // expected ones.
    QJsonObject profileAsService(const QString& id) {
        return admin("GET", u"/rest/v1/profiles?id=eq."_s + id).toArray().first().toObject();
    }

    // Puts a row into a state its owner could not set, such as a deactivation or a final deletion,
    // without touching the current session.
    void setStateAsService(const QString& id, const QJsonObject& values) {
        admin("PATCH", u"/rest/v1/profiles?id=eq."_s + id, values);
    }

    // Reads the code from the first mail listed for the address. The address is percent-encoded
    // because it goes into a query string. Without a mail the result is empty, which the callers'
    // check for six characters reports.
    QString latestCode(const QString& email) {
        const QJsonArray mails = admin("GET", u"/auth/v1/admin/outbox?email="_s +
                                                  QString::fromUtf8(QUrl::toPercentEncoding(email)))
                                     .toArray();
        return mails.isEmpty() ? QString() : mails.first().toObject().value(u"code"_s).toString();
    }

    // Local scope ends the session of this client and leaves the user's other sessions on the
    // backend alive. The outcome is ignored, since tests check the session themselves where it
    // matters.
    void signOutQuietly() { test::await(auth().signOut(supabase::SignOutScope::Local)); }

    // A failing QVERIFY returns from this helper alone: the test is marked as failed, but the
    // calling test body continues after the call.
    void signInAs(const QString& email) {
        const auto r = test::await(accounts().signIn(email, demoPassword));
        QVERIFY2(r.ok(), qPrintable(errorText(r.exception)));
        QVERIFY(auth().currentSession().has_value());
    }

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void fallbackUsernameFitsTheWizardRule_data();
    void fallbackUsernameFitsTheWizardRule();
    void signUpCodeVerifiedProfile();
    void accountStateRules_data();
    void accountStateRules();
    void wrongPasswordAndUnknownEmail();
    void unreadableAccountStateSignsOut();
    void deletionCancelledBySigningIn();
    void resetEmailLeadsToTheSite();
    void emailChangeConfirmedFromBothAddresses();
    void emailChangeRefusals_data();
    void emailChangeRefusals();
    void switchingKeepsBothSessions();
    void switcherSheetSwitchesAndAddsAccount();
    void secondUserCannotChangeFirst();
    void profileUpdateKeepsPrivateFieldsPrivate();
    void ownProfileReadOfAGoneApiEndsCancelled();
    void badInputIsRefusedWhole();

    void loginPageRejectsInvalidInput_data();
    void loginPageRejectsInvalidInput();
    void loginPageSignsIn();
    void headerPictureReadAhead();
    void registrationWizardEndToEnd();
    void wizardBackNavigation_data();
    void wizardBackNavigation();
    void wizardDatePicker();
    void resetPagesRules();
    void screenshots();

private:
    // Stands in for the application's router. Its routes build empty widgets, since the tests look
    // at the location and not at the page behind it.
    Router router;
    // The top-level window of the page on screen. `show` replaces it and `cleanup` deletes it, so
    // page pointers from before either call are no longer valid.
    QWidget* window = nullptr;
    // The path the router last went to. Empty means that nothing has navigated since it was
    // cleared, which several tests check after a refusal.
    QString lastLocation;
    // Puts `page` in a new window of the given width and returns it for further lookups.
    QWidget* show(QWidget* page, int width);
    // A wizard on screen walked to `step` with valid entries (a fresh user name and address).
    RegisterWizardPage* wizardAt(int step);
};

// Order matters: storage is redirected and emptied first, then the client is set up against the
// local backend, and only then are the accounts, the shared user and the routes prepared. A failed
// QVERIFY here makes Qt Test skip the tests.
void AccountsTest::initTestCase() {
    // Moves the standard paths to test locations, so the `clear` that follows does not wipe the
    // preferences of an installed application.
    QStandardPaths::setTestModeEnabled(true);
    PreferenceStore::instance().clear();
    // Tokens stay in memory and the system's own secret storage is not touched.
    SecureStore::useInMemoryBackend();
    QVERIFY2(harness.valid(), "the backend fixture did not start");
    const test::TestBackend& backend = harness.backend();
    BackendSettings settings;
    settings.url = backend.url;
    settings.anonKey = backend.anonKey;
    settings.local = true;
    // Must succeed before `accounts()` or `auth()` is used, as both work on this client.
    QVERIFY(test::await(SupabaseService::initializeClient(settings)).ok());
    // The program shell's steps: every sign-in saves the account.
    accounts().saveAccountsOnSignIn();
    // Keeps saved tokens in step with the session. Switching back to an account depends on it,
    // because a refresh replaces the refresh token.
    accounts().keepSavedTokensFresh();
    laylaEmail = newEmail(u"layla"_s);
    laylaId = createUser(laylaEmail, u"ليلى أحمد"_s);
    QVERIFY(!laylaId.isEmpty());
    // The remainder keeps the name short: "layla_" and at most five digits make eleven characters,
    // well within the user name rule, while still differing between runs.
    laylaUsername = u"layla_"_s + QString::number(QDateTime::currentMSecsSinceEpoch() % 100000);
    // Written with the service key, as nobody is signed in yet. The biography gives the intruder
    // test a known value to compare with.
    admin("PATCH", u"/rest/v1/profiles?id=eq."_s + laylaId,
          QJsonObject{{u"username"_s, laylaUsername}, {u"bio"_s, u"مرحبا"_s}});
    router.setRoutes({{u"/"_s, [](const RouteState&) { return new QWidget; }, {}},
                      {u"/login"_s, [](const RouteState&) { return new QWidget; }, {}},
                      {u"/signup"_s, [](const RouteState&) { return new QWidget; }, {}},
                      {u"/forgot-password"_s, [](const RouteState&) { return new QWidget; }, {}}});
    // Records where the pages navigate to; assertions on `lastLocation` rest on this connection.
    connect(&router, &Router::locationChanged, this,
            [this](const RouteState& s) { lastLocation = s.path; });
    // Pages find the router through this global, so it is set before any page is created.
    setAppRouter(&router);
    // The screens go to routes by id: their locations come from the accounts' rows and home.
    appRoutes().add(accountsRoutes(nullptr));
    // The home row has a location but no page builder, which is enough to turn the route id into a
    // path.
    appRoutes().add({{Route::Home, routes::home, {}}});
}

// Runs after each test and after each data row, also when one failed. The window goes first, so no
// page is left to react to the sign-out.
void AccountsTest::cleanup() {
    delete window;
    window = nullptr;
    lastLocation.clear();
    if (auth().currentSession())
        signOutQuietly();
}

// The page sits inside a Navigator, as in the application, so dialogs, sheets and follow-up pages
// open within the same window. That is why tests search `window`, not the returned page, for
// whatever appears later. The former window is deleted first, together with its page.
QWidget* AccountsTest::show(QWidget* page, int width) {
    delete window;
    window = new QWidget;
    // The texts are Arabic, so the window is laid out right to left.
    window->setLayoutDirection(Qt::RightToLeft);
    auto* nav = new Navigator(page, window);
    auto* l = new QVBoxLayout(window);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(nav);
    window->resize(width, 860);
    window->show();
    // Clicks and visibility checks need a window that is really shown. The wait ends after two
    // seconds and its result is not checked.
    waitFor([this] { return window->isVisible(); }, 2000);
    return page;
}

// The expected names show the steps: letters in lower case, everything else dropped, then five
// digits. "Jo-Ann O'Neil" gives "joannoneil". A name without Latin letters falls back to "user".
void AccountsTest::fallbackUsernameFitsTheWizardRule_data() {
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("expected");
    const QString longName = u"Abcdefghij Klmnopqrst Uvwxyzabcd Efghij"_s;
    QTest::newRow("latin name") << u"Ali Hassan"_s << u"alihassan12345"_s;
    QTest::newRow("arabic name") << u"علي حسن"_s << u"user12345"_s;
    QTest::newRow("punctuation and emoji") << u"Jo-Ann O'Neil 😀"_s << u"joannoneil12345"_s;
    // 25 letters are kept, a to y, and five digits follow: 30 characters in all. One more would
    // break the wizard's rule, which refuses 31.
    QTest::newRow("long name") << longName << u"abcdefghijklmnopqrstuvwxy12345"_s;
}

void AccountsTest::fallbackUsernameFitsTheWizardRule() {
    QFETCH(QString, fullName);
    QFETCH(QString, expected);
    // The time is passed in, so the result can be predicted: 1'700'000'012'345 ends in 12345, and
    // those are the digits in the expected names.
    const QString name = AccountsApi::fallbackUsername(fullName, 1'700'000'012'345);
    QCOMPARE(name, expected);
    // Whatever the name, the result is one the wizard itself would accept.
    QCOMPARE(RegistrationRules::usernameError(name), std::optional<QString>());
}

// Follows one account from sign-up to confirmed profile, then looks at it through three pairs of
// eyes: the service key, the owner and another user. The later half depends on the earlier one,
// since the profile searched for is the one registered at the start.
void AccountsTest::signUpCodeVerifiedProfile() {
    const QString email = newEmail(u"sara"_s);
    const QString username =
        u"sara_"_s + QString::number(QDateTime::currentMSecsSinceEpoch() % 100000);
    // The welcome message belongs to another service: it is awaited, and its failure dropped.
    QString welcomed;
    AccountsApi::Options welcoming;
    // Throws on purpose after noting the id: the sign-up has to succeed all the same. The
    // unreachable `co_return` makes this lambda a coroutine, so the exception is stored in the
    // task and appears when it is awaited, not at the call.
    welcoming.sendWelcomeMessage = [&welcomed](const QString& id) -> QCoro::Task<> {
        welcomed = id;
        throw std::runtime_error("system messages unavailable");
        co_return;
    };
    // An API object of its own, so that the welcome hook does not stay behind in the one the other
    // tests share.
    AccountsApi withWelcome(SupabaseService::instance(), welcoming);
    const auto up =
        test::await(withWelcome.signUp(email, u"سارة علي"_s, u"Strong-Pass1"_s, username));
    QVERIFY2(up.ok(), qPrintable(errorText(up.exception)));
    // Shows that the hook ran and got the id of the new user, so its failure was really met and
    // dropped.
    QCOMPARE(welcomed, up.value->userId());
    QVERIFY(up.value->user.has_value());
    QVERIFY(!up.value->hasSession); // the address must be confirmed first
    const QString userId = up.value->userId();

    // The row exists from the sign-up on, with the name and user name of the account data.
    const QJsonObject created = profileAsService(userId);
    QCOMPARE(created.value(u"name"_s).toString(), u"سارة علي"_s);
    QCOMPARE(created.value(u"username"_s).toString(), username);
    QVERIFY(created.value(u"email"_s).isNull()); // the public row never holds the address

    const QString code = latestCode(email);
    // An empty result would also fail here, which covers the case that no mail was sent.
    QCOMPARE(code.size(), 6);
    supabase::VerifyOtpParams params;
    params.email = email;
    params.token = code;
    params.type = supabase::OtpType::Signup;
    // Confirming the address also signs the user in, so the profile read that follows is made as
    // the owner.
    const auto verified = test::await(auth().verifyOtp(params));
    QVERIFY2(verified.ok(), qPrintable(errorText(verified.exception)));
    QVERIFY(verified.value->session.has_value());

    // The owner reads the whole row, the address included.
    const auto own = test::await(accounts().fetchProfile(userId));
    QVERIFY(own.ok() && own.value->has_value());
    QCOMPARE((**own.value).email, email);
    QCOMPARE((**own.value).profileLocked, false);

    // Another signed-in user sees the public fields only.
    signInAs(laylaEmail);
    const auto other = test::await(accounts().fetchProfile(userId));
    QVERIFY(other.ok() && other.value->has_value());
    QCOMPARE((**other.value).name, u"سارة علي"_s);
    QVERIFY((**other.value).email.isEmpty());
    // The address finds the account only once its owner shows it.
    const auto hidden = test::await(accounts().findProfileByIdentifier(email.toUpper()));
    QVERIFY(hidden.ok() && !hidden.value->has_value());
    // Written with the service key. Merging duplicates on `user_id` makes it an insert or an
    // update, so it works whether or not the user already has a settings row.
    const auto shown = harness.admin("POST", u"/rest/v1/user_settings?on_conflict=user_id"_s,
                                     QJsonObject{{u"user_id"_s, userId}, {u"show_email"_s, true}},
                                     {{"Prefer", "resolution=merge-duplicates"}});
    QVERIFY(shown.ok() && shown.value->ok());
    const auto byMail = test::await(accounts().findProfileByIdentifier(email.toUpper()));
    QVERIFY(byMail.ok() && byMail.value->has_value());
    QCOMPARE((**byMail.value).id, userId);
    // In SQL, "%" stands for any run of characters; used as a pattern, this would match the
    // addresses of that domain.
    const auto pattern = test::await(accounts().findProfileByIdentifier(u"%@example.com"_s));
    QVERIFY(pattern.ok());
    QVERIFY(!pattern.value->has_value()); // addresses are matched exactly, never by pattern
    // Asked as another user: the name counts as taken although it belongs to somebody else.
    QCOMPARE(*test::await(accounts().isUsernameAvailable(username)).value, false);
}

// Each row gives the values written to the profile, the message expected on sign-in and the status
// the row must have afterwards. Where signing in lifts the state, the status turns back to
// "active".
void AccountsTest::accountStateRules_data() {
    QTest::addColumn<QJsonObject>("state");
    QTest::addColumn<QString>("message"); // empty: signed in
    QTest::addColumn<QString>("statusAfter");
    // Times are relative to the real clock because the local backend judges them by its own. Three
    // days ahead and two minutes back leave room for a slow run.
    const QString future = QDateTime::currentDateTimeUtc().addDays(3).toString(Qt::ISODate);
    const QString past = QDateTime::currentDateTimeUtc().addSecs(-120).toString(Qt::ISODate);
    // The message names the day in local time, so the UTC time is converted before its date is
    // taken.
    const QString futureDate =
        QDateTime::currentDateTimeUtc().addDays(3).toLocalTime().date().toString(u"yyyy-MM-dd"_s);
    QTest::newRow("deactivated without end")
        << QJsonObject{{u"status"_s, u"deactivated"_s}}
        << u"Exception: حسابك معطل. يمكنك إعادة التفعيل من خلال التواصل مع الدعم الفني."_s
        << u"deactivated"_s;
    QTest::newRow("deactivated until later")
        << QJsonObject{{u"status"_s, u"deactivated"_s}, {u"deactivated_until"_s, future}}
        << (u"Exception: حسابك معطل حتى "_s + futureDate) << u"deactivated"_s;
    QTest::newRow("deactivation ended")
        << QJsonObject{{u"status"_s, u"deactivated"_s}, {u"deactivated_until"_s, past}} << QString()
        << u"active"_s;
    QTest::newRow("deletion ahead")
        << QJsonObject{{u"status"_s, u"pending_delete"_s}, {u"deleted_at"_s, future}} << QString()
        << u"active"_s;
    QTest::newRow("deletion final")
        << QJsonObject{{u"status"_s, u"pending_delete"_s}, {u"deleted_at"_s, past}}
        << u"Exception: تم حذف حسابك نهائياً. لا يمكن تسجيل الدخول مرة أخرى."_s
        << u"pending_delete"_s;
}

// Signs in to an account in the given state and checks both the answer and the stored status. For
// states that refuse, it then shows that the backend itself blocks the account, even when a
// session from better days is still open.
void AccountsTest::accountStateRules() {
    QFETCH(QJsonObject, state);
    QFETCH(QString, message);
    QFETCH(QString, statusAfter);
    const QString email = newEmail(u"state"_s);
    const QString id = createUser(email, u"حالة"_s);
    QVERIFY(!id.isEmpty());
    // Set after the user was created, since a new account starts out active.
    setStateAsService(id, state);

    const auto r = test::await(accounts().signIn(email, demoPassword));
    if (message.isEmpty()) {
        QVERIFY2(r.ok(), qPrintable(errorText(r.exception)));
        QVERIFY(auth().currentSession().has_value());
    } else {
        QVERIFY(r.exception);
        QCOMPARE(errorText(r.exception), message);
        QVERIFY(!auth().currentSession()); // a refused sign-in leaves no session
    }
    QCOMPARE(profileAsService(id).value(u"status"_s).toString(), statusAfter);

    // The account is made active just long enough to sign in, then put back in its state. This
    // leaves a live session on a blocked account, which a normal sign-in could not produce.
    if (statusAfter != u"active"_s) {
        // The backend refuses the account's own writes too, not just the screen.
        setStateAsService(id, QJsonObject{{u"status"_s, u"active"_s}});
        signInAs(email);
        setStateAsService(id, state);
        UserSettingsApi settings(SupabaseService::instance().client());
        const auto write = test::await(settings.updateSettings({{u"ui_style"_s, u"rounded"_s}}));
        QVERIFY(write.ok()); // never fails, only the device copy changes
        // The write reported success, yet the backend holds no settings row: it was refused there
        // and stayed on the device.
        QVERIFY(admin("GET", u"/rest/v1/user_settings?user_id=eq."_s + id).toArray().isEmpty());
        // The owner tries to lift the state alone. A deactivated account must get an error; for a
        // final deletion the error is not checked, but the status below must be unchanged in both
        // cases.
        const auto selfRestore = test::await(accounts().reactivateAccount());
        if (state.value(u"status"_s) == u"deactivated"_s)
            QVERIFY(selfRestore.exception);
        QCOMPARE(profileAsService(id).value(u"status"_s).toString(), statusAfter);
    }
}

// Tries a known address with a wrong password, then an address that was not registered, and
// expects answers that cannot be told apart.
void AccountsTest::wrongPasswordAndUnknownEmail() {
    const auto wrong = test::await(accounts().signIn(laylaEmail, u"not-the-password"_s));
    const auto unknown = test::await(accounts().signIn(newEmail(u"nobody"_s), demoPassword));
    QVERIFY(wrong.exception && unknown.exception);
    const QString a = errorText(wrong.exception);
    // The text carries the HTTP status, which shows that the backend answered and the request was
    // not stopped on the device or by the network.
    QVERIFY2(a.contains(u"(HTTP 400"_s), qPrintable(a));
    // The same words for both: the message tells nobody which addresses have accounts.
    QCOMPARE(errorText(unknown.exception), a);
    QVERIFY(!auth().currentSession());
}

// The connection goes the moment the password is accepted: the account's state cannot be
// read, so the sign-in fails closed and leaves no session, although the backend cannot be told.
void AccountsTest::unreadableAccountStateSignsOut() {
    const QString email = newEmail(u"state-unread"_s);
    QVERIFY(!createUser(email, u"مجهول"_s).isEmpty());
    // The transport's own network manager: a proxy set here affects the requests the client makes
    // from then on.
    QNetworkAccessManager* manager = service().client().transport().manager();
    QVERIFY(manager);
    // Kept so the guard below can restore the former setting.
    const QNetworkProxy direct = manager->proxy();
    // Nothing listens on port 9: every request after the sign-in fails to connect.
    const QNetworkProxy nowhere(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, 9);
    // Makes the cut happen once, and tells the test at the end that it happened at all.
    bool cut = false;
    // The sign-in event comes after the password was accepted and before the account's state has
    // been read. Cutting the connection inside the handler hits exactly that gap.
    const auto connection =
        connect(&auth(), &supabase::AuthClient::authStateChanged, this,
                [&](const supabase::AuthState& state) {
                    if (state.event == supabase::AuthChangeEvent::SignedIn && !cut) {
                        cut = true;
                        manager->setProxy(nowhere);
                    }
                });
    // Runs on each way out, including an early return from a failed check. Without it the later
    // tests would go on sending requests to the dead proxy.
    const auto restore = qScopeGuard([&] {
        disconnect(connection);
        manager->setProxy(direct);
    });
    // An explicit limit of 40 seconds, with the timeout checked separately, tells a sign-in that
    // hangs from one that is refused.
    const auto r = test::await(accounts().signIn(email, demoPassword), std::chrono::seconds(40));
    // Had the cut not taken place, the sign-in would have met a working backend and the checks
    // below would say nothing about this case.
    QVERIFY(cut);
    QVERIFY2(!r.timedOut(), "the refused sign-in did not end");
    QVERIFY(r.exception);
    QCOMPARE(errorText(r.exception),
             u"Exception: "_s + u"تعذر التحقق من حالة حسابك. حاول مرة أخرى لاحقاً."_s);
    QVERIFY(!auth().currentSession());
}

// Asking for deletion marks the row; signing in again within the 30 days takes it back.
void AccountsTest::deletionCancelledBySigningIn() {
    const QString email = newEmail(u"delete"_s);
    const QString id = createUser(email, u"حذف"_s);
    QVERIFY(!id.isEmpty());
    signInAs(email);
    const auto asked = test::await(accounts().deleteAccount());
    QVERIFY2(asked.ok(), qPrintable(errorText(asked.exception)));
    const QJsonObject marked = profileAsService(id);
    QCOMPARE(marked.value(u"status"_s).toString(), u"pending_delete"_s);
    // The stored text is parsed first and checked for validity, because the day count of an
    // invalid date would mean nothing.
    const QDateTime deletedAt =
        QDateTime::fromString(marked.value(u"deleted_at"_s).toString(), Qt::ISODate);
    QVERIFY(deletedAt.isValid());
    // `daysTo` counts calendar days, not spans of 24 hours, so a midnight between request and
    // check can shift the result by one. Hence 29 to 31.
    QVERIFY(qAbs(QDateTime::currentDateTimeUtc().daysTo(deletedAt) - 30) <= 1);

    signOutQuietly();
    signInAs(email);
    const QJsonObject back = profileAsService(id);
    // Signing in must clear all traces of the request: the status, the time of deletion and the
    // time of asking.
    QCOMPARE(back.value(u"status"_s).toString(), u"active"_s);
    QVERIFY(back.value(u"deleted_at"_s).isNull());
    QVERIFY(back.value(u"delete_requested_at"_s).isNull());
}

void AccountsTest::resetEmailLeadsToTheSite() {
    const QString email = newEmail(u"reset-mail"_s);
    QVERIFY(!createUser(email, u"استعادة"_s).isEmpty());
    // The local backend sends users back only to addresses on this machine.
    AccountsApi::Options local;
    // The two slashes at the end are deliberate. The mail must still lead to ".../site/welcome",
    // so trailing slashes have to be removed before the path is added.
    local.webSiteUrl = u"http://127.0.0.1:9/site//"_s;
    AccountsApi onThisMachine(SupabaseService::instance(), local);
    const auto sent = test::await(onThisMachine.sendPasswordResetEmail(email));
    QVERIFY2(sent.ok(), qPrintable(errorText(sent.exception)));
    const QJsonArray mails = admin("GET", u"/auth/v1/admin/outbox?email="_s +
                                              QString::fromUtf8(QUrl::toPercentEncoding(email)))
                                 .toArray();
    // A single mail: one request must not send two.
    QCOMPARE(mails.size(), 1);
    const QJsonObject mail = mails.first().toObject();
    // The kind and the redirect target are read from the outbox, so the test checks what the
    // backend received and not what the client meant to send.
    QCOMPARE(mail.value(u"kind"_s).toString(), u"recovery"_s);
    QCOMPARE(mail.value(u"redirect_to"_s).toString(), u"http://127.0.0.1:9/site/welcome"_s);
    QCOMPARE(mail.value(u"code"_s).toString().size(), 6);
    QVERIFY(!auth().currentSession()); // asking for the mail signs nobody in
}

// The new address is taken only once both the old and the new one sent back their codes;
// codes typed in Arabic-Indic digits count the same.
void AccountsTest::emailChangeConfirmedFromBothAddresses() {
    const QString email = newEmail(u"change-old"_s);
    const QString id = createUser(email, u"تغيير"_s);
    QVERIFY(!id.isEmpty());
    const QString next = newEmail(u"change-new"_s);
    signInAs(email);
    const auto asked = test::await(accounts().changeEmail(next, demoPassword));
    QVERIFY2(asked.ok(), qPrintable(errorText(asked.exception)));

    const QString newCode = latestCode(next);
    QCOMPARE(newCode.size(), 6);
    QString arabic;
    // Shifts each digit by its distance from "0": "7" is 7 places on and becomes U+0667. The form
    // is the one an Arabic keyboard types.
    for (QChar c : newCode)
        arabic += QChar(char16_t(0x0660 + (c.unicode() - u'0')));
    // Sends the new address's code first. Confirming one side succeeds but must not move the
    // account yet.
    const auto first = test::await(accounts().verifyEmailChangeOtp(next, arabic));
    QVERIFY2(first.ok(), qPrintable(errorText(first.exception)));
    // Reads the address from the admin interface, since the session on the device may still hold
    // an older copy of the user.
    auto storedEmail = [&] {
        return admin("GET", u"/auth/v1/admin/users/"_s + id)
            .toObject()
            .value(u"email"_s)
            .toString();
    };
    QCOMPARE(storedEmail(), email); // half confirmed

    // Read once the first half is done; the old address had a mail of its own with another code.
    const QString oldCode = latestCode(email);
    QCOMPARE(oldCode.size(), 6);
    const auto second = test::await(accounts().verifyEmailChangeOtp(email, oldCode));
    QVERIFY2(second.ok(), qPrintable(errorText(second.exception)));
    QCOMPARE(storedEmail(), next);

    signOutQuietly();
    // After the change the old address is no longer a way in, although the password is the same.
    const auto oldSignIn = test::await(accounts().signIn(email, demoPassword));
    QVERIFY(oldSignIn.exception);
    signInAs(next);
}

// An empty `code` means the row tests the request for a change, any other value tests the
// confirmation. Both are expected to leave the stored address alone.
void AccountsTest::emailChangeRefusals_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("code"); // empty: the change itself is asked for
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("taken"); // the new address belongs to another account
    QTest::newRow("wrong password") << u"not-the-password"_s << QString()
                                    << u"Exception: "_s + u"كلمة المرور غير صحيحة"_s << false;
    // `taken` makes the test register the target address first, with the right password given, so
    // the address is the one reason left to refuse.
    QTest::newRow("address taken")
        << demoPassword << QString() << u"Exception: "_s + u"البريد الإلكتروني مستخدم بالفعل"_s
        << true;
    // Six digits are the rule: five digits fail by length, and the six letters of the next row
    // fail although their number is right.
    QTest::newRow("five digits") << demoPassword << u"12345"_s
                                 << u"Exception: "_s + u"الرمز يجب أن يتكون من 6 أرقام"_s << false;
    QTest::newRow("letters only") << demoPassword << u"abcdef"_s
                                  << u"Exception: "_s + u"الرمز يجب أن يتكون من 6 أرقام"_s << false;
}

void AccountsTest::emailChangeRefusals() {
    QFETCH(QString, password);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(bool, taken);
    const QString email = newEmail(u"change-refused"_s);
    const QString id = createUser(email, u"رفض"_s);
    QVERIFY(!id.isEmpty());
    const QString next = newEmail(u"change-target"_s);
    if (taken)
        QVERIFY(!createUser(next, u"مأخوذ"_s).isEmpty());
    signInAs(email);
    // Rows with a code confirm a change that was not asked for in this test; the expected message
    // is about the form of the code, so that check has to come first.
    const auto out = code.isEmpty() ? test::await(accounts().changeEmail(next, password))
                                    : test::await(accounts().verifyEmailChangeOtp(next, code));
    QVERIFY(out.exception);
    QCOMPARE(errorText(out.exception), message);
    // Whatever was refused, the account keeps its old address on the backend.
    QCOMPARE(admin("GET", u"/auth/v1/admin/users/"_s + id).toObject().value(u"email"_s).toString(),
             email);
}

// Two accounts share one device. The test goes back and forth between them, refreshing the session
// at each stop, and checks that neither loses its way back.
void AccountsTest::switchingKeepsBothSessions() {
    const QString emailA = newEmail(u"switch-a"_s);
    const QString emailB = newEmail(u"switch-b"_s);
    const QString a = createUser(emailA, u"أحمد"_s);
    const QString b = createUser(emailB, u"بدر"_s);
    QVERIFY(!a.isEmpty() && !b.isEmpty());
    // "Add a new account": A is put aside, B signs in, and A can be returned to later.
    signInAs(emailA);
    // Signs A out of the device but keeps A's saved session usable; an ordinary sign-out could end
    // it on the backend.
    QVERIFY(test::await(accounts().logoutAndAddNewAccount()).ok());
    QVERIFY(!auth().currentSession());
    signInAs(emailB);
    QVERIFY(test::await(accounts().saveCurrentUserAsLinkedAccount()).ok());

    // Each account is visited twice. The refresh during the first visit replaces the refresh
    // token, so the second visit works only if the newer token was saved in place of the old.
    for (const QString& target : {a, b, a, b}) {
        const auto s = test::await(accounts().switchToAccount(target));
        QVERIFY2(s.ok(), qPrintable(errorText(s.exception)));
        QCOMPARE(auth().currentSession()->user.id, target);
        // The session is alive on the backend and keeps going: a read and a refresh work.
        const auto me = test::await(auth().getUser());
        QVERIFY(me.ok());
        QCOMPARE(me.value->id, target);
        const auto refreshed = test::await(auth().refreshSession());
        QVERIFY2(refreshed.ok(), qPrintable(errorText(refreshed.exception)));
        QCOMPARE(auth().currentSession()->user.id, target);
    }
    QVERIFY(test::await(accounts().switchToAccount(a)).ok());
    const auto list = test::await(accounts().getLinkedAccounts());
    QVERIFY(list.ok());
    QStringList ids;
    for (const LinkedAccount& r : *list.value) {
        ids << r.id;
        QVERIFY(!r.toMap().contains(u"refresh_token"_s)); // tokens never leave the protected store
    }
    QVERIFY(ids.contains(b));
    // The account switched to last stands at the end of the list.
    QCOMPARE(ids.last(), a);

    // A new random id, so it cannot match a saved account. The failed switch must leave the
    // current session as it was.
    const auto missing =
        test::await(accounts().switchToAccount(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    QCOMPARE(errorText(missing.exception), u"Exception: Account not found"_s);
    QCOMPARE(auth().currentSession()->user.id, a);
    // Nothing of a token reaches the preference store.
    const QString prefs = QString::fromUtf8(
        QJsonDocument::fromVariant(QVariant(PreferenceStore::instance().keys())).toJson());
    QVERIFY(!prefs.contains(u"linked_accounts"_s));
}

// Drives the account sheet by clicks through its outcomes: the current account, a saved session
// that no longer works, a working switch, and adding an account, first cancelled and then
// confirmed. A, B and C are prepared so that A is signed in, B can be returned to and C cannot.
void AccountsTest::switcherSheetSwitchesAndAddsAccount() {
    const QString emailA = newEmail(u"sheet-a"_s);
    const QString emailB = newEmail(u"sheet-b"_s);
    const QString emailC = newEmail(u"sheet-c"_s);
    const QString a = createUser(emailA, u"عادل"_s);
    const QString b = createUser(emailB, u"باسمة"_s);
    const QString c = createUser(emailC, u"كريم"_s);
    QVERIFY(!a.isEmpty() && !b.isEmpty() && !c.isEmpty());
    // Only this case's accounts: every earlier sign-in saved its own, and a longer list would
    // push rows out of the window the clicks land in.
    QVERIFY(
        test::await(SecureStore::instance().remove(u"linked_accounts"_s)).value.value_or(false));
    // C's saved token is dead: C signed out everywhere after being saved.
    signInAs(emailC);
    QVERIFY(test::await(accounts().saveCurrentUserAsLinkedAccount()).ok());
    // Global scope ends all of C's sessions on the backend, including the one just saved, while
    // C's entry stays in the list.
    QVERIFY(test::await(auth().signOut(supabase::SignOutScope::Global)).ok());
    signInAs(emailB);
    QVERIFY(test::await(accounts().saveCurrentUserAsLinkedAccount()).ok());
    // A signs in last and is therefore the current account when the sheet opens.
    signInAs(emailA);
    QVERIFY(test::await(accounts().saveCurrentUserAsLinkedAccount()).ok());

    // An empty page is enough, as the sheet opens above whatever the window shows.
    show(new QWidget, 500);
    // Looked up anew on each call: the sheet and its rows are destroyed and built again during the
    // test, so a stored pointer would go stale.
    auto sheet = [&] { return findByName(window, u"account_switcher_sheet"_s); };
    auto row = [&](const QString& id) { return findByName(window, u"account_row_"_s + id); };
    showAccountSwitcher(window, accounts());
    // The rows appear after the saved accounts have been read, so the test waits for all three.
    QVERIFY(waitFor([&] { return row(a) && row(b) && row(c); }, 5000));
    QVERIFY(findByName(row(a), u"account_current_mark"_s));
    QVERIFY(findByName<QLabel>(row(a), u"account_row_name"_s)->font().bold());
    QVERIFY(!findByName(row(b), u"account_current_mark"_s));
    QCOMPARE(findByName<QLabel>(row(b), u"account_row_name"_s)->text(), u"باسمة"_s);

    // The current account's row only closes the sheet.
    click(row(a));
    QVERIFY(waitFor([&] { return !sheet(); }, 3000));
    // No navigation happened: choosing the account already in use is not a switch.
    QVERIFY(lastLocation.isEmpty());

    // A dead saved session: the message, the sheet stays, the previous account is back.
    showAccountSwitcher(window, accounts());
    QVERIFY(waitFor([&] { return row(c) != nullptr; }, 5000));
    click(row(c));
    // The long wait covers the attempt on the backend, which has to fail before the message can
    // appear.
    QVERIFY(waitFor([&] { return currentSnackBar(window) != nullptr; }, 15000));
    QVERIFY2(currentSnackBar(window)->text().startsWith(u"فشل التبديل: "_s),
             qPrintable(currentSnackBar(window)->text()));
    QVERIFY(sheet());
    // Waits until the progress mark is gone, a sign that the failed switch has finished and the
    // rows can be clicked again.
    QVERIFY(waitFor([&] { return !findByName(window, u"account_switch_progress"_s); }, 3000));
    // The attempt with C must not cost A its session.
    QCOMPARE(auth().currentSession()->user.id, a);
    // Removes the message, so a later look for a snack bar cannot find this old one.
    clearSnackBars(window);

    click(row(b));
    // A successful switch goes to the home route, and the sheet closes by itself.
    QVERIFY(waitFor([&] { return lastLocation == u"/"_s; }, 15000));
    QVERIFY(waitFor([&] { return !sheet(); }, 3000));
    QCOMPARE(auth().currentSession()->user.id, b);

    // "Add a new account": asked first, then signed out to the login page, B kept to return to.
    showAccountSwitcher(window, accounts());
    QVERIFY(waitFor([&] { return findByName(window, u"account_switcher_add"_s) != nullptr; }));
    click(findByName(window, u"account_switcher_add"_s));
    QVERIFY(waitFor([&] { return findByName(window, u"add_account_cancel"_s) != nullptr; }));
    click(findByName(window, u"add_account_cancel"_s));
    QVERIFY(waitFor([&] { return !findByName(window, u"add_account_dialog"_s); }, 3000));
    // Cancelling the question must not sign anybody out.
    QCOMPARE(auth().currentSession()->user.id, b);
    showAccountSwitcher(window, accounts());
    QVERIFY(waitFor([&] { return findByName(window, u"account_switcher_add"_s) != nullptr; }));
    click(findByName(window, u"account_switcher_add"_s));
    QVERIFY(waitFor([&] { return findByName(window, u"add_account_continue"_s) != nullptr; }));
    click(findByName(window, u"add_account_continue"_s));
    // Confirming signs out and leads to the login page. B's saved session must outlive that, which
    // the switch at the end proves after A has signed in.
    QVERIFY(waitFor([&] { return lastLocation == u"/login"_s; }, 15000));
    QVERIFY(!auth().currentSession());
    signInAs(emailA);
    const auto back = test::await(accounts().switchToAccount(b));
    QVERIFY2(back.ok(), qPrintable(errorText(back.exception)));
    QCOMPARE(auth().currentSession()->user.id, b);
}

// Sends requests straight through the client as an ordinary user, past the application's own
// checks, so what holds here is the protection in the backend.
void AccountsTest::secondUserCannotChangeFirst() {
    const QString emailB = newEmail(u"intruder"_s);
    createUser(emailB, u"دخيل"_s);
    // Compared at the end instead of a fixed text, so the test does not depend on the value set at
    // the start.
    const QString bioBefore = profileAsService(laylaId).value(u"bio"_s).toString();
    signInAs(emailB);

    auto& c = service().client();
    // The outcome is not checked: an update whose filter matches no row the user may change can
    // succeed without changing anything. The stored row, read below with the service key, decides.
    const auto update = test::await(
        c.from(u"profiles"_s)
            .update(QJsonObject{{u"bio"_s, u"hacked"_s}, {u"status"_s, u"deactivated"_s}})
            .eq(u"id"_s, laylaId)
            .execute());
    Q_UNUSED(update)
    const auto settings =
        test::await(c.from(u"user_settings"_s)
                        .upsert(QJsonObject{{u"user_id"_s, laylaId}, {u"ui_style"_s, u"minimal"_s}})
                        .execute());
    // Inserting a row for somebody else is an error, unlike the update above, which may simply
    // match nothing.
    QVERIFY(settings.exception);
    const QJsonObject row = profileAsService(laylaId);
    QCOMPARE(row.value(u"bio"_s).toString(), bioBefore);
    QCOMPARE(row.value(u"status"_s).toString(), u"active"_s);
    // Read with the service key. If Layla has no settings row the text is empty, which passes as
    // well: the intruder's value just must not be there.
    QVERIFY(admin("GET", u"/rest/v1/user_settings?user_id=eq."_s + laylaId)
                .toArray()
                .first()
                .toObject()
                .value(u"ui_style"_s)
                .toString() != u"minimal"_s);
    // Another user's settings: the public subset only, and no private data in the profile.
    UserSettingsApi userSettings(SupabaseService::instance().client());
    const auto theirs = test::await(userSettings.fetchSettingsForUser(laylaId));
    QVERIFY(theirs.ok());
    // Calls the database function directly, so the reply is seen as the backend sends it, before
    // the application's class could leave anything out.
    const auto raw = test::await(
        c.rpc(u"get_user_settings"_s, supabase::RpcArguments{{u"user_uuid"_s, QJsonValue(laylaId)}})
            .execute());
    QVERIFY(raw.ok());
    QVERIFY(!raw.value->data.toArray().first().toObject().contains(u"ui_style"_s));
    const auto privateRows =
        test::await(c.from(u"profile_private"_s).select().eq(u"id"_s, laylaId).execute());
    // The request itself succeeds and returns no rows: private data of others looks as if it did
    // not exist.
    QVERIFY(privateRows.ok());
    QVERIFY(privateRows.value->data.toArray().isEmpty());
    // Self-verification is not a thing.
    test::await(c.from(u"profiles"_s)
                    .update(QJsonObject{{u"is_verified"_s, true}})
                    .eq(u"id"_s, auth().currentSession()->user.id)
                    .execute());
    // The flag is still false in the stored row, whatever the request answered.
    QCOMPARE(profileAsService(auth().currentSession()->user.id).value(u"is_verified"_s),
             QJsonValue(false));
}

// An API that goes with its owner (a closed page) while it reads the user's own profile ends
// cancelled at whichever of its reads it waited on, the private fields' included: it never goes
// on with the API gone. The trials let the read run a little longer each time.
void AccountsTest::ownProfileReadOfAGoneApiEndsCancelled() {
    const QString email = newEmail(u"gone-api"_s);
    const QString id = createUser(email, u"سارة"_s);
    signInAs(email);
    // The trial number sets how many short waits the read gets before its API is destroyed, from
    // none to 59. The cut thus falls at a different point of the read each time, without the test
    // knowing where those points are.
    for (int turns = 0; turns < 60; ++turns) {
        auto owner = std::make_unique<QObject>();
        // An API object of its own, tied to `owner`, so it can be destroyed without harming the
        // shared one.
        auto api = accounts().ownedBy(owner.get());
        // Starts the read without waiting for it; the handle outlives the API and tells how the
        // read ended.
        const auto read = test::start(api->fetchProfile(id));
        for (int i = 0; i < turns && !read->done; ++i)
            QTest::qWait(1);
        // The read was faster than the planned waits, so it must have succeeded.
        if (read->done) {
            QVERIFY2(read->ok(), qPrintable(read->describe()));
            break; // it ends within these turns: later trials would too
        }
        // The API goes first and then its owner, while the read is still under way.
        api.reset();
        owner.reset();
        // The read has to end, not hang, and it has to end as cancelled; a normal result or
        // another error both count as failures.
        QVERIFY(read->wait());
        QVERIFY2(read->cancelled(),
                 qPrintable(u"after %1 turns: "_s.arg(turns) + read->describe()));
    }
}

// Checks one update from each side: what was stored, what is reported to the hook, what the cache
// keeps, and what another user gets to see after the owner has signed out.
void AccountsTest::profileUpdateKeepsPrivateFieldsPrivate() {
    const QString email = newEmail(u"private"_s);
    const QString id = createUser(email, u"هالة"_s);
    signInAs(email);
    // This backend has no posts table, so the picture announcement fails: the update stands.
    ProfileUpdate update;
    update.avatarUrl = u"https://img.example.com/a.jpg?v=1"_s;
    update.birthDate = QDate(2000, 5, 1);
    QStringList recorded;
    QString recordedFor;
    AccountsApi::Options recorder;
    // Notes whom the update was for and which fields it changed. The captured variables outlive
    // the API object below, which is declared after them.
    recorder.recordProfileUpdate = [&](const QString& who, const QStringList& fields) {
        recordedFor = who;
        recorded = fields;
    };
    AccountsApi recording(SupabaseService::instance(), recorder);
    const auto r = test::await(recording.updateProfile(update));
    QVERIFY2(r.ok(), qPrintable(errorText(r.exception)));
    QCOMPARE(recordedFor, id);
    // Just the two fields that were set are reported, under their column names.
    QCOMPARE(recorded, (QStringList{u"avatar_url"_s, u"birth_date"_s}));
    // The public row has the picture, so the failed announcement did not undo the update.
    QCOMPARE(profileAsService(id).value(u"avatar_url"_s).toString(), *update.avatarUrl);
    // The cache holds the owner's full profile with the address; that is why signing out has to
    // empty it.
    QCOMPARE(recording.profileCache().value().value(id).email, email);

    // Hides the date from others. The owner must still get it, as the next read shows.
    setStateAsService(id, QJsonObject{{u"show_birth_date"_s, false}});
    const auto own = test::await(accounts().fetchProfile(id));
    QVERIFY(own.ok() && own.value->has_value());
    QCOMPARE((**own.value).birthDate, std::optional<QDate>(QDate(2000, 5, 1)));

    // Signing out drops the cached private row; another user never gets the hidden fields.
    QVERIFY(test::await(recording.signOut()).ok());
    // Otherwise the next user on this device could be shown the private fields from the cache.
    QVERIFY(!recording.profileCache().value().contains(id));
    signInAs(laylaEmail);
    const auto other = test::await(accounts().fetchProfile(id));
    QVERIFY(other.ok() && other.value->has_value());
    QVERIFY(!(**other.value).birthDate);
    QVERIFY((**other.value).email.isEmpty());
    // Reads the private table directly, since the profile call above might merely have left the
    // fields out.
    const auto raw = test::await(
        service().client().from(u"profile_private"_s).select().eq(u"id"_s, id).execute());
    QVERIFY(raw.ok());
    QVERIFY(raw.value->data.toArray().isEmpty());
}

// Each bad value travels with a harmless one in the same update. If the harmless field changed,
// the update would have been applied in part, so the row is compared before and after.
void AccountsTest::badInputIsRefusedWhole() {
    const QString email = newEmail(u"bad"_s);
    const QString id = createUser(email, u"سليم"_s);
    signInAs(email);
    const QJsonObject before = profileAsService(id);
    ProfileUpdate huge;
    // Ten million letters, two bytes each in UTF-8. The call has to fail within the minute allowed
    // below.
    huge.name = QString(10 * 1024 * 1024, u'ب');
    huge.bio = u"should not land"_s;
    QVERIFY(
        test::await(accounts().updateProfile(huge), std::chrono::milliseconds(60000)).exception);
    ProfileUpdate control;
    // Looks like a normal name on screen; the two characters at its end are invisible control
    // characters.
    control.name = u"سليم\u0007\u0001"_s;
    control.city = u"should not land"_s;
    QVERIFY(test::await(accounts().updateProfile(control)).exception);
    const QJsonObject after = profileAsService(id);
    QCOMPARE(after.value(u"name"_s), before.value(u"name"_s));
    QCOMPARE(after.value(u"bio"_s), before.value(u"bio"_s));
    QCOMPARE(after.value(u"city"_s), before.value(u"city"_s));
    // An address with spaces inside: a clear refusal, no session.
    signOutQuietly();
    // Signed out first, so that the missing session at the end is due to this refusal and not to
    // chance.
    const auto spaced = test::await(accounts().signIn(u"lay la@example.com"_s, demoPassword));
    QVERIFY(spaced.exception);
    QVERIFY(!errorText(spaced.exception).isEmpty());
    QVERIFY(!auth().currentSession());
}

// An empty message means that this field is expected to pass. `laylaEmail` can be used here
// because `initTestCase` runs before the data functions.
void AccountsTest::loginPageRejectsInvalidInput_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("emailMessage");
    QTest::addColumn<QString>("passwordMessage");
    const QString badEmail = u"أدخل بريداً إلكترونياً صالحاً"_s;
    const QString badPassword = u"كلمة المرور يجب أن تكون 6 أحرف على الأقل"_s;
    QTest::newRow("empty") << QString() << QString() << badEmail << badPassword;
    QTest::newRow("no @") << u"layla.example.com"_s << u"123456"_s << badEmail << QString();
    // Five characters with a good address: the length rule alone must stop the form, with no error
    // at the e-mail field.
    QTest::newRow("five characters") << laylaEmail << u"12345"_s << QString() << badPassword;
}

void AccountsTest::loginPageRejectsInvalidInput() {
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, emailMessage);
    QFETCH(QString, passwordMessage);
    auto* page = show(new LoginPage(accounts()), 1280);
    test::type(findByName(page, u"login_email"_s), email);
    test::type(findByName(page, u"login_password"_s), password);
    click(findByName(page, u"login_submit"_s));
    // Visibility is checked in both directions: the label must show for a bad address and stay
    // hidden for a good one.
    QCOMPARE(findByName<QLabel>(page, u"login_email_error"_s)->isVisible(),
             !emailMessage.isEmpty());
    if (!emailMessage.isEmpty())
        QCOMPARE(findByName<QLabel>(page, u"login_email_error"_s)->text(), emailMessage);
    // The password label is looked at just where a message is expected, so the "no @" row makes no
    // statement about it.
    if (!passwordMessage.isEmpty())
        QCOMPARE(findByName<QLabel>(page, u"login_password_error"_s)->text(), passwordMessage);
    QVERIFY(!static_cast<LoginPage*>(page)->isLoading()); // nothing went to the backend
}

// The start reads the header's picture on a thread of its own: the first header takes that
// one, the next read it in place, and all show the same picture.
void AccountsTest::headerPictureReadAhead() {
    AuthBrandHeader::prepareIcon();
    // Each call of `show` destroys the former window, so the picture is copied out of the label at
    // once.
    const QImage first =
        findByName<QLabel>(show(new LoginPage(accounts()), 500), u"auth_app_icon"_s)
            ->pixmap()
            .toImage();
    const QImage second =
        findByName<QLabel>(show(new LoginPage(accounts()), 500), u"auth_app_icon"_s)
            ->pixmap()
            .toImage();
    QCOMPARE(first.size(), QSize(72, 72));
    // Both are converted to one format first. Pictures that took different ways here may differ in
    // format while their pixels are the same.
    QCOMPARE(first.convertToFormat(QImage::Format_ARGB32_Premultiplied),
             second.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // The picture itself, corners cut: not the letter drawn when it is missing.
    QCOMPARE(qAlpha(first.pixel(0, 0)), 0);
    const QImage bundled = QImage(u":/assets/preload_icon.png"_s).scaled(72, 72);
    // Compares the pixel in the middle, which the rounding does not touch, with the bundled
    // picture at the same size.
    QCOMPARE(first.pixelColor(36, 36).rgb(), bundled.pixelColor(36, 36).rgb());
    // The header's picture saved ahead is the bundled icon rounded at 72, pixel for pixel.
    const QImage rounded = AuthBrandHeader::roundedFromBundle(72);
    // Guards the picture prepared in advance against a changed icon. On a mismatch the right
    // picture is saved to the temporary folder, and the failure message says where it is to be
    // copied.
    if (first.convertToFormat(QImage::Format_ARGB32_Premultiplied) != rounded) {
        const QString fresh = QDir::temp().filePath(u"preload_icon_header.png"_s);
        rounded.save(fresh, "png");
        QFAIL(qPrintable(u"the header's picture is not the bundled icon rounded at 72: save "_s +
                         fresh + u" as assets/preload_icon_header.png"_s));
    }
}

void AccountsTest::loginPageSignsIn() {
    auto* page = static_cast<LoginPage*>(show(new LoginPage(accounts()), 500));
    // The header shows the application's picture, not the letter drawn when it is missing.
    QVERIFY(!QPixmap(u":/assets/preload_icon.png"_s).isNull());
    QVERIFY(!findByName<QLabel>(page, u"auth_app_icon"_s)->pixmap().isNull());
    // Wrong password: the service's refusal in Arabic in a snack bar, the page stays.
    test::type(findByName(page, u"login_email"_s), u"  "_s + laylaEmail + u" "_s);
    test::type(findByName(page, u"login_password"_s), u"wrong-password"_s);
    click(findByName(page, u"login_submit"_s));
    // The form is valid, so this refusal comes from the backend and needs a longer wait than a
    // local check.
    QVERIFY(waitFor([&] { return currentSnackBar(page) != nullptr; }, 15000));
    QCOMPARE(currentSnackBar(page)->text(), u"البريد الإلكتروني أو كلمة المرور غير صحيحة"_s);
    QVERIFY(lastLocation.isEmpty());
    clearSnackBars(page);

    // Enter in the e-mail field moves to the password; Enter there signs in.
    auto* password = findByName<QLineEdit>(page, u"login_password"_s);
    // Emptied before the next attempt, as typing would otherwise add to the wrong password.
    password->clear();
    auto* email = findByName<QLineEdit>(page, u"login_email"_s);
    email->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(email, Qt::Key_Return);
    // Asks the window for its focus widget, which works even when the test window is not the
    // active one on the desktop.
    QVERIFY(waitFor([&] { return password->window()->focusWidget() == password; }));
    // Enter in the first field moves on and must not submit the form.
    QVERIFY(!page->isLoading());
    test::type(password, demoPassword);
    QTest::keyClick(password, Qt::Key_Return);
    QVERIFY(waitFor([&] { return lastLocation == u"/"_s; }, 15000));
    // The session belongs to the user whose address was typed with spaces around it.
    QCOMPARE(auth().currentSession()->user.id, laylaId);
}

// Goes through registration as a user would, with wrong entries at each step before the right
// ones. It then confirms the address, signs in on the login page, and checks that the values typed
// along the way have reached the profile.
void AccountsTest::registrationWizardEndToEnd() {
    auto* wizard = static_cast<RegisterWizardPage*>(show(new RegisterWizardPage(accounts()), 1280));
    // Shortens the wizard's delay, so the test does not sit through the wait meant for a person.
    wizard->verificationDelayMs = 50;
    auto next = [&] { click(findByName(wizard, u"wizard_next"_s)); };
    auto field = [&](const QString& n) { return findByName<QLineEdit>(wizard, n); };
    // Gives the text of a field's error label, or an empty string while the label is hidden: a
    // hidden label may still hold an old message.
    auto error = [&](const QString& n) {
        auto* l = findByName<QLabel>(wizard, n + u"_error"_s);
        return l->isVisible() ? l->text() : QString();
    };

    // Step 0: letters only, and a pasted monster gets a message instead of a crash.
    test::type(field(u"wizard_first_name"_s), u"A1"_s);
    // Set directly, as typing ten million letters key by key would take far too long.
    field(u"wizard_second_name"_s)->setText(QString(10 * 1024 * 1024, u'ب'));
    next();
    QCOMPARE(error(u"wizard_first_name"_s), u"يرجى إدخال اسم أول صحيح (حروف ومسافة فقط)"_s);
    QVERIFY(!error(u"wizard_second_name"_s).isEmpty());
    // A single bad field is enough to keep the wizard on its step.
    QCOMPARE(wizard->currentStep(), 0);
    field(u"wizard_first_name"_s)->clear();
    field(u"wizard_second_name"_s)->clear();
    field(u"wizard_first_name"_s)->setText(u"نور"_s);
    field(u"wizard_second_name"_s)->setText(u"الهدى"_s);
    next();
    QCOMPARE(wizard->currentStep(), 1);
    QCOMPARE(findByName<QLabel>(wizard, u"wizard_step_header"_s)->text(), u"خطوة 2 من 6"_s);

    // Step 1: the local rule, then a taken name with its suggestions.
    test::type(field(u"wizard_username"_s), u"ab-c"_s);
    next();
    QCOMPARE(error(u"wizard_username"_s),
             u"يرجى إدخال اسم مستخدم صالح (أحرف أو أرقام أو _ أو .)"_s);
    field(u"wizard_username"_s)->clear();
    test::type(field(u"wizard_username"_s), laylaUsername);
    next();
    // The answer comes from the backend, so the message appears some time after the click, unlike
    // that of the local rule above.
    QVERIFY(waitFor([&] { return error(u"wizard_username"_s) == u"اسم المستخدم مستخدم بالفعل"_s; },
                    10000));
    // The numbering of the suggestions starts at zero, so this is the third: the wanted name
    // followed by "2025".
    QCOMPARE(findByName<QPushButton>(wizard, u"wizard_suggestion_2"_s)->text(),
             laylaUsername + u"2025"_s);
    const QString username =
        u"noor_"_s + QString::number(QDateTime::currentMSecsSinceEpoch() % 100000);
    field(u"wizard_username"_s)->clear();
    test::type(field(u"wizard_username"_s), username);
    next();
    // Leaving this step needs the backend's word that the name is free; the other steps before the
    // last one move on within the click.
    QVERIFY(waitFor([&] { return wizard->currentStep() == 2; }, 10000));

    // Step 2: all three rules apply at once.
    const QString email = newEmail(u"noor"_s);
    test::type(field(u"wizard_email"_s), u"no or@example.com"_s);
    // Twelve small letters are long enough but too weak: the strength is 0.5, which the rules
    // refuse.
    test::type(field(u"wizard_password"_s), u"abcdefghijkl"_s);
    test::type(field(u"wizard_confirm_password"_s), u"different"_s);
    next();
    // Errors at all three fields after one click: the first must not hide the others.
    QCOMPARE(error(u"wizard_email"_s),
             u"يرجى إدخال بريد إلكتروني صحيح (يجب أن يحتوي على @ و نطاق)"_s);
    QCOMPARE(error(u"wizard_password"_s),
             u"كلمة المرور ضعيفة. اجعلها أطول وأضف أرقام وحروف كبيرة ورموز."_s);
    QCOMPARE(error(u"wizard_confirm_password"_s), u"كلمتا المرور غير متطابقتين"_s);
    // One count on the page: the step's own label says the header's number of steps.
    QCOMPARE(findByName<QLabel>(wizard, u"wizard_step_label"_s)->text(), u"الخطوة 3 من 6"_s);
    QCOMPARE(findByName<QLabel>(wizard, u"wizard_step_header"_s)->text(), u"خطوة 3 من 6"_s);
    for (const QString& n : {u"wizard_email"_s, u"wizard_password"_s, u"wizard_confirm_password"_s})
        field(n)->clear();
    test::type(field(u"wizard_email"_s), email);
    test::type(field(u"wizard_password"_s), u"Noor-2026x"_s);
    test::type(field(u"wizard_confirm_password"_s), u"Noor-2026x"_s);
    next();
    QCOMPARE(wizard->currentStep(), 3);
    next(); // no photo
    QCOMPARE(wizard->currentStep(), 4);

    // Step 4: day 31 then February lowers the day; gender female.
    auto* day = findByName<QComboBox>(wizard, u"wizard_day"_s);
    auto* month = findByName<QComboBox>(wizard, u"wizard_month"_s);
    auto* year = findByName<QComboBox>(wizard, u"wizard_year"_s);
    // The lists show nothing chosen yet, so there is no date to start with.
    QVERIFY(!wizard->birthDate());
    // February must have 28 days here, so the year must not be a leap year. Usually it is 21 years
    // back; if that is a leap year, 23 back is not. In 2026 this picks 2005; in 2025, 2004 is a
    // leap year and 2002 is taken.
    const int commonYear = year->findData(QDate::currentDate().year() - 21) >= 0 &&
                                   !QDate::isLeapYear(QDate::currentDate().year() - 21)
                               ? QDate::currentDate().year() - 21
                               : QDate::currentDate().year() - 23;
    year->setCurrentIndex(year->findData(commonYear));
    // `setCurrentIndex` does not emit `activated`, which Qt keeps for choices by the user, so the
    // test emits it itself, here and below.
    Q_EMIT year->activated(year->currentIndex());
    // January first, because the list of days must offer the 31st before February takes it away.
    month->setCurrentIndex(month->findData(1));
    Q_EMIT month->activated(month->currentIndex());
    day->setCurrentIndex(day->findData(31));
    Q_EMIT day->activated(day->currentIndex());
    month->setCurrentIndex(month->findData(2));
    Q_EMIT month->activated(month->currentIndex());
    // The day was lowered to the last one the month has, instead of leaving a date that does not
    // exist.
    QCOMPARE(*wizard->birthDate(), QDate(commonYear, 2, 28));
    click(findByName(wizard, u"wizard_gender_female"_s));
    QCOMPARE(*wizard->gender(), u"female"_s);
    next();
    QCOMPARE(wizard->currentStep(), 5);
    QCOMPARE(findByName<QPushButton>(wizard, u"wizard_next"_s)->text(), u"اختيار المتابعين"_s);

    // Step 5: a double tap still creates one account; the address awaits confirmation.
    next();
    next();
    // Searched in the window, since the page that awaits the code appears outside the wizard.
    QVERIFY(waitFor([&] { return findByName(window, u"email_verification_page"_s) != nullptr; },
                    20000));
    // One mail for the address shows that the second tap did not start another registration.
    QCOMPARE(admin("GET", u"/auth/v1/admin/outbox?email="_s + email).toArray().size(), 1);
    QVERIFY(!auth().currentSession());

    // Confirm with the code from the outbox, then sign in on the login page: the home route,
    // with the birth date and gender kept from the registration now in the profile.
    supabase::VerifyOtpParams params;
    params.email = email;
    params.token = latestCode(email);
    params.type = supabase::OtpType::Signup;
    QVERIFY(test::await(auth().verifyOtp(params)).ok());
    // Confirming signed the user in. The session is dropped so that the login page has real work
    // to do.
    signOutQuietly();
    click(findByName(window, u"verification_back"_s));
    QCOMPARE(lastLocation, u"/login"_s);
    // Cleared so that the wait below can be met by the new navigation alone.
    lastLocation.clear();
    auto* login = show(new LoginPage(accounts()), 1280);
    test::type(findByName(login, u"login_email"_s), email);
    test::type(findByName(login, u"login_password"_s), u"Noor-2026x"_s);
    click(findByName(login, u"login_submit"_s));
    QVERIFY(waitFor([&] { return lastLocation == u"/"_s; }, 15000));
    const QString id = auth().currentSession()->user.id;
    // The kept values are written after the sign-in and nothing on the page tells when, so the row
    // is polled.
    QVERIFY(waitFor(
        [&] { return profileAsService(id).value(u"gender"_s).toString() == u"female"_s; }, 10000));
    const QJsonObject row = profileAsService(id);
    QCOMPARE(row.value(u"name"_s).toString(), u"نور الهدى"_s);
    QCOMPARE(row.value(u"username"_s).toString(), username);
    // The kept values go once the write has answered, which may be after the row shows it.
    QVERIFY(waitFor(
        [&] { return !PreferenceStore::instance().contains(u"pending_gender_for_"_s + email); },
        10000));
}

// Each block goes one step further and runs when the wanted step lies beyond it, so `wizardAt(4)`
// passes through all of them. It does not check that it arrived: callers compare `currentStep`
// themselves.
RegisterWizardPage* AccountsTest::wizardAt(int step) {
    auto* wizard = static_cast<RegisterWizardPage*>(show(new RegisterWizardPage(accounts()), 1280));
    auto next = [&] { click(findByName(wizard, u"wizard_next"_s)); };
    auto field = [&](const QString& n) { return findByName<QLineEdit>(wizard, n); };
    if (step >= 1) {
        field(u"wizard_first_name"_s)->setText(u"نور"_s);
        field(u"wizard_second_name"_s)->setText(u"الهدى"_s);
        next();
    }
    if (step >= 2) {
        // "back_" and ten hexadecimal digits make fifteen characters the user name rule accepts,
        // different on each call.
        test::type(field(u"wizard_username"_s),
                   u"back_"_s + QUuid::createUuid().toString(QUuid::Id128).left(10));
        next();
        // The wizard asks the backend whether the name is free. Filling in the next step before
        // the answer would type into a page not yet shown.
        waitFor([&] { return wizard->currentStep() == 2; }, 10000);
    }
    if (step >= 3) {
        test::type(field(u"wizard_email"_s), newEmail(u"wizard"_s));
        test::type(field(u"wizard_password"_s), u"Noor-2026x"_s);
        test::type(field(u"wizard_confirm_password"_s), u"Noor-2026x"_s);
        next();
    }
    if (step >= 4)
        next(); // no photo
    return wizard;
}

// Each row names the step to start from, the way back, the step expected then and the place
// navigated to, empty for none.
void AccountsTest::wizardBackNavigation_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("how"); // "escape": the system's back request; "arrow": the header
    QTest::addColumn<int>("step");    // the step after it
    QTest::addColumn<QString>("location");
    QTest::newRow("back request on the first step") << 0 << u"escape"_s << 0 << u"/login"_s;
    QTest::newRow("back request on the names") << 1 << u"escape"_s << 0 << QString();
    QTest::newRow("back request on the birth date") << 4 << u"escape"_s << 3 << QString();
    // The arrow leaves at once whatever the step, so the step stays at 2 while the location
    // changes.
    QTest::newRow("header arrow on a later step") << 2 << u"arrow"_s << 2 << u"/login"_s;
}

// A back request walks one step back and keeps what was typed; only the first step, or the
// header's arrow, leaves for the login page. The page itself never closes.
void AccountsTest::wizardBackNavigation() {
    QFETCH(int, from);
    QFETCH(QString, how);
    QFETCH(int, step);
    QFETCH(QString, location);
    RegisterWizardPage* wizard = wizardAt(from);
    QCOMPARE(wizard->currentStep(), from);
    // Read from the wizard itself, as the row that starts on the first step has typed nothing yet;
    // an empty field must stay empty.
    const QString typedName = findByName<QLineEdit>(wizard, u"wizard_first_name"_s)->text();
    if (how == u"escape"_s)
        QTest::keyClick(wizard, Qt::Key_Escape);
    else
        click(findByName(wizard, u"wizard_back"_s));
    QCOMPARE(wizard->currentStep(), step);
    QCOMPARE(lastLocation, location);
    QCOMPARE(findByName<QLineEdit>(wizard, u"wizard_first_name"_s)->text(), typedName);
    // Still part of the window, even where the location has changed to the login page.
    QVERIFY(window->isAncestorOf(wizard));
    // Holds for the row that goes from step 4 back to 3. The others ended on the first step or
    // left for the login page.
    if (step > 0 && location.isEmpty()) {
        // Forward again: the step's entries are still there and still valid.
        click(findByName(wizard, u"wizard_next"_s));
        QVERIFY(waitFor([&] { return wizard->currentStep() == from; }, 10000));
    }
}

// The calendar of the birth step: at most ten years back from this year's first day, a
// cancel keeps the day chosen before, and "موافق" hands the calendar's day to the lists.
void AccountsTest::wizardDatePicker() {
    RegisterWizardPage* wizard = wizardAt(4);
    QCOMPARE(wizard->currentStep(), 4);
    auto* day = findByName<QComboBox>(wizard, u"wizard_day"_s);
    auto* month = findByName<QComboBox>(wizard, u"wizard_month"_s);
    auto* year = findByName<QComboBox>(wizard, u"wizard_year"_s);
    // Thirty years back lies well before the calendar's upper bound of ten, so the choice is valid
    // in any year.
    const int chosenYear = QDate::currentDate().year() - 30;
    year->setCurrentIndex(year->findData(chosenYear));
    Q_EMIT year->activated(year->currentIndex());
    month->setCurrentIndex(month->findData(7));
    Q_EMIT month->activated(month->currentIndex());
    day->setCurrentIndex(day->findData(14));
    Q_EMIT day->activated(day->currentIndex());
    const QDate chosen(chosenYear, 7, 14);
    QCOMPARE(wizard->birthDate(), std::optional<QDate>(chosen));

    // Opens the calendar and waits until it is there; gives null if it has not appeared after five
    // seconds, which both callers check. The search covers the window, as the calendar opens
    // outside the wizard's own widgets.
    auto openCalendar = [&]() -> QCalendarWidget* {
        click(findByName(wizard, u"wizard_calendar"_s));
        QCalendarWidget* calendar = nullptr;
        waitFor(
            [&] {
                return (calendar = window->findChild<QCalendarWidget*>(
                            u"wizard_calendar_widget"_s)) != nullptr;
            },
            5000);
        return calendar;
    };
    QCalendarWidget* calendar = openCalendar();
    QVERIFY(calendar);
    QCOMPARE(calendar->selectedDate(), chosen); // opens on the day already chosen
    QCOMPARE(calendar->maximumDate(), QDate(QDate::currentDate().year() - 10, 1, 1));
    calendar->setSelectedDate(QDate(QDate::currentDate().year(), 1, 1)); // past the bound
    // QCalendarWidget keeps the selection within its range, so the later date set above must not
    // stick.
    QVERIFY(calendar->selectedDate() <= calendar->maximumDate());
    // Another day is selected before cancelling; without it, an unchanged birth date would prove
    // nothing.
    calendar->setSelectedDate(chosen.addDays(-40));
    click(findByName(window, u"wizard_calendar_cancel"_s));
    QVERIFY(waitFor([&] { return !window->findChild<QCalendarWidget*>(); }, 5000));
    QCOMPARE(wizard->birthDate(), std::optional<QDate>(chosen));

    calendar = openCalendar();
    QVERIFY(calendar);
    // Forty days before 14 July is 4 June, so both the day and the month have to change in the
    // lists.
    const QDate picked = chosen.addDays(-40);
    calendar->setSelectedDate(picked);
    click(findByName(window, u"wizard_calendar_ok"_s));
    QVERIFY(waitFor([&] { return wizard->birthDate() == picked; }, 5000));
    // The lists must follow the calendar, or the next change in one of them would bring back parts
    // of the old date.
    QCOMPARE(day->currentData().toInt(), picked.day());
    QCOMPARE(month->currentData().toInt(), picked.month());
    QCOMPARE(year->currentData().toInt(), picked.year());
}

// Begins with the password and language rules, which need no page, then goes through a whole reset
// by code: a bad address, the mail, an incomplete code, and at last a new password that works
// where the old one does not.
void AccountsTest::resetPagesRules() {
    // A password with capitals, small letters, a digit and an underscore still lacks a symbol.
    QVERIFY(!VerifyAndResetPage::hasSymbol(u"Abcdefg1_"_s));
    QVERIFY(VerifyAndResetPage::isPasswordValid(u"Abcdefg1?"_s));
    // Arabic letters have neither upper nor lower case, so they meet neither of the two rules.
    QVERIFY(!VerifyAndResetPage::hasUpper(u"كلمةسرية"_s) &&
            !VerifyAndResetPage::hasLower(u"كلمةسرية"_s));
    QCOMPARE(ForgotPasswordPage::languageCodeFor(u"fr_FR"_s), u"fr"_s);
    // A language without support falls back to English.
    QCOMPARE(ForgotPasswordPage::languageCodeFor(u"de_DE"_s), u"en"_s);

    // The reset by code: the field check, the code sent for a real address, the code boxes.
    auto* forgot = show(new ForgotPasswordPage(accounts()), 1280);
    test::type(findByName(forgot, u"forgot_email"_s), u"layla.example.com"_s);
    click(findByName(forgot, u"forgot_send"_s));
    QCOMPARE(findByName<QLabel>(forgot, u"forgot_email_error"_s)->text(),
             u"يرجى إدخال بريد إلكتروني صحيح"_s);
    const QString email = newEmail(u"reset"_s);
    createUser(email, u"رامي"_s);
    findByName<QLineEdit>(forgot, u"forgot_email"_s)->clear();
    // Typed with spaces around it; the next page must carry the trimmed address, since the code
    // belongs to that one.
    test::type(findByName(forgot, u"forgot_email"_s), u" "_s + email + u" "_s);
    click(findByName(forgot, u"forgot_send"_s));
    VerifyAndResetPage* verify = nullptr;
    QVERIFY(waitFor([&] { return (verify = window->findChild<VerifyAndResetPage*>()) != nullptr; },
                    15000));
    QCOMPARE(verify->email, email);
    // Right after sending, a second mail cannot be asked for yet.
    QVERIFY(!verify->canResend());
    const QString code = latestCode(email);
    QCOMPARE(code.size(), 6);
    // Fills five of the six boxes, one digit each, to try an incomplete code first. The sixth
    // follows further down.
    for (int i = 0; i < 5; ++i)
        test::type(findByName(verify, u"reset_code_%1"_s.arg(i)), code.mid(i, 1));
    // Removed so that the message found after the click is the one about the code.
    clearSnackBars(verify); // the "code sent" message of the first page
    click(findByName(verify, u"reset_submit"_s));
    QVERIFY(waitFor([&] { return currentSnackBar(verify) != nullptr; }, 5000));
    QCOMPARE(currentSnackBar(verify)->text(), u"يرجى إدخال رمز التحقق كاملاً"_s);

    // The whole reset by code: the outbox code, a new password, signed out to "/login".
    clearSnackBars(verify);
    // The missing digit goes into the last box; the five typed before are still there.
    test::type(findByName(verify, u"reset_code_5"_s), code.mid(5, 1));
    test::type(findByName(verify, u"reset_password"_s), u"New-Pass9!"_s);
    test::type(findByName(verify, u"reset_confirm"_s), u"New-Pass9!"_s);
    click(findByName(verify, u"reset_submit"_s));
    // If the login page is not reached, the failure shows the page's own message, where there is
    // one.
    QVERIFY2(waitFor([&] { return lastLocation == u"/login"_s; }, 15000),
             qPrintable(currentSnackBar(verify) ? currentSnackBar(verify)->text() : QString()));
    // The reset does not leave the user signed in: the new password has to be used.
    QVERIFY(!auth().currentSession());
    QVERIFY(test::await(accounts().signIn(email, u"New-Pass9!"_s)).ok());
    QVERIFY(test::await(accounts().signIn(email, demoPassword)).exception);
}

// Saves a picture of each screen in a narrow and a wide window, for people to look at. The few
// checks here just make sure that the wizard reached the step to be shown.
void AccountsTest::screenshots() {
    for (int width : {500, 1280}) {
        const QString w = QString::number(width);
        test::saveScreenshot(show(new LoginPage(accounts()), width), u"accounts_login_"_s + w);
        auto* wizard =
            static_cast<RegisterWizardPage*>(show(new RegisterWizardPage(accounts()), width));
        test::saveScreenshot(window, u"accounts_wizard_step1_"_s + w);
        findByName<QLineEdit>(wizard, u"wizard_first_name"_s)->setText(u"نور"_s);
        findByName<QLineEdit>(wizard, u"wizard_second_name"_s)->setText(u"الهدى"_s);
        click(findByName(wizard, u"wizard_next"_s));
        test::saveScreenshot(window, u"accounts_wizard_step2_"_s + w);
        // The width is part of the name, so the two passes ask for different user names.
        test::type(findByName(wizard, u"wizard_username"_s),
                   u"shot_"_s + w + QString::number(QDateTime::currentMSecsSinceEpoch() % 100000));
        click(findByName(wizard, u"wizard_next"_s));
        QVERIFY(waitFor([&] { return wizard->currentStep() == 2; }, 10000));
        // This address is not registered by the test: the wizard is left at its fifth step, before
        // an account would be created.
        test::type(findByName(wizard, u"wizard_email"_s), u"noor@example.com"_s);
        test::type(findByName(wizard, u"wizard_password"_s), u"Noor-2026x"_s);
        test::type(findByName(wizard, u"wizard_confirm_password"_s), u"Noor-2026x"_s);
        test::saveScreenshot(window, u"accounts_wizard_step3_"_s + w);
        click(findByName(wizard, u"wizard_next"_s));
        QCOMPARE(wizard->currentStep(), 3);
        test::saveScreenshot(window, u"accounts_wizard_step4_"_s + w);
        click(findByName(wizard, u"wizard_next"_s));
        QCOMPARE(wizard->currentStep(), 4);
        test::saveScreenshot(window, u"accounts_wizard_step5_"_s + w);
        test::saveScreenshot(show(new EmailVerificationPage, width),
                             u"accounts_verification_"_s + w);
        test::saveScreenshot(show(new ForgotPasswordPage(accounts()), width),
                             u"accounts_forgot_"_s + w);
        test::saveScreenshot(show(new VerifyAndResetPage(u"a@b.co"_s, accounts()), width),
                             u"accounts_reset_code_"_s + w);
        // The switcher needs a signed-in user. The second pass finds the session of the first
        // still there.
        if (!auth().currentSession())
            signInAs(laylaEmail);
        show(new QWidget, width);
        showAccountSwitcher(window, accounts());
        waitFor([this] { return findByName(window, u"account_switcher_add"_s) != nullptr; });
        QTest::qWait(300); // the sheet slides in
        // Many saved accounts by now: show the end with the signed-in one and the add row.
        if (auto* area = window->findChild<QScrollArea*>())
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        test::saveScreenshot(window, u"accounts_switcher_"_s + w);
    }
}

} // namespace halvio

// Starts the tests through the suite's own main instead of one of Qt's macros.
HALVIO_TEST_MAIN(halvio::AccountsTest)
#include "accounts_test.moc"
