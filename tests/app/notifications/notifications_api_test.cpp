// The notify operations against halvio-backend, each case with users of its own: what one
// call leaves in the receiver's list (type, reference, data) for the single-receiver
// operations, the rules that stop a notification before it is sent, the post reaction that
// picks its kind from the post's place, mentions, and the many-receiver operations.
#include "app/notifications/notifications_api.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/notification_facts.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::NotificationsApi;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

namespace {

// A random UUID in the brace-free text form. The tests use it where an id must name no stored row:
// the missing post of the reaction test and the reported post.
QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// A case takes fresh users, writes through the admin side of the harness what they have done, runs
// the operation through a signed-in user's client, and reads the receiver's rows back as admin.
// Since the receiver starts with no history, the tests can demand exact row counts. Qt Test pairs
// a slot with the _data slot of the same name, so the two must be renamed together.
class NotificationsApiTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void singleReceiver_data();
    void singleReceiver();
    void stoppedBeforeSending_data();
    void stoppedBeforeSending();
    void reactionPicksThePlace_data();
    void reactionPicksThePlace();
    void mentionCarriesThePost();
    void manyReceivers();
    void reportsAndFollowers();

private:
    BackendHarness harness;
    // Must stay below harness: members are built in declaration order and the pool is given the
    // harness, and they are destroyed in reverse, so the pool goes first.
    halvio::test::SignedInPool users{harness, u"notify-api"_s};

    std::unique_ptr<SignedInClient> makeUser(const QString& tag);
    QJsonArray rowsTo(const QString& receiver);
    QString adminInsert(const QString& table, const QJsonObject& row);
};

// Qt Test runs this slot before the others and skips them all when it fails, so the cases need no
// check of the fixture. The store is switched to memory here because no user has been taken from
// the pool yet.
void NotificationsApiTest::initTestCase() {
    halvio::SecureStore::useInMemoryBackend();
    QVERIFY2(harness.valid(), "the backend fixture did not start");
}

// The tag is ignored: it tells the reader which part the user plays, while the pool decides who is
// handed out. The caller owns the user and checks ok() before using its id or client.
std::unique_ptr<SignedInClient> NotificationsApiTest::makeUser(const QString&) {
    return users.take();
}

// Reads as admin, so the result does not depend on what the receiver's own session may see. The
// query asks for no order, so callers with more than one row look them up by key instead of by
// position. An answer that is not an array reads as an empty list.
QJsonArray NotificationsApiTest::rowsTo(const QString& receiver) {
    return harness.adminRest("GET", u"/rest/v1/notifications?receiver_id=eq."_s + receiver)
        .toArray();
}

// Takes the id from the first row of the answer. When the answer is no array, or an empty one,
// each Qt conversion yields an empty value and the result is an empty string, which is what
// callers test for after an insert.
QString NotificationsApiTest::adminInsert(const QString& table, const QJsonObject& row) {
    const QJsonValue answer = harness.adminRest("POST", u"/rest/v1/"_s + table, row);
    return answer.toArray().first().toObject().value(u"id"_s).toString();
}

void NotificationsApiTest::singleReceiver_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("type");
    // False just for the accepted follow, whose row must hold a null ref_id; the others must point
    // at the row that the test picks as ref.
    QTest::addColumn<bool>("hasRef");
    QTest::addColumn<QJsonObject>("data"); // what the row's data holds

    QTest::newRow("post like") << "notifyPostLike"
                               << "like" << true << QJsonObject();
    QTest::newRow("post comment") << "notifyPostComment"
                                  << "comment" << true << QJsonObject();
    QTest::newRow("reply") << "notifyCommentReply"
                           << "reply" << true << QJsonObject();
    QTest::newRow("chat") << "notifyNewMessage"
                          << "chat" << true << QJsonObject();
    QTest::newRow("follow accepted") << "notifyFollowRequestAccepted"
                                     << "follow_accept" << false << QJsonObject();
    QTest::newRow("story reaction")
        << "notifyStoryReaction"
        << "story_reaction" << true << QJsonObject{{u"reaction"_s, u"like"_s}};
    // The call passes the space's name but no avatar, so the avatar expected here can match only
    // if it is taken from the stored space. The community join below works the same way with its
    // community.
    QTest::newRow("space follow") << "notifySpaceFollow"
                                  << "space_follow" << true
                                  << QJsonObject{{u"space_name"_s, u"مساحتي"_s},
                                                 {u"space_avatar"_s, u"https://x/space.png"_s}};
    QTest::newRow("community join")
        << "notifyCommunityJoin"
        << "community_join" << true
        << QJsonObject{{u"community_name"_s, u"مجتمعي"_s},
                       {u"community_avatar"_s, u"https://x/community.png"_s}};
    // The call gives the post and the space's name. The avatar has to be reached through the
    // post's space_id, which the test sets when it inserts the post.
    QTest::newRow("space comment: the avatar the post carries")
        << "notifySpaceComment"
        << "space_comment" << true
        << QJsonObject{{u"space_name"_s, u"مساحتي"_s},
                       {u"space_avatar"_s, u"https://x/space.png"_s}};
    // post_id is missing here because the post is created while the test runs; singleReceiver adds
    // it before comparing. Unlike the space comment, this kind is expected to carry the name
    // without the avatar.
    QTest::newRow("comment reaction with its post")
        << "notifyCommentReaction"
        << "comment_reaction" << true << QJsonObject{{u"space_name"_s, u"مساحتي"_s}};
}

// Runs one operation per data row: builds the same space, community and post for all, adds the one
// deed the operation tells of, makes the call as the sender, and then checks the single row in the
// receiver's list.
void NotificationsApiTest::singleReceiver() {
    QFETCH(QString, operation);
    QFETCH(QString, type);
    QFETCH(bool, hasRef);
    QFETCH(QJsonObject, data);

    auto sender = makeUser(u"sender"_s);
    auto receiver = makeUser(u"receiver"_s);
    QVERIFY(sender->ok() && receiver->ok());
    const QString s = sender->userId(), r = receiver->userId();
    const QString space = adminInsert(u"spaces"_s, {{u"owner_id"_s, r},
                                                    {u"name"_s, u"مساحتي"_s},
                                                    {u"avatar_url"_s, u"https://x/space.png"_s}});
    const QString community =
        adminInsert(u"communities"_s, {{u"owner_id"_s, r},
                                       {u"name"_s, u"مجتمعي"_s},
                                       {u"avatar_url"_s, u"https://x/community.png"_s}});
    // The post lies in the space for every operation. The post like, post comment and reply still
    // expect empty data, so this also shows that those operations do not add the post's place by
    // themselves.
    const QString post = adminInsert(
        u"posts"_s, {{u"user_id"_s, r}, {u"content"_s, u"منشور"_s}, {u"space_id"_s, space}});
    // A failed insert comes back as an empty id. Stopping here keeps a broken setup from looking
    // like a wrong notification.
    QVERIFY(!space.isEmpty() && !community.isEmpty() && !post.isEmpty());
    // What each kind tells of, the sender's doing towards the receiver: the like, the comment,
    // the reply, the chat, the accepted follow, the liked story, the membership, the space
    // followed, the reaction to the receiver's comment.
    QString story, chat, comment;
    // QVERIFY returns from the function it stands in, here the lambda alone. A failed insert
    // therefore marks the test as failed, but the lines after the call to made still run.
    const auto made = [&](const QString& table, const QJsonObject& row) {
        QVERIFY(!harness.adminRest("POST", u"/rest/v1/"_s + table, row).isNull());
    };
    if (operation == u"notifyPostLike")
        made(u"reactions"_s, {{u"post_id"_s, post}, {u"user_id"_s, s}, {u"type"_s, u"like"_s}});
    if (operation == u"notifyPostComment" || operation == u"notifySpaceComment")
        made(u"comments"_s, {{u"post_id"_s, post}, {u"user_id"_s, s}, {u"content"_s, u"تعليق"_s}});
    // The comment is the receiver's own, so that the sender's reply or reaction is directed at
    // them. It goes through adminInsert instead of made because its id is needed later, as the
    // parent of the reply or as the reference of the reaction.
    if (operation == u"notifyCommentReply" || operation == u"notifyCommentReaction") {
        comment = adminInsert(
            u"comments"_s, {{u"post_id"_s, post}, {u"user_id"_s, r}, {u"content"_s, u"تعليق"_s}});
        QVERIFY(!comment.isEmpty());
    }
    if (operation == u"notifyCommentReply")
        made(u"comments"_s, {{u"post_id"_s, post},
                             {u"user_id"_s, s},
                             {u"parent_id"_s, comment},
                             {u"content"_s, u"رد"_s}});
    if (operation == u"notifyCommentReaction")
        made(u"comment_reactions"_s,
             {{u"comment_id"_s, comment}, {u"user_id"_s, s}, {u"type"_s, u"like"_s}});
    // The chat's id is kept because it is both the first argument of the call and the reference
    // expected in the row.
    if (operation == u"notifyNewMessage") {
        chat = adminInsert(u"chats"_s, {{u"user1"_s, s}, {u"user2"_s, r}});
        QVERIFY(!chat.isEmpty());
    }
    if (operation == u"notifySpaceFollow")
        made(u"space_followers"_s, {{u"space_id"_s, space}, {u"follower_id"_s, s}});
    // The direction is the reverse of the other deeds: the receiver is the follower and the sender
    // the one followed, since it is the sender who accepted and now tells the receiver.
    if (operation == u"notifyFollowRequestAccepted")
        QVERIFY(!harness
                     .adminRest("POST", u"/rest/v1/follows"_s,
                                QJsonObject{{u"follower_id"_s, r},
                                            {u"following_id"_s, s},
                                            {u"status"_s, u"accepted"_s}})
                     .isNull());
    // Needs two rows in this order: the receiver's story, then the sender's reaction that refers
    // to it by id. The reaction row names no type; the "like" expected in the data comes from the
    // argument of the call.
    if (operation == u"notifyStoryReaction") {
        story = adminInsert(u"stories"_s, {{u"user_id"_s, r}, {u"text"_s, u"قصة"_s}});
        QVERIFY(!story.isEmpty());
        QVERIFY(!harness
                     .adminRest("POST", u"/rest/v1/story_reactions"_s,
                                QJsonObject{{u"story_id"_s, story}, {u"user_id"_s, s}})
                     .isNull());
    }
    if (operation == u"notifyCommunityJoin")
        QVERIFY(!harness
                     .adminRest("POST", u"/rest/v1/community_members"_s,
                                QJsonObject{{u"community_id"_s, community},
                                            {u"user_id"_s, s},
                                            {u"role"_s, u"member"_s},
                                            {u"status"_s, u"approved"_s}})
                     .isNull());
    // The reference expected in the row. A reply falls through to the post, not to the comment it
    // answers, whereas a reaction to a comment points at the comment. The accepted follow also
    // ends at post, but hasRef is false there and the value goes unused.
    const QString ref = operation == u"notifySpaceFollow"       ? space
                        : operation == u"notifyStoryReaction"   ? story
                        : operation == u"notifyCommunityJoin"   ? community
                        : operation == u"notifyNewMessage"      ? chat
                        : operation == u"notifyCommentReaction" ? comment
                                                                : post;

    NotificationsApi api(sender->client());
    // The lambda is called on the spot and hands back the task of the chosen operation; it
    // captures by reference, and api and the ids live until the await below. Argument order
    // differs between operations: notifyPostLike takes sender, post, receiver, while
    // notifyCommentReply takes receiver, post, sender. All are strings, so the compiler does not
    // catch a swap.
    QCoro::Task<> call = [&]() -> QCoro::Task<> {
        if (operation == u"notifyPostLike")
            return api.notifyPostLike(s, post, r);
        if (operation == u"notifyPostComment")
            return api.notifyPostComment(s, post, r);
        if (operation == u"notifyCommentReply")
            return api.notifyCommentReply(r, post, s);
        if (operation == u"notifyNewMessage")
            return api.notifyNewMessage(ref, r, s);
        if (operation == u"notifyFollowRequestAccepted")
            return api.notifyFollowRequestAccepted(s, r);
        if (operation == u"notifyStoryReaction")
            return api.notifyStoryReaction(u"like"_s, s, story, r);
        if (operation == u"notifySpaceFollow")
            return api.notifySpaceFollow(s, space, u"مساحتي"_s, r);
        if (operation == u"notifyCommunityJoin")
            return api.notifyCommunityJoin(community, u"مجتمعي"_s, r, s);
        if (operation == u"notifySpaceComment")
            return api.notifySpaceComment(s, post, r, u"مساحتي"_s);
        return api.notifyCommentReaction(ref, r, post, s);
    }();
    QVERIFY(await(std::move(call)).ok());

    const QJsonArray rows = rowsTo(r);
    QCOMPARE(rows.size(), 1);
    const QJsonObject row = rows.first().toObject();
    QCOMPARE(row.value(u"type"_s).toString(), type);
    QCOMPARE(row.value(u"sender_id"_s).toString(), s);
    if (hasRef)
        QCOMPARE(row.value(u"ref_id"_s).toString(), ref);
    else
        QVERIFY(row.value(u"ref_id"_s).isNull());
    QJsonObject expected = data;
    if (operation == u"notifyCommentReaction") {
        // The post id given by the caller, and the names the post has (no community).
        expected.insert(u"post_id"_s, post);
    }
    // Compared as compact JSON text. QJsonObject keeps its keys sorted, so the order of insertion
    // does not matter, and a null data column turns into an empty object, which equals the empty
    // one expected for a plain like.
    QCOMPARE(QJsonDocument(row.value(u"data"_s).toObject()).toJson(QJsonDocument::Compact),
             QJsonDocument(expected).toJson(QJsonDocument::Compact));
}

// rows is the count expected in the receiver's list. The cases with a switch come in contrast:
// notify_like turned off stops "like" but lets "community_reaction" through, and notify_comment
// stops "comment" but not "space_comment".
void NotificationsApiTest::stoppedBeforeSending_data() {
    // "self", "other sender" (a sender id that is not the signed-in user), "signed out",
    // "twice" (the same call twice), or a switch of the receiver turned off.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("rows");

    QTest::newRow("to oneself") << "self"
                                << "like" << 0;
    QTest::newRow("in another user's name") << "other sender"
                                            << "like" << 0;
    QTest::newRow("signed out") << "signed out"
                                << "like" << 0;
    // The second call must add nothing, so two calls leave one row.
    QTest::newRow("the same like twice") << "twice"
                                         << "like" << 1;
    QTest::newRow("the same comment twice") << "twice"
                                            << "comment" << 1;
    QTest::newRow("likes off: like") << "notify_like"
                                     << "like" << 0;
    QTest::newRow("likes off: community reaction") << "notify_like"
                                                   << "community_reaction" << 1;
    QTest::newRow("comments off: comment") << "notify_comment"
                                           << "comment" << 0;
    QTest::newRow("comments off: space comment") << "notify_comment"
                                                 << "space_comment" << 1;
    QTest::newRow("favourites off") << "notify_marketplace"
                                    << "marketplace_favorite" << 0;
}

// A notification that is held back is not an error: the call must report ok in all these cases,
// and the row count alone tells whether it was sent.
void NotificationsApiTest::stoppedBeforeSending() {
    QFETCH(QString, setup);
    QFETCH(QString, type);
    QFETCH(int, rows);

    auto sender = makeUser(u"sender"_s);
    auto receiver = makeUser(u"receiver"_s);
    QVERIFY(sender->ok() && receiver->ok());
    QString from = sender->userId();
    QString to = receiver->userId();
    // Owns the client of the signed-out case. It is declared out here so that the raw pointer
    // below stays valid until the end of the test; in the other cases it stays null and the
    // pointer refers to the sender's client.
    std::unique_ptr<halvio::supabase::SupabaseClient> signedOut;
    halvio::supabase::SupabaseClient* client = &sender->client();
    // A setup that starts with notify_ is itself the column of user_settings to turn off. The
    // write is an upsert: on_conflict with merge-duplicates updates the user's settings row if
    // there is one and inserts it otherwise.
    if (setup == u"self")
        to = from;
    else if (setup == u"other sender")
        from = receiver->userId();
    else if (setup == u"signed out")
        client = (signedOut = harness.makeClient()).get();
    else if (setup.startsWith(u"notify_"_s))
        QVERIFY(harness
                    .admin("POST", u"/rest/v1/user_settings?on_conflict=user_id"_s,
                           QJsonObject{{u"user_id"_s, to}, {setup, false}},
                           {{"Prefer", "resolution=merge-duplicates"}})
                    .ok());
    NotificationsApi api(*client);
    // Made from the two signed-in users and not from `from` and `to`, which the setup may have
    // changed. The fact is thus the same in every case, and the setup is what differs.
    const QString ref =
        halvio::test::makeNotificationFact(harness, type, sender->userId(), receiver->userId());
    QVERIFY(!ref.isEmpty());
    QVERIFY(await(api.createNotification(to, from, type, ref)).ok());
    if (setup == u"twice")
        QVERIFY(await(api.createNotification(to, from, type, ref)).ok());
    // Both lists are read because the target varies. In the "self" case the call is addressed to
    // the sender, so a row sent by mistake would show up in the sender's list, not in the
    // receiver's.
    QCOMPARE(rowsTo(receiver->userId()).size(), rows);
    QVERIFY(rowsTo(sender->userId()).isEmpty());
}

void NotificationsApiTest::reactionPicksThePlace_data() {
    // Where the post lives: "plain", "community", "space", "community without a row" (an id
    // that reads nothing, with no space), "both", or "missing" (no such post).
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("type"); // "" for none
    QTest::addColumn<QString>("nameKey");
    QTest::addColumn<QString>("name");

    QTest::newRow("a post of nowhere") << "plain"
                                       << "like"
                                       << ""
                                       << "";
    QTest::newRow("a community post") << "community"
                                      << "community_reaction"
                                      << "community_name"
                                      << "مجتمع القراء";
    QTest::newRow("a space post") << "space"
                                  << "space_reaction"
                                  << "space_name"
                                  << "مساحة الفن";
    // With both ids on the post the community wins: the kind is community_reaction and the name
    // checked is the community's.
    QTest::newRow("a community post that names a space too") << "both"
                                                             << "community_reaction"
                                                             << "community_name"
                                                             << "مجتمع القراء";
    QTest::newRow("a post that does not exist") << "missing"
                                                << ""
                                                << ""
                                                << "";
}

// The operation gets just the post's id and the reactor, so the receiver, the kind and the name
// all have to come from the stored post. The test varies the post alone.
void NotificationsApiTest::reactionPicksThePlace() {
    QFETCH(QString, place);
    QFETCH(QString, type);
    QFETCH(QString, nameKey);
    QFETCH(QString, name);

    auto reactor = makeUser(u"reactor"_s);
    auto owner = makeUser(u"owner"_s);
    QVERIFY(reactor->ok() && owner->ok());
    QJsonObject post{{u"user_id"_s, owner->userId()}, {u"content"_s, u"منشور"_s}};
    if (place == u"community" || place == u"both")
        post.insert(u"community_id"_s,
                    adminInsert(u"communities"_s, {{u"owner_id"_s, owner->userId()},
                                                   {u"name"_s, u"مجتمع القراء"_s}}));
    if (place == u"space" || place == u"both")
        post.insert(u"space_id"_s, adminInsert(u"spaces"_s, {{u"owner_id"_s, owner->userId()},
                                                             {u"name"_s, u"مساحة الفن"_s}}));
    // For "missing" nothing is inserted and a fresh id stands in for the post. No reaction row is
    // written then either, as there is no post to react to.
    const QString postId = place == u"missing" ? newId() : adminInsert(u"posts"_s, post);
    QVERIFY(!postId.isEmpty());
    if (place != u"missing")
        QVERIFY(!harness
                     .adminRest("POST", u"/rest/v1/reactions"_s,
                                QJsonObject{{u"post_id"_s, postId},
                                            {u"user_id"_s, reactor->userId()},
                                            {u"type"_s, u"like"_s}})
                     .isNull());

    NotificationsApi api(reactor->client());
    QVERIFY(await(api._sendReactionNotification(postId, reactor->userId())).ok());
    const QJsonArray rows = rowsTo(owner->userId());
    // An empty type means no row is expected, and the test ends there, before first() would read
    // from an empty list. The call itself must still have reported ok.
    QCOMPARE(rows.size(), type.isEmpty() ? 0 : 1);
    if (type.isEmpty())
        return;
    const QJsonObject row = rows.first().toObject();
    QCOMPARE(row.value(u"type"_s).toString(), type);
    QCOMPARE(row.value(u"ref_id"_s).toString(), postId);
    if (!nameKey.isEmpty())
        QCOMPARE(row.value(u"data"_s).toObject().value(nameKey).toString(), name);
}

// Sends two mentions to the same user, one from a comment on a plain post and one from the text of
// a post in a space, and checks that the data tells them apart.
void NotificationsApiTest::mentionCarriesThePost() {
    auto writer = makeUser(u"writer"_s);
    auto mentioned = makeUser(u"mentioned"_s);
    QVERIFY(writer->ok() && mentioned->ok());
    const QString plain = adminInsert(
        u"posts"_s, {{u"user_id"_s, writer->userId()}, {u"content"_s, u"@mentioned"_s}});
    const QString space =
        adminInsert(u"spaces"_s, {{u"owner_id"_s, writer->userId()}, {u"name"_s, u"مساحة"_s}});
    const QString inSpace = adminInsert(u"posts"_s, {{u"user_id"_s, writer->userId()},
                                                     {u"content"_s, u"@mentioned"_s},
                                                     {u"space_id"_s, space}});
    NotificationsApi api(writer->client());
    const QString comment = adminInsert(
        u"comments"_s,
        {{u"post_id"_s, plain}, {u"user_id"_s, writer->userId()}, {u"content"_s, u"تعليق"_s}});
    QVERIFY(!comment.isEmpty());
    QVERIFY(
        await(api._sendMentionNotification(comment, writer->userId(), mentioned->userId(), plain))
            .ok());
    // Without a comment id the mention is in the post itself, and the data must then have no
    // comment_id.
    QVERIFY(await(api._sendMentionNotification(std::nullopt, writer->userId(), mentioned->userId(),
                                               inSpace))
                .ok());
    // Keyed by the post's id, since the rows come in no set order.
    QHash<QString, QJsonObject> byPost;
    for (const QJsonValue& row : rowsTo(mentioned->userId())) {
        QCOMPARE(row.toObject().value(u"type"_s).toString(), u"mention"_s);
        byPost.insert(row.toObject().value(u"ref_id"_s).toString(),
                      row.toObject().value(u"data"_s).toObject());
    }
    QCOMPARE(byPost.size(), 2);
    // The whole object is compared, so a surplus key fails as well, such as a space_name on the
    // plain post. The outer parentheses keep the preprocessor from splitting the braced list at
    // its commas.
    QCOMPARE(byPost.value(plain), (QJsonObject{{u"post_id"_s, plain}, {u"comment_id"_s, comment}}));
    QCOMPARE(byPost.value(inSpace),
             (QJsonObject{{u"post_id"_s, inSpace}, {u"space_name"_s, u"مساحة"_s}}));
}

void NotificationsApiTest::manyReceivers() {
    auto author = makeUser(u"author"_s);
    auto first = makeUser(u"first"_s);
    auto second = makeUser(u"second"_s);
    QVERIFY(author->ok() && first->ok() && second->ok());
    // These follows are written without a status, and both users must still be listed as followers
    // below.
    for (const auto* who : {first.get(), second.get()})
        QVERIFY(!harness
                     .adminRest("POST", u"/rest/v1/follows"_s,
                                QJsonObject{{u"follower_id"_s, who->userId()},
                                            {u"following_id"_s, author->userId()}})
                     .isNull());
    NotificationsApi api(author->client());
    QStringList followers = await(api.getUserFollowers(author->userId())).valueOr();
    // Both lists are sorted so that the comparison does not depend on the order in which followers
    // are returned.
    std::sort(followers.begin(), followers.end());
    QStringList expected{first->userId(), second->userId()};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(followers, expected);

    // The author's own id in the list is skipped, and so is a repeat.
    followers << author->userId() << first->userId();
    // The product and the video are made with the first follower as receiver, but the same
    // reference is sent to both followers.
    const QString product = halvio::test::makeNotificationFact(
        harness, u"new_marketplace_product"_s, author->userId(), first->userId());
    const QString video = halvio::test::makeNotificationFact(harness, u"new_video"_s,
                                                             author->userId(), first->userId());
    QVERIFY(!product.isEmpty() && !video.isEmpty());
    // The list now holds four ids for two real receivers: first, second, the author and first
    // again.
    QVERIFY(await(api.notifyNewMarketplaceProduct(followers, product, author->userId())).ok());
    QVERIFY(await(api.notifyNewVideo(std::nullopt, followers, author->userId(), video)).ok());
    QVERIFY(rowsTo(author->userId()).isEmpty());
    for (const auto* who : {first.get(), second.get()}) {
        QHash<QString, QJsonObject> byType;
        for (const QJsonValue& row : rowsTo(who->userId()))
            byType.insert(row.toObject().value(u"type"_s).toString(), row.toObject());
        QCOMPARE(byType.size(), 2);
        QCOMPARE(byType.value(u"new_marketplace_product"_s).value(u"ref_id"_s).toString(), product);
        QCOMPARE(byType.value(u"new_video"_s).value(u"ref_id"_s).toString(), video);
        // isNull is true for a JSON null and not for a missing key, so the row must have a data
        // column and it must be null. This goes with the empty first argument of notifyNewVideo
        // above.
        QVERIFY(byType.value(u"new_video"_s).value(u"data"_s).isNull());
    }
}

void NotificationsApiTest::reportsAndFollowers() {
    auto author = makeUser(u"author"_s);
    auto accepted = makeUser(u"accepted"_s);
    auto pending = makeUser(u"pending"_s);
    QVERIFY(author->ok() && accepted->ok() && pending->ok());
    // The pairs borrow plain pointers; the unique_ptrs above keep the users alive past the loop.
    for (const auto& [who, status] :
         {std::pair{accepted.get(), u"accepted"_s}, std::pair{pending.get(), u"pending"_s}})
        QVERIFY(!harness
                     .adminRest("POST", u"/rest/v1/follows"_s,
                                QJsonObject{{u"follower_id"_s, who->userId()},
                                            {u"following_id"_s, author->userId()},
                                            {u"status"_s, status}})
                     .isNull());
    // A request not yet accepted is no follower: it is told of nothing.
    NotificationsApi byAuthor(author->client());
    const auto followers = await(byAuthor.getUserFollowers(author->userId()));
    // Checked first because the next line dereferences the value, which needs a successful
    // outcome.
    QVERIFY(followers.ok());
    QCOMPARE(*followers.value, QStringList{accepted->userId()});
    // A report never tells the author who reported.
    NotificationsApi reporter(pending->client());
    // The call has to succeed and yet leave the author's list empty.
    QVERIFY(await(reporter.notifyPostReport(newId(), author->userId(), pending->userId())).ok());
    QVERIFY(rowsTo(author->userId()).isEmpty());
    QVERIFY(author->settle());
    QVERIFY(pending->settle());
}

// The moc include that follows is needed because a class with Q_OBJECT is defined in this .cpp and
// not in a header.
HALVIO_REGISTER_TEST(NotificationsApiTest)
#include "notifications_api_test.moc"
