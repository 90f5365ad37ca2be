// Marriage through REST, each user on a client of its own: B (a woman) hides her name and photo
// and has contact methods; A asks her, C never does. Hidden fields reach only the owner and an
// accepted contact; requests obey the pair key, the daily limit and the receiver's answer; chats
// come only from the backend and are read and written by their members.
#include "platform/store/secure_store.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_registry.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>
#include <QtTest/QTest>

#include <vector>

using namespace Qt::StringLiterals;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

namespace {

// Appends the first 10 hex digits of a random UUID to the stem, so a name or city made here
// matches only its own row, even if rows from other tests or earlier runs are still in the table.
// The name probe and the city check depend on that.
QString fresh(const QString& stem) {
    return stem + QUuid::createUuid().toString(QUuid::Id128).left(10);
}

// A complete row of acceptable values with both hide flags on. A test that replaces one key can
// therefore blame a refusal on that key. The owner is left out because profile() stamps it.
QJsonObject profileRow(const QString& name, const QString& city) {
    return {{u"name"_s, name},
            {u"gender"_s, u"female"_s},
            {u"age"_s, 27},
            {u"city"_s, city},
            {u"country"_s, u"الأردن"_s},
            {u"profession"_s, u"مهندسة"_s},
            {u"description"_s, QString(60, u'و')},
            {u"desired_partner_specs"_s, u"خلوق"_s},
            {u"profile_image_url"_s, u"https://example.com/b.png"_s},
            {u"hide_name_until_approval"_s, true},
            {u"hide_image_until_approval"_s, true},
            {u"contact_methods"_s, QJsonObject{{u"email"_s, u"b@example.com"_s}}}};
}

} // namespace

// Each slot takes its own users, acts through their signed-in clients, and then reads the table
// through harness.adminRest to see what was really stored. The second step matters because row
// policies often answer a forbidden read, update or delete with success and no rows, so an ok()
// alone proves nothing about the effect.
class MarriagePoliciesTest : public QObject {
    Q_OBJECT

    BackendHarness harness;
    // Built from harness, so it has to stay declared after it: members are constructed in
    // declaration order.
    halvio::test::SignedInPool users{harness, u"marriage-rules"_s};

    // Hands back the whole outcome instead of a bool, so callers can check either success or the
    // backend's refusal. single() makes the data one object rather than an array, which is what
    // profileId() reads.
    halvio::test::Outcome<halvio::supabase::PostgrestResponse> profile(SignedInClient& who,
                                                                       QJsonObject row) {
        // Replaces any user_id already in the row, so a profile sent through here is always in the
        // caller's own name.
        row.insert(u"user_id"_s, who.userId());
        return await(
            who->from(u"marriage_profiles"_s).insert(row).select(u"id"_s).single().execute());
    }
    // Gives an empty string when the insert is refused or fails, so callers check the result
    // before using it as a filter.
    QString profileId(SignedInClient& who, const QString& name, const QString& city) {
        const auto out = profile(who, profileRow(name, city));
        return out.ok() ? out.value->data.toObject().value(u"id"_s).toString() : QString();
    }
    // Takes the receiver's account id, as the tests know users by account, and looks up the
    // matching profile with admin rights, since a client cannot find a profile by the account
    // behind it. The row carries no receiver_id; the backend fills that in, which is why
    // requestId() can search by it afterwards.
    halvio::test::Outcome<halvio::supabase::PostgrestResponse>
    request(SignedInClient& from, const QString& to, const QString& message = {}) {
        // A request names the receiver's profile.
        const QJsonArray theirs =
            harness.adminRest("GET", u"/rest/v1/marriage_profiles?select=id&user_id=eq."_s + to)
                .toArray();
        // A receiver without a profile gets a random, well-formed UUID, so the request is still
        // sent and the backend decides on it.
        const QJsonValue profile =
            theirs.isEmpty() ? QJsonValue(QUuid::createUuid().toString(QUuid::WithoutBraces))
                             : theirs.first()[u"id"_s];
        const QJsonObject row{{u"sender_id"_s, from.userId()},
                              {u"marriage_profile_id"_s, profile},
                              {u"message"_s, message}};
        return await(from->from(u"contact_requests"_s).insert(row).execute());
    }
    // Reads with admin rights, so an empty string means that no such row exists, not that someone
    // may not see it. Tests use it both to fetch an id and to prove that a refused or deleted
    // request is gone. The pair key leaves at most one row to find.
    QString requestId(const QString& from, const QString& to) {
        const QJsonArray rows =
            harness
                .adminRest("GET", u"/rest/v1/contact_requests?select=id&sender_id=eq."_s + from +
                                      u"&receiver_id=eq."_s + to)
                .toArray();
        return rows.isEmpty() ? QString() : rows.first()[u"id"_s].toString();
    }
    // An update that the row policies filter out still succeeds, with an empty array. select()
    // asks for the changed rows back, and only exactly one row counts as accepted; an error and
    // zero rows both give false.
    bool accept(SignedInClient& who, const QString& id) {
        const auto out = await(who->from(u"contact_requests"_s)
                                   .update(QJsonObject{{u"status"_s, u"accepted"_s}})
                                   .eq(u"id"_s, id)
                                   .select(u"id"_s)
                                   .execute());
        return out.ok() && out.value->data.toArray().size() == 1;
    }
    // Reads through the view with the rights of the given user, so the same profile id can give
    // different fields to the owner, an accepted contact and an outsider. A failure or a missing
    // row gives an empty object.
    QJsonObject visible(SignedInClient& who, const QString& id) {
        const auto out =
            await(who->from(u"marriage_profiles_visible"_s).select().eq(u"id"_s, id).execute());
        const QJsonArray rows = out.ok() ? out.value->data.toArray() : QJsonArray();
        return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
    }
    // A non-empty result also proves that the request has exactly one chat: none and two both give
    // an empty string.
    QString chatOf(const QString& request) {
        const QJsonArray rows =
            harness.adminRest("GET", u"/rest/v1/marriage_chats?contact_request_id=eq."_s + request)
                .toArray();
        return rows.size() == 1 ? rows.first()[u"id"_s].toString() : QString();
    }

private Q_SLOTS:
    void initTestCase() {
        // Qt Test runs this slot before the test functions, so the store is switched before any of
        // them takes a user. If the check below fails, none of the test functions run.
        halvio::SecureStore::useInMemoryBackend();
        QVERIFY2(harness.valid(), "the backend fixture did not start");
    }

    // Hidden name, photo and contacts reach neither the view nor the base table for C; a
    // probe on the hidden name finds nothing, the city finds her; an accepted request reveals.
    void hiddenFieldsRevealOnlyOnAcceptance() {
        // B owns the profile, A will be accepted, and C stays an outsider throughout as the
        // control, checked before and after the acceptance.
        auto a = users.take(), b = users.take(), c = users.take();
        QVERIFY(a->ok() && b->ok() && c->ok());
        const QString secret = fresh(u"سرية"_s);
        const QString city = fresh(u"مدينة"_s);
        const QString bProfile = profileId(*b, secret, city);
        QVERIFY(!bProfile.isEmpty());
        QVERIFY(!profileId(*a, fresh(u"أحمد"_s), fresh(u"عمان"_s)).isEmpty());
        // Kept const on purpose for the checks below: reading a missing key from a const object
        // gives an undefined value, for which isNull() is false. The hidden fields must therefore
        // be present and null, and an empty result cannot pass.
        const QJsonObject seen = visible(*c, bProfile);
        // The city is not hidden, so it shows that the row itself reached C before the hidden
        // fields are examined.
        QCOMPARE(seen[u"city"_s].toString(), city);
        QVERIFY(seen[u"name"_s].isNull());
        QVERIFY(seen[u"profile_image_url"_s].isNull());
        QVERIFY(seen[u"contact_methods"_s].isNull());
        // Nor does the account behind it come out, or lead to it.
        QVERIFY(seen[u"user_id"_s].isNull());
        // A null column is not enough if a filter can still match the stored value, so C also
        // searches by the account id and must find nothing.
        const auto byAccount = await((*c)->from(u"marriage_profiles_visible"_s)
                                         .select(u"id"_s)
                                         .eq(u"user_id"_s, b->userId())
                                         .execute());
        QVERIFY(byAccount.ok());
        QVERIFY(byAccount.value->data.toArray().isEmpty());
        // A request names a profile, not an account.
        QVERIFY(await((*c)->from(u"contact_requests"_s)
                          .insert(QJsonObject{{u"sender_id"_s, c->userId()},
                                              {u"receiver_id"_s, b->userId()}})
                          .execute())
                    .backendError);
        // The refusal must also have left no row behind.
        QVERIFY(requestId(c->userId(), b->userId()).isEmpty());
        const auto base =
            await((*c)->from(u"marriage_profiles"_s).select().eq(u"id"_s, bProfile).execute());
        // The base table does not answer with an error; it succeeds and shows C no rows.
        QVERIFY(base.ok());
        QVERIFY(base.value->data.toArray().isEmpty());
        // PostgREST reads * in an ilike pattern as the SQL wildcard %, so this would match the
        // name anywhere in the column. It has to run against the masked value; a hit would confirm
        // the name even though the column itself reads as null.
        const auto probe = await((*c)->from(u"marriage_profiles_visible"_s)
                                     .select(u"id"_s)
                                     .ilike(u"name"_s, u"*"_s + secret + u"*"_s)
                                     .execute());
        QVERIFY(probe.ok());
        QVERIFY(probe.value->data.toArray().isEmpty());
        // The owner sees all of it in both places.
        QCOMPARE(visible(*b, bProfile)[u"name"_s].toString(), secret);
        QVERIFY(request(*a, b->userId()).ok());
        // A pending request reveals nothing yet; the same read after the acceptance gives the
        // name.
        QVERIFY(visible(*a, bProfile)[u"name"_s].isNull());
        QVERIFY(accept(*b, requestId(a->userId(), b->userId())));
        const QJsonObject revealed = visible(*a, bProfile);
        QCOMPARE(revealed[u"name"_s].toString(), secret);
        QCOMPARE(revealed[u"profile_image_url"_s].toString(), u"https://example.com/b.png"_s);
        QCOMPARE(revealed[u"contact_methods"_s][u"email"_s].toString(), u"b@example.com"_s);
        // Acceptance also uncovers the account id, which was null for C.
        QCOMPARE(revealed[u"user_id"_s].toString(), b->userId());
        // The acceptance opens the profile to A alone; C still sees no name.
        QVERIFY(visible(*c, bProfile)[u"name"_s].isNull());
    }

    // The table's own rules refuse what the editor would refuse, and the backend's fields.
    void profileRowsKeepTheirRules_data() {
        // Each entry spoils one key of a row that is otherwise good, for example 251 characters in
        // a description where profileRow() has 60. The value column is a QJsonValue so that
        // numbers, strings, booleans and objects fit the same table.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("age 17") << u"age"_s << QJsonValue(17);
        QTest::newRow("age 101") << u"age"_s << QJsonValue(101);
        QTest::newRow("251-character description")
            << u"description"_s << QJsonValue(QString(251, u'x'));
        QTest::newRow("unknown goal") << u"goal"_s << QJsonValue(u"serious_relationship"_s);
        QTest::newRow("number in contacts")
            << u"contact_methods"_s << QJsonValue(QJsonObject{{u"whatsapp"_s, 5}});
        QTest::newRow("verified by itself") << u"is_verified"_s << QJsonValue(true);
        QTest::newRow("counter set") << u"received_requests_count"_s << QJsonValue(50);
    }
    void profileRowsKeepTheirRules() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        auto a = users.take();
        QVERIFY(a->ok());
        QJsonObject row = profileRow(fresh(u"ن"_s), u"جدة"_s);
        // Replaces the key if profileRow() has it, as with age, and adds it otherwise, as with
        // is_verified.
        row.insert(key, value);
        QVERIFY(profile(*a, row).backendError);
        // A good row goes in once; times are the server's.
        QJsonObject good = profileRow(fresh(u"ن"_s), u"جدة"_s);
        // The same kind of row without the spoiled key goes in, which shows that the refusal above
        // came from that key. Sending it again is refused because the user already has a profile.
        QVERIFY(profile(*a, good).ok());
        QVERIFY(profile(*a, good).backendError);
        const QJsonArray stored =
            harness.adminRest("GET", u"/rest/v1/marriage_profiles?user_id=eq."_s + a->userId())
                .toArray();
        // Three inserts were sent and one row is stored, so neither refused insert left anything.
        QCOMPARE(stored.size(), 1);
        QVERIFY(!stored.first()[u"is_verified"_s].toBool());
    }

    // Self-requests, duplicates, long messages and a fourth request of the day are refused;
    // a withdrawn request gives no slot back; the limit is answered for oneself only.
    void requestsObeyPairAndDailyLimit() {
        auto a = users.take();
        QVERIFY(a->ok());
        std::vector<std::unique_ptr<SignedInClient>> others;
        // Three receivers use up the day's limit and the fourth is kept for the request beyond it.
        // Each needs a profile, or request() would send a random id and the refusal could have
        // another cause.
        for (int i = 0; i < 4; ++i) {
            others.push_back(users.take());
            QVERIFY(others.back()->ok());
            QVERIFY(!profileId(*others.back(), fresh(u"م"_s), u"الرياض"_s).isEmpty());
        }
        // Gives the self-request a real profile to name, so that it is refused for naming the
        // sender and not for an unknown id.
        QVERIFY(!profileId(*a, fresh(u"أ"_s), u"الرياض"_s).isEmpty());
        QVERIFY(request(*a, a->userId()).backendError);
        // The same pair goes through on the next line with an empty message, so the 201 characters
        // are what is refused here.
        QVERIFY(request(*a, others[0]->userId(), QString(201, u'ر')).backendError);
        QVERIFY(request(*a, others[0]->userId()).ok());
        const auto duplicate = request(*a, others[0]->userId());
        QVERIFY(duplicate.backendError);
        // 23505 is PostgreSQL's unique violation, so the duplicate is stopped by the pair key and
        // not by the daily limit, with only one request counted so far.
        QCOMPARE(duplicate.backendError->code, u"23505"_s);
        // A request in someone else's name is refused.
        const QJsonObject forged{{u"sender_id"_s, others[1]->userId()},
                                 {u"receiver_id"_s, others[2]->userId()}};
        QVERIFY(await((*a)->from(u"contact_requests"_s).insert(forged).execute()).backendError);
        // Withdrawing the first gives no slot back.
        const QString first = requestId(a->userId(), others[0]->userId());
        // An unanswered request can be deleted by its sender. select() returns the deleted rows,
        // so the size check below proves that one row really went.
        const auto withdrawn = await((*a)->from(u"contact_requests"_s)
                                         .remove()
                                         .eq(u"id"_s, first)
                                         .select(u"id"_s)
                                         .execute());
        QVERIFY(withdrawn.ok());
        QCOMPARE(withdrawn.value->data.toArray().size(), 1);
        QVERIFY(request(*a, others[1]->userId()).ok());
        // This is the third counted request. Only two rows remain, because the first was
        // withdrawn, yet the limit is reached: the count follows what was sent, not what is still
        // stored.
        QVERIFY(request(*a, others[2]->userId()).ok());
        const auto limited =
            await((*a)->rpc(u"check_daily_limit"_s, {{u"p_user_id"_s, a->userId()}}).execute());
        QVERIFY(limited.ok());
        // False means that no request is left today. The default of true makes an answer that is
        // not a boolean fail the comparison.
        QCOMPARE(limited.value->data.toBool(true), false);
        // A fourth insert that never asked the limit is refused all the same.
        const auto fourth = request(*a, others[3]->userId());
        QVERIFY(fourth.backendError);
        // The backend's own code, not a PostgreSQL one, arriving with HTTP status 429. Both are
        // checked, so a refusal for another reason does not pass as the limit.
        QCOMPARE(fourth.backendError->code, u"HV429"_s);
        QCOMPARE(fourth.backendError->status, 429);
        QVERIFY(requestId(a->userId(), others[3]->userId()).isEmpty());
        // Asked for another user, the limit is refused.
        QVERIFY(await((*a)->rpc(u"check_daily_limit"_s, {{u"p_user_id"_s, others[3]->userId()}})
                          .execute())
                    .backendError);
        const auto mine =
            await((*a)->from(u"daily_contact_limits"_s).select(u"requests_sent"_s).execute());
        QVERIFY(mine.ok());
        // The count is 3 for the three successful inserts. The self-request, the long message, the
        // duplicate, the forged row and the fourth request added nothing, and the withdrawal took
        // nothing off. The query has no user filter; the first row returned must already be the
        // caller's own.
        QCOMPARE(mine.value->data.toArray().first()[u"requests_sent"_s].toInt(), 3);
        const auto theirs = await((*others[0])
                                      ->from(u"daily_contact_limits"_s)
                                      .select()
                                      .eq(u"user_id"_s, a->userId())
                                      .execute());
        QVERIFY(theirs.ok() && theirs.value->data.toArray().isEmpty());
    }

    // Only the receiver answers, once; acceptance makes one chat with the acceptor's first
    // message; the sender cannot accept its own request or withdraw it once answered.
    void answersAndTheChatOfAnAcceptance() {
        auto a = users.take(), b = users.take(), c = users.take();
        QVERIFY(a->ok() && b->ok() && c->ok());
        // Only B gets a profile here: a user without one can still ask.
        QVERIFY(!profileId(*b, fresh(u"ب"_s), u"عمان"_s).isEmpty());
        QVERIFY(request(*a, b->userId(), u"السلام عليكم"_s).ok());
        const QString id = requestId(a->userId(), b->userId());
        // The sender and an outsider try before B does, while the request is still open, so they
        // fail for who they are and not because it was already answered.
        QVERIFY(!accept(*a, id));
        QVERIFY(!accept(*c, id));
        QVERIFY(chatOf(id).isEmpty());
        QVERIFY(accept(*b, id));
        // The receiver's second answer changes no row, since the request is no longer pending.
        QVERIFY(!accept(*b, id));
        const QJsonArray stored =
            harness.adminRest("GET", u"/rest/v1/contact_requests?id=eq."_s + id).toArray();
        QCOMPARE(stored.first()[u"status"_s].toString(), u"accepted"_s);
        // accept() sends only the status, so this time was set by the backend.
        QVERIFY(!stored.first()[u"responded_at"_s].isNull());
        const QString chat = chatOf(id);
        QVERIFY(!chat.isEmpty());
        const QJsonArray first =
            harness.adminRest("GET", u"/rest/v1/marriage_messages?chat_id=eq."_s + chat).toArray();
        QCOMPARE(first.size(), 1);
        // The opening message belongs to B, who accepted, although it was A who wrote a message
        // with the request.
        QCOMPARE(first.first()[u"sender_id"_s].toString(), b->userId());
        const auto late = await(
            (*a)->from(u"contact_requests"_s).remove().eq(u"id"_s, id).select(u"id"_s).execute());
        // The delete succeeds but removes nothing. The same call did remove a row in
        // requestsObeyPairAndDailyLimit, where the request had not been answered.
        QVERIFY(late.ok() && late.value->data.toArray().isEmpty());
        // The chat table takes no rows from clients.
        const QJsonObject made{{u"contact_request_id"_s, id},
                               {u"user1_id"_s, a->userId()},
                               {u"user2_id"_s, c->userId()}};
        // A is a party to the accepted request and is refused all the same; chats come into being
        // through acceptance.
        QVERIFY(await((*a)->from(u"marriage_chats"_s).insert(made).execute()).backendError);
    }

    // Members read and write; C reads nothing, marks nothing, sends nothing; an ended chat takes
    // no message and opens again as the same chat.
    void chatsBelongToTheirMembers() {
        auto a = users.take(), b = users.take(), c = users.take();
        QVERIFY(a->ok() && b->ok() && c->ok());
        QVERIFY(!profileId(*b, fresh(u"ب"_s), u"عمان"_s).isEmpty());
        QVERIFY(request(*a, b->userId()).ok());
        const QString id = requestId(a->userId(), b->userId());
        QVERIFY(accept(*b, id));
        const QString chat = chatOf(id);
        QVERIFY(!chat.isEmpty());
        // The client and the sender id are separate arguments, so a test can have one user sign a
        // message with another's id.
        const auto send = [&](SignedInClient& who, const QString& sender) {
            const QJsonObject row{
                {u"chat_id"_s, chat}, {u"sender_id"_s, sender}, {u"content"_s, u"مرحبا"_s}};
            return await(who->from(u"marriage_messages"_s).insert(row).execute());
        };
        QVERIFY(send(*a, a->userId()).ok());
        // A is a member but signs as B; on the next line C signs honestly but is not a member.
        // Each breaks one of the two conditions.
        QVERIFY(send(*a, b->userId()).backendError);
        QVERIFY(send(*c, c->userId()).backendError);
        const auto peek =
            await((*c)->from(u"marriage_messages"_s).select().eq(u"chat_id"_s, chat).execute());
        QVERIFY(peek.ok() && peek.value->data.toArray().isEmpty());
        // C's update matches no row it may change, so it succeeds without effect. Only the admin
        // read that follows can show that nothing was marked.
        QVERIFY(await((*c)->from(u"marriage_messages"_s)
                          .update(QJsonObject{{u"is_read"_s, true}})
                          .eq(u"chat_id"_s, chat)
                          .execute())
                    .ok());
        // Despite its name, this holds the messages with is_read true, so empty means that C
        // marked none.
        const QJsonArray unread = harness
                                      .adminRest("GET", u"/rest/v1/marriage_messages?is_read=eq."
                                                        u"true&chat_id=eq."_s +
                                                            chat)
                                      .toArray();
        QVERIFY(unread.isEmpty());
        // The chat row follows the newest message.
        const QJsonArray row =
            harness.adminRest("GET", u"/rest/v1/marriage_chats?id=eq."_s + chat).toArray();
        // A's greeting came after the acceptor's first message. No client wrote to the chat row,
        // so the backend keeps this column.
        QCOMPARE(row.first()[u"last_message"_s].toString(), u"مرحبا"_s);
        // For an outsider the function answers with an empty set, which tells C nothing about the
        // chat.
        QVERIFY(await((*c)->rpc(u"open_marriage_chat"_s, {{u"request_id"_s, id}}).execute())
                    .value->data.toArray()
                    .isEmpty());
        QVERIFY(await((*a)->from(u"marriage_chats"_s)
                          .update(QJsonObject{{u"is_active"_s, false}})
                          .eq(u"id"_s, chat)
                          .execute())
                    .ok());
        // B is a member and signs correctly, so the ended chat is the reason for this refusal.
        QVERIFY(send(*b, b->userId()).backendError);
        // Nothing reopens it.
        QVERIFY(await((*b)->from(u"marriage_chats"_s)
                          .update(QJsonObject{{u"is_active"_s, true}})
                          .eq(u"id"_s, chat)
                          .execute())
                    .backendError);
        // A direct update to active has just been refused, so members go through this function.
        // Getting the old id back shows that no second chat was made for the request.
        const auto again =
            await((*b)->rpc(u"open_marriage_chat"_s, {{u"request_id"_s, id}}).execute());
        QVERIFY(again.ok());
        QCOMPARE(again.value->data.toArray().size(), 1);
        QCOMPARE(again.value->data.toArray().first()[u"id"_s].toString(), chat);
    }

    // Reports are written in one's own name and read by administrators only; a deleted profile
    // takes its requests with it and ends its chats.
    void reportsAndProfileDeletion() {
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        const QString bProfile = profileId(*b, fresh(u"ب"_s), u"عمان"_s);
        QVERIFY(!profileId(*a, fresh(u"أ"_s), u"عمان"_s).isEmpty());
        const QJsonObject report{{u"reporter_id"_s, a->userId()},
                                 {u"reported_profile_id"_s, bProfile},
                                 {u"reason"_s, u"محتوى غير مناسب"_s}};
        // Inserts without asking for the row back, because the reporter may not read reports, not
        // even this one, as the unfiltered read below shows.
        QVERIFY(await((*a)->from(u"marriage_reports"_s).insert(report).execute()).ok());
        // Differs from the accepted report only in the reporter, so that is what gets refused.
        QJsonObject forged = report;
        forged.insert(u"reporter_id"_s, b->userId());
        QVERIFY(await((*a)->from(u"marriage_reports"_s).insert(forged).execute()).backendError);
        const auto read = await((*a)->from(u"marriage_reports"_s).select().execute());
        QVERIFY(read.ok() && read.value->data.toArray().isEmpty());

        QVERIFY(request(*a, b->userId()).ok());
        const QString id = requestId(a->userId(), b->userId());
        QVERIFY(accept(*b, id));
        // Fetched before the deletion because chatOf() searches by the request, which is about to
        // disappear.
        const QString chat = chatOf(id);
        QVERIFY(await((*b)->from(u"marriage_profiles"_s).remove().eq(u"id"_s, bProfile).execute())
                    .ok());
        QVERIFY(requestId(a->userId(), b->userId()).isEmpty());
        const QJsonArray ended =
            harness.adminRest("GET", u"/rest/v1/marriage_chats?id=eq."_s + chat).toArray();
        // The chat row outlives both the profile and the request and is only switched off. The
        // default of true below makes a missing flag count as still active.
        QCOMPARE(ended.size(), 1);
        QVERIFY(!ended.first()[u"is_active"_s].toBool(true));
    }
};

HALVIO_REGISTER_TEST(MarriagePoliciesTest)
#include "marriage_policies_test.moc"
