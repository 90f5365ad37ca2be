// The row rules of comments and what hangs on them, through REST against halvio-backend, each
// user on a client of its own: who may comment and reply (the post's permission, a follow, a
// community that switched comments off), what a reader never receives (blocked authors,
// deleted rows, rows the reader hid), counters the server keeps after deletes, one reaction
// and one listen per user, reports only their reporter reads, and procedures that act only
// for the caller.
#include "platform/store/secure_store.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/postgrest_filter_builder.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

namespace {

using User = std::unique_ptr<SignedInClient>;

// Keeps the order in which the rows came, so a caller comparing a list of several ids sorts it
// first. A row without a string id gives an empty entry, so the list is as long as the array.
QStringList idsOf(const QJsonArray& rows) {
    QStringList out;
    for (const QJsonValue& r : rows)
        out << r.toObject().value(u"id"_s).toString();
    return out;
}

} // namespace

// The slots share one harness and its database. The slots that check rows create their own posts
// and comments and filter by those ids, so rows left by an earlier slot do not disturb their
// counts. Keep that when adding a test: a count over a whole table would depend on what ran
// before.
class CommentsPoliciesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test pairs a slot ending in _data with the slot of the same name and runs the latter once
    // for each row, so the two must be renamed together.
    void whoMayComment_data();
    void whoMayComment();
    void readersNeverReceiveFilteredRows();
    void hidingActsForTheCallerOnly();
    void countersFollowTheRowsAfterDeletes();
    void authorsChangeOnlyTheirText();
    void oneReactionPerUserAndComment();
    void listensAreCountedOncePerUser();
    void reportsStayWithTheirReporter();
    void catalogueIsReadOnly();
    void repliesNestAtMostTenDeep();
    void hiddenListGivesTextOnlyWhileReadable_data();
    void hiddenListGivesTextOnlyWhileReadable();

private:
    // Built with the test object, before initTestCase() checks it. The clients are made from it
    // and live as locals of the slots, so they are gone before the harness is.
    BackendHarness harness;

    // Does not check the sign-in itself; each slot tests ok() before using the client.
    User makeUser(const QString& tag);
    QString adminPost(const QString& authorId, const QJsonObject& extra = {});
    // The new comment's id, or empty when the backend refused it.
    QString comment(SignedInClient& who, const QString& postId, const QString& parentId = {},
                    const QString& text = u"hello"_s);
    QJsonArray adminRows(const QString& pathAndQuery);
    // An empty array stands for a refused read as well as for one that matched nothing, so use it
    // where a row must not be received, not to tell why.
    QJsonArray read(SignedInClient& who, const QString& table, const QString& column,
                    const QString& value);
    // Undefined means the call was refused or failed. A function that succeeds without a value
    // gives Null, so the two can be told apart.
    QJsonValue rpc(SignedInClient& who, const QString& fn, const QJsonObject& args,
                   QString* error = nullptr);
    int postCount(const QString& postId);
    void follow(SignedInClient& follower, const QString& followingId, const QString& status);
    void block(SignedInClient& blocker, const QString& blockedId);
};

// The in-memory store has to be chosen before a slot creates a client. When the check here fails,
// Qt Test runs none of the test slots, so a missing fixture shows up as one failure.
void CommentsPoliciesTest::initTestCase() {
    halvio::SecureStore::useInMemoryBackend();
    QVERIFY2(harness.valid(), "the backend fixture did not start");
}

User CommentsPoliciesTest::makeUser(const QString& tag) {
    return std::make_unique<SignedInClient>(harness, harness.createUser(tag));
}

// Writes the post with the harness's admin request, not as its author, so the post's set-up does
// not depend on the client rules under test. The result is the new id, or empty when no row came
// back.
QString CommentsPoliciesTest::adminPost(const QString& authorId, const QJsonObject& extra) {
    QJsonObject row{{u"user_id"_s, authorId}, {u"content"_s, u"a post"_s}};
    // insert() replaces a key that is already there, so extra can override the defaults as well as
    // add columns such as comment_permission.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    const QJsonArray rows = harness.adminRest("POST", u"/rest/v1/posts"_s, row).toArray();
    return rows.isEmpty() ? QString() : rows.first().toObject().value(u"id"_s).toString();
}

// Writes as the user themself, so the backend's rules decide. The tests use the returned id both
// ways: a non-empty one proves that the comment was accepted, an empty one that it was refused.
QString CommentsPoliciesTest::comment(SignedInClient& who, const QString& postId,
                                      const QString& parentId, const QString& text) {
    QJsonObject row{{u"post_id"_s, postId},
                    {u"user_id"_s, who.userId()},
                    {u"content"_s, text},
                    {u"type"_s, u"text"_s}};
    // A top-level comment leaves the column out altogether; sending the empty string would name a
    // parent that is not an id.
    if (!parentId.isEmpty())
        row.insert(u"parent_id"_s, parentId);
    // select() makes the insert return the new row, and single() makes it an object instead of an
    // array of one, which is why the id is read with toObject().
    const auto out = await(who->from(u"comments"_s).insert(row).select(u"id"_s).single().execute());
    return out.ok() ? out.value->data.toObject().value(u"id"_s).toString() : QString();
}

// Shows what is stored, for checks where a user's own read would be filtered. The argument is
// appended as it stands, so it carries the table and the PostgREST filters, for example
// comments?post_id=eq. followed by an id.
QJsonArray CommentsPoliciesTest::adminRows(const QString& pathAndQuery) {
    return harness.adminRest("GET", u"/rest/v1/"_s + pathAndQuery).toArray();
}

QJsonArray CommentsPoliciesTest::read(SignedInClient& who, const QString& table,
                                      const QString& column, const QString& value) {
    const auto out = await(who->from(table).select(u"*"_s).eq(column, value).execute());
    return out.ok() ? out.value->data.toArray() : QJsonArray();
}

// error is written on failure only, and may be left null when the caller needs just the Undefined
// result.
QJsonValue CommentsPoliciesTest::rpc(SignedInClient& who, const QString& fn,
                                     const QJsonObject& args, QString* error) {
    const auto out = await(who->rpc(fn, args).execute());
    if (!out.ok()) {
        if (error)
            *error = out.describe();
        return QJsonValue::Undefined;
    }
    return out.value->data;
}

// Reads the counter column as stored and does not count comments. It gives -1 when the post is not
// found or the column holds no number, so a missing post cannot pass for one with 0 comments.
int CommentsPoliciesTest::postCount(const QString& postId) {
    const QJsonArray rows = adminRows(u"posts?select=comments_count&id=eq."_s + postId);
    return rows.isEmpty() ? -1 : rows.first().toObject().value(u"comments_count"_s).toInt(-1);
}

// Goes through the admin request so that the status can be set directly: an accepted follow needs
// no request and approval by two clients first.
void CommentsPoliciesTest::follow(SignedInClient& follower, const QString& followingId,
                                  const QString& status) {
    harness.adminRest("POST", u"/rest/v1/follows"_s,
                      QJsonObject{{u"follower_id"_s, follower.userId()},
                                  {u"following_id"_s, followingId},
                                  {u"status"_s, status}});
}

// Goes through the blocker's own client, with their id as user_id. The direction matters to the
// callers: the first argument is the one who blocks.
void CommentsPoliciesTest::block(SignedInClient& blocker, const QString& blockedId) {
    const auto out = await(blocker->from(u"blocks"_s)
                               .insert(QJsonObject{{u"user_id"_s, blocker.userId()},
                                                   {u"blocked_user_id"_s, blockedId}})
                               .execute());
    QVERIFY2(out.ok(), qPrintable(out.describe()));
}

// Crosses nine pairs of permission and writer with top-level and reply, which makes 18 rows. The
// expected result does not depend on reply: a reply obeys the same permission as a top-level
// comment.
void CommentsPoliciesTest::whoMayComment_data() {
    QTest::addColumn<QString>("permission");
    // stranger, follower (accepted), pending (a request still waiting), author, blocked
    QTest::addColumn<QString>("writer");
    QTest::addColumn<bool>("reply");
    QTest::addColumn<bool>("allowed");

    // The pairs worth noting are the edges: a block overrides "everyone", a pending request does
    // not count as a follow, and under "none" a follower is refused while the author still gets
    // through.
    const struct {
        const char* permission;
        const char* writer;
        bool allowed;
    } cases[] = {
        {"everyone", "stranger", true},   {"everyone", "blocked", false},
        {"followers", "stranger", false}, {"followers", "pending", false},
        {"followers", "follower", true},  {"followers", "author", true},
        {"none", "follower", false},      {"none", "stranger", false},
        {"none", "author", true},
    };
    // The row name spells out the case, such as "followers, pending, reply", so a failure can be
    // read without looking up the table.
    for (const auto& c : cases)
        for (bool reply : {false, true})
            QTest::addRow("%s, %s, %s", c.permission, c.writer, reply ? "reply" : "top-level")
                << QString::fromLatin1(c.permission) << QString::fromLatin1(c.writer) << reply
                << c.allowed;
}

void CommentsPoliciesTest::whoMayComment() {
    QFETCH(QString, permission);
    QFETCH(QString, writer);
    QFETCH(bool, reply);
    QFETCH(bool, allowed);

    // Both users are made in every row, also when the author is the writer and the second one
    // stays idle.
    User author = makeUser(u"author"_s), other = makeUser(u"writer"_s);
    QVERIFY(author->ok() && other->ok());
    const QString postId = adminPost(author->userId(), {{u"comment_permission"_s, permission}});
    QVERIFY(!postId.isEmpty());
    // The author may always comment, so the parent of a reply is theirs.
    const QString parent = reply ? comment(*author, postId) : QString();
    QVERIFY(!reply || !parent.isEmpty());

    // The relation is set after the parent exists and before the attempt. "stranger" and "author"
    // match no branch and get none. For "blocked" it is the post's author who blocks the writer.
    if (writer == u"follower"_s)
        follow(*other, author->userId(), u"accepted"_s);
    else if (writer == u"pending"_s)
        follow(*other, author->userId(), u"pending"_s);
    else if (writer == u"blocked"_s)
        block(*author, other->userId());
    SignedInClient& who = writer == u"author"_s ? *author : *other;

    const QString id = comment(who, postId, parent);
    QCOMPARE(!id.isEmpty(), allowed);
    const QString query = u"comments?post_id=eq.%1&user_id=eq.%2"_s.arg(postId, who.userId());
    // The stored rows confirm the answer: a refused comment must leave none behind. One row is
    // expected when allowed, and one more when the author replies, as the parent is theirs too. So
    // "none, author, reply" expects 2, and "none, stranger, reply" expects 0, because that parent
    // belongs to the author.
    QCOMPARE(adminRows(query).size(), (allowed ? 1 : 0) + (reply && &who == author.get() ? 1 : 0));
}

// Four comments are written on one post, then one is marked deleted and one writer is blocked.
// Each reader's result is compared with what should be left for them.
void CommentsPoliciesTest::readersNeverReceiveFilteredRows() {
    User author = makeUser(u"author"_s), reader = makeUser(u"reader"_s),
         blocked = makeUser(u"blocked"_s), third = makeUser(u"third"_s);
    QVERIFY(author->ok() && reader->ok() && blocked->ok() && third->ok());
    const QString postId = adminPost(author->userId());
    // This one carries the reply and later the reactions, so it must stay visible to everyone who
    // uses it below.
    const QString mine = comment(*author, postId);
    const QString byBlocked = comment(*blocked, postId);
    const QString deleted = comment(*third, postId);
    const QString reply = comment(*third, postId, mine);
    QVERIFY(!mine.isEmpty() && !byBlocked.isEmpty() && !deleted.isEmpty() && !reply.isEmpty());
    // Marks the row and leaves it in the table, unlike the real deletes in
    // countersFollowTheRowsAfterDeletes(). Nothing replies to this comment, so only the one row
    // should disappear.
    harness.adminRest("PATCH", u"/rest/v1/comments?id=eq."_s + deleted,
                      QJsonObject{{u"is_deleted"_s, true}});
    // The block comes after the comments, so it has to filter rows that already exist, not just
    // prevent new ones.
    block(*reader, blocked->userId());

    // The read asks for no order, so both lists are sorted before they are compared.
    QStringList seen = idsOf(read(*reader, u"comments"_s, u"post_id"_s, postId));
    seen.sort();
    QStringList want{mine, reply};
    want.sort();
    QCOMPARE(seen, want);
    // The block works both ways, and a deleted row is gone for its own author too.
    QVERIFY(!idsOf(read(*blocked, u"comments"_s, u"post_id"_s, postId)).contains(reader->userId()));
    QVERIFY(read(*third, u"comments"_s, u"id"_s, deleted).isEmpty());
    // The reader's block changes nothing for the author, who still receives the blocked user's
    // comment. Of the four, only the deleted one is missing: 4 - 1 = 3.
    QCOMPARE(read(*author, u"comments"_s, u"post_id"_s, postId).size(), 3);

    // Nor their reactions: the blocked user's reaction is not counted for the reader.
    for (SignedInClient* who : {blocked.get(), third.get()})
        QVERIFY(await((*who)
                          ->from(u"comment_reactions"_s)
                          .insert(QJsonObject{{u"comment_id"_s, mine},
                                              {u"user_id"_s, who->userId()},
                                              {u"type"_s, u"love"_s}})
                          .execute())
                    .ok());
    // Both reactions are of type "love", so the summary has a single row whose count depends on
    // who asks: 1 for the reader, from the third user, and 2 for the author, who blocked nobody.
    const QJsonArray summary =
        rpc(*reader, u"get_comment_reactions"_s, {{u"p_comment_id"_s, mine}}).toArray();
    QCOMPARE(summary.size(), 1);
    QCOMPARE(summary.first().toObject().value(u"reaction_count"_s).toInt(), 1);
    QCOMPARE(rpc(*author, u"get_comment_reactions"_s, {{u"p_comment_id"_s, mine}})
                 .toArray()
                 .first()
                 .toObject()
                 .value(u"reaction_count"_s)
                 .toInt(),
             2);
}

// Follows one hidden comment through its life: hidden twice, looked at by hider and author,
// listed, then shown again.
void CommentsPoliciesTest::hidingActsForTheCallerOnly() {
    User author = makeUser(u"author"_s), hider = makeUser(u"hider"_s);
    QVERIFY(author->ok() && hider->ok());
    const QString postId = adminPost(author->userId());
    const QString id = comment(*author, postId, {}, u"hide me"_s);
    QVERIFY(!id.isEmpty());

    const QJsonObject args{{u"p_comment_id"_s, id},
                           {u"p_user_id"_s, hider->userId()},
                           {u"p_reason"_s, u"user_hidden"_s}};
    QCOMPARE(rpc(*hider, u"hide_comment"_s, args), QJsonValue(true));
    QCOMPARE(rpc(*hider, u"hide_comment"_s, args), QJsonValue(true)); // already hidden
    // The hider no longer receives the comment, while the author still gets it: hiding adds a row
    // for one user and leaves the comment itself alone.
    QVERIFY(read(*hider, u"comments"_s, u"id"_s, id).isEmpty());
    QCOMPARE(read(*author, u"comments"_s, u"id"_s, id).size(), 1);
    // Two successful calls, one row: repeating the call is harmless and does not add a duplicate.
    QCOMPARE(adminRows(u"hidden_comments?comment_id=eq."_s + id).size(), 1);

    // Another user's id is refused, for hiding and for the list alike.
    QString error;
    QJsonObject forOther = args;
    forOther.insert(u"p_user_id"_s, hider->userId());
    // The author is signed in but passes the hider's id. Undefined is required here, not false or
    // an empty list: the call has to fail, not just come back with nothing.
    QVERIFY(rpc(*author, u"hide_comment"_s, forOther, &error).isUndefined());
    QVERIFY(rpc(*author, u"get_user_hidden_comments"_s, {{u"p_user_id"_s, hider->userId()}}, &error)
                .isUndefined());
    QVERIFY(read(*author, u"hidden_comments"_s, u"comment_id"_s, id).isEmpty());

    // At this point the hider cannot read the comment from its table, yet the list still gives its
    // text and post, so that they can recognise what they hid.
    const QJsonArray list =
        rpc(*hider, u"get_user_hidden_comments"_s, {{u"p_user_id"_s, hider->userId()}}).toArray();
    QCOMPARE(list.size(), 1);
    const QJsonObject record = list.first().toObject();
    QCOMPARE(record.value(u"comment_id"_s).toString(), id);
    QCOMPARE(record.value(u"comment_content"_s).toString(), u"hide me"_s);
    QCOMPARE(record.value(u"post_id"_s).toString(), postId);
    QCOMPARE(record.value(u"reason"_s).toString(), u"user_hidden"_s);

    // Showing it again is the hider's delete of their own row.
    QVERIFY(await((*hider)->from(u"hidden_comments"_s).remove().eq(u"comment_id"_s, id).execute())
                .ok());
    // The comment is back as soon as the hiding row is gone, with no change to the comment.
    QCOMPARE(read(*hider, u"comments"_s, u"id"_s, id).size(), 1);
}

// The thread is three deep, a, replyToA and replyToReply, with b standing beside it. The two users
// alternate, so deleting a also has to take a reply that its author did not write.
void CommentsPoliciesTest::countersFollowTheRowsAfterDeletes() {
    User author = makeUser(u"author"_s), other = makeUser(u"other"_s);
    QVERIFY(author->ok() && other->ok());
    const QString postId = adminPost(author->userId());
    const QString a = comment(*author, postId);
    const QString b = comment(*other, postId);
    const QString replyToA = comment(*other, postId, a);
    const QString replyToReply = comment(*author, postId, replyToA);
    QVERIFY(!a.isEmpty() && !b.isEmpty() && !replyToA.isEmpty() && !replyToReply.isEmpty());
    // Replies count like top-level comments: a and b plus two replies make 4.
    QCOMPARE(postCount(postId), 4);

    // A client cannot move the counter by an amount of its own.
    QVERIFY(await((*author)
                      ->from(u"posts"_s)
                      .update(QJsonObject{{u"comments_count"_s, 100}})
                      .eq(u"id"_s, postId)
                      .execute())
                .ok());
    // Neither this call nor the update above reports an error; the call returns Null. It is the
    // count read next that shows both had no effect.
    QCOMPARE(rpc(*other, u"increment_post_comments"_s, {{u"post_id_param"_s, postId}}),
             QJsonValue(QJsonValue::Null));
    QCOMPARE(postCount(postId), 4);

    // Another user's delete removes nothing; the author's removes the comment and its thread.
    QVERIFY(await((*other)->from(u"comments"_s).remove().eq(u"id"_s, a).execute()).ok());
    // A delete that matches no row the caller may remove still succeeds in PostgREST, so ok()
    // proves nothing about the row. The unchanged count does.
    QCOMPARE(postCount(postId), 4);
    QVERIFY(await((*author)->from(u"comments"_s).remove().eq(u"id"_s, a).execute()).ok());
    // One delete lowers the counter by three, for a, replyToA and replyToReply: 4 - 3 = 1. The
    // counter has to follow the rows that go with the thread, not just the one named in the
    // request.
    QCOMPARE(postCount(postId), 1);
    // Checks the rows themselves as well, so that the counter cannot be right while the wrong
    // comments are left.
    QCOMPARE(idsOf(adminRows(u"comments?post_id=eq."_s + postId)), QStringList{b});
    QVERIFY(await((*other)->from(u"comments"_s).remove().eq(u"id"_s, b).execute()).ok());
    QCOMPARE(postCount(postId), 0);
}

// A refusal takes two forms here. Updates succeed while ignoring what the user may not change, so
// the stored row is compared; inserts that break a rule fail, so their outcome is checked.
void CommentsPoliciesTest::authorsChangeOnlyTheirText() {
    User author = makeUser(u"author"_s), other = makeUser(u"other"_s);
    QVERIFY(author->ok() && other->ok());
    const QString postId = adminPost(author->userId());
    const QString otherPost = adminPost(author->userId());
    const QString id = comment(*author, postId, {}, u"first"_s);
    QVERIFY(!id.isEmpty());
    // Taken before the updates, so that created_at can be compared with its exact stored value
    // afterwards.
    const QJsonObject before = adminRows(u"comments?id=eq."_s + id).first().toObject();

    QVERIFY(await((*other)
                      ->from(u"comments"_s)
                      .update(QJsonObject{{u"content"_s, u"taken over"_s}})
                      .eq(u"id"_s, id)
                      .execute())
                .ok());
    // Mixes one permitted column with three protected ones. The request as a whole must go
    // through, with the new text stored and the other values dropped.
    QVERIFY(await((*author)
                      ->from(u"comments"_s)
                      .update(QJsonObject{{u"content"_s, u"second"_s},
                                          {u"listen_count"_s, 50},
                                          {u"post_id"_s, otherPost},
                                          {u"created_at"_s, u"2001-01-01T00:00:00Z"_s}})
                      .eq(u"id"_s, id)
                      .execute())
                .ok());
    // Of the four values sent, only content has changed: the listens are still 0 and not 50, the
    // comment is still on its first post, and its creation time is the one read before.
    const QJsonObject after = adminRows(u"comments?id=eq."_s + id).first().toObject();
    QCOMPARE(after.value(u"content"_s).toString(), u"second"_s);
    QCOMPARE(after.value(u"listen_count"_s).toInt(), 0);
    QCOMPARE(after.value(u"post_id"_s).toString(), postId);
    QCOMPARE(after.value(u"created_at"_s), before.value(u"created_at"_s));
    QVERIFY(after.value(u"updated_at"_s).isString());

    // A reply names a parent of the same post; the time is the server's.
    QVERIFY(comment(*author, otherPost, id).isEmpty());
    // The author is signed in but names the other user as the writer. An insert whose user_id is
    // not the caller's is refused with an error.
    const auto out = await((*author)
                               ->from(u"comments"_s)
                               .insert(QJsonObject{{u"post_id"_s, postId},
                                                   {u"user_id"_s, other->userId()},
                                                   {u"content"_s, u"as someone else"_s}})
                               .execute());
    QVERIFY(!out.ok());
    // Gives the time stored for a comment sent with a date in 2001, or an empty string when the
    // insert failed.
    const QString dated = [&] {
        const auto r = await((*author)
                                 ->from(u"comments"_s)
                                 .insert(QJsonObject{{u"post_id"_s, postId},
                                                     {u"user_id"_s, author->userId()},
                                                     {u"created_at"_s, u"2001-01-01T00:00:00Z"_s}})
                                 .select(u"created_at"_s)
                                 .single()
                                 .execute());
        return r.ok() ? r.value->data.toObject().value(u"created_at"_s).toString() : QString();
    }();
    // Both halves are needed: an empty string does not start with 2001 either, so without the
    // first check a refused insert would pass.
    QVERIFY2(!dated.isEmpty() && !dated.startsWith(u"2001"_s), qPrintable(dated));
}

// The fan reacts with "like" and the author with "love" on the same comment. The rest of the test
// tries to add to, move, change or remove these two rows.
void CommentsPoliciesTest::oneReactionPerUserAndComment() {
    User author = makeUser(u"author"_s), fan = makeUser(u"fan"_s);
    QVERIFY(author->ok() && fan->ok());
    const QString postId = adminPost(author->userId());
    const QString id = comment(*author, postId);
    QVERIFY(!id.isEmpty());
    // Tells whether the reaction was stored. It sends no post_id, so the server has to fill it in
    // from the comment.
    const auto react = [&](SignedInClient& who, const QString& type) {
        return await(who->from(u"comment_reactions"_s)
                         .insert(QJsonObject{{u"comment_id"_s, id},
                                             {u"user_id"_s, who.userId()},
                                             {u"type"_s, type}})
                         .execute())
            .ok();
    };
    // The reaction's post is its comment's, whatever the client names: live lists follow a
    // post's reactions by it.
    const QString elsewhere = adminPost(fan->userId());
    QVERIFY(await((*fan)
                      ->from(u"comment_reactions"_s)
                      .insert(QJsonObject{{u"comment_id"_s, id},
                                          {u"user_id"_s, fan->userId()},
                                          {u"post_id"_s, elsewhere},
                                          {u"type"_s, u"like"_s}})
                      .execute())
                .ok());
    // The fan already has a "like", and a different type does not get round the limit: it is one
    // reaction per user and comment, not one per type.
    QVERIFY(!react(*fan, u"love"_s));
    QVERIFY(react(*author, u"love"_s));
    // The same rule for an update: naming another post is accepted without error, and the rows
    // read next show that it had no effect.
    QVERIFY(await((*author)
                      ->from(u"comment_reactions"_s)
                      .update(QJsonObject{{u"post_id"_s, elsewhere}})
                      .eq(u"user_id"_s, author->userId())
                      .execute())
                .ok());
    // Exactly two rows, the fan's and the author's, and both on the comment's own post although
    // each user named the other one.
    const QJsonArray posts = adminRows(u"comment_reactions?select=post_id&comment_id=eq."_s + id);
    QCOMPARE(posts.size(), 2);
    for (const QJsonValue& r : posts)
        QCOMPARE(r.toObject().value(u"post_id"_s).toString(), postId);

    // The fan cannot change or remove the author's reaction.
    QVERIFY(await((*fan)
                      ->from(u"comment_reactions"_s)
                      .update(QJsonObject{{u"type"_s, u"sad"_s}})
                      .eq(u"user_id"_s, author->userId())
                      .execute())
                .ok());
    QVERIFY(await((*fan)
                      ->from(u"comment_reactions"_s)
                      .remove()
                      .eq(u"user_id"_s, author->userId())
                      .execute())
                .ok());
    // The fan's update and delete both reported success without touching a row, so the author's
    // reaction is read with the admin request: still there, and still "love" and not "sad".
    const QJsonArray rows = adminRows(u"comment_reactions?comment_id=eq."_s + id +
                                      u"&user_id=eq."_s + author->userId());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().toObject().value(u"type"_s).toString(), u"love"_s);

    // The types differ, so the summary has two rows with one user each, adding up to 2. Two
    // reactions of one type would share a row, as in readersNeverReceiveFilteredRows().
    const QJsonArray summary =
        rpc(*fan, u"get_comment_reactions"_s, {{u"p_comment_id"_s, id}}).toArray();
    QCOMPARE(summary.size(), 2);
    int total = 0;
    for (const QJsonValue& r : summary) {
        total += r.toObject().value(u"reaction_count"_s).toInt();
        QCOMPARE(r.toObject().value(u"users"_s).toArray().size(), 1);
    }
    QCOMPARE(total, 2);
}

void CommentsPoliciesTest::listensAreCountedOncePerUser() {
    User author = makeUser(u"author"_s), listener = makeUser(u"listener"_s);
    QVERIFY(author->ok() && listener->ok());
    const QString postId = adminPost(author->userId());
    const QString id = comment(*author, postId, {}, QString());
    QVERIFY(!id.isEmpty());
    const QJsonObject args{{u"p_comment_id"_s, id}, {u"p_user_id"_s, listener->userId()}};
    // The result says whether this call counted: true for the first listen, false for the repeat.
    // The repeat is not an error.
    QCOMPARE(rpc(*listener, u"record_audio_listen"_s, args), QJsonValue(true));
    QCOMPARE(rpc(*listener, u"record_audio_listen"_s, args), QJsonValue(false));
    // Writing to the table directly is no way round it: a second row for the same user and comment
    // is refused.
    QVERIFY(
        !await((*listener)
                   ->from(u"audio_listens"_s)
                   .insert(QJsonObject{{u"comment_id"_s, id}, {u"user_id"_s, listener->userId()}})
                   .execute())
             .ok());
    QString error;
    // args still holds the listener's id, so the author would be recording a listen for someone
    // else. That fails, whereas the call below with their own id counts.
    QVERIFY(rpc(*author, u"record_audio_listen"_s, args, &error).isUndefined());
    QCOMPARE(rpc(*author, u"record_audio_listen"_s,
                 {{u"p_comment_id"_s, id}, {u"p_user_id"_s, author->userId()}}),
             QJsonValue(true));
    // One listen from the listener and one from the author make 2. The repeat, the direct insert
    // and the refused call have added nothing, and a comment's author counts like any other
    // listener.
    QCOMPARE(
        adminRows(u"comments?id=eq."_s + id).first().toObject().value(u"listen_count"_s).toInt(),
        2);
    // The comment has two listens, but its author receives a single row: they see the total on the
    // comment, not who listened.
    QCOMPARE(read(*author, u"audio_listens"_s, u"comment_id"_s, id).size(), 1);
}

void CommentsPoliciesTest::reportsStayWithTheirReporter() {
    User author = makeUser(u"author"_s), reporter = makeUser(u"reporter"_s);
    QVERIFY(author->ok() && reporter->ok());
    const QString postId = adminPost(author->userId());
    const QString id = comment(*author, postId);
    QVERIFY(!id.isEmpty());
    // Always sends through the reporter's client, so passing another id means reporting in that
    // user's name. Each report also claims the status "dismissed", which the last check relies on.
    const auto report = [&](const QString& reporterId, const QString& reason) {
        return await((*reporter)
                         ->from(u"comment_reports"_s)
                         .insert(QJsonObject{{u"comment_id"_s, id},
                                             {u"reporter_id"_s, reporterId},
                                             {u"reason"_s, reason},
                                             {u"status"_s, u"dismissed"_s}})
                         .execute())
            .ok();
    };
    // The first report is valid; the next two each break one rule, a reporter_id that is not the
    // caller's and an empty reason.
    QVERIFY(report(reporter->userId(), u"spam"_s));
    QVERIFY(!report(author->userId(), u"spam"_s));
    QVERIFY(!report(reporter->userId(), QString()));
    QCOMPARE(read(*reporter, u"comment_reports"_s, u"comment_id"_s, id).size(), 1);
    // The author of the reported comment is not shown the report.
    QVERIFY(read(*author, u"comment_reports"_s, u"comment_id"_s, id).isEmpty());
    // One stored row shows that the two refused reports left nothing behind. Its status is "open"
    // although the client sent "dismissed": a reporter cannot close their own report.
    const QJsonArray stored = adminRows(u"comment_reports?comment_id=eq."_s + id);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().toObject().value(u"status"_s).toString(), u"open"_s);
}

// A signed-in user may read the catalogue but not add to it. The read has to succeed; how many
// rows it gives is not checked.
void CommentsPoliciesTest::catalogueIsReadOnly() {
    User reader = makeUser(u"reader"_s);
    QVERIFY(reader->ok());
    const auto write = await((*reader)
                                 ->from(u"reactions_catalog"_s)
                                 .insert(QJsonObject{{u"id"_s, 900001}, {u"title"_s, u"x"_s}})
                                 .execute());
    QVERIFY(!write.ok());
    const auto out = await((*reader)->from(u"reactions_catalog"_s).select(u"*"_s).execute());
    QVERIFY2(out.ok(), qPrintable(out.describe()));
}

// The thread shows ten levels of replies; a reply below the tenth is refused, whoever writes it.
void CommentsPoliciesTest::repliesNestAtMostTenDeep() {
    User author = makeUser(u"deep-author"_s);
    User replier = makeUser(u"deep-replier"_s);
    QVERIFY(author->ok() && replier->ok());
    const QString post = adminPost(author->userId());
    QString parent = comment(*author, post);
    QVERIFY(!parent.isEmpty());
    // The top-level comment has depth 0, and each round replies to the one before, so the reply of
    // round n has depth n. Odd rounds are the replier's and even ones the author's, which puts
    // both users in the chain.
    for (int level = 1; level <= 10; ++level) {
        parent = comment(level % 2 ? *replier : *author, post, parent);
        QVERIFY2(!parent.isEmpty(), qPrintable(QString::number(level)));
    }
    // Reads the depth the server stored for the last reply, to be sure that the refusals below
    // happen at the limit and not for some other reason.
    QCOMPARE(adminRows(u"comments?select=depth&id=eq."_s + parent).first()[u"depth"_s].toInt(), 10);
    // parent is now the tenth reply, so this would be the eleventh level. The post's author gets
    // no exception.
    QVERIFY(comment(*replier, post, parent).isEmpty());
    QVERIFY(comment(*author, post, parent).isEmpty());
    // The top-level comment and ten replies make 11; the two refused ones are not stored.
    QCOMPARE(adminRows(u"comments?post_id=eq."_s + post).size(), 11);
}

// A reader hid a comment; the list of hidden comments gives its text while the comment is still
// readable to them, and no longer once its author blocks them or the post leaves their reach.
void CommentsPoliciesTest::hiddenListGivesTextOnlyWhileReadable_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("the commenter blocks the reader") << u"block"_s;
    QTest::newRow("the post becomes followers-only") << u"followers"_s;
}

// The reader follows nobody, so making the post followers-only is enough to put it out of their
// reach.
void CommentsPoliciesTest::hiddenListGivesTextOnlyWhileReadable() {
    QFETCH(QString, change);
    User author = makeUser(u"hid-author"_s);
    User commenter = makeUser(u"hid-commenter"_s);
    User reader = makeUser(u"hid-reader"_s);
    QVERIFY(author->ok() && commenter->ok() && reader->ok());
    const QString post = adminPost(author->userId());
    const QString id = comment(*commenter, post, {}, u"نص خاص"_s);
    QVERIFY(!id.isEmpty());
    // Hides by writing the row directly instead of calling hide_comment; the list has to give the
    // same result for it.
    QVERIFY(await((*reader)
                      ->from(u"hidden_comments"_s)
                      .insert(QJsonObject{{u"comment_id"_s, id}, {u"user_id"_s, reader->userId()}})
                      .execute())
                .ok());
    // Gives an empty object unless there is exactly one entry. The values of an empty object are
    // Undefined, for which isNull() is false, so a vanished entry cannot pass the null checks at
    // the end.
    const auto listed = [&] {
        const QJsonArray rows =
            rpc(*reader, u"get_user_hidden_comments"_s, {{u"p_user_id"_s, reader->userId()}})
                .toArray();
        return rows.size() == 1 ? rows.first().toObject() : QJsonObject();
    };
    // Without this first look, the nulls below might only mean that the text was never given.
    QCOMPARE(listed().value(u"comment_content"_s).toString(), u"نص خاص"_s);

    if (change == u"block")
        block(*commenter, reader->userId());
    else
        harness.adminRest("PATCH", u"/rest/v1/posts?id=eq."_s + post,
                          QJsonObject{{u"posts_privacy"_s, u"followers"_s}});
    // The entry stays and still names the comment, but its text and the commenter's name are null.
    // The keys have to be present with null: a missing key would be Undefined and fail.
    const QJsonObject after = listed();
    QCOMPARE(after.value(u"comment_id"_s).toString(), id);
    QVERIFY(after.value(u"comment_content"_s).isNull());
    QVERIFY(after.value(u"commenter_name"_s).isNull());
}

// Runs the slots on a QCoreApplication, without a GUI. The .moc include has to follow because the
// Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_GUILESS_MAIN(CommentsPoliciesTest)
#include "comments_policies_test.moc"
