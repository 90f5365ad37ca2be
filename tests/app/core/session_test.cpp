// The session against the fixture's backend: the authentication listener's steps, the reset
// link page, the route pages that read the backend, and the window signed in.
#include "app/accounts/accounts_api.h"
#include "app/accounts/reset_handler.h"
#include "app/core/app_notifiers.h"
#include "app/core/message_page.h"
#include "app/core/supabase_service.h"
#include "app/home/my_app.h"
#include "app/home/profile_route_page.h"
#include "app/profiles/profile_page.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/pkce.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/router.h"
#include "platform/ui/router_view.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/core/backend_session.h"
#include "tests/app/core/core_tests.h"
#include "tests/support/app_root.h"
#include "tests/support/await_outcome.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_support.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QUuid>
#include <QtTest/QTest>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace halvio;
using halvio::test::waitFor;

namespace {

SupabaseService& service() {
    return SupabaseService::instance();
}

supabase::AuthClient& auth() {
    return service().client().auth();
}

// Without braces the text has the form the backend returns, so an id made here can be compared
// with one read back in the block sets.
QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Adds eight hex digits to the tag, for example "mona_" becoming "mona_3f2a9c01", so that repeated
// runs on the same backend do not collide on a username.
QString uniqueName(const QString& tag) {
    return tag + QUuid::createUuid().toString(QUuid::Id128).left(8);
}

// The stored saved-account records, tokens included.
QJsonArray storedAccounts() {
    // The key is a temporary the read holds by reference: a late end is waited out.
    const auto read = test::awaitLocal(SecureStore::instance().read(u"linked_accounts"_s));
    // A failed read, a missing entry and text that is not a JSON array all end as an empty array,
    // so callers can poll this until the record appears.
    const std::optional<QString> text = read.valueOr(std::nullopt);
    return QJsonDocument::fromJson(text.value_or(QString()).toUtf8()).array();
}

// Gives an empty object when no record has this id, which the tests use as "not saved".
QJsonObject storedAccount(const QString& id) {
    for (const QJsonValue& v : storedAccounts()) {
        if (v.toObject().value(u"id"_s).toString() == id)
            return v.toObject();
    }
    return {};
}

// Clears the protected store and the list in memory together; clearing one alone would leave the
// two disagreeing for the next test.
void forgetSavedAccounts(AccountsApi& accounts) {
    test::awaitLocal(SecureStore::instance().remove(u"linked_accounts"_s));
    accounts.linkedAccounts().set({});
}

// The innermost page of the given class inside the router's current page.
QWidget* pageOfClass(MyApp& app, const char* className) {
    // Tests the router's current page first and then its descendants. The name must be the full
    // class name with its namespace, as in "halvio::HomePage", and a subclass with its own
    // meta-object does not match. Null means no view, no page or no match.
    auto* view = app.findChild<RouterView*>(u"routerView"_s);
    QWidget* top = view ? view->currentPage() : nullptr;
    if (!top)
        return nullptr;
    if (qstrcmp(top->metaObject()->className(), className) == 0)
        return top;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (qstrcmp(w->metaObject()->className(), className) == 0)
            return w;
    }
    return nullptr;
}

// Signs the process's client in as `user`.
#define SIGN_IN_AS(user) HALVIO_SIGN_IN(service().client(), user)

// A refresh of the process's session; it fails the test unless it worked.
#define REFRESH_SESSION()                                                                          \
    do {                                                                                           \
        const auto refreshed = test::awaitLocal(auth().refreshSession());                          \
        QVERIFY2(refreshed.ok(), qPrintable(refreshed.describe()));                                \
    } while (false)

// Climbs the parent chain from the page and gives false for a null page.
bool insideBanner(QWidget* page) {
    for (QWidget* w = page ? page->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (qstrcmp(w->metaObject()->className(), "halvio::ConnectivityBanner") == 0)
            return true;
    }
    return false;
}

} // namespace

// Drives the steps that run on sign-in, token refresh and sign-out through a real session, then
// watches the block caches and the saved accounts for their effects. The shell and the account are
// made once and shared. QtTest runs the tests in declaration order, but the ones that need a
// session sign in themselves if none is present. Effects arrive asynchronously, so they are polled
// with a time limit.
class AuthListenerTest : public QObject {
    Q_OBJECT

    // The program shell: its accounts API saves the account at every sign-in.
    std::unique_ptr<MyApp> shell;
    AccountsApi& accounts() { return shell->accounts(); }
    test::BackendHarness::User user;
    QString email;
    QString userId;
    QString blockedByMe;  // typed row: I blocked them
    QString blockedMe;    // older pair layout: they blocked me
    QString myCommunity;  // blocked_communities row
    QString someoneElses; // a block between two other users
    QString lateBlock;    // blocked just before a token refresh

private Q_SLOTS:
    void initTestCase() {
        if (!test::sessionBackendReady())
            QFAIL("no backend fixture");
        shell = std::make_unique<MyApp>();
        user = test::createNamedUser(u"listener"_s, u"منى"_s, uniqueName(u"mona_"_s));
        QVERIFY(user.valid());
        email = user.email;
        userId = user.id;
        // A block names someone with a profile.
        const QList<test::BackendHarness::User> blocked =
            test::sessionHarness().createUsers(u"blocked"_s, 3);
        for (const auto& b : blocked)
            QVERIFY(b.valid());
        blockedByMe = blocked.at(0).id;
        // No account is created for this id; it appears as the blocking side of the older row and
        // later as a key in the profile cache.
        blockedMe = newId();
        // A community of its own to block.
        const QJsonValue community = test::sessionHarness().adminRest(
            "POST", u"/rest/v1/communities"_s,
            QJsonObject{{u"name"_s, QString(u"مجتمع "_s + newId().left(8))}});
        // The insert answers with an array of rows. A failed insert leaves the id empty, which the
        // next line catches.
        myCommunity = community.toArray().first().toObject().value(u"id"_s).toString();
        QVERIFY(!myCommunity.isEmpty());
        someoneElses = blocked.at(1).id;
        lateBlock = blocked.at(2).id;
        // Rows of both layouts at once: columns= names every key, as the client sends it.
        test::sessionHarness().adminRest(
            "POST",
            u"/rest/v1/blocks?columns=blocker_id,blocked_id,blocked_type,user_id,blocked_user_id"_s,
            QJsonArray{
                QJsonObject{{u"blocker_id"_s, userId},
                            {u"blocked_id"_s, blockedByMe},
                            {u"blocked_type"_s, u"user"_s}},
                QJsonObject{{u"user_id"_s, blockedMe}, {u"blocked_user_id"_s, userId}},
                QJsonObject{{u"blocker_id"_s, newId()},
                            {u"blocked_id"_s, someoneElses},
                            {u"blocked_type"_s, u"user"_s}},
            });
        test::sessionHarness().adminRest(
            "POST", u"/rest/v1/blocked_communities"_s,
            QJsonObject{{u"user_id"_s, userId}, {u"community_id"_s, myCommunity}});
        // Starting signed out makes the first SIGN_IN_AS a real change of session for the listener
        // to handle.
        test::signOutLocally();
    }

    // failingSaveSkipsTheRest swaps the sign-in step for one that throws. Putting the saving step
    // back after each test keeps that from leaking, even when a check ends the test early.
    void cleanup() { accounts().saveAccountsOnSignIn(); }

    void cleanupTestCase() {
        // QtTest calls this even when initTestCase failed, so the backend is checked again before
        // signing out.
        if (test::sessionBackendReady())
            test::signOutLocally();
        shell.reset();
    }

    // Sign-in saves the account (tokens only in the protected store) and reloads both block
    // caches from every row layout, leaving other users' blocks out.
    void signInSavesAccountAndReloadsBlocks() {
        // With nothing saved beforehand, the record found below can only come from this sign-in.
        forgetSavedAccounts(accounts());
        int userSets = 0;
        // The listener writes to userSets by reference; context is declared after it and is
        // therefore destroyed first.
        QObject context;
        service().blockedUserIdsNotifier.listen(&context, [&] { ++userSets; });
        SIGN_IN_AS(user);
        // The sets are compared as a whole, so the block between two other users fails the test if
        // it slips in.
        const QSet<QString> expected{blockedByMe, blockedMe};
        QVERIFY(
            waitFor([&] { return service().blockedUserIdsNotifier.value() == expected; }, 10000));
        QVERIFY(waitFor(
            [&] {
                return service().blockedCommunityIdsNotifier.value() == QSet<QString>{myCommunity};
            },
            10000));
        // At least one change is asked for, not exactly one, because the reload may set the value
        // more than once.
        QVERIFY(userSets >= 1);
        QVERIFY(waitFor([&] { return !storedAccount(userId).isEmpty(); }, 10000));
        const QJsonObject record = storedAccount(userId);
        QCOMPARE(record.value(u"email"_s).toString(), email);
        QVERIFY(!record.value(u"refresh_token"_s).toString().isEmpty());
        // Without this flag the loop would pass on an empty list, having checked nothing.
        bool listed = false;
        for (const LinkedAccount& account : accounts().linkedAccounts().value()) {
            if (account.id == userId) {
                listed = true;
                // The shown form must carry neither token, while the stored record above must have
                // the refresh token.
                const QJsonObject shown = account.toMap();
                QVERIFY(!shown.contains(u"access_token"_s));
                QVERIFY(!shown.contains(u"refresh_token"_s));
            }
        }
        QVERIFY(listed);
    }

    // A token refresh carries a session too: the new tokens are saved and the caches reread.
    void tokenRefreshSavesAgainAndReloads() {
        if (!auth().currentSession())
            SIGN_IN_AS(user);
        // The row is written by the admin call, past the client, so the cache can learn of it only
        // by reading the backend again.
        test::sessionHarness().adminRest("POST", u"/rest/v1/blocks"_s,
                                         QJsonObject{{u"blocker_id"_s, userId},
                                                     {u"blocked_id"_s, lateBlock},
                                                     {u"blocked_type"_s, u"user"_s}});
        REFRESH_SESSION();
        // The stored record is compared with the token of the session after the refresh, so a
        // record still holding an earlier token keeps the wait going.
        const QString newRefresh = auth().currentSession()->refreshToken;
        QVERIFY(waitFor(
            [&] {
                return service().blockedUserIdsNotifier.value().contains(lateBlock) &&
                       storedAccount(userId).value(u"refresh_token"_s).toString() == newRefresh;
            },
            10000));
    }

    // Sign-out empties the two block sets (their listeners hear it), the content mutes and the
    // session's profile cache, whoever signs out; the saved accounts (the device's) stay.
    void signOutEmptiesBlocksAndProfiles() {
        if (!auth().currentSession())
            SIGN_IN_AS(user);
        // The reload after sign-in must have filled the set first; emptying a set that is already
        // empty would show nothing.
        QVERIFY(
            waitFor([&] { return !service().blockedUserIdsNotifier.value().isEmpty(); }, 10000));
        const std::shared_ptr<AppServices> root = shell->services();
        auto& profileCache = root->accounts().profileCache();
        // Works on a copy and hands it back through set(), so the notifier holds the added profile
        // before sign-out.
        auto profiles = profileCache.value();
        profiles.insert(blockedMe, *UserProfile::fromMap(
                                       QJsonObject{{u"id"_s, blockedMe}, {u"name"_s, u"سامي"_s}}));
        profileCache.set(profiles);
        service().contentMutedUserIdsCache.insert(u"posts"_s, {blockedMe});
        int userSets = 0;
        int communitySets = 0;
        QObject context;
        // The counters start after the sign-in reload was seen, leaving the sign-out as the change
        // to count.
        service().blockedUserIdsNotifier.listen(&context, [&] { ++userSets; });
        service().blockedCommunityIdsNotifier.listen(&context, [&] { ++communitySets; });

        test::signOutLocally();
        QVERIFY(waitFor(
            [&] {
                return service().blockedUserIdsNotifier.value().isEmpty() &&
                       service().blockedCommunityIdsNotifier.value().isEmpty();
            },
            5000));
        // Exactly one notification for each set: it is emptied in one go, not id by id.
        QCOMPARE(userSets, 1);
        QCOMPARE(communitySets, 1);
        QVERIFY(service().contentMutedUserIdsCache.isEmpty());
        QVERIFY(profileCache.value().isEmpty());
        // Sign-out must not touch the saved accounts, which are checked in the store, through the
        // shell and through the services root.
        QVERIFY(!storedAccount(userId).isEmpty());
        QVERIFY(!accounts().linkedAccounts().value().isEmpty());
        QVERIFY(!root->accounts().linkedAccounts().value().isEmpty());
    }

    // A failing save ends the handling of that event: the block caches keep what they held.
    void failingSaveSkipsTheRest() {
        // Signing out empties the block sets, so it has to come before the sentinels are put in.
        test::signOutLocally();
        // "kept" is no real id, so a reload that did run would replace it with something different
        // and be noticed.
        const QSet<QString> sentinel{u"kept"_s};
        service().blockedUserIdsNotifier.set(sentinel);
        service().blockedCommunityIdsNotifier.set(sentinel);
        int saves = 0;
        // The co_return after the throw makes this lambda a coroutine, so the exception travels in
        // the returned task and surfaces when the task is awaited, as with a real save.
        service().setSignedInStep([&saves]() -> QCoro::Task<> {
            ++saves;
            throw std::runtime_error("saved accounts unavailable");
            co_return;
        });
        SIGN_IN_AS(user);
        // Proves that the event was handled; without it, unchanged caches could simply mean that
        // nothing had happened yet.
        QVERIFY(waitFor([&] { return saves >= 1; }, 5000));
        // Long enough for the skipped reloads to have answered.
        QVERIFY(!waitFor(
            [&] {
                return service().blockedUserIdsNotifier.value() != sentinel ||
                       service().blockedCommunityIdsNotifier.value() != sentinel;
            },
            1500));

        // The same event with a working save goes on to the reloads.
        accounts().saveAccountsOnSignIn();
        // A refresh raises the event again without a new sign-in, this time with the working save
        // in place.
        REFRESH_SESSION();
        QVERIFY(waitFor(
            [&] { return service().blockedUserIdsNotifier.value().contains(blockedByMe); }, 10000));
        test::signOutLocally();
    }
};

// Opens the reset page with various links in a live window and checks its message, the resulting
// session and where the router goes next. The window and the account are shared, and cleanup
// brings the pending flow, the session and the location back to a known start after each test. A
// code is accepted only together with the verifier that its own flow stored on this installation.
class ResetHandlerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MyApp> app;
    test::BackendHarness::User user;
    QString email;
    QString otherEmail;

    // Goes to the page and waits up to 20 s for it to finish its work. A timeout is not reported
    // here, so a caller that depends on the end checks busy() itself; null means the router shows
    // some other page.
    ResetHandler* open(const QString& query) {
        app->router().go(u"/reset"_s + query);
        auto* page = qobject_cast<ResetHandler*>(pageOfClass(*app, "halvio::ResetHandler"));
        if (page)
            waitFor([page] { return !page->busy(); }, 20000);
        return page;
    }

    // Empty when no verifier is stored or the read failed, so a non-empty result means that a flow
    // is pending.
    QString verifierOfThisInstallation() {
        const auto read =
            test::awaitLocal(SecureStore::instance().read(u"supabase.auth.token-code-verifier"_s));
        return read.valueOr(std::nullopt).value_or(QString());
    }

private Q_SLOTS:
    void initTestCase() {
        if (!test::sessionBackendReady())
            QFAIL("no backend fixture");
        user = test::createNamedUser(u"reset"_s, u"رنا"_s, uniqueName(u"rana_"_s));
        const auto other = test::createNamedUser(u"intruder"_s, u"غريب"_s, uniqueName(u"x_"_s));
        QVERIFY(user.valid() && other.valid());
        email = user.email;
        otherEmail = other.email;
        test::signOutLocally();
        app = std::make_unique<MyApp>();
        app->resize(900, 700);
        // The window has to be shown, because isVisible() on the button is false while any of its
        // ancestors is hidden.
        app->show();
    }

    void cleanup() {
        // Removing the verifier ends the pending flow, so the next test does not inherit it.
        test::awaitLocal(SecureStore::instance().remove(u"supabase.auth.token-code-verifier"_s));
        // The session must go before the move to "/login": a signed-in visitor to that path is
        // redirected to "/".
        test::signOutLocally();
        app->router().go(u"/login"_s);
    }

    void cleanupTestCase() { app.reset(); }

    // Links that must not become a session, whatever they carry.
    void refusedLinks_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("message");
        const QString incomplete = u"الرابط غير كامل. يرجى التحقق من الرابط"_s;
        const QString invalid = u"الرابط غير صالح أو منتهي الصلاحية"_s;
        const QString failed = u"فشل في استرجاع الجلسة: فشل في استرجاع الجلسة"_s;
        QTest::newRow("no query") << QString() << incomplete;
        QTest::newRow("kind only") << u"?type=recovery"_s << incomplete;
        // An empty token counts as no token, so the link is incomplete, not invalid.
        QTest::newRow("empty token") << u"?access_token=&type=recovery"_s << incomplete;
        // With a token present the kind decides: without "recovery" the link is called invalid,
        // and with it the page tries to get a session and reports that this failed.
        QTest::newRow("token, no kind") << u"?token=abc"_s << invalid;
        QTest::newRow("accessToken, other kind") << u"?accessToken=abc&type=magiclink"_s << invalid;
        QTest::newRow("token, recovery") << u"?token=abc&type=recovery"_s << failed;
        // The remaining rows need tokens issued by the backend, so the table ends here without
        // one.
        if (!test::sessionBackendReady())
            return;
        // Working tokens of the same account, issued to another device.
        const QJsonObject tokens = test::tokensFromElsewhere(user);
        // Percent-encoding keeps characters such as "+", "&" and "=" in a token from being read as
        // part of the query's own syntax.
        const QString access = QString::fromLatin1(
            QUrl::toPercentEncoding(tokens.value(u"access_token"_s).toString()));
        const QString refresh = QString::fromLatin1(
            QUrl::toPercentEncoding(tokens.value(u"refresh_token"_s).toString()));
        // Tokens that work elsewhere must still not open a session here when they come in a link.
        QTest::newRow("live tokens")
            << u"?access_token="_s + access + u"&refresh_token="_s + refresh << invalid;
        QTest::newRow("live refresh token as token, recovery")
            << u"?token="_s + refresh + u"&type=recovery"_s << failed;
    }
    void refusedLinks() {
        QFETCH(QString, query);
        QFETCH(QString, message);
        // A flow of this installation is pending, so only the link's form decides.
        HALVIO_AWAIT_OK(sent, auth().resetPasswordForEmail(email));
        ResetHandler* page = open(query);
        QVERIFY(page);
        // open() also returns a page whose wait ran out, so the end of the work is checked before
        // the message.
        QVERIFY(!page->busy());
        QCOMPARE(page->message(), message);
        auto* back = page->findChild<QPushButton*>(u"resetBackToLogin"_s);
        QVERIFY(back && back->isVisible());
        // A message alone would not prove refusal; the client must also hold no session.
        QVERIFY(!auth().currentSession());
        // Being signed out matters here too, since with a session the move to "/login" would end
        // on "/".
        test::click(back);
        QTRY_COMPARE_WITH_TIMEOUT(app->router().current().path, u"/login"_s, 2000);
    }

    // A recovery code of a flow this installation started: session, green snack bar, and "/"
    // about a second later.
    void recoveryCodeOfOwnFlow() {
        HALVIO_AWAIT_OK(sent, auth().resetPasswordForEmail(email));
        // Requesting the mail stores the verifier that the page needs later to exchange the code,
        // so this has to come before the link is opened.
        QVERIFY(!verifierOfThisInstallation().isEmpty());
        const QString code = test::codeFromLatestLink(email);
        QVERIFY(!code.isEmpty());
        // Started before the page opens, so the time covers the code exchange as well as the
        // pause; 900 ms leaves some slack under the nominal second.
        QElapsedTimer clock;
        clock.start();
        ResetHandler* page = open(u"?code="_s + code + u"&type=recovery"_s);
        QVERIFY(page);
        QCOMPARE(page->message(), u"تم استرجاع الجلسة بنجاح"_s);
        QVERIFY(auth().currentSession().has_value());
        // Checks whose session it is, not only that there is one.
        QCOMPARE(auth().currentSession()->user.email, email);
        SnackBar* bar = currentSnackBar(app.get());
        QVERIFY(bar);
        QCOMPARE(bar->text(), u"تم معالجة رابط إعادة التعيين بنجاح"_s);
        QCOMPARE(bar->durationMs(), 4000);
        // The button exists on success as well, but stays hidden.
        QVERIFY(!page->findChild<QPushButton*>(u"resetBackToLogin"_s)->isVisible());
        QVERIFY(waitFor([&] { return app->router().current().path == u"/"_s; }, 4000));
        QVERIFY(clock.elapsed() >= 900);
        QVERIFY(pageOfClass(*app, "halvio::HomePage"));
        // leavingCancelsTheMove expects no snack bar in this same window, so the one shown here
        // must not remain.
        clearSnackBars(app.get());
    }

    // Another account's code (its own flow, started elsewhere) fails against this
    // installation's verifier: nobody is signed into someone else's account.
    void codeOfAnotherFlowIsRefused() {
        // Starts a flow for the test account so that a verifier is present; the refusal then comes
        // from a mismatch, not from a missing verifier.
        HALVIO_AWAIT_OK(sent, auth().resetPasswordForEmail(email));
        // The second flow is built by hand: its challenge is derived from a verifier that is never
        // stored, and the server will accept its code only with that verifier.
        const QString otherVerifier = supabase::Pkce::generateVerifier();
        const QJsonObject body{{u"email"_s, otherEmail},
                               {u"code_challenge"_s, supabase::Pkce::challenge(otherVerifier)},
                               {u"code_challenge_method"_s, u"s256"_s}};
        test::sessionHarness().adminRest("POST", u"/auth/v1/recover"_s, body);
        const QString foreignCode = test::codeFromLatestLink(otherEmail);
        QVERIFY(!foreignCode.isEmpty());
        ResetHandler* page = open(u"?code="_s + foreignCode);
        QVERIFY(page);
        QCOMPARE(page->message(), u"الرابط غير صالح أو منتهي الصلاحية"_s);
        QVERIFY(!auth().currentSession());
    }

    // A sign-in code: no snack bar, and leaving the page within the second cancels the move.
    void leavingCancelsTheMove() {
        supabase::SignInWithOtpOptions options;
        // The account already exists, so a mistyped address should fail instead of creating a new
        // user.
        options.shouldCreateUser = false;
        // The options are this test's local: a late end is waited out.
        const auto sent = test::awaitLocal(auth().signInWithOtp(email, options));
        QVERIFY2(sent.ok(), qPrintable(sent.describe()));
        const QString code = test::codeFromLatestLink(email);
        QVERIFY(!code.isEmpty());
        // The link has no type=recovery, which is why the session opens without the snack bar.
        ResetHandler* page = open(u"?code="_s + code);
        QVERIFY(page);
        QCOMPARE(page->message(), u"تم استرجاع الجلسة بنجاح"_s);
        QVERIFY(!currentSnackBar(app.get()));
        app->router().go(u"/faq"_s);
        // Waits past the one-second pause, so a move that was still pending would show up; success
        // means the full 1.8 s go by.
        QVERIFY(!waitFor([&] { return app->router().current().path == u"/"_s; }, 1800));
        QCOMPARE(app->router().current().path, u"/faq"_s);
    }
};

// Checks where locations end and what they show once router, pages and session work together. Most
// tests build their own window, after the session has been brought to the state the row asks for.
// The account is shared, and its random username serves the profile lookups.
class RoutePagesTest : public QObject {
    Q_OBJECT

    test::BackendHarness::User user;
    QString username;
    QString userId;

    // Changes the session only as far as needed: an existing one is reused when a row wants to be
    // signed in, which saves a sign-in for each row.
    void signedIn(bool in) {
        if (in && !auth().currentSession())
            SIGN_IN_AS(user);
        if (!in)
            test::signOutLocally();
    }

private Q_SLOTS:
    void initTestCase() {
        if (!test::sessionBackendReady())
            QFAIL("no backend fixture");
        // Kept in a member because the lookup rows refer to this name, which is known only at run
        // time.
        username = uniqueName(u"huda_"_s);
        user = test::createNamedUser(u"routes"_s, u"هدى"_s, username);
        QVERIFY(user.valid());
        userId = user.id;
    }

    void cleanupTestCase() {
        if (test::sessionBackendReady())
            test::signOutLocally();
    }

    // What each location ends on and shows, with and without a session.
    void pages_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("in");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("banner");
        // The path column differs from the location where a redirect is expected, and the banner
        // column tells whether the page must sit inside a ConnectivityBanner.
        QTest::newRow("out /") << u"/"_s << false << u"/login"_s << u"halvio::LoginPage"_s << true;
        QTest::newRow("out /login")
            << u"/login"_s << false << u"/login"_s << u"halvio::LoginPage"_s << true;
        QTest::newRow("out /signup")
            << u"/signup"_s << false << u"/signup"_s << u"halvio::RegisterWizardPage"_s << true;
        QTest::newRow("out /forgot-password")
            << u"/forgot-password"_s << false << u"/forgot-password"_s
            << u"halvio::ForgotPasswordPage"_s << true;
        QTest::newRow("out /reset")
            << u"/reset"_s << false << u"/reset"_s << u"halvio::ResetHandler"_s << false;
        QTest::newRow("out /space/s1")
            << u"/space/s1"_s << false << u"/login"_s << u"halvio::LoginPage"_s << true;
        QTest::newRow("in /") << u"/"_s << true << u"/"_s << u"halvio::HomePage"_s << true;
        QTest::newRow("in /login")
            << u"/login"_s << true << u"/"_s << u"halvio::HomePage"_s << true;
        QTest::newRow("in /signup")
            << u"/signup"_s << true << u"/"_s << u"halvio::HomePage"_s << true;
        // Signed in, an unknown location keeps its path but shows the home page.
        QTest::newRow("in unknown")
            << u"/a/b/c"_s << true << u"/a/b/c"_s << u"halvio::HomePage"_s << true;
        // A reserved word still opens the profile page, which then decides by itself that there is
        // no such user.
        QTest::newRow("in /space (reserved)")
            << u"/space"_s << true << u"/space"_s << u"halvio::ProfileRoutePage"_s << false;
        QTest::newRow("in blank community")
            << u"/community/%20%20"_s << true << u"/community/%20%20"_s << u"halvio::MessagePage"_s
            << false;
    }
    void pages() {
        QFETCH(QString, location);
        QFETCH(bool, in);
        QFETCH(QString, path);
        QFETCH(QString, page);
        QFETCH(bool, banner);
        signedIn(in);
        // Created after the session is settled, so the window starts in the state under test.
        MyApp app;
        app.resize(1000, 700);
        app.show();
        app.router().go(location);
        // Both sides are decoded first, so "/community/%20%20" compares equal whether the router
        // keeps the encoded or the plain form.
        QCOMPARE(QUrl::fromPercentEncoding(app.router().current().path.toUtf8()),
                 QUrl::fromPercentEncoding(path.toUtf8()));
        // The temporary Latin-1 text lives until the end of this statement, which covers the whole
        // search.
        QWidget* shown = pageOfClass(app, page.toLatin1().constData());
        QVERIFY2(shown, qPrintable(page));
        QCOMPARE(insideBanner(shown), banner);
    }

    void blankCommunityShowsItsText() {
        signedIn(true);
        MyApp app;
        app.show();
        app.router().go(u"/community/%20%20"_s);
        QVERIFY(test::findByText(&app, u"المجتمع غير موجود"_s));
    }

    // "/:username" looks the name up exactly; reserved words never reach the backend.
    void profileLookup_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("in");
        QTest::addColumn<bool>("found");
        // An empty name stands for the test account's own username, and "UPPER" for that name in
        // capitals; profileLookup() puts in the real text.
        QTest::newRow("own name") << QString() << true << true;
        QTest::newRow("other case") << u"UPPER"_s << true << false;
        QTest::newRow("unknown") << u"nobody_here_42"_s << true << false;
        QTest::newRow("reserved") << u"post"_s << true << false;
        // Profiles are closed to readers without a session.
        QTest::newRow("signed out") << QString() << false << false;
    }
    void profileLookup() {
        QFETCH(QString, name);
        QFETCH(bool, in);
        QFETCH(bool, found);
        if (name.isEmpty())
            name = username;
        else if (name == u"UPPER"_s)
            name = username.toUpper();
        signedIn(in);
        ProfileRoutePage page(name, halvio::test::processRoot().homeApi(),
                              [](const QString& id, const QString& shown) {
                                  // The page receives a function that opens a profile for the id
                                  // and name it found, so the lookup does not depend on how a
                                  // profile page is built.
                                  halvio::AppServices& root = halvio::test::processRoot();
                                  return halvio::ProfilePage::open(
                                      root.held(root.profileServices()), id, shown);
                              });
        const bool reserved = name == u"post"_s;
        // Checked before the event loop runs again: a reserved name is finished straight from the
        // constructor, while other names must still be waiting for an answer.
        QCOMPARE(page.finished(), reserved); // reserved: decided at once
        QVERIFY(waitFor([&] { return page.finished(); }, 10000));
        // The id is empty exactly when nothing was found, and the child widget checked last must
        // agree with it.
        QCOMPARE(page.userId().isEmpty(), !found);
        if (found)
            QCOMPARE(page.userId(), userId);
        QVERIFY(page.findChild<QWidget*>(found ? u"profile"_s : u"userNotFound"_s));
    }

    // The window signed in, in both modes and two corner styles.
    void signedInScreenshots() {
        signedIn(true);
        // Mode and style are global, so they are set before the window is built and put back at
        // the end for later tests.
        themeModeNotifier().set(ThemeMode::Light);
        uiStyleNotifier().set(u"default"_s);
        MyApp app;
        app.resize(1280, 720);
        app.show();
        app.router().go(u"/"_s);
        QVERIFY(pageOfClass(app, "halvio::HomePage"));
        for (const QString& style : {u"default"_s, u"rounded"_s}) {
            uiStyleNotifier().set(style);
            for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
                themeModeNotifier().set(mode);
                // Gives the window time to restyle and repaint before it is captured.
                QTest::qWait(300);
                // Four files result, one for each pair of style and mode, such as
                // "app_home_dark_rounded".
                const QString name =
                    u"app_home_"_s + (mode == ThemeMode::Dark ? u"dark_"_s : u"light_"_s) + style;
                QVERIFY(!test::saveScreenshot(&app, name).isEmpty());
            }
        }
        themeModeNotifier().set(ThemeMode::Light);
        uiStyleNotifier().set(u"default"_s);
    }
};

HALVIO_CORE_TEST(AuthListenerTest)
HALVIO_CORE_TEST(ResetHandlerTest)
HALVIO_CORE_TEST(RoutePagesTest)
#include "session_test.moc"
