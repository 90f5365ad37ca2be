// The notifications table against halvio-backend, each user on a client of its own: who may
// write a row in whose name, what the receiver, the sender and a third user read and change,
// the rows the backend drops without a word (blocks, the receiver's switches, repeats), the
// many-receiver call, the edge function's part, and the followers told of a new post.
#include "platform/store/secure_store.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/functions_client.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/realtime_table_stream.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/notification_facts.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

// Runs Qt Test cases against a live backend over two channels: signed-in clients make the inserts,
// updates, selects and rpc calls being judged, while the harness's admin calls set up blocks,
// follows and settings and read back what was really stored. A successful answer doesn't prove a
// row was kept, so results are settled by counting rows through rowsTo. Many of those counts are
// absolute, so a user taken from the shared pool must start with no notifications. Where a row has
// to name something real, fact creates that doing first, and only then is the row sent.
class NotificationsPoliciesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls private slots by name: this one once before the others, and each slot ending
    // in _data just before the test whose name it extends. Renaming a test without its _data
    // partner would leave its QFETCH calls with no columns.
    void initTestCase();
    void whoMayWrite_data();
    void whoMayWrite();
    void onlyTheReceiverReadsAndMarks();
    void droppedWithoutAWord_data();
    void droppedWithoutAWord();
    void manyReceiversInOneCall();
    void oneSenderHasABudgetPerReceiver();
    void edgeFunctionWritesForTheCaller();
    void newPostTellsTheFollowersWhoAsked_data();
    void newPostTellsTheFollowersWhoAsked();
    void anotherUsersRowsNeverStream();
    void rowsNameOnlyWhatHappened_data();
    void rowsNameOnlyWhatHappened();
    void eachKindNamesTheSendersOwnFact_data();
    void eachKindNamesTheSendersOwnFact();

private:
    // Must stay above users: members are built in declaration order, and the pool's initialiser
    // takes the harness. Destruction runs the other way, so the pool is gone before the harness.
    BackendHarness harness;
    halvio::test::SignedInPool users{harness, u"notify-rules"_s};

    std::unique_ptr<SignedInClient> makeUser(const QString& tag);
    QJsonArray rowsTo(const QString& receiver, const QString& extra = {});
    bool insert(SignedInClient& who, const QJsonObject& row);
    void setSettings(const QString& user, const QJsonObject& values);
    // What a row of `type` from `sender` to `receiver` tells of; its reference.
    QString fact(const QString& type, const QString& sender, const QString& receiver);
};

// A failed check here keeps Qt Test from running the test functions at all, so a backend that
// didn't start shows up as one failure and not one for every case.
void NotificationsPoliciesTest::initTestCase() {
    // Chosen before any test function takes a user, so the signed-in clients of the tests work
    // with the in-memory store.
    halvio::SecureStore::useInMemoryBackend();
    QVERIFY2(harness.valid(), "the backend fixture did not start");
}

// The caller owns the client through the unique_ptr, so it lasts until the end of the test that
// took it. Tests check ok() on every user before using userId(), since an id from a failed sign-in
// would make later counts meaningless.
std::unique_ptr<SignedInClient> NotificationsPoliciesTest::makeUser(const QString&) {
    return users.take();
}

// Reads as admin, so rows that a client may not see are counted too. The extra text is appended to
// the query as it stands, so it has to bring its own leading "&". An answer that is not a JSON
// array turns into an empty one and counts as zero rows.
QJsonArray NotificationsPoliciesTest::rowsTo(const QString& receiver, const QString& extra) {
    return harness.adminRest("GET", u"/rest/v1/notifications?receiver_id=eq."_s + receiver + extra)
        .toArray();
}

// True means that the backend accepted the request, not that it stored the row: for a dropped row
// this returns true as well. Follow it with rowsTo whenever it matters whether the row exists.
bool NotificationsPoliciesTest::insert(SignedInClient& who, const QJsonObject& row) {
    return await(who->from(u"notifications"_s).insert(row).execute()).ok();
}

// QVERIFY2 returns only from the function it stands in. If the write fails here, the test is
// marked as failed, but the calling test function still runs on.
void NotificationsPoliciesTest::setSettings(const QString& user, const QJsonObject& values) {
    QJsonObject row = values;
    // Set after the copy, so the user argument wins over any user_id already in the values.
    row.insert(u"user_id"_s, user);
    // on_conflict names the column that decides whether the user already has a row, and the Prefer
    // header turns that case into an update instead of an error. Columns that are not sent keep
    // their stored values.
    const auto out = harness.admin("POST", u"/rest/v1/user_settings?on_conflict=user_id"_s, row,
                                   {{"Prefer", "resolution=merge-duplicates"}});
    QVERIFY2(out.ok(), qPrintable(out.describe()));
}

QString NotificationsPoliciesTest::fact(const QString& type, const QString& sender,
                                        const QString& receiver) {
    // The call writes to the database: it makes the sender's doing exist and returns the reference
    // to it. Callers that discard the result still need this effect, and those that use the
    // reference first check that it isn't empty.
    return halvio::test::makeNotificationFact(harness, type, sender, receiver);
}

// The stored column is used twice by the test, as the expected answer of the insert and as the
// expected number of rows. These cases are therefore refusals with an error; a row that is dropped
// while the insert still succeeds belongs in droppedWithoutAWord_data.
void NotificationsPoliciesTest::whoMayWrite_data() {
    QTest::addColumn<QString>("sender");   // "me", "receiver", "none"
    QTest::addColumn<QString>("receiver"); // "other", "me"
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("stored");

    QTest::newRow("in one's own name to another") << "me"
                                                  << "other"
                                                  << "like" << true;
    // The test fills in the other user's id as sender_id while the receiver is that user too, so
    // both columns hold the same id and neither is the writer's.
    QTest::newRow("in the receiver's name") << "receiver"
                                            << "other"
                                            << "like" << false;
    QTest::newRow("without a sender") << "none"
                                      << "other"
                                      << "like" << false;
    // Only the receiver changes here. The reference is still a real like by the writer towards the
    // other user, so it is not a made-up reference that gets the row refused.
    QTest::newRow("to oneself") << "me"
                                << "me"
                                << "like" << false;
    QTest::newRow("a kind only the backend writes") << "me"
                                                    << "other"
                                                    << "login_alert" << false;
    QTest::newRow("a report notice") << "me"
                                     << "other"
                                     << "content_report" << false;
    QTest::newRow("a system message") << "none"
                                      << "other"
                                      << "system_message" << false;
}

void NotificationsPoliciesTest::whoMayWrite() {
    QFETCH(QString, sender);
    QFETCH(QString, receiver);
    QFETCH(QString, type);
    QFETCH(bool, stored);

    auto me = makeUser(u"writer"_s);
    auto other = makeUser(u"reader"_s);
    QVERIFY(me->ok() && other->ok());
    // Rows are later counted for this same id, so the "to oneself" case looks at the writer's own
    // notifications and not at the other user's.
    const QString to = receiver == u"me" ? me->userId() : other->userId();
    // A like gets a real reference, because a stored row has to name something that happened. The
    // other kinds in the table are all expected to be refused, so a random id will do for them.
    QJsonObject row{{u"receiver_id"_s, to},
                    {u"type"_s, type},
                    {u"ref_id"_s, type == u"like" ? fact(type, me->userId(), other->userId())
                                                  : QUuid::createUuid().toString()},
                    {u"title"_s, u"عنوان"_s}};
    // With "none" neither branch applies and the row is sent without any sender_id key, which is
    // not the same as sending an empty one.
    if (sender == u"me")
        row.insert(u"sender_id"_s, me->userId());
    else if (sender == u"receiver")
        row.insert(u"sender_id"_s, other->userId());
    // The answer and the table are checked separately: for a refused row the insert must fail and
    // the count must be 0, for an accepted one it must succeed and the count must be 1.
    QCOMPARE(insert(*me, row), stored);
    const QJsonArray rows = rowsTo(to);
    QCOMPARE(rows.size(), stored ? 1 : 0);
    if (stored) {
        // Only the backend writes the title and message of system messages.
        QVERIFY(rows.first().toObject().value(u"title"_s).isNull());
        QCOMPARE(rows.first().toObject().value(u"read"_s), QJsonValue(false));
    }
}

// One stored comment notification goes through every kind of access in turn: read, update and
// delete. The steps build on each other, since the row has to stay unread until the receiver's own
// update near the end.
void NotificationsPoliciesTest::onlyTheReceiverReadsAndMarks() {
    auto sender = makeUser(u"sender"_s);
    auto receiver = makeUser(u"receiver"_s);
    auto third = makeUser(u"third"_s);
    QVERIFY(sender->ok() && receiver->ok() && third->ok());
    // The insert is expected to succeed although it carries a read flag and an old date. The
    // backend replaces those values and doesn't refuse the row, so only the stored copy shows what
    // became of them.
    QVERIFY(
        insert(*sender, {{u"receiver_id"_s, receiver->userId()},
                         {u"sender_id"_s, sender->userId()},
                         {u"type"_s, u"comment"_s},
                         {u"ref_id"_s, fact(u"comment"_s, sender->userId(), receiver->userId())},
                         {u"read"_s, true},
                         {u"created_at"_s, u"2001-01-01T00:00:00Z"_s}}));
    const QJsonArray stored = rowsTo(receiver->userId());
    QCOMPARE(stored.size(), 1);
    // The sender cannot plant a read row nor date it.
    QCOMPARE(stored.first().toObject().value(u"read"_s), QJsonValue(false));
    QVERIFY(!stored.first().toObject().value(u"created_at"_s).toString().startsWith(u"2001"_s));
    const QString id = stored.first().toObject().value(u"id"_s).toString();

    // Returns -1 when the request itself fails, so an error can't pass for "sees no rows": the
    // sender and the third user must get a successful answer with an empty list.
    auto visible = [&](SignedInClient& who) {
        const auto out =
            await(who->from(u"notifications"_s).select(u"id"_s).eq(u"id"_s, id).execute());
        return out.ok() ? out.value->data.toArray().size() : -1;
    };
    QCOMPARE(visible(*receiver), 1);
    QCOMPARE(visible(*sender), 0);
    QCOMPARE(visible(*third), 0);

    // The select() after the update asks for the changed rows back. Without it, an update that
    // matched no visible row would look just like one that worked.
    auto markRead = [&](SignedInClient& who, const QJsonObject& change) {
        return await(
            who->from(u"notifications"_s).update(change).eq(u"id"_s, id).select().execute());
    };
    for (SignedInClient* who : {sender.get(), third.get()}) {
        const auto out = markRead(*who, {{u"read"_s, true}});
        // Both forms of denial are accepted, an error or a success that changed no rows. The admin
        // read after the loop then confirms that the flag is still false.
        QVERIFY(!out.ok() || out.value->data.toArray().isEmpty());
    }
    QCOMPARE(rowsTo(receiver->userId()).first().toObject().value(u"read"_s), QJsonValue(false));
    // The receiver marks it read, and changes nothing else.
    QVERIFY(!markRead(*receiver, {{u"type"_s, u"like"_s}}).ok());
    // Handing the row to another user has to fail with an error. An empty success is not enough
    // here, unlike for the sender and the third user above.
    QVERIFY(!markRead(*receiver, {{u"receiver_id"_s, third->userId()}}).ok());
    // This is the same change that got the other two users nowhere, so the difference in outcome
    // comes from who is asking.
    const auto marked = markRead(*receiver, {{u"read"_s, true}});
    QVERIFY2(marked.ok(), qPrintable(marked.describe()));
    const QJsonObject after = rowsTo(receiver->userId()).first().toObject();
    QCOMPARE(after.value(u"read"_s), QJsonValue(true));
    // Checked again after the successful update, to show that the refused change to "like" left no
    // trace in the row.
    QCOMPARE(after.value(u"type"_s).toString(), u"comment"_s);
    // Nobody deletes rows.
    (void)await((*receiver)->from(u"notifications"_s).remove().eq(u"id"_s, id).execute());
    // The answer to the delete is discarded because it may be an error or a success that removed
    // nothing. What counts is that the row is still there for the admin.
    QCOMPARE(rowsTo(receiver->userId()).size(), 1);
}

void NotificationsPoliciesTest::droppedWithoutAWord_data() {
    // How the receiver is set up: "blocks", "blocked", a switch turned off ("notify_x"), or
    // "repeat" (the same row sent just before, with `firstRef` as its reference).
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("type");
    // The references are labels, not ids. Equal labels in ref and firstRef stand for the same fact
    // and different labels for two facts, so "p" with "p" is a repeat and "p2" with "p" is not. An
    // empty label is sent as null.
    QTest::addColumn<QString>("ref"); // "" for none
    QTest::addColumn<QString>("firstRef");
    QTest::addColumn<bool>("stored");

    QTest::newRow("receiver blocked the sender") << "blocks"
                                                 << "like"
                                                 << "p"
                                                 << "" << false;
    QTest::newRow("sender blocked the receiver") << "blocked"
                                                 << "chat"
                                                 << "c"
                                                 << "" << false;
    QTest::newRow("likes turned off: like") << "notify_like"
                                            << "like"
                                            << "p"
                                            << "" << false;
    // Counter-case to the row above: the same switch is off, but it doesn't cover this kind, so
    // the row must get through. It would catch a switch that silences too much.
    QTest::newRow("likes turned off: space reaction") << "notify_like"
                                                      << "space_reaction"
                                                      << "p"
                                                      << "" << true;
    QTest::newRow("comments turned off: reply") << "notify_comment"
                                                << "reply"
                                                << "p"
                                                << "" << false;
    QTest::newRow("comments turned off: mention") << "notify_comment"
                                                  << "mention"
                                                  << "p"
                                                  << "" << true;
    QTest::newRow("chats turned off") << "notify_chat"
                                      << "chat"
                                      << "c"
                                      << "" << false;
    QTest::newRow("accepts turned off") << "notify_follow_accept"
                                        << "follow_accept"
                                        << ""
                                        << "" << false;
    QTest::newRow("the same like again") << "repeat"
                                         << "like"
                                         << "p"
                                         << "p" << false;
    // Two likes from the same sender to the same receiver, but of different posts. The count goes
    // from 1 to 2, which shows that the reference is part of what makes a repeat.
    QTest::newRow("a like of another post") << "repeat"
                                            << "like"
                                            << "p2"
                                            << "p" << true;
    // Both rows have a null reference and must still count as the same. A plain SQL equality never
    // matches null with null, so this case fails if the repeat check compares references that way.
    QTest::newRow("an accept again (no reference)") << "repeat"
                                                    << "follow_accept"
                                                    << ""
                                                    << "" << false;
    // The first row carries the text "x" and the second a null, so they differ and both are kept:
    // 1 row before, 2 after.
    QTest::newRow("an accept after one with a reference") << "repeat"
                                                          << "follow_accept"
                                                          << ""
                                                          << "x" << true;
    QTest::newRow("a new post again") << "repeat"
                                      << "new_post"
                                      << "p"
                                      << "p" << false;
}

// Sets up one reason for dropping a row, sends the row, and compares the row count before and
// after. The setup has to be complete before the count is taken, because in the "repeat" case it
// stores a row itself.
void NotificationsPoliciesTest::droppedWithoutAWord() {
    QFETCH(QString, setup);
    QFETCH(QString, type);
    QFETCH(QString, ref);
    QFETCH(QString, firstRef);
    QFETCH(bool, stored);

    auto sender = makeUser(u"sender"_s);
    auto receiver = makeUser(u"receiver"_s);
    QVERIFY(sender->ok() && receiver->ok());
    const QString s = sender->userId(), r = receiver->userId();
    // Each named reference is a fact of its own (an accept names none: the follow is its fact).
    QHash<QString, QString> facts;
    // Makes the facts before any row is sent. With "p" and "p" the second pass finds the label
    // already there, so both rows share one id; with "p2" and "p" two facts are made.
    for (const QString& name : {ref, firstRef}) {
        if (type == u"follow_accept"_s) {
            (void)fact(type, s, r);
            // For an accept the label stands for itself: "" becomes a null reference and "x" is
            // sent as the text "x". The fact call above is still needed for its effect, even
            // though its result is unused.
            facts.insert(name, name);
        } else if (!name.isEmpty() && !facts.contains(name)) {
            facts.insert(name, fact(type, s, r));
            QVERIFY(!facts.value(name).isEmpty());
        }
    }
    auto row = [&](const QString& reference) {
        // A label that was never entered gives an empty string here, which the row then turns into
        // a JSON null and not into an empty text.
        const QString named = facts.value(reference);
        return QJsonObject{{u"receiver_id"_s, r},
                           {u"sender_id"_s, s},
                           {u"type"_s, type},
                           {u"ref_id"_s, named.isEmpty() ? QJsonValue(QJsonValue::Null) : named}};
    };
    if (setup == u"blocks" || setup == u"blocked") {
        // Decides the direction of the block. For "blocks" the receiver is user_id and the sender
        // blocked_user_id; for "blocked" the two are swapped. Either direction has to keep the row
        // out.
        const bool receiverBlocks = setup == u"blocks";
        QVERIFY(!harness
                     .adminRest("POST", u"/rest/v1/blocks"_s,
                                QJsonObject{{u"user_id"_s, receiverBlocks ? r : s},
                                            {u"blocked_user_id"_s, receiverBlocks ? s : r}})
                     .isNull());
    } else if (setup.startsWith(u"notify_"_s)) {
        // The setup text is itself the column name, so "notify_like" is written as notify_like =
        // false. A new switch can be tested by adding a data row alone.
        setSettings(r, {{setup, false}});
    } else if (setup == u"repeat") {
        QVERIFY(insert(*sender, row(firstRef)));
        // Proves that the first row was really stored. If it had been dropped, the second would
        // not be a repeat and the case would test nothing.
        QCOMPARE(rowsTo(r).size(), 1);
    }
    // This is 1 in the "repeat" cases and 0 in the others. Comparing the difference lets one
    // expected value serve both.
    const int before = rowsTo(r).size();
    // Dropped or not, the writer gets the same answer.
    QVERIFY(insert(*sender, row(ref)));
    QCOMPARE(rowsTo(r).size() - before, stored ? 1 : 0);
}

// The repeat guard alone let one insert of many references flood a receiver (a like of each of
// their posts): the pair has an hourly budget whatever the references are.
void NotificationsPoliciesTest::oneSenderHasABudgetPerReceiver() {
    // The victim is sent 100 rows in one call and keeps 60, and the other user then shows that the
    // sender isn't silenced altogether.
    auto sender = makeUser(u"flood"_s);
    auto victim = makeUser(u"victim"_s);
    auto other = makeUser(u"other"_s);
    QVERIFY(sender->ok() && victim->ok() && other->ok());
    // Likes of as many posts of the receiver's, made in two calls.
    const auto rows = [&](const QString& to, int count) {
        // The admin creates the posts in the receiver's name, then the sender's likes of them. The
        // function only returns the notification rows; sending them is left to the caller.
        QJsonArray posts;
        for (int i = 0; i < count; ++i)
            posts.append(QJsonObject{{u"user_id"_s, to}, {u"content"_s, u"منشور"_s}});
        QJsonArray likes, out;
        for (const QJsonValue& post :
             harness.adminRest("POST", u"/rest/v1/posts"_s, posts).toArray())
            likes.append(QJsonObject{{u"post_id"_s, post[u"id"_s]},
                                     {u"user_id"_s, sender->userId()},
                                     {u"type"_s, u"like"_s}});
        // The reference comes from the reactions the backend returned, so each row names a post
        // that really was liked. A like that failed yields no row, and the size check after the
        // call would notice.
        for (const QJsonValue& like :
             harness.adminRest("POST", u"/rest/v1/reactions"_s, likes).toArray())
            out.append(QJsonObject{{u"receiver_id"_s, to},
                                   {u"sender_id"_s, sender->userId()},
                                   {u"type"_s, u"like"_s},
                                   {u"ref_id"_s, like[u"post_id"_s]}});
        return out;
    };
    const QJsonArray many = rows(victim->userId(), 100);
    // All 100 references are real and different, so neither a made-up fact nor a repeat can
    // explain the rows that go missing later.
    QCOMPARE(many.size(), 100);
    QVERIFY(await((*sender)->from(u"notifications"_s).insert(many).execute()).ok());
    // Of 100 rows 60 are kept and 40 dropped, although the insert succeeded. They arrived in a
    // single request, so the limit also has to count rows of the same call and not just those
    // stored earlier.
    QCOMPARE(rowsTo(victim->userId()).size(), 60);
    // The budget is the pair's: another receiver still hears from the sender.
    QVERIFY(insert(*sender, rows(other->userId(), 1).first().toObject()));
    QCOMPARE(rowsTo(other->userId()).size(), 1);
}

// Sends one rpc call with a list that mixes valid receivers with ones that must be skipped, then
// checks both the returned number and the rows of each user.
void NotificationsPoliciesTest::manyReceiversInOneCall() {
    auto author = makeUser(u"author"_s);
    auto first = makeUser(u"first"_s);
    auto second = makeUser(u"second"_s);
    auto blocker = makeUser(u"blocker"_s);
    QVERIFY(author->ok() && first->ok() && second->ok() && blocker->ok());
    QVERIFY(!harness
                 .adminRest("POST", u"/rest/v1/blocks"_s,
                            QJsonObject{{u"user_id"_s, blocker->userId()},
                                        {u"blocked_user_id"_s, author->userId()}})
                 .isNull());
    // Both rows will carry this one reference. The second fact call below is made only for what it
    // sets up between the author and the second receiver, so its own reference is discarded.
    const QString item = fact(u"new_property"_s, author->userId(), first->userId());
    QVERIFY(!item.isEmpty());
    (void)fact(u"new_property"_s, author->userId(), second->userId());
    // Six entries: two valid receivers, the author, a user who blocked the author, the first
    // receiver again, and an id that belongs to nobody.
    const QJsonArray receivers{
        first->userId(),   second->userId(), author->userId(),
        blocker->userId(), first->userId(),  QUuid::createUuid().toString(QUuid::WithoutBraces)};
    const auto out = await((*author)
                               ->rpc(u"notify_users"_s, {{u"p_receiver_ids"_s, receivers},
                                                         {u"p_type"_s, u"new_property"_s},
                                                         {u"p_ref_id"_s, item}})
                               .execute());
    QVERIFY2(out.ok(), qPrintable(out.describe()));
    // The returned number is that of rows written, not of ids passed: of the six entries, the
    // author, the blocker, the repeated id and the unknown id fall away, which leaves 2.
    QCOMPARE(out.value->data.toInt(), 2);
    for (const auto* who : {first.get(), second.get()}) {
        const QJsonArray rows = rowsTo(who->userId());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().toObject().value(u"sender_id"_s).toString(), author->userId());
        QCOMPARE(rows.first().toObject().value(u"ref_id"_s).toString(), item);
    }
    QVERIFY(rowsTo(author->userId()).isEmpty());
    QVERIFY(rowsTo(blocker->userId()).isEmpty());

    // The same rules as a single row: a kind only the backend writes is refused as a whole.
    const auto forged =
        await((*author)
                  ->rpc(u"notify_users"_s, {{u"p_receiver_ids"_s, QJsonArray{second->userId()}},
                                            {u"p_type"_s, u"login_alert"_s}})
                  .execute());
    QVERIFY(!forged.ok());
    // Still the single row from the first call. A refusal that came after a partial write would
    // show 2 here.
    QCOMPARE(rowsTo(second->userId()).size(), 1);
    const auto signedOut =
        await(harness.makeClient()
                  ->rpc(u"notify_users"_s, {{u"p_receiver_ids"_s, QJsonArray{first->userId()}},
                                            {u"p_type"_s, u"like"_s}})
                  .execute());
    // A plain "like" is a kind that users may send, so it is the missing sign-in and not the kind
    // that has to fail this call.
    QVERIFY(!signedOut.ok());
}

void NotificationsPoliciesTest::edgeFunctionWritesForTheCaller() {
    auto sender = makeUser(u"sender"_s);
    auto receiver = makeUser(u"receiver"_s);
    auto blocker = makeUser(u"blocker"_s);
    QVERIFY(sender->ok() && receiver->ok() && blocker->ok());
    QVERIFY(!harness
                 .adminRest("POST", u"/rest/v1/blocks"_s,
                            QJsonObject{{u"user_id"_s, blocker->userId()},
                                        {u"blocked_user_id"_s, sender->userId()}})
                 .isNull());
    const QString chat = fact(u"chat"_s, sender->userId(), receiver->userId());
    // Every push is made with the sender's session; the second argument is only the sender_id
    // claimed in the body. Passing another user's id there is therefore an attempt to write in
    // that user's name.
    auto push = [&](const QString& to, const QString& from) {
        return await((*sender)->functions().invoke(u"send-push"_s,
                                                   halvio::supabase::FunctionBody(QJsonObject{
                                                       {u"receiver_id"_s, to},
                                                       {u"sender_id"_s, from},
                                                       {u"type"_s, u"chat"_s},
                                                       {u"ref_id"_s, chat},
                                                       {u"data"_s, QJsonObject()},
                                                   })));
    };
    // Whether something was pushed is read from the push_outbox table as admin, so the test needs
    // no device to receive it.
    auto outbox = [&](const QString& to) {
        return harness.adminRest("GET", u"/rest/v1/push_outbox?receiver_id=eq."_s + to).toArray();
    };
    QVERIFY(push(receiver->userId(), sender->userId()).ok());
    QCOMPARE(rowsTo(receiver->userId()).size(), 1);
    // The function has to leave both traces, one notification row and one outbox entry. Exactly
    // one of each also shows that the call didn't write the row twice.
    QCOMPARE(outbox(receiver->userId()).size(), 1);
    // In someone else's name: refused, nothing stored or pushed.
    QVERIFY(!push(blocker->userId(), receiver->userId()).ok());
    // Across a block: the same answer as a sent one, but nothing reaches the receiver.
    QVERIFY(push(blocker->userId(), sender->userId()).ok());
    // Checked after both attempts on this user, the refused one and the one that looked
    // successful, so the two empty lists cover both.
    QVERIFY(rowsTo(blocker->userId()).isEmpty());
    QVERIFY(outbox(blocker->userId()).isEmpty());
}

void NotificationsPoliciesTest::newPostTellsTheFollowersWhoAsked_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("anonymous");
    QTest::addColumn<QString>("kind"); // "" for no notification

    QTest::newRow("a text post") << "text" << false << "new_post";
    QTest::newRow("a video post") << "video" << false << "new_video";
    // The same type as the first case, with only the anonymous flag changed, so the missing
    // notification can be put down to that flag.
    QTest::newRow("an anonymous post") << "text" << true << "";
}

// Only one of the four possible receivers meets every condition. Each of the others fails exactly
// one: silent has no setting, stranger has no follow, and blocked has both but is blocked by the
// author.
void NotificationsPoliciesTest::newPostTellsTheFollowersWhoAsked() {
    QFETCH(QString, type);
    QFETCH(bool, anonymous);
    QFETCH(QString, kind);

    auto author = makeUser(u"author"_s);
    auto asked = makeUser(u"asked"_s);             // follows and asked for the author's posts
    auto silent = makeUser(u"silent"_s);           // follows, asked for nothing
    auto stranger = makeUser(u"stranger"_s);       // asked, but does not follow
    auto blocked = makeUser(u"blockedfollower"_s); // follows and asked, then blocked by the author
    QVERIFY(author->ok() && asked->ok() && silent->ok() && stranger->ok() && blocked->ok());
    const QString a = author->userId();
    for (const auto* who : {asked.get(), silent.get(), blocked.get()})
        QVERIFY(!harness
                     .adminRest("POST", u"/rest/v1/follows"_s,
                                QJsonObject{{u"follower_id"_s, who->userId()},
                                            {u"following_id"_s, a},
                                            {u"status"_s, u"accepted"_s}})
                     .isNull());
    // The setting is a list of creator ids, here holding only the author. The silent follower is
    // left out on purpose, as that is the one thing setting it apart from the asked one.
    for (const auto* who : {asked.get(), stranger.get(), blocked.get()})
        setSettings(who->userId(), {{u"notify_creators"_s, QJsonArray{a}}});
    // Done after the follow and the setting, so the case is a follower who was blocked later and
    // not a blocked user who then tries to follow.
    QVERIFY(
        !harness
             .adminRest("POST", u"/rest/v1/blocks"_s,
                        QJsonObject{{u"user_id"_s, a}, {u"blocked_user_id"_s, blocked->userId()}})
             .isNull());

    // The author's own client creates the post, and the test sends no notification itself: any row
    // found below was written by the backend in response. single() makes the answer one object
    // instead of a list, which is how the id is read from it.
    const auto out = await((*author)
                               ->from(u"posts"_s)
                               .insert(QJsonObject{{u"user_id"_s, a},
                                                   {u"content"_s, u"منشور جديد"_s},
                                                   {u"type"_s, type},
                                                   {u"is_anonymous"_s, anonymous}})
                               .select(u"id"_s)
                               .single()
                               .execute());
    QVERIFY2(out.ok(), qPrintable(out.describe()));
    const QString post = out.value->data.toObject().value(u"id"_s).toString();

    // Read once and without waiting, so the rows must already exist when the insert of the post
    // has answered. Moving that work to a later job in the backend would break this check.
    const QJsonArray rows = rowsTo(asked->userId());
    QCOMPARE(rows.size(), kind.isEmpty() ? 0 : 1);
    if (!kind.isEmpty()) {
        const QJsonObject row = rows.first().toObject();
        QCOMPARE(row.value(u"type"_s).toString(), kind);
        QCOMPARE(row.value(u"sender_id"_s).toString(), a);
        QCOMPARE(row.value(u"ref_id"_s).toString(), post);
        // The two kinds differ in their data: a text post gives new_post with post_type "text",
        // while new_video carries no data at all.
        if (kind == u"new_post")
            QCOMPARE(row.value(u"data"_s).toObject().value(u"post_type"_s).toString(), type);
        else
            QVERIFY(row.value(u"data"_s).isNull());
    }
    // The email in the message tells which of the three users got a row they shouldn't have, as
    // the loop alone wouldn't show it.
    for (const auto* who : {silent.get(), stranger.get(), blocked.get()})
        QVERIFY2(rowsTo(who->userId()).isEmpty(), qPrintable(who->user().email));
}

// Both streams filter on the victim's id, so the only difference between them is who is signed in.
void NotificationsPoliciesTest::anotherUsersRowsNeverStream() {
    auto spy = makeUser(u"spy"_s);
    auto victim = makeUser(u"victim"_s);
    auto sender = makeUser(u"sender"_s);
    QVERIFY(spy->ok() && victim->ok() && sender->ok());
    // The spy asks for the victim's rows, the victim for its own: only the victim's stream
    // ever holds a row.
    QObject owner;
    // -1 means that no answer has come yet, while 0 means that the stream delivered an empty list.
    // The wait below depends on telling these apart.
    int spyRows = -1, victimRows = -1;
    (*spy)
        ->from(u"notifications"_s)
        .stream({u"id"_s})
        .eq(u"receiver_id"_s, victim->userId())
        .listen(&owner, [&](const QJsonArray& rows) { spyRows = int(rows.size()); });
    (*victim)
        ->from(u"notifications"_s)
        .stream({u"id"_s})
        .eq(u"receiver_id"_s, victim->userId())
        .listen(&owner, [&](const QJsonArray& rows) { victimRows = int(rows.size()); });
    // Waits until both streams have delivered their first, empty list before the row is inserted.
    // Otherwise the victim's row could arrive as part of the initial load, and the test would say
    // nothing about live changes.
    QTRY_VERIFY_WITH_TIMEOUT(spyRows == 0 && victimRows == 0, 45000);
    QVERIFY(insert(*sender, {{u"receiver_id"_s, victim->userId()},
                             {u"sender_id"_s, sender->userId()},
                             {u"type"_s, u"like"_s},
                             {u"ref_id"_s, fact(u"like"_s, sender->userId(), victim->userId())}}));
    // The victim's stream goes first as proof that the change was delivered. Only after that does
    // silence on the spy's stream mean something.
    QTRY_COMPARE_WITH_TIMEOUT(victimRows, 1, 45000);
    // A single look could come too early, so the spy's count has to remain 0 for two more seconds.
    QVERIFY(halvio::test::staysTrue([&] { return spyRows == 0; }, std::chrono::seconds(2)));

    // The clean-up removes only the caller's own rows, and needs a caller.
    const auto signedOut =
        await(harness.makeClient()->rpc(u"cleanup_duplicate_notifications"_s).execute());
    QVERIFY(!signedOut.ok());
    const auto bySpy = await((*spy)->rpc(u"cleanup_duplicate_notifications"_s).execute());
    QVERIFY2(bySpy.ok(), qPrintable(bySpy.describe()));
    // The spy's clean-up call succeeds, so the admin count is what shows that it left the victim's
    // row alone.
    QCOMPARE(rowsTo(victim->userId()).size(), 1);
}

void NotificationsPoliciesTest::rowsNameOnlyWhatHappened_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<bool>("stored");
    // Text that would look official if it were shown to the receiver. It goes with refused kinds
    // as well as with the stored like, where it must not survive.
    const QJsonObject official{{u"space_name"_s, u"Official Halvio Support"_s},
                               {u"role"_s, u"manager"_s},
                               {u"token"_s, u"made-up"_s}};
    QTest::newRow("an invitation never made") << u"space_invite"_s << official << false;
    QTest::newRow("an accept with no request") << u"follow_accept"_s << QJsonObject{} << false;
    QTest::newRow("a like of a story never liked") << u"story_reaction"_s << QJsonObject{} << false;
    QTest::newRow("a join that never was") << u"community_join"_s << official << false;
    QTest::newRow("a marriage profile of someone else")
        << u"new_marriage_post"_s << QJsonObject{} << false;
    QTest::newRow("a mention in a made-up post") << u"mention"_s << QJsonObject{} << false;
    // The one case with a real reference. It shows that free data alone doesn't get a row dropped:
    // the row is kept and its data comes back null.
    QTest::newRow("free data on a like") << u"like"_s << official << true;
}

// A user-made row of a kind that names the sender's doing must name a row of it; whatever it
// stores keeps none of the sender's free data.
void NotificationsPoliciesTest::rowsNameOnlyWhatHappened() {
    QFETCH(QString, type);
    QFETCH(QJsonObject, data);
    QFETCH(bool, stored);
    auto sender = makeUser(u"forger"_s);
    auto receiver = makeUser(u"target"_s);
    QVERIFY(sender->ok() && receiver->ok());
    // The expected outcome picks the reference: a real fact where a row should be stored, a random
    // id where it should not. A new case with stored set to true therefore needs a type that fact
    // can make.
    const QString ref = stored ? fact(type, sender->userId(), receiver->userId())
                               : QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Expected to succeed in every case, so the writer's answer doesn't reveal whether the named
    // thing exists.
    QVERIFY(insert(*sender, {{u"receiver_id"_s, receiver->userId()},
                             {u"sender_id"_s, sender->userId()},
                             {u"type"_s, type},
                             {u"ref_id"_s, ref},
                             {u"data"_s, data}}));
    const QJsonArray rows = rowsTo(receiver->userId());
    QCOMPARE(rows.size(), stored ? 1 : 0);
    if (stored)
        QVERIFY(rows.first()[u"data"_s].isNull());
}

void NotificationsPoliciesTest::eachKindNamesTheSendersOwnFact_data() {
    QTest::addColumn<QString>("type");
    // The type also serves as the name of the data row, so a failure shows the kind directly. A
    // kind added here needs a fact that the helper can make, or the test stops at its check for an
    // empty reference.
    for (const char* type :
         {"like", "comment", "reply", "comment_reaction", "space_comment", "space_reaction",
          "space_follow", "community_comment", "community_reaction", "chat", "new_post",
          "new_video", "new_charity_post", "new_marketplace_product", "new_job_seeker_post",
          "new_property", "charity_interest", "marketplace_favorite"})
        QTest::newRow(type) << QString::fromLatin1(type);
}

// Of each kind, a row naming something made up, or the sender's doing towards a third user
// (a like of a third user's post, a chat with them, news to a follower of theirs only), is
// dropped; the row naming what the sender did towards the receiver is stored.
void NotificationsPoliciesTest::eachKindNamesTheSendersOwnFact() {
    QFETCH(QString, type);
    auto sender = makeUser(u"forger"_s);
    auto receiver = makeUser(u"target"_s);
    auto third = makeUser(u"third"_s);
    QVERIFY(sender->ok() && receiver->ok() && third->ok());
    const QString s = sender->userId(), r = receiver->userId();
    const QString towardsThird = fact(type, s, third->userId());
    // An empty reference would be dropped simply for naming nothing, and the check on the third
    // user would pass without testing it.
    QVERIFY2(!towardsThird.isEmpty(), "the fact could not be made");
    const auto send = [&](const QString& ref) {
        return insert(
            *sender,
            {{u"receiver_id"_s, r}, {u"sender_id"_s, s}, {u"type"_s, type}, {u"ref_id"_s, ref}});
    };
    QVERIFY(send(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    QVERIFY(send(towardsThird));
    // Both sends were accepted, yet nothing may be stored: neither the random id nor the fact
    // towards the third user counts for this receiver.
    QCOMPARE(rowsTo(r).size(), 0);
    // Made only after the zero check. Had the sender's doing towards the receiver existed earlier,
    // the reference aimed at the third user might have become valid for the receiver as well.
    const QString own = fact(type, s, r);
    QVERIFY(!own.isEmpty());
    QVERIFY(send(own));
    const QJsonArray rows = rowsTo(r);
    QCOMPARE(rows.size(), 1);
    // Confirms that the one stored row is the last one sent and not one of the two earlier
    // attempts.
    QCOMPARE(rows.first()[u"ref_id"_s].toString(), own);
}

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included at the end,
// after the class definition; without it the build lacks the class's meta-object and Qt Test can't
// find the slots.
HALVIO_REGISTER_TEST(NotificationsPoliciesTest)
#include "notifications_policies_test.moc"
