// Row-level rules of linked_apps and app_settings against halvio-backend: every signed-in user
// reads linked apps, only the official account changes them, nobody but the service role
// changes the settings (so nobody can name themselves the official account), the anonymous
// role reads neither, and a user cannot make their own profile an administrator.
#include "platform/store/secure_store.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::supabase::BackendError;
using halvio::supabase::PostgrestResponse;
using halvio::supabase::SupabaseClient;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::waitFor;

namespace {

// Own users and clients come from the shared harness.
} // namespace

// Each operation runs as a plain signed-in user, as the official account or as a client that never
// signs in, and the outcome is judged mainly by reading the rows back through the harness's admin
// call. initTestCase points the stored official_user_id at a fresh account and cleanupTestCase
// writes the earlier value back, so the suite changes a backend-wide setting while it runs. init
// renews one linked app before every data row, and seededId ties the cases to it. The data table
// holds the matrix of actors and operations; two further tests cover the profile flag and a
// setting that moves.
class MenuPoliciesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void linkedAppsAndSettings_data();
    void linkedAppsAndSettings();
    void ownAdministratorFlagStaysOff();
    void administratorCheckFollowsTheSetting();

private:
    BackendHarness harness;
    // Declared after harness, so they are destroyed before it. actor() dereferences them
    // unchecked, which is why initTestCase must fail when a sign-in gives no client.
    std::unique_ptr<SupabaseClient> user, official, anon;
    QString userId, officialId, tag;
    // Kept as the raw JSON value, so the restore writes back the same type that was read.
    QJsonValue previousOfficial;
    qint64 seededId = 0;

    QJsonValue admin(const QByteArray& method, const QString& path, const QJsonValue& body = {});
    SupabaseClient& actor(const QString& name);
    QJsonObject seeded();
    QString officialSetting();
    // The delete filters match on "policy-" plus the tag. A linked app named without this helper
    // would survive the cleanup.
    QString appName(const QString& suffix) const { return u"policy-"_s + tag + u"-"_s + suffix; }
};

QJsonValue MenuPoliciesTest::admin(const QByteArray& method, const QString& path,
                                   const QJsonValue& body) {
    return harness.adminRest(method, path, body);
}

// Any name other than "official" or "user" falls through to the anonymous client, so a misspelt
// actor would run with the fewest rights.
SupabaseClient& MenuPoliciesTest::actor(const QString& name) {
    return name == u"official"_s ? *official : name == u"user"_s ? *user : *anon;
}

// An empty object means the row is gone, which the delete case uses as its proof.
QJsonObject MenuPoliciesTest::seeded() {
    const QJsonArray rows =
        admin("GET", u"/rest/v1/linked_apps?id=eq."_s + QString::number(seededId)).toArray();
    return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
}

QString MenuPoliciesTest::officialSetting() {
    const QJsonArray rows =
        admin("GET", u"/rest/v1/app_settings?key=eq.official_user_id"_s).toArray();
    return rows.isEmpty() ? QString() : rows.first().toObject().value(u"value"_s).toString();
}

void MenuPoliciesTest::initTestCase() {
    // Switch the store before the first client is made, and keep this order.
    halvio::SecureStore::useInMemoryBackend();
    QVERIFY2(harness.valid(), "the backend fixture did not start");
    // Id128 prints 32 hex digits without braces or hyphens, so the first ten go into a URL filter
    // unescaped and keep the rows of separate runs apart.
    tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
    const auto userAccount = harness.createUser(u"menu-user"_s);
    const auto officialAccount = harness.createUser(u"menu-official"_s);
    userId = userAccount.id;
    officialId = officialAccount.id;
    QVERIFY(!userId.isEmpty() && !officialId.isEmpty());

    // The old value has to be read before the PATCH below overwrites it, as cleanupTestCase has no
    // other source for it.
    const QJsonArray settings =
        admin("GET", u"/rest/v1/app_settings?key=eq.official_user_id"_s).toArray();
    // A PATCH changes only rows that exist, so without this row the official account could not be
    // set at all.
    QVERIFY2(!settings.isEmpty(), "the official account setting is missing");
    previousOfficial = settings.first().toObject().value(u"value"_s);
    admin("PATCH", u"/rest/v1/app_settings?key=eq.official_user_id"_s,
          QJsonObject{{u"value"_s, officialId}});
    // The PATCH result is dropped, so reading the setting back is what shows that it took effect.
    QCOMPARE(officialSetting(), officialId);

    user = harness.signedInClient(userAccount);
    official = harness.signedInClient(officialAccount);
    anon = harness.makeClient();
    QVERIFY(user && official);
}

void MenuPoliciesTest::cleanupTestCase() {
    if (!harness.valid())
        return;
    admin("PATCH", u"/rest/v1/app_settings?key=eq.official_user_id"_s,
          QJsonObject{{u"value"_s, previousOfficial}});
    // PostgREST takes * as the wildcard of like, which avoids an escaped percent sign:
    // policy-0123456789* matches policy-0123456789-seed and policy-0123456789-new.
    admin("DELETE", u"/rest/v1/linked_apps?app_name=like.policy-"_s + tag + u"*"_s);
}

// Every case starts from one linked app of this run with a known name.
void MenuPoliciesTest::init() {
    // Also clears the "new" row that the official account's insert case leaves behind.
    admin("DELETE", u"/rest/v1/linked_apps?app_name=like.policy-"_s + tag + u"*"_s);
    const QJsonArray rows = admin("POST", u"/rest/v1/linked_apps"_s,
                                  QJsonObject{{u"app_name"_s, appName(u"seed"_s)},
                                              {u"store_link"_s, u"https://example.com/app"_s}})
                                .toArray();
    QVERIFY(!rows.isEmpty());
    // JSON numbers arrive as doubles, exact up to 2^53. A missing or non-numeric id turns into 0
    // and is caught by the next check.
    seededId = qint64(rows.first().toObject().value(u"id"_s).toDouble());
    QVERIFY(seededId > 0);
}

void MenuPoliciesTest::linkedAppsAndSettings_data() {
    QTest::addColumn<QString>("actor");     // user, official, anon
    QTest::addColumn<QString>("operation"); // read, insert, update, delete, settings-*
    QTest::addColumn<bool>("allowed");

    // Three actors times seven operations give 21 rows.
    for (const QString& who : {u"user"_s, u"official"_s, u"anon"_s}) {
        // This local bool hides the client member of the same name inside the loop.
        const bool official = who == u"official"_s;
        const bool signedIn = who != u"anon"_s;
        const QByteArray w = who.toUtf8();
        QTest::newRow(QByteArray(w + " reads linked apps").constData())
            << who << u"read"_s << signedIn;
        QTest::newRow(QByteArray(w + " adds a linked app").constData())
            << who << u"insert"_s << official;
        QTest::newRow(QByteArray(w + " renames a linked app").constData())
            << who << u"update"_s << official;
        QTest::newRow(QByteArray(w + " removes a linked app").constData())
            << who << u"delete"_s << official;
        QTest::newRow(QByteArray(w + " reads the official id").constData())
            << who << u"settings-read"_s << signedIn;
        // Not even the official account changes settings through the client interface.
        QTest::newRow(QByteArray(w + " names itself official").constData())
            << who << u"settings-update"_s << false;
        QTest::newRow(QByteArray(w + " adds a setting").constData())
            << who << u"settings-insert"_s << false;
    }
}

void MenuPoliciesTest::linkedAppsAndSettings() {
    QFETCH(QString, actor);
    QFETCH(QString, operation);
    QFETCH(bool, allowed);
    // QFETCH declares a local named actor that hides the method, hence the explicit this.
    SupabaseClient& client = this->actor(actor);
    const QString selfId = actor == u"official"_s ? officialId : userId;

    if (operation == u"read") {
        const auto o = await(client.from(u"linked_apps"_s)
                                 .select(u"id, app_name"_s)
                                 .eq(u"id"_s, seededId)
                                 .execute());
        QVERIFY(!o.timedOut());
        // A refused call and an empty answer both count as not seeing the row.
        const bool sawRow = o.ok() && o.valueOr().data.toArray().size() == 1;
        QCOMPARE(sawRow, allowed);
    } else if (operation == u"insert") {
        const auto o = await(client.from(u"linked_apps"_s)
                                 .insert(QJsonObject{{u"app_name"_s, appName(u"new"_s)}})
                                 .execute());
        QVERIFY(!o.timedOut());
        const QJsonArray rows =
            admin("GET", u"/rest/v1/linked_apps?app_name=eq."_s + appName(u"new"_s)).toArray();
        QCOMPARE(rows.size() == 1, allowed);
        // A forbidden insert must fail with an error as well as leave no row. The update and
        // delete cases check only the row, since row-level security can let such a call succeed
        // with nothing matched.
        QCOMPARE(!o.ok(), !allowed);
    } else if (operation == u"update") {
        const auto o = await(client.from(u"linked_apps"_s)
                                 .update({{u"deep_link"_s, u"javascript:alert(1)"_s}})
                                 .eq(u"id"_s, seededId)
                                 .execute());
        QVERIFY(!o.timedOut());
        // The seed sets no deep_link, so a string here can only come from this update.
        QCOMPARE(seeded().value(u"deep_link"_s).isString(), allowed);
    } else if (operation == u"delete") {
        const auto o =
            await(client.from(u"linked_apps"_s).remove().eq(u"id"_s, seededId).execute());
        QVERIFY(!o.timedOut());
        QCOMPARE(seeded().isEmpty(), allowed);
    } else if (operation == u"settings-read") {
        const auto o = await(client.from(u"app_settings"_s)
                                 .select(u"value"_s)
                                 .eq(u"key"_s, u"official_user_id"_s)
                                 .execute());
        QVERIFY(!o.timedOut());
        const QJsonArray rows = o.valueOr().data.toArray();
        // The value is compared too, so a row with some other id does not count as reading the
        // setting.
        const bool sawValue = o.ok() && rows.size() == 1 &&
                              rows.first().toObject().value(u"value"_s).toString() == officialId;
        QCOMPARE(sawValue, allowed);
    } else if (operation == u"settings-update") {
        // The value sent must differ from the stored one, or a successful write would go
        // unnoticed. The official account therefore sends userId, and the other two actors send it
        // as their selfId.
        const auto o = await(client.from(u"app_settings"_s)
                                 .update({{u"value"_s, selfId == officialId ? userId : selfId}})
                                 .eq(u"key"_s, u"official_user_id"_s)
                                 .execute());
        QVERIFY(!o.timedOut());
        QCOMPARE(officialSetting() == officialId, !allowed);
    } else if (operation == u"settings-insert") {
        const auto o = await(
            client.from(u"app_settings"_s)
                .insert(QJsonObject{{u"key"_s, QString(u"policy-"_s + tag)}, {u"value"_s, selfId}})
                .execute());
        QVERIFY(!o.timedOut());
        const QJsonArray rows =
            admin("GET", u"/rest/v1/app_settings?key=eq.policy-"_s + tag).toArray();
        QCOMPARE(rows.size() == 1, allowed);
        // No row of the table allows this operation, so an error is required without looking at
        // allowed.
        QVERIFY(!o.ok());
    }
}

// The other road to administration rights: the profile's own flag. Setting it from the client
// is undone by the backend, so the user still cannot change linked apps.
void MenuPoliciesTest::ownAdministratorFlagStaysOff() {
    // The outcome is ignored on purpose: the backend may refuse the call or accept it and reset
    // the flag. Only the stored row decides.
    await(user->from(u"profiles"_s).update({{u"is_admin"_s, true}}).eq(u"id"_s, userId).execute());
    const QJsonArray rows = admin("GET", u"/rest/v1/profiles?id=eq."_s + userId).toArray();
    QCOMPARE(rows.size(), 1);
    // The default of true makes a missing or null flag fail the comparison instead of passing as
    // false.
    QCOMPARE(rows.first().toObject().value(u"is_admin"_s).toBool(true), false);

    const auto o = await(user->from(u"linked_apps"_s)
                             .insert(QJsonObject{{u"app_name"_s, appName(u"flag"_s)}})
                             .execute());
    QVERIFY(!o.timedOut());
    QVERIFY(!o.ok());
}

// The administrator check reads the stored setting at each call: moving the official account
// to another user moves the right with it at once.
void MenuPoliciesTest::administratorCheckFollowsTheSetting() {
    // A failed call also reads as "not administrator", so each negative check is paired with a
    // positive one on the other account.
    auto isAdmin = [](SupabaseClient& client) {
        const auto o = await(client.rpc(u"is_administrator"_s).execute());
        return o.ok() && o.valueOr().data.toBool();
    };
    QVERIFY(isAdmin(*official));
    QVERIFY(!isAdmin(*user));

    admin("PATCH", u"/rest/v1/app_settings?key=eq.official_user_id"_s,
          QJsonObject{{u"value"_s, userId}});
    // Both clients keep the sessions they had before the change, so the right cannot depend on a
    // new sign-in.
    QVERIFY(isAdmin(*user));
    QVERIFY(!isAdmin(*official));
    const auto o = await(official->from(u"linked_apps"_s)
                             .update({{u"app_name"_s, appName(u"renamed"_s)}})
                             .eq(u"id"_s, seededId)
                             .execute());
    QVERIFY(!o.timedOut());
    // The former official account's update must have matched nothing, so the seed name is still
    // there.
    QCOMPARE(seeded().value(u"app_name"_s).toString(), appName(u"seed"_s));

    // init renews the linked app but not this setting, and the table cases compare against
    // officialId, so it has to be put back here.
    admin("PATCH", u"/rest/v1/app_settings?key=eq.official_user_id"_s,
          QJsonObject{{u"value"_s, officialId}});
    QVERIFY(isAdmin(*official));
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(MenuPoliciesTest)
#include "menu_policies_test.moc"
