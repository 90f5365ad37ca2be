// Medal requests, granted medals and verification requests against halvio-backend through
// REST, each case with users of its own: a user asks only for themselves, once at a time, and
// reads only their own requests; only administrators read all and decide; an approval is the
// only way into user_medals; the verification columns change only through
// request_verification, which decides on the server's counts.
#include "platform/store/secure_store.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_registry.h"

#include <QJsonArray>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

// Works on a running backend from two sides: clients signed in as ordinary or administrator users
// make the requests under test, while harness.adminRest prepares rows and reads back what was
// really stored. Each case takes new users from the pool, so cases do not see each other's
// requests or counts. The private helpers wrap the steps the cases share: asking for a medal,
// deciding on it and fetching a stored row. After a refusal the cases often look at the stored row
// as well, since a client's error alone does not prove that nothing changed.
class AwardsPoliciesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void requestsAreOwnAndOneAtATime_data();
    void requestsAreOwnAndOneAtATime();
    void onlyAdministratorsReadAllAndDecide();
    void approvalGrantsAndRejectionAllowsAnother();
    void verificationColumnsAreTheServers_data();
    void verificationColumnsAreTheServers();
    void verificationRequests();
    void levelCountsInOneCall();

private:
    BackendHarness harness;
    // Built from the harness, so it must stay declared after it: members are constructed in this
    // order and destroyed in reverse.
    halvio::test::SignedInPool users{harness, u"awards-rules"_s};

    void makeAdministrator(const QString& user);
    void setProfile(const QString& user, const QJsonObject& values);
    QJsonObject profileOf(const QString& user);
    halvio::test::Outcome<halvio::supabase::PostgrestResponse> ask(SignedInClient& who,
                                                                   const QJsonObject& row);
    // Returns the id of the new request, or 0 when it was refused, so callers test for an id above
    // 0.
    qint64 askFor(SignedInClient& who, int medal);
    halvio::test::Outcome<halvio::supabase::PostgrestResponse>
    decide(SignedInClient& who, const QString& procedure, qint64 id, const QJsonValue& reason = {});
    QJsonObject requestRow(qint64 id);
};

void AwardsPoliciesTest::initTestCase() {
    // Comes before the first client is taken from the pool, so that sessions stay in memory.
    halvio::SecureStore::useInMemoryBackend();
    // When initTestCase fails, Qt Test runs none of the cases, so they need not check the fixture
    // again.
    QVERIFY2(harness.valid(), "the backend fixture did not start");
}

void AwardsPoliciesTest::makeAdministrator(const QString& user) {
    setProfile(user, {{u"is_admin"_s, true}});
}

void AwardsPoliciesTest::setProfile(const QString& user, const QJsonObject& values) {
    // A failing QVERIFY returns only from this helper. The calling case is marked as failed but
    // carries on, so later failures may follow from this one.
    QVERIFY(!harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + user, values).isNull());
}

QJsonObject AwardsPoliciesTest::profileOf(const QString& user) {
    const QJsonArray rows =
        harness.adminRest("GET", u"/rest/v1/profiles?id=eq."_s + user).toArray();
    // With no row found the result is an empty object, whose values are undefined and not null.
    // The isNull checks in the cases therefore fail on a missing row instead of passing.
    return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
}

halvio::test::Outcome<halvio::supabase::PostgrestResponse>
AwardsPoliciesTest::ask(SignedInClient& who, const QJsonObject& row) {
    // The select makes the insert return the stored row, which is where askFor finds the id.
    return await(who->from(u"medal_requests"_s).insert(row).select(u"*"_s).execute());
}

qint64 AwardsPoliciesTest::askFor(SignedInClient& who, int medal) {
    const auto out = ask(who, {{u"user_id"_s, who.userId()}, {u"medal_id"_s, medal}});
    if (!out.ok())
        return 0;
    const QJsonArray rows = out.value->data.toArray();
    // JSON numbers are read as doubles, which hold whole numbers exactly up to 2^53, far more than
    // these ids need.
    return rows.isEmpty() ? 0 : qint64(rows.first().toObject().value(u"id"_s).toDouble());
}

halvio::test::Outcome<halvio::supabase::PostgrestResponse>
AwardsPoliciesTest::decide(SignedInClient& who, const QString& procedure, qint64 id,
                           const QJsonValue& reason) {
    halvio::supabase::RpcArguments args;
    args.add(u"p_request_id"_s, id);
    // PostgREST picks a function by the names of its arguments. An extra p_reason on an approval
    // would match no function, and a case expecting a refusal would then pass for the wrong
    // reason.
    if (procedure == u"reject_medal_request"_s)
        args.add(u"p_reason"_s, reason);
    return await(who->rpc(procedure, args).execute());
}

QJsonObject AwardsPoliciesTest::requestRow(qint64 id) {
    // Read through the harness and not through a client, so the result does not depend on which
    // rows a user may see.
    const QJsonArray rows =
        harness.adminRest("GET", u"/rest/v1/medal_requests?id=eq."_s + QString::number(id))
            .toArray();
    return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
}

// Each row is refused whole; the column that makes it wrong is named by the case.
void AwardsPoliciesTest::requestsAreOwnAndOneAtATime_data() {
    // Each kind stands for one change that the test makes to an otherwise good request.
    QTest::addColumn<QString>("kind");
    QTest::newRow("for another user") << u"other"_s;
    QTest::newRow("a decided status") << u"approved"_s;
    QTest::newRow("a second pending") << u"second"_s;
    QTest::newRow("manager medal") << u"manager"_s;
    QTest::newRow("no such medal") << u"nine"_s;
    QTest::newRow("notes too long") << u"notes"_s;
    QTest::newRow("a decision time") << u"decided"_s;
}

void AwardsPoliciesTest::requestsAreOwnAndOneAtATime() {
    QFETCH(QString, kind);
    auto a = users.take();
    auto b = users.take();
    QVERIFY(a->ok() && b->ok());
    // Leaves a request for medal 1 pending, which the "second" kind then runs into.
    QVERIFY(askFor(*a, 1) > 0);
    // Acceptable as it stands: another case has one user ask for medals 1 and 2 side by side. Only
    // the change made below can therefore cause the refusal.
    QJsonObject row{{u"user_id"_s, a->userId()}, {u"medal_id"_s, 2}};
    if (kind == u"other"_s)
        row[u"user_id"_s] = b->userId();
    else if (kind == u"approved"_s)
        row[u"status"_s] = u"approved"_s;
    else if (kind == u"second"_s)
        row[u"medal_id"_s] = 1;
    else if (kind == u"manager"_s)
        row[u"medal_id"_s] = 7;
    else if (kind == u"nine"_s)
        row[u"medal_id"_s] = 9;
    else if (kind == u"notes"_s)
        row[u"notes"_s] = QString(501, u'x');
    else if (kind == u"decided"_s)
        row[u"decided_at"_s] = u"2026-01-01T00:00:00Z"_s;
    QVERIFY(!ask(*a, row).ok());
    const QJsonArray stored = harness
                                  .adminRest("GET", u"/rest/v1/medal_requests?user_id=in.("_s +
                                                        a->userId() + u","_s + b->userId() + u")"_s)
                                  .toArray();
    // Counts the requests of both users, so a row stored in the other user's name would show up
    // too. The one left is the first request for medal 1.
    QCOMPARE(stored.size(), 1);
    // The server sets the status and the time, whatever a client sends.
    QCOMPARE(stored.first().toObject().value(u"status"_s).toString(), u"pending"_s);
    QVERIFY(!stored.first().toObject().value(u"requested_at"_s).toString().isEmpty());
}

void AwardsPoliciesTest::onlyAdministratorsReadAllAndDecide() {
    auto a = users.take();
    auto b = users.take();
    auto m = users.take();
    QVERIFY(a->ok() && b->ok() && m->ok());
    // The flag is set after m has signed in, and no new sign-in follows, so the rights have to
    // come from the profile row.
    makeAdministrator(m->userId());
    const qint64 id = askFor(*a, 3);
    QVERIFY(id > 0);
    // Asks without a filter on purpose: the server itself has to narrow the list to the user's own
    // rows.
    const auto own = await((*a)->from(u"medal_requests"_s).select(u"id"_s).execute());
    QVERIFY(own.ok());
    QCOMPARE(own.value->data.toArray().size(), 1);
    const auto other = await(
        (*b)->from(u"medal_requests"_s).select(u"id"_s).eq(u"user_id"_s, a->userId()).execute());
    // Rows a user may not see are left out without an error, so the call succeeds with an empty
    // list.
    QVERIFY(other.ok());
    QCOMPARE(other.value->data.toArray().size(), 0);
    const auto all =
        await((*m)->from(u"medal_requests"_s)
                  .select(u"id,profiles!medal_requests_user_id_fkey(name),medals(name)"_s)
                  .eq(u"user_id"_s, a->userId())
                  .execute());
    // The select names the foreign key to profiles because a request refers to users twice, as the
    // one who asked and as the one who decided.
    QVERIFY2(all.ok(), qPrintable(all.describe()));
    QCOMPARE(all.value->data.toArray().size(), 1);
    // Medal 3 is the bronze one. Its name comes from the joined medals row, so the join is checked
    // as well.
    QCOMPARE(all.value->data.toArray().first()[u"medals"_s][u"name"_s].toString(),
             u"الميدالية البرونزية"_s);
    // Neither the requester nor a bystander decides, nor changes the row directly.
    QVERIFY(!decide(*a, u"approve_medal_request"_s, id).ok());
    QVERIFY(!decide(*b, u"reject_medal_request"_s, id).ok());
    (void)await((*a)->from(u"medal_requests"_s)
                    .update({{u"status"_s, u"approved"_s}})
                    .eq(u"id"_s, id)
                    .execute());
    // The outcome of the direct update is ignored, because an update that reaches no permitted row
    // can still report success. Only the stored status tells whether it had an effect.
    QCOMPARE(requestRow(id).value(u"status"_s).toString(), u"pending"_s);
    // Nor writes a medal of their own.
    QVERIFY(!await((*a)->from(u"user_medals"_s)
                       .insert(QJsonObject{{u"user_id"_s, a->userId()}, {u"medal_id"_s, 3}})
                       .execute())
                 .ok());
    // Checks the table itself too, since an insert could report an error and yet leave a medal
    // behind.
    QVERIFY(harness.adminRest("GET", u"/rest/v1/user_medals?user_id=eq."_s + a->userId())
                .toArray()
                .isEmpty());
}

void AwardsPoliciesTest::approvalGrantsAndRejectionAllowsAnother() {
    auto a = users.take();
    auto b = users.take();
    auto m = users.take();
    QVERIFY(a->ok() && b->ok() && m->ok());
    makeAdministrator(m->userId());
    const qint64 gold = askFor(*a, 1);
    // The limit of one pending request applies to each medal by itself, so the same user can wait
    // for two different ones.
    const qint64 silver = askFor(*a, 2);
    QVERIFY(gold > 0 && silver > 0);
    HALVIO_AWAIT_OK(approved,
                    (*m)->rpc(u"approve_medal_request"_s,
                              halvio::supabase::RpcArguments().add(u"p_request_id"_s, gold))
                        .execute());
    const QJsonObject decided = requestRow(gold);
    QCOMPARE(decided.value(u"status"_s).toString(), u"approved"_s);
    // The call sends only the request id, so the server has to fill in the decider from the
    // session.
    QCOMPARE(decided.value(u"decided_by"_s).toString(), m->userId());
    // A second decision on a decided row is refused.
    QVERIFY(!decide(*m, u"approve_medal_request"_s, gold).ok());
    // Refusing both calls means a decision can be neither repeated nor turned round.
    QVERIFY(!decide(*m, u"reject_medal_request"_s, gold).ok());
    // Another signed-in user sees the medal.
    const auto seen = await(
        (*b)->from(u"user_medals"_s).select(u"medal_id"_s).eq(u"user_id"_s, a->userId()).execute());
    QVERIFY(seen.ok());
    // Exactly one medal: the approved request has added its own, and the one for silver, still
    // pending, has added nothing.
    QCOMPARE(seen.value->data.toArray().size(), 1);
    QCOMPARE(seen.value->data.toArray().first()[u"medal_id"_s].toInt(), 1);

    // A reason is trimmed; too long a reason is refused and the row stays pending.
    QVERIFY(!decide(*m, u"reject_medal_request"_s, silver, QString(501, u'x')).ok());
    // The row has to be untouched after the refusal, because the next call rejects the same
    // request with a reason that fits.
    QCOMPARE(requestRow(silver).value(u"status"_s).toString(), u"pending"_s);
    QVERIFY(decide(*m, u"reject_medal_request"_s, silver, u"  ينقصه التفاعل  "_s).ok());
    QCOMPARE(requestRow(silver).value(u"reason"_s).toString(), u"ينقصه التفاعل"_s);
    QCOMPARE(requestRow(silver).value(u"status"_s).toString(), u"rejected"_s);
    // A rejected request no longer counts as pending, so the same medal can be asked for again and
    // gets a row of its own.
    const qint64 again = askFor(*a, 2);
    QVERIFY(again > 0);
    // A reason of spaces only is empty once trimmed, and is stored as null instead of an empty
    // text.
    QVERIFY(decide(*m, u"reject_medal_request"_s, again, u"   "_s).ok());
    QVERIFY(requestRow(again).value(u"reason"_s).isNull());
}

void AwardsPoliciesTest::verificationColumnsAreTheServers_data() {
    QTest::addColumn<QJsonObject>("write");
    QTest::newRow("is_verified") << QJsonObject{{u"is_verified"_s, true}};
    QTest::newRow("is_gold_verified") << QJsonObject{{u"is_gold_verified"_s, true}};
    QTest::newRow("status approved") << QJsonObject{{u"verification_status"_s, u"approved"_s}};
    QTest::newRow("status pending") << QJsonObject{{u"verification_status"_s, u"pending"_s}};
    // Writes two columns at once; the test goes through the keys, so both must keep their old
    // values.
    QTest::newRow("gold pending") << QJsonObject{
        {u"gold_verification_status"_s, u"pending"_s},
        {u"gold_verification_requested_at"_s, u"2026-01-01T00:00:00Z"_s}};
    // 20000 is above the 10000 followers that verificationRequests shows to be enough for blue. A
    // user who could write this column could qualify at will.
    QTest::newRow("followers_count") << QJsonObject{{u"followers_count"_s, 20000}};
}

void AwardsPoliciesTest::verificationColumnsAreTheServers() {
    QFETCH(QJsonObject, write);
    auto a = users.take();
    QVERIFY(a->ok());
    const QJsonObject before = profileOf(a->userId());
    (void)await((*a)->from(u"profiles"_s).update(write).eq(u"id"_s, a->userId()).execute());
    // The update's own outcome is ignored. Comparing the row before and after holds whether the
    // server refuses the write or accepts it and keeps the old values.
    const QJsonObject after = profileOf(a->userId());
    for (auto it = write.begin(); it != write.end(); ++it)
        QCOMPARE(after.value(it.key()), before.value(it.key()));
}

void AwardsPoliciesTest::verificationRequests() {
    auto a = users.take();
    QVERIFY(a->ok());
    // Bound to user a, which is why the request by b at the end is written out in full.
    const auto askKind = [&](const QString& kind) {
        return await((*a)->rpc(u"request_verification"_s,
                               halvio::supabase::RpcArguments().add(u"p_kind"_s, kind))
                         .execute());
    };
    // One follower short. 9999 is refused here and 10000 accepted below, so the limit itself is
    // enough.
    setProfile(a->userId(), {{u"followers_count"_s, 9999}});
    QVERIFY(!askKind(u"blue"_s).ok());
    // The refused request must leave no trace in the status. An undefined value would not count as
    // null, so the profile has to be found as well.
    QVERIFY(profileOf(a->userId()).value(u"verification_status"_s).isNull());
    QVERIFY(!askKind(u"purple"_s).ok());
    setProfile(a->userId(), {{u"followers_count"_s, 10000}});
    const auto blue = askKind(u"blue"_s);
    QVERIFY2(blue.ok(), qPrintable(blue.describe()));
    // The procedure returns the new status itself, so a client can show it without reading the
    // profile again.
    QCOMPARE(blue.value->data[u"verification_status"_s].toString(), u"pending"_s);
    QVERIFY(!profileOf(a->userId()).value(u"verification_requested_at"_s).toString().isEmpty());
    // The first request is still pending, so a second of the same kind is refused.
    QVERIFY(!askKind(u"blue"_s).ok());
    // Blue and gold are tracked apart: a pending blue request does not stand in the way of a gold
    // one.
    QVERIFY(askKind(u"gold"_s).ok());
    QVERIFY(!askKind(u"gold"_s).ok());
    // A reviewer's answer: verified accounts ask for nothing more of that kind.
    setProfile(a->userId(), {{u"is_verified"_s, true}, {u"verification_status"_s, u"approved"_s}});
    QVERIFY(!askKind(u"blue"_s).ok());
    // A refused request lets the user ask again.
    auto b = users.take();
    QVERIFY(b->ok());
    // Only the gold status is set for b, not a follower count, and the request below is still
    // expected to pass.
    setProfile(b->userId(), {{u"gold_verification_status"_s, u"rejected"_s}});
    QVERIFY(await((*b)->rpc(u"request_verification"_s,
                            halvio::supabase::RpcArguments().add(u"p_kind"_s, u"gold"_s))
                      .execute())
                .ok());
}

void AwardsPoliciesTest::levelCountsInOneCall() {
    auto a = users.take();
    QVERIFY(a->ok());
    // The three totals, 12 followers, 5 posts and 300 views, all differ, so an answer with two of
    // them swapped cannot pass.
    setProfile(a->userId(), {{u"followers_count"_s, 12}});
    for (int i = 0; i < 5; ++i) {
        const QJsonArray rows =
            harness
                .adminRest("POST", u"/rest/v1/posts"_s,
                           // For followers only (so the owner reads the counts): other
                           // tests' feed readers would add views to the newest public posts.
                           QJsonObject{{u"user_id"_s, a->userId()},
                                       {u"content"_s, u"نص"_s},
                                       {u"posts_privacy"_s, u"followers"_s}})
                .toArray();
        // Stops the case before first() is called, which must not be done on an empty array.
        QCOMPARE(rows.size(), 1);
        const QString id = rows.first()[u"id"_s].toString();
        QVERIFY(!harness
                     .adminRest("PATCH", u"/rest/v1/posts?id=eq."_s + id,
                                QJsonObject{{u"views_count"_s, 60}})
                     .isNull());
    }
    HALVIO_AWAIT_OK(out, (*a)->rpc(u"get_user_level_stats"_s, halvio::supabase::RpcArguments().add(
                                                                  u"p_user_id"_s, a->userId()))
                             .execute());
    const QJsonObject counts = out.value->data.toObject();
    QCOMPARE(counts.value(u"followers"_s).toInt(), 12);
    QCOMPARE(counts.value(u"posts"_s).toInt(), 5);
    // Views are added up over the user's posts: 5 posts of 60 views each make 300.
    QCOMPARE(counts.value(u"views"_s).toInt(), 300);
}

// Adds the class to the shared test registry instead of defining a main function here.
HALVIO_REGISTER_TEST(AwardsPoliciesTest)
#include "awards_policies_test.moc"
