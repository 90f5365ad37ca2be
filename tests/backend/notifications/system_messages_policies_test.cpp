// System messages against halvio-backend through REST, each case with users of its own: only
// administrators send, fan out and delete, a targeted message is read only by its user and
// administrators, a user writes only their own read rows, and every new account finds its
// welcome message. An announcement reaches every one of 1,200 seeded accounts (run alone).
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
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

// Qt Test runs each private slot as one case. The cases act through a signed-in client and then
// confirm the stored state, either as another user or through the harness's adminRest call.
class SystemMessagesPoliciesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void onlyAdministratorsSendAndDelete();
    void targetedMessagesStayWithTheirUser();
    void readRowsAreOwn();
    void welcomeAtSignUp();
    void announcementReachesEveryAccount();

private:
    BackendHarness harness;
    // Declared after harness because the pool is built from it: members are constructed in
    // declaration order and destroyed in reverse, so swapping the two lines would hand the pool a
    // harness that is not constructed yet.
    halvio::test::SignedInPool users{harness, u"system-messages"_s};

    void makeAdministrator(const QString& user);
    // The default target is a JSON null, which is how announcementReachesEveryAccount addresses
    // everyone.
    halvio::test::Outcome<halvio::supabase::PostgrestResponse>
    send(SignedInClient& who, const QString& title, const QJsonValue& target = {});
    QJsonArray messagesSeenBy(SignedInClient& who, const QString& id);
};

void SystemMessagesPoliciesTest::initTestCase() {
    // Selected here, before a case takes an account from the pool: Qt Test runs initTestCase first
    // and runs none of the cases when it fails.
    halvio::SecureStore::useInMemoryBackend();
    QVERIFY2(harness.valid(), "the backend fixture did not start");
}

// Sets is_admin through adminRest, not through the user's own client. QVERIFY returns only from
// this helper, so a failed patch marks the case as failed while the calling slot runs on to its
// next check.
void SystemMessagesPoliciesTest::makeAdministrator(const QString& user) {
    QVERIFY(!harness
                 .adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + user,
                            QJsonObject{{u"is_admin"_s, true}})
                 .isNull());
}

halvio::test::Outcome<halvio::supabase::PostgrestResponse>
SystemMessagesPoliciesTest::send(SignedInClient& who, const QString& title,
                                 const QJsonValue& target) {
    halvio::supabase::RpcArguments args;
    args.add(u"p_title"_s, title);
    args.add(u"p_content"_s, u"نص الرسالة"_s);
    args.add(u"p_type"_s, u"announcement"_s);
    args.add(u"p_target_user_id"_s, target);
    return await(who->rpc(u"send_system_message"_s, args).execute());
}

// Asks for one message by id in the name of who, so the size is 1 when the backend's rules let
// that user read it and 0 when they do not. A failed request gives an empty array as well.
QJsonArray SystemMessagesPoliciesTest::messagesSeenBy(SignedInClient& who, const QString& id) {
    const auto out =
        await(who->from(u"system_messages"_s).select(u"id"_s).eq(u"id"_s, id).execute());
    return out.ok() ? out.value->data.toArray() : QJsonArray();
}

void SystemMessagesPoliciesTest::onlyAdministratorsSendAndDelete() {
    auto admin = users.take();
    auto plain = users.take();
    QVERIFY(admin->ok() && plain->ok());
    makeAdministrator(admin->userId());

    // An ordinary user: no procedure, no direct write.
    QVERIFY(!send(*plain, u"مزيف"_s).ok());
    const auto direct =
        await((*plain)
                  ->from(u"system_messages"_s)
                  .insert(QJsonObject{{u"title"_s, u"مزيف"_s}, {u"content"_s, u"مزيف"_s}})
                  .execute());
    QVERIFY(!direct.ok());
    // Neither refusal above may have left a row. The search covers the whole table by title, so
    // this title must stay reserved for messages that are expected to fail.
    QVERIFY(
        harness.adminRest("GET", u"/rest/v1/system_messages?title=eq.مزيف"_s).toArray().isEmpty());

    const QString title = u"إعلان "_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Aimed at the ordinary user so that exactly one notification is due, and so that this user
    // can read the message and serve as witness for the deletions below.
    const auto sent = send(*admin, title, plain->userId());
    QVERIFY2(sent.ok(), qPrintable(sent.describe()));
    const QString id = sent.value->data.toObject().value(u"id"_s).toString();
    QVERIFY(!id.isEmpty());
    // Its notification: no sender, the message as reference, the text shortened.
    const QJsonArray told =
        harness.adminRest("GET", u"/rest/v1/notifications?type=eq.system_message&ref_id=eq."_s + id)
            .toArray();
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().toObject().value(u"receiver_id"_s).toString(), plain->userId());
    // Qt reports a missing key as undefined, for which isNull() is false, so this passes only when
    // the column is in the row and holds null.
    QVERIFY(told.first().toObject().value(u"sender_id"_s).isNull());

    // Nobody but an administrator deletes, directly or through the procedure.
    halvio::supabase::RpcArguments which;
    which.add(u"p_id"_s, id);
    QVERIFY(!await((*plain)->rpc(u"delete_system_message"_s, which).execute()).ok());
    (void)await((*plain)->from(u"system_messages"_s).remove().eq(u"id"_s, id).execute());
    // A delete under row-level rules may succeed while matching no row, so the outcome of the
    // direct attempt is ignored and the message still being there is what counts.
    QCOMPARE(messagesSeenBy(*plain, id).size(), 1);
    const auto removed = await((*admin)->rpc(u"delete_system_message"_s, which).execute());
    QVERIFY2(removed.ok(), qPrintable(removed.describe()));
    QCOMPARE(removed.value->data.toBool(), true);
    QCOMPARE(messagesSeenBy(*plain, id).size(), 0);
}

void SystemMessagesPoliciesTest::targetedMessagesStayWithTheirUser() {
    auto admin = users.take();
    auto target = users.take();
    auto other = users.take();
    QVERIFY(admin->ok() && target->ok() && other->ok());
    makeAdministrator(admin->userId());
    const auto sent = send(*admin, u"لك وحدك"_s, target->userId());
    QVERIFY(sent.ok());
    const QString id = sent.value->data.toObject().value(u"id"_s).toString();
    // The same id is asked for by three users: the target and the administrator get one row, the
    // third account none. The first two results also show that the message exists, so the last
    // empty answer is not due to a wrong id.
    QCOMPARE(messagesSeenBy(*target, id).size(), 1);
    QCOMPARE(messagesSeenBy(*admin, id).size(), 1);
    QCOMPARE(messagesSeenBy(*other, id).size(), 0);
    // A target without an account is refused, not stored for nobody.
    QVERIFY(!send(*admin, u"لا أحد"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)).ok());
}

void SystemMessagesPoliciesTest::readRowsAreOwn() {
    auto admin = users.take();
    auto reader = users.take();
    auto other = users.take();
    QVERIFY(admin->ok() && reader->ok() && other->ok());
    makeAdministrator(admin->userId());
    // Despite its name, forAll goes to the reader alone; forOther is the message the reader has no
    // right to read.
    const auto forAll = send(*admin, u"لك"_s, reader->userId());
    const auto forOther = send(*admin, u"لغيرك"_s, other->userId());
    QVERIFY(forAll.ok() && forOther.ok());
    const QString all = forAll.value->data.toObject().value(u"id"_s).toString();
    const QString others = forOther.value->data.toObject().value(u"id"_s).toString();
    // The signed-in user and the user named in the row are separate parameters, so a call can
    // claim a row for somebody else. The outcome is returned and not checked here, because both
    // success and refusal are expected.
    auto mark = [&](SignedInClient& who, const QString& message, const QString& user) {
        return await(who->from(u"system_message_reads"_s)
                         .insert(QJsonObject{{u"message_id"_s, message}, {u"user_id"_s, user}})
                         .execute())
            .ok();
    };
    QVERIFY(mark(*reader, all, reader->userId()));
    // Another's read row, and a read row of a message one may not read.
    QVERIFY(!mark(*reader, all, other->userId()));
    QVERIFY(!mark(*reader, others, reader->userId()));
    const QJsonArray rows =
        harness.adminRest("GET", u"/rest/v1/system_message_reads?message_id=eq."_s + all).toArray();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().toObject().value(u"user_id"_s).toString(), reader->userId());
    // The other user does not see the reader's row.
    const auto seen = await((*other)->from(u"system_message_reads"_s).select(u"*"_s).execute());
    // The request itself must succeed: the rule shows as an empty list, not as an error. It has no
    // filter, and works because the other account has no read row of its own.
    QVERIFY(seen.ok());
    QVERIFY(seen.value->data.toArray().isEmpty());
}

void SystemMessagesPoliciesTest::welcomeAtSignUp() {
    auto fresh = users.take();
    QVERIFY(fresh->ok());
    // Filters on the type but not on the user, so that the backend's visibility rule alone has to
    // keep out the welcome messages of other accounts.
    const auto out = await((*fresh)
                               ->from(u"system_messages"_s)
                               .select(u"type,title,target_user_id,sender_name"_s)
                               .eq(u"type"_s, u"welcome"_s)
                               .execute());
    QVERIFY(out.ok());
    const QJsonArray rows = out.value->data.toArray();
    // Its own welcome only, not the other accounts'.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().toObject().value(u"target_user_id"_s).toString(), fresh->userId());
    QCOMPARE(rows.first().toObject().value(u"title"_s).toString(), u"مرحباً بك في هالفيو!"_s);
}

void SystemMessagesPoliciesTest::announcementReachesEveryAccount() {
    // A message for every user leaves a notification row with every account of the backend,
    // those of the other test programs running beside this one too, which count their users'
    // rows: it runs only when asked for, alone.
    if (qEnvironmentVariableIsEmpty("HALVIO_TEST_BROADCAST"))
        QSKIP("writes to every account; run alone with HALVIO_TEST_BROADCAST=1");
    auto admin = users.take();
    QVERIFY(admin->ok());
    makeAdministrator(admin->userId());
    QStringList names;
    for (int i = 0; i < 1200; ++i)
        names << u"seeded"_s;
    const QJsonArray seeded =
        harness
            .adminRest("POST", u"/rest/v1/rpc/fixture_seed_users"_s,
                       QJsonObject{{u"p_tag"_s, u"announce"_s},
                                   {u"p_names"_s, QJsonArray::fromStringList(names)}})
            .toArray();
    QCOMPARE(seeded.size(), 1200);
    const auto sent = send(*admin, u"للجميع بلا حد"_s);
    QVERIFY2(sent.ok(), qPrintable(sent.describe()));
    const QString id = sent.value->data.toObject().value(u"id"_s).toString();
    // Receivers are collected in a set and looked up, not counted, since the announcement also
    // goes to accounts that were not seeded here. All rows come from one request, so a cap on
    // returned rows below the number of receivers would make the lookups fail.
    QSet<QString> told;
    for (const QJsonValue& row :
         harness
             .adminRest(
                 "GET",
                 u"/rest/v1/notifications?select=receiver_id&type=eq.system_message&ref_id=eq."_s +
                     id)
             .toArray())
        told.insert(row.toObject().value(u"receiver_id"_s).toString());
    for (const QJsonValue& user : seeded)
        QVERIFY(told.contains(user.toObject().value(u"id"_s).toString()));
}

HALVIO_REGISTER_TEST(SystemMessagesPoliciesTest)
#include "system_messages_policies_test.moc"
