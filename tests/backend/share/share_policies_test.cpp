// What the backend lets a user share, and where: a share names its original by reference and
// goes only into places where the sharer may publish; an original the sharer cannot read is
// not shared; chats open only where the receiver's settings allow, and only members read them.
#include "platform/supabase/rpc_arguments.h"
#include "tests/backend/posts/posts_policy_harness.h"

#include <QJsonArray>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::test::CallOutcome;
using halvio::test::PolicyUser;
using halvio::test::PostsPolicyHarness;
using halvio::test::runCall;

// Each case sets up owners, places and memberships with the harness's admin inserts, then acts as
// an ordinary PolicyUser through runCall. The small helpers build rows and unpack replies, while
// the slots decide what must be allowed. Users are created anew in every case, so rows of other
// cases do not affect the counts.
class SharePoliciesTest : public QObject {
    Q_OBJECT

    PostsPolicyHarness h;

    // Serves both communities and spaces, which share these three columns. The id comes back as an
    // empty string if the insert returned no row, so the caller checks it.
    QString place(const QString& table, const QString& owner, const QString& permission) {
        return h
            .adminInsert(table, {{u"owner_id"_s, owner},
                                 {u"name"_s, QString(u"مكان "_s + table)},
                                 {u"post_permission"_s, permission}})
            .value(u"id"_s)
            .toString();
    }
    // Puts author and text in after copying `extra`, so they win over the same keys there; `extra`
    // is for other columns, such as posts_privacy.
    QString post(const QString& author, const QJsonObject& extra = {}) {
        QJsonObject row = extra;
        row.insert(u"user_id"_s, author);
        row.insert(u"content"_s, u"الأصل"_s);
        return h.adminInsert(u"posts"_s, row).value(u"id"_s).toString();
    }
    // The row holds only the sharer, the type and the reference, never the original's text.
    // `column` and `placeId` belong together: with an empty column the share goes to no place and
    // placeId is ignored.
    CallOutcome share(PolicyUser& user, const QString& original, const QString& column = {},
                      const QString& placeId = {}) {
        QJsonObject row{
            {u"user_id"_s, user.id}, {u"type"_s, u"shared"_s}, {u"shared_post_id"_s, original}};
        if (!column.isEmpty())
            row.insert(column, placeId);
        // Asking for the id makes PostgREST return the new row, from which ids() takes the share's
        // id.
        return runCall(user.client->from(u"posts"_s).insert(row).select(u"id"_s).execute());
    }
    // Works on an insert's reply as well as on a procedure's list. Data that is not an array gives
    // an empty list, and an entry without an id gives an empty string.
    QStringList ids(const CallOutcome& o) {
        QStringList out;
        for (const QJsonValue& v : o.data.toArray())
            out << v.toObject().value(u"id"_s).toString();
        return out;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(h.start(), "the backend fixture did not start"); }

    // Neighbouring rows differ in one thing where possible: "pending" and "approved" share table,
    // permission and role, so the status alone turns false into true.
    void sharesIntoPlacesNeedAPublishingMembership_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("permission");
        QTest::addColumn<QString>("role");   // "" for none
        QTest::addColumn<QString>("status"); // community memberships only
        QTest::addColumn<bool>("allowed");
        QTest::newRow("community not joined")
            << u"communities"_s << u"members"_s << QString() << QString() << false;
        QTest::newRow("community membership pending")
            << u"communities"_s << u"members"_s << u"member"_s << u"pending"_s << false;
        QTest::newRow("community membership approved")
            << u"communities"_s << u"members"_s << u"member"_s << u"approved"_s << true;
        // The same approved membership as in the row before, refused here because the place's
        // post_permission is "admins".
        QTest::newRow("staff-only community, member")
            << u"communities"_s << u"admins"_s << u"member"_s << u"approved"_s << false;
        QTest::newRow("space without a publishing role")
            << u"spaces"_s << u"admins"_s << u"member"_s << QString() << false;
        // The permission is the same as for the space member above; only the role differs, so
        // "admins" on a space also lets an editor publish.
        QTest::newRow("space, editor")
            << u"spaces"_s << u"admins"_s << u"editor"_s << QString() << true;
    }
    void sharesIntoPlacesNeedAPublishingMembership() {
        QFETCH(QString, table);
        QFETCH(QString, permission);
        QFETCH(QString, role);
        QFETCH(QString, status);
        QFETCH(bool, allowed);
        // The place belongs to someone other than the sharer, so an owner's rights cannot explain
        // an accepted share.
        PolicyUser owner = h.createUser(u"share-place-owner"_s);
        PolicyUser sharer = h.createUser(u"share-sharer"_s);
        const QString placeId = place(table, owner.id, permission);
        QVERIFY(!placeId.isEmpty());
        const bool community = table == u"communities";
        const QString column = community ? u"community_id"_s : u"space_id"_s;
        // An empty role means no membership row at all, which is the "not joined" case.
        if (!role.isEmpty()) {
            // The general shape, adjusted below. "space, editor" keeps it and goes to space_roles;
            // "space without a publishing role" is replaced by a follower_id row for
            // space_followers; communities add a status and go to community_members.
            QJsonObject member{{column, placeId}, {u"user_id"_s, sharer.id}, {u"role"_s, role}};
            if (!status.isEmpty())
                member.insert(u"status"_s, status);
            // A space's plain member is a follower; its roles live apart.
            if (!community && role == u"member")
                member = {{column, placeId}, {u"follower_id"_s, sharer.id}};
            // This name hides the outer `table` within the block only; outside it, `table` still
            // means the place's own table.
            const QString table = community       ? u"community_members"_s
                                  : role == u"member" ? u"space_followers"_s
                                                      : u"space_roles"_s;
            QVERIFY(!h.adminInsert(table, member).isEmpty());
        }
        // Written by the place's owner with no privacy set, so the outcome turns on the place and
        // not on the original.
        const QString original = post(owner.id);
        const CallOutcome o = share(sharer, original, column, placeId);
        // Checked apart from ok(), so that in the refused rows too the call has to have finished
        // before its failure counts as a refusal.
        QVERIFY(o.done);
        QCOMPARE(o.ok(), allowed);
        // The picker's list agrees with the insert.
        const CallOutcome listed = runCall(
            sharer.client->rpc(community ? u"get_share_communities"_s : u"get_share_spaces"_s)
                .execute());
        QVERIFY(listed.ok());
        // The picker must neither offer a place where the insert fails nor leave out one where it
        // works.
        QCOMPARE(ids(listed).contains(placeId), allowed);
        if (!allowed)
            return;
        const QString shareId = ids(o).first();
        // Read by the place's owner and not by the sharer, which shows that the share is visible
        // to someone else there.
        const CallOutcome back =
            runCall(owner.client->from(u"posts"_s)
                        .select(u"user_id,type,content,shared_post_id,"_s + column)
                        .eq(u"id"_s, shareId)
                        .execute());
        QVERIFY(back.ok());
        const QJsonObject row = back.data.toArray().first().toObject();
        QCOMPARE(row.value(u"user_id"_s).toString(), sharer.id);
        QCOMPARE(row.value(u"shared_post_id"_s).toString(), original);
        // A null or missing value reads as an empty string. The original's text must not have been
        // copied into the share, which only refers to it.
        QCOMPARE(row.value(u"content"_s).toString(), QString());
        QCOMPARE(row.value(column).toString(), placeId);
    }

    // A followers-only original is shared only by its author's followers.
    void reSharingAFollowersOnlyPostNeedsToFollowItsAuthor_data() {
        QTest::addColumn<bool>("follows");
        QTest::newRow("not a follower") << false;
        QTest::newRow("an accepted follower") << true;
    }
    // The share goes to no place, so whether the reader follows the author is the only thing that
    // differs between the two rows.
    void reSharingAFollowersOnlyPostNeedsToFollowItsAuthor() {
        QFETCH(bool, follows);
        PolicyUser author = h.createUser(u"share-private-author"_s);
        PolicyUser reader = h.createUser(u"share-private-reader"_s);
        if (follows)
            QVERIFY(!h.adminInsert(u"follows"_s, {{u"follower_id"_s, reader.id},
                                                  {u"following_id"_s, author.id},
                                                  {u"status"_s, u"accepted"_s}})
                         .isEmpty());
        // The privacy goes in through `extra`, and the admin insert writes the post as its
        // author's.
        const QString original = post(author.id, {{u"posts_privacy"_s, u"followers"_s}});
        QVERIFY(!original.isEmpty());
        const CallOutcome o = share(reader, original);
        QVERIFY(o.done);
        QCOMPARE(o.ok(), follows);
    }

    // The settings are the receiver's, given as columns of the user_settings row. An empty object
    // means that no row is written, and a chat must then be allowed by default.
    void chatsOpenOnlyWhereTheReceiverAllows_data() {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("no settings") << QJsonObject{} << true;
        QTest::newRow("messages from nobody")
            << QJsonObject{{u"privacy_messages"_s, u"none"_s}} << false;
        QTest::newRow("direct messages off")
            << QJsonObject{{u"allow_direct_messages"_s, false}} << false;
        // No case makes the sender follow the receiver, so this setting has to refuse.
        QTest::newRow("followers only, not one")
            << QJsonObject{{u"privacy_messages"_s, u"followers"_s}} << false;
    }
    // Compares the call's result with the sender's list of direct chats: `isEmpty() != allowed`
    // demands a chat when allowed is true and none when it is false, so a refused call must not
    // leave one behind. The allowed row goes on to check who may read and write in the chat.
    void chatsOpenOnlyWhereTheReceiverAllows() {
        QFETCH(QJsonObject, settings);
        QFETCH(bool, allowed);
        PolicyUser sender = h.createUser(u"share-chat-sender"_s);
        PolicyUser receiver = h.createUser(u"share-chat-receiver"_s);
        // Used first as a false receiver in a message and then as a stranger trying to get in.
        PolicyUser outsider = h.createUser(u"share-chat-outsider"_s);
        if (!settings.isEmpty()) {
            QJsonObject row = settings;
            row.insert(u"user_id"_s, receiver.id);
            const CallOutcome saved = h.admin("POST", u"/rest/v1/user_settings"_s, row);
            QVERIFY(saved.ok());
        }
        const CallOutcome chat = runCall(
            sender.client
                ->rpc(u"get_or_create_chat"_s,
                      halvio::supabase::RpcArguments().add(u"p_other_user_id"_s, receiver.id))
                .execute());
        QVERIFY(chat.done);
        QCOMPARE(chat.ok(), allowed);
        // The official chat is every user's: only direct chats count here.
        QVERIFY(
            runCall(
                sender.client->from(u"chats"_s).select(u"id"_s).eq(u"is_system"_s, false).execute())
                .data.toArray()
                .isEmpty() != allowed);
        if (!allowed)
            return;
        // The procedure returns the chat's id as a plain value, not as a row, so it is read
        // directly as a string.
        const QString chatId = chat.data.toString();
        // Asked again, the same chat.
        const CallOutcome again =
            runCall(receiver.client
                        ->rpc(u"get_or_create_chat"_s,
                              halvio::supabase::RpcArguments().add(u"p_other_user_id"_s, sender.id))
                        .execute());
        // This time the receiver asked, naming the sender: the pair has one chat whichever of them
        // opens it.
        QCOMPARE(again.data.toString(), chatId);
        // Names the outsider as receiver on purpose and asks for the stored receiver_id back, to
        // see whether the backend replaced it.
        const CallOutcome sent = runCall(sender.client->from(u"messages"_s)
                                             .insert(QJsonObject{{u"chat_id"_s, chatId},
                                                                 {u"sender_id"_s, sender.id},
                                                                 {u"receiver_id"_s, outsider.id},
                                                                 {u"content"_s, u"مرحبا"_s},
                                                                 {u"media_type"_s, u"link"_s}})
                                             .select(u"receiver_id"_s)
                                             .execute());
        QVERIFY(sent.ok());
        // The receiver is the chat's other member, whatever the writer said.
        QCOMPARE(sent.data.toArray().first().toObject().value(u"receiver_id"_s).toString(),
                 receiver.id);
        // The real receiver sees exactly one message, so the false receiver_id did not send it
        // elsewhere.
        QCOMPARE(runCall(receiver.client->from(u"messages"_s)
                             .select(u"id"_s)
                             .eq(u"chat_id"_s, chatId)
                             .execute())
                     .data.toArray()
                     .size(),
                 1);
        // Someone else neither reads the chat nor writes into it, nor in another's name.
        QVERIFY(runCall(outsider.client->from(u"messages"_s)
                            .select(u"id"_s)
                            .eq(u"chat_id"_s, chatId)
                            .execute())
                    .data.toArray()
                    .isEmpty());
        // The chat itself is hidden as well, not only its messages, even from someone who knows
        // its id.
        QVERIFY(
            runCall(outsider.client->from(u"chats"_s).select(u"id"_s).eq(u"id"_s, chatId).execute())
                .data.toArray()
                .isEmpty());
        // The outsider writes under their own id here, so what has to stop the insert is the
        // missing membership.
        QVERIFY(
            runCall(outsider.client->from(u"messages"_s)
                        .insert(QJsonObject{{u"chat_id"_s, chatId}, {u"sender_id"_s, outsider.id}})
                        .execute())
                .error);
        // The receiver is a member of the chat, so membership alone would allow this; the insert
        // must fail because sender_id is not the caller.
        QVERIFY(
            runCall(receiver.client->from(u"messages"_s)
                        .insert(QJsonObject{{u"chat_id"_s, chatId}, {u"sender_id"_s, sender.id}})
                        .execute())
                .error);
    }

    // The same row is inserted twice, by its owner and by another user in the owner's name, so
    // only the caller can account for the different result.
    void theActivityLogIsPrivate() {
        PolicyUser owner = h.createUser(u"share-log-owner"_s);
        PolicyUser other = h.createUser(u"share-log-other"_s);
        QVERIFY(
            runCall(owner.client->from(u"activity_logs"_s)
                        .insert(QJsonObject{{u"user_id"_s, owner.id}, {u"type"_s, u"share_post"_s}})
                        .execute())
                .ok());
        QVERIFY(
            runCall(other.client->from(u"activity_logs"_s)
                        .insert(QJsonObject{{u"user_id"_s, owner.id}, {u"type"_s, u"share_post"_s}})
                        .execute())
                .error);
        // The owner's entry exists by now, so an empty list means it is hidden and not that there
        // was nothing to find.
        QVERIFY(runCall(other.client->from(u"activity_logs"_s)
                            .select(u"id"_s)
                            .eq(u"user_id"_s, owner.id)
                            .execute())
                    .data.toArray()
                    .isEmpty());
        // No filter on the user: a count of 1 shows that the owner sees the entry, sees nobody
        // else's, and that the refused insert stored nothing.
        QCOMPARE(runCall(owner.client->from(u"activity_logs"_s).select(u"id"_s).execute())
                     .data.toArray()
                     .size(),
                 1);
    }
};

// Supplies main() with a QCoreApplication, enough for network calls and their event loop without a
// display. The .moc include below is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(SharePoliciesTest)
#include "share_policies_test.moc"
