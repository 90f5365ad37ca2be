// Saved accounts against the protected store: a store that does not answer is never taken for
// an empty list, and a refresh that outlived its session leaves the saved account usable.
#include "app/accounts/accounts_api.h"
#include "app/core/supabase_service.h"
#include "app/home/my_app.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/session.h"
#include "platform/supabase/supabase_client.h"
#include "tests/app/core/backend_session.h"
#include "tests/app/core/core_tests.h"
#include "tests/support/await_outcome.h"
#include "tests/support/signed_in_client.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace halvio::test {

namespace {

// The program shell's: its steps save the account at sign-in and keep saved tokens fresh.
MyApp* shell = nullptr;

AccountsApi& savedService() {
    return shell->accounts();
}

QJsonObject savedRecord(const QString& id) {
    const auto read = await(SecureStore::instance().readEntry(u"linked_accounts"_s));
    const QJsonArray records =
        read.ok() ? QJsonDocument::fromJson(read.value->value.toUtf8()).array() : QJsonArray();
    for (const QJsonValue& v : std::as_const(records)) {
        if (v.toObject().value(u"id"_s).toString() == id)
            return v.toObject();
    }
    return {};
}

void forgetSaved() {
    await(SecureStore::instance().remove(u"linked_accounts"_s));
    savedService().linkedAccounts().set({});
}

// The user refused the unlock.
constexpr auto unlockRefused = KeychainSystem::Error::AccessDeniedByUser;

} // namespace

class SavedAccountsStoreTest : public QObject {
    Q_OBJECT
    std::unique_ptr<MyApp> m_shell;
private Q_SLOTS:
    void initTestCase() {
        if (!sessionBackendReady())
            QFAIL("no backend fixture");
        m_shell = std::make_unique<MyApp>();
        shell = m_shell.get();
    }
    void cleanupTestCase() {
        shell = nullptr;
        m_shell.reset();
    }
    void cleanup() {
        SecureStore::simulateKeychainError(KeychainSystem::Error::None);
        signOutLocally();
        forgetSaved();
    }

    // The unlock is refused while B is saved and granted again before the write: the list
    // read from the refused store must not replace A's saved account.
    void unreadableStoreKeepsTheOthers() {
        forgetSaved();
        const auto userA = createNamedUser(u"saved-a"_s, u"عادل"_s);
        const auto userB = createNamedUser(u"saved-b"_s, u"بشرى"_s);
        QVERIFY(userA.valid() && userB.valid());
        const QString a = userA.id;
        const QString b = userB.id;
        HALVIO_SIGN_IN(SupabaseService::instance().client(), userA);
        HALVIO_AWAIT_OK(savedA, savedService().saveCurrentUserAsLinkedAccount());
        QVERIFY(!savedRecord(a).isEmpty());
        HALVIO_AWAIT_OK(putAside, savedService().logoutAndAddNewAccount());
        HALVIO_SIGN_IN(SupabaseService::instance().client(), userB);
        savedService().clearProfileCache();

        SecureStore::simulateKeychainError(unlockRefused);
        const auto refusedSave = start(savedService().saveCurrentUserAsLinkedAccount());
        SecureStore::simulateKeychainError(KeychainSystem::Error::None);
        QVERIFY(refusedSave->wait());
        QVERIFY(!savedRecord(a).isEmpty());

        // Read while refused: nothing is shown, and nothing is lost.
        SecureStore::simulateKeychainError(unlockRefused);
        HALVIO_AWAIT_OK(listed, savedService().getLinkedAccounts());
        QVERIFY(listed.value->isEmpty());
        SecureStore::simulateKeychainError(KeychainSystem::Error::None);
        QVERIFY(!savedRecord(a).isEmpty());
        HALVIO_AWAIT_OK(savedB, savedService().saveCurrentUserAsLinkedAccount());
        QVERIFY(!savedRecord(a).isEmpty() && !savedRecord(b).isEmpty());
    }

    // A refresh of A's saved token finished after A was put aside: the server retired that
    // token, so the saved account must hold the fresh one to be returned to.
    void outlivedRefreshKeepsTheSavedAccountUsable() {
        forgetSaved();
        const auto userA = createNamedUser(u"outlived-a"_s, u"علا"_s);
        const auto userB = createNamedUser(u"outlived-b"_s, u"بهاء"_s);
        QVERIFY(userA.valid() && userB.valid());
        const QString a = userA.id;
        HALVIO_SIGN_IN(SupabaseService::instance().client(), userA);
        HALVIO_AWAIT_OK(savedA, savedService().saveCurrentUserAsLinkedAccount());
        HALVIO_AWAIT_OK(putAside, savedService().logoutAndAddNewAccount());
        const QString oldRefresh = savedRecord(a).value(u"refresh_token"_s).toString();
        QVERIFY(!oldRefresh.isEmpty());

        const QJsonObject answer =
            sessionHarness()
                .adminRest("POST", u"/auth/v1/token?grant_type=refresh_token"_s,
                           QJsonObject{{u"refresh_token"_s, oldRefresh}})
                .toObject();
        const auto fresh =
            supabase::Session::fromResponse(answer, QDateTime::currentSecsSinceEpoch());
        QVERIFY2(fresh, QJsonDocument(answer).toJson().constData());
        Q_EMIT SupabaseService::instance().client().auth().refreshOutlivedSession(oldRefresh,
                                                                                  *fresh);
        QTRY_COMPARE_WITH_TIMEOUT(savedRecord(a).value(u"refresh_token"_s).toString(),
                                  fresh->refreshToken, 10000);

        HALVIO_SIGN_IN(SupabaseService::instance().client(), userB);
        // The call holds the id by reference: a late end is waited out.
        const auto switched = awaitLocal(savedService().switchToAccount(a));
        QVERIFY2(switched.ok(), qPrintable(switched.describe()));
        QCOMPARE(SupabaseService::instance().client().auth().currentSession()->user.id, a);
    }
};

HALVIO_CORE_TEST(SavedAccountsStoreTest)

} // namespace halvio::test

#include "saved_accounts_store_test.moc"
