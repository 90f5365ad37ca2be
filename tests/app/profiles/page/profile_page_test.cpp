// The profile screen against the local backend: what another reader may see of a profile, the
// visit record and the owner's counters.
#include "app/accounts/accounts_api.h"
#include "app/core/app_config.h"
#include "app/core/app_theme.h"
#include "app/core/supabase_service.h"
#include "app/profiles/profiles_api.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"

#include <QApplication>
#include <QJsonArray>
#include <QStandardPaths>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

namespace halvio {

class ProfilePageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void privateFieldsFollowTheOwnersSwitches_data();
    void privateFieldsFollowTheOwnersSwitches();
    void visitsAreCountedForTheOwnerOnly();
    void visitAcrossABlockIsRefused();

private:
    BackendHarness harness;
    bool hasBackend = false;

    BackendHarness::User makeUser(const QString& tag);
    void signInAs(const BackendHarness::User& user);
    QJsonArray adminRows(const QString& pathAndQuery) {
        return harness.adminRest("GET", u"/rest/v1/"_s + pathAndQuery).toArray();
    }
};

void ProfilePageTest::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    PreferenceStore::instance().clear();
    SecureStore::useInMemoryBackend();
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
    hasBackend = harness.valid();
    if (!hasBackend)
        return;
    BackendSettings settings;
    settings.url = harness.backend().url;
    settings.anonKey = harness.backend().anonKey;
    settings.local = true;
    QVERIFY(await(SupabaseService::initializeClient(settings)).ok());
    SupabaseService::instance();
}

BackendHarness::User ProfilePageTest::makeUser(const QString& tag) {
    QJsonObject metadata;
    metadata.insert(u"name"_s, QString(u"مستخدم "_s + tag));
    return harness.createUser(tag, metadata);
}

void ProfilePageTest::signInAs(const BackendHarness::User& user) {
    const auto out = await(AccountsApi::instance().signIn(user.email, user.password));
    QVERIFY2(out.ok(), qPrintable(out.describe()));
    QCOMPARE(SupabaseService::instance().getCurrentUserId().value_or(QString()), user.id);
}

void ProfilePageTest::privateFieldsFollowTheOwnersSwitches_data() {
    QTest::addColumn<bool>("showEmail");
    QTest::addColumn<bool>("showBirthDate");
    QTest::newRow("both hidden") << false << false;
    QTest::newRow("e-mail shown") << true << false;
    QTest::newRow("birth date shown") << false << true;
}

void ProfilePageTest::privateFieldsFollowTheOwnersSwitches() {
    if (!hasBackend)
        QSKIP("no backend");
    QFETCH(bool, showEmail);
    QFETCH(bool, showBirthDate);
    const auto owner = makeUser(u"private-owner"_s), reader = makeUser(u"private-reader"_s);
    QVERIFY(owner.valid() && reader.valid());
    harness.adminRest(
        "PATCH", u"/rest/v1/profiles?id=eq."_s + owner.id,
        QJsonObject{{u"birth_date"_s, u"1990-04-05"_s}, {u"show_birth_date"_s, showBirthDate}});
    harness.adminRest("POST", u"/rest/v1/user_settings"_s,
                      QJsonObject{{u"user_id"_s, owner.id}, {u"show_email"_s, showEmail}});

    // The table itself never hands the reader a hidden field.
    SignedInClient raw(harness, reader);
    QVERIFY2(raw.ok(), qPrintable(raw.error()));
    HALVIO_AWAIT_OK(row, raw->from(u"profiles"_s)
                             .select(u"email,birth_date"_s)
                             .eq(u"id"_s, owner.id)
                             .single()
                             .execute());
    const QJsonObject rawRow = row.value->data.toObject();
    QVERIFY(rawRow.value(u"email"_s).isNull());
    QCOMPARE(rawRow.value(u"birth_date"_s).isNull(), !showBirthDate);

    signInAs(reader);
    HALVIO_AWAIT_OK(seen, ProfilesApi::instance().fetchProfile(owner.id));
    QVERIFY(seen.value->has_value());
    const UserProfile& profile = **seen.value;
    QCOMPARE(profile.email, showEmail ? owner.email : QString());
    QCOMPARE(profile.birthDate.has_value(), showBirthDate);
    if (showBirthDate)
        QCOMPARE(*profile.birthDate, QDate(1990, 4, 5));

    // The owner reads both whatever the switches say.
    signInAs(owner);
    HALVIO_AWAIT_OK(own, ProfilesApi::instance().fetchProfile(owner.id));
    QVERIFY(own.value->has_value());
    QCOMPARE((**own.value).email, owner.email);
    QCOMPARE((**own.value).birthDate, std::optional<QDate>(QDate(1990, 4, 5)));
}

void ProfilePageTest::visitsAreCountedForTheOwnerOnly() {
    if (!hasBackend)
        QSKIP("no backend");
    const auto owner = makeUser(u"visited"_s), first = makeUser(u"visitor-a"_s),
               second = makeUser(u"visitor-b"_s);
    QVERIFY(owner.valid() && first.valid() && second.valid());
    ProfilesApi& api = ProfilesApi::instance();

    signInAs(first);
    // Opened twice in a row and once the own profile: one visit.
    QVERIFY(await(api.recordProfileVisit(owner.id)).ok());
    QVERIFY(await(api.recordProfileVisit(owner.id)).ok());
    QVERIFY(await(api.recordProfileVisit(first.id)).ok());
    QCOMPARE(adminRows(u"profile_visits?profile_owner_id=eq."_s + owner.id).size(), 1);
    QVERIFY(adminRows(u"profile_visits?profile_owner_id=eq."_s + first.id).isEmpty());
    const QJsonObject visit =
        adminRows(u"profile_visits?profile_owner_id=eq."_s + owner.id).first().toObject();
    QCOMPARE(visit.value(u"visitor_id"_s).toString(), first.id);
    // A visitor neither reads the counters nor the rows.
    HALVIO_AWAIT_OK(foreign, api.getProfileVisitorStats(owner.id));
    QCOMPARE(*foreign.value, ProfileVisitorStats{});
    SignedInClient visitor(harness, second);
    QVERIFY2(visitor.ok(), qPrintable(visitor.error()));
    const supabase::RpcArguments args =
        supabase::RpcArguments().add(u"p_profile_owner_id"_s, owner.id);
    const auto refused = await(visitor->rpc(u"get_profile_visitor_stats"_s, args).execute());
    QCOMPARE(refused.kind, decltype(refused)::Kind::BackendError);
    QVERIFY(await(visitor->rpc(u"record_profile_visit"_s, args).execute()).ok());
    HALVIO_AWAIT_OK(rows, visitor->from(u"profile_visits"_s).select(u"id"_s).execute());
    QCOMPARE(rows.value->data.toArray().size(), 0);

    signInAs(owner);
    HALVIO_AWAIT_OK(stats, api.getProfileVisitorStats(owner.id));
    QCOMPARE(stats.value->totalVisitors, 2);
    QCOMPARE(stats.value->totalVisits, 2);
    QCOMPARE(stats.value->todayVisitors, 2);
    QCOMPARE(stats.value->weekVisitors, 2);
}

void ProfilePageTest::visitAcrossABlockIsRefused() {
    if (!hasBackend)
        QSKIP("no backend");
    const auto owner = makeUser(u"blocking-owner"_s), visitor = makeUser(u"blocked-visitor"_s);
    QVERIFY(owner.valid() && visitor.valid());
    harness.adminRest("POST", u"/rest/v1/blocks"_s,
                      QJsonObject{{u"user_id"_s, owner.id}, {u"blocked_user_id"_s, visitor.id}});
    signInAs(visitor);
    QVERIFY(await(ProfilesApi::instance().recordProfileVisit(owner.id)).ok());
    SignedInClient raw(harness, visitor);
    QVERIFY2(raw.ok(), qPrintable(raw.error()));
    const auto refused =
        await(raw->rpc(u"record_profile_visit"_s,
                       supabase::RpcArguments().add(u"p_profile_owner_id"_s, owner.id))
                  .execute());
    QCOMPARE(refused.kind, decltype(refused)::Kind::BackendError);
    QVERIFY(adminRows(u"profile_visits?profile_owner_id=eq."_s + owner.id).isEmpty());
}

} // namespace halvio

QTEST_MAIN(halvio::ProfilePageTest)
#include "profile_page_test.moc"
