// Saved accounts against the protected store: a store that does not answer is never taken for
// an empty list, and a refresh that outlived its session leaves the saved account usable.
#include "app/accounts/accounts_api.h"
#include "app/core/supabase_service.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/session.h"
#include "platform/supabase/supabase_client.h"
#include "tests/app/core/backend_session.h"
#include "tests/app/core/core_tests.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace halvio::test {

namespace {

AccountsApi& savedService() {
    return AccountsApi::instance();
}

QJsonObject savedRecord(const QString& id) {
    QJsonArray records;
    auto read = [](QJsonArray& into) -> QCoro::Task<> {
        const SecureRead r = co_await SecureStore::instance().readEntry(u"linked_accounts"_s);
        into = QJsonDocument::fromJson(r.value.toUtf8()).array();
    };
    awaitTask(read(records));
    for (const QJsonValue& v : std::as_const(records)) {
        if (v.toObject().value(u"id"_s).toString() == id)
            return v.toObject();
    }
    return {};
}

void forgetSaved() {
    awaitTask(
        []() -> QCoro::Task<> { co_await SecureStore::instance().remove(u"linked_accounts"_s); }());
    savedService().linkedAccounts().set({});
}

// QKeychain's "the user refused or cancelled the unlock".
constexpr int unlockRefused = 3;

} // namespace

class SavedAccountsStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (!sessionBackendReady())
            QSKIP("no backend fixture");
    }
    void cleanup() {
        SecureStore::simulateKeychainError(0);
        signOutLocally();
        forgetSaved();
    }

    // The unlock is refused while B is saved and granted again before the write: the list
    // read from the refused store must not replace A's saved account.
    void unreadableStoreKeepsTheOthers() {
        forgetSaved();
        const QString emailA = uniqueEmail(u"saved-a"_s);
        const QString emailB = uniqueEmail(u"saved-b"_s);
        const QString a = createConfirmedUser(emailA, u"عادل"_s, QString());
        const QString b = createConfirmedUser(emailB, u"بشرى"_s, QString());
        QVERIFY(signInAs(emailA));
        QVERIFY(awaitTask(savedService().saveCurrentUserAsLinkedAccount()));
        QVERIFY(!savedRecord(a).isEmpty());
        QVERIFY(awaitTask(savedService().logoutAndAddNewAccount()));
        QVERIFY(signInAs(emailB));
        savedService().clearProfileCache();

        SecureStore::simulateKeychainError(unlockRefused);
        bool done = false;
        QCoro::connect(savedService().saveCurrentUserAsLinkedAccount(), this, [&] { done = true; });
        SecureStore::simulateKeychainError(0);
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
        QVERIFY(!savedRecord(a).isEmpty());

        // Read while refused: nothing is shown, and nothing is lost.
        SecureStore::simulateKeychainError(unlockRefused);
        QList<LinkedAccount> shown{*LinkedAccount::fromMap(QJsonObject{{u"id"_s, u"x"_s}})};
        auto list = [](QList<LinkedAccount>& into) -> QCoro::Task<> {
            into = co_await savedService().getLinkedAccounts();
        };
        QVERIFY(awaitTask(list(shown)));
        QVERIFY(shown.isEmpty());
        SecureStore::simulateKeychainError(0);
        QVERIFY(!savedRecord(a).isEmpty());
        QVERIFY(awaitTask(savedService().saveCurrentUserAsLinkedAccount()));
        QVERIFY(!savedRecord(a).isEmpty() && !savedRecord(b).isEmpty());
    }

    // A refresh of A's saved token finished after A was put aside: the server retired that
    // token, so the saved account must hold the fresh one to be returned to.
    void outlivedRefreshKeepsTheSavedAccountUsable() {
        forgetSaved();
        const QString emailA = uniqueEmail(u"outlived-a"_s);
        const QString emailB = uniqueEmail(u"outlived-b"_s);
        const QString a = createConfirmedUser(emailA, u"علا"_s, QString());
        createConfirmedUser(emailB, u"بهاء"_s, QString());
        QVERIFY(signInAs(emailA));
        QVERIFY(awaitTask(savedService().saveCurrentUserAsLinkedAccount()));
        QVERIFY(awaitTask(savedService().logoutAndAddNewAccount()));
        const QString oldRefresh = savedRecord(a).value(u"refresh_token"_s).toString();
        QVERIFY(!oldRefresh.isEmpty());

        const QJsonObject answer = adminCall("POST", u"/auth/v1/token?grant_type=refresh_token"_s,
                                             QJsonObject{{u"refresh_token"_s, oldRefresh}})
                                       .toObject();
        const auto fresh =
            supabase::Session::fromResponse(answer, QDateTime::currentSecsSinceEpoch());
        QVERIFY2(fresh, QJsonDocument(answer).toJson().constData());
        Q_EMIT SupabaseService::instance().client().auth().refreshOutlivedSession(oldRefresh, *fresh);
        QTRY_COMPARE_WITH_TIMEOUT(savedRecord(a).value(u"refresh_token"_s).toString(),
                                  fresh->refreshToken, 10000);

        QVERIFY(signInAs(emailB));
        QString error;
        QVERIFY2(awaitTask(savedService().switchToAccount(a), &error), qPrintable(error));
        QCOMPARE(SupabaseService::instance().client().auth().currentSession()->user.id, a);
    }
};

HALVIO_CORE_TEST(SavedAccountsStoreTest)

} // namespace halvio::test

#include "saved_accounts_store_test.moc"
