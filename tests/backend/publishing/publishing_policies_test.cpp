// What the backend lets a publisher do, through REST, each case with users of its own: posts and
// uploads into a space only with a posting role, into a community only as a complete member
// (and pending where the community approves posts), files attached only to one's own post, the
// palette read by all and written by none, one post per publish key, and the space's post count
// moved once per post.
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/storage_client.h"
#include "platform/supabase/storage_file_api.h"
#include "tests/backend/posts/posts_policy_harness.h"
#include "tests/support/await_outcome.h"

#include <QJsonArray>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::supabase::RpcArguments;
using halvio::test::await;
using halvio::test::CallOutcome;
using halvio::test::PolicyUser;
using halvio::test::PostsPolicyHarness;
using halvio::test::runCall;

// Puts freshly made users in front of the backend and compares what each may do with what the
// rules grant. Helpers such as createSpace, grantRole, community and member set the scene, then
// post and upload try the action and hand the outcome back, so a test can expect success or
// refusal with the same call. The actions under test go through the user's own client, while the
// harness's admin calls plant rows or read back what was stored. The harness is shared and must be
// started by initTestCase first; users are made anew in each test, so no test leans on another's.
class PublishingPoliciesTest : public QObject {
    Q_OBJECT

    PostsPolicyHarness h;

    // Accepts a list of rows or a single object. With no row or no id the chain of lookups ends in
    // an empty string, which the tests check before they build on the id.
    static QString idOf(const CallOutcome& o) {
        const QJsonValue v = o.data.isArray() ? o.data.toArray().first() : o.data;
        return v.toObject().value(u"id"_s).toString();
    }
    CallOutcome rpc(PolicyUser& who, const QString& name, const QJsonObject& args) {
        return runCall(who.client->rpc(name, RpcArguments(args)).execute());
    }
    // The owner's own client inserts the row, so making a space is itself subject to that user's
    // rights. Asking for the id back is what lets idOf read it.
    QString createSpace(PolicyUser& owner) {
        const QJsonObject row{{u"owner_id"_s, owner.id}, {u"name"_s, u"مساحة النشر"_s}};
        return idOf(runCall(owner.client->from(u"spaces"_s).insert(row).select(u"id"_s).execute()));
    }
    // A role accepted by its invitee, as the space feature grants one.
    bool grantRole(PolicyUser& owner, PolicyUser& who, const QString& space, const QString& role) {
        // Two clients take part: the owner's writes the invitation, then the invitee's accepts it.
        // The two users must therefore be passed in that order.
        const QJsonObject row{{u"space_id"_s, space},
                              {u"inviter_id"_s, owner.id},
                              {u"invitee_id"_s, who.id},
                              {u"role"_s, role},
                              {u"token"_s, u"x"_s}};
        const CallOutcome o = runCall(
            owner.client->from(u"space_invitations"_s).insert(row).select(u"token"_s).execute());
        if (!o.ok())
            return false;
        // Reads the token from the stored row instead of reusing the one sent, so acceptance works
        // with whatever value the backend kept.
        const QString token = o.data.toArray().first().toObject().value(u"token"_s).toString();
        return rpc(who, u"accept_space_invitation"_s, {{u"p_token"_s, token}}).ok();
    }
    // user_id and content are inserted after extra and replace the same keys there, so the author
    // is always the caller. The status comes back with the id because the approval test needs to
    // see what was stored.
    CallOutcome post(PolicyUser& who, const QJsonObject& extra) {
        QJsonObject row = extra;
        row.insert(u"user_id"_s, who.id);
        row.insert(u"content"_s, u"منشور للنشر"_s);
        return runCall(who.client->from(u"posts"_s).insert(row).select(u"id,status"_s).execute());
    }
    // The path is relative to the media bucket, and its first folder names the kind of content:
    // space_posts, community_posts or posts_files in these tests. The bytes themselves play no
    // part.
    bool upload(PolicyUser& who, const QString& path) {
        halvio::supabase::FileOptions options;
        options.contentType = u"application/octet-stream"_s;
        return await(who.client->storage().from(u"media"_s).upload(path, "bytes", options)).ok();
    }
    // Planted through the admin call, so only the owner's id is needed, not a client.
    // require_approval is sent only when true; otherwise the column is left to the backend.
    QString community(const QString& owner, bool approval) {
        QJsonObject row{{u"owner_id"_s, owner}, {u"name"_s, u"مجتمع النشر"_s}};
        if (approval)
            row.insert(u"require_approval"_s, true);
        return h.adminInsert(u"communities"_s, row).value(u"id"_s).toString();
    }
    // A failed QVERIFY returns from this helper only. The test is marked as failed, but its
    // remaining lines still run.
    void member(const QString& cid, const QString& user, const QString& status) {
        QVERIFY(!h.adminInsert(u"community_members"_s, {{u"community_id"_s, cid},
                                                        {u"user_id"_s, user},
                                                        {u"role"_s, u"member"_s},
                                                        {u"status"_s, status}})
                     .isEmpty());
    }
    // A failed request gives -1, so a test that expects 0 proves that the read went through and
    // simply returned no row.
    int visible(PolicyUser& who, const QString& postId) {
        const CallOutcome o =
            runCall(who.client->from(u"posts"_s).select(u"id"_s).eq(u"id"_s, postId).execute());
        return o.ok() ? int(o.data.toArray().size()) : -1;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(h.start(), "the backend fixture did not start"); }

    // Who posts and uploads into a space: the owner and the posting roles, never a follower.
    void spacePostingFollowsTheRole_data() {
        QTest::addColumn<QString>("role"); // "" for a follower without a role
        QTest::addColumn<bool>("allowed");
        QTest::newRow("author") << u"author"_s << true;
        QTest::newRow("editor") << u"editor"_s << true;
        // Moderator and analyst are granted through the same accepted invitation as the posting
        // roles, so their refusal comes from the role itself and not from a missing grant.
        QTest::newRow("moderator") << u"moderator"_s << false;
        QTest::newRow("analyst") << u"analyst"_s << false;
        QTest::newRow("follower") << QString() << false;
    }
    void spacePostingFollowsTheRole() {
        QFETCH(QString, role);
        QFETCH(bool, allowed);
        PolicyUser owner = h.createUser(u"pub-space-owner"_s);
        PolicyUser who = h.createUser(u"pub-space-poster"_s);
        const QString space = createSpace(owner);
        QVERIFY(!space.isEmpty());
        // A follower gets no invitation: the user's own client adds the follower row. Both
        // branches must succeed, or a later refusal would say nothing about the role.
        if (role.isEmpty())
            QVERIFY(
                runCall(who.client->from(u"space_followers"_s)
                            .insert(QJsonObject{{u"space_id"_s, space}, {u"follower_id"_s, who.id}})
                            .execute())
                    .ok());
        else
            QVERIFY(grantRole(owner, who, space, role));
        QCOMPARE(post(who, {{u"space_id"_s, space}}).ok(), allowed);
        // Gives space_posts/<space id>/<random id>_0.jpg. The random name keeps an upload from
        // failing merely because the name is taken.
        QCOMPARE(upload(who, u"space_posts/%1/%2_0.jpg"_s.arg(space).arg(
                                 QUuid::createUuid().toString(QUuid::WithoutBraces))),
                 allowed);
        // The owner always may.
        QVERIFY(post(owner, {{u"space_id"_s, space}}).ok());
        // Together with the owner's post above, this shows that the space and its folder do take
        // content, so a refusal earlier in the test concerns the user.
        QVERIFY(upload(owner, u"space_posts/%1/owner_0.jpg"_s.arg(space)));
        // A folder that names no space is nobody's.
        QVERIFY(!upload(owner, u"space_posts/not-a-space/x.jpg"_s));
    }

    // The counter follows the rows; the client's call after a post adds nothing.
    void spacePostCountMovesOncePerPost() {
        PolicyUser owner = h.createUser(u"pub-count-owner"_s);
        const QString space = createSpace(owner);
        QVERIFY(post(owner, {{u"space_id"_s, space}}).ok());
        // The call has to succeed and still change nothing, so a client that makes it after
        // posting sees no error.
        QVERIFY(rpc(owner, u"increment_space_posts"_s, {{u"space_id"_s, space}}).ok());
        const CallOutcome row =
            h.admin("GET", u"/rest/v1/spaces?select=posts_count&id=eq."_s + space);
        // One post and one call read as 1; a result of 2 would mean that both had counted.
        QCOMPARE(row.data.toArray().first().toObject().value(u"posts_count"_s).toInt(), 1);
    }

    // Community posting: complete members only; where posts are approved, a member's post waits
    // and is shown to the owner, not to another reader.
    void communityPostingNeedsCompleteMembership_data() {
        QTest::addColumn<QString>("status"); // "" for no membership
        QTest::addColumn<bool>("allowed");
        QTest::newRow("member") << u"approved"_s << true;
        // This user has a membership row, which separates being approved from merely being listed.
        QTest::newRow("pending member") << u"pending"_s << false;
        QTest::newRow("not a member") << QString() << false;
    }
    void communityPostingNeedsCompleteMembership() {
        QFETCH(QString, status);
        QFETCH(bool, allowed);
        PolicyUser owner = h.createUser(u"pub-comm-owner"_s);
        PolicyUser who = h.createUser(u"pub-comm-poster"_s);
        // Approval is off, so membership alone decides the outcome.
        const QString cid = community(owner.id, false);
        if (!status.isEmpty())
            member(cid, who.id, status);
        QCOMPARE(post(who, {{u"community_id"_s, cid}}).ok(), allowed);
        // The file name starts with the uploader's id: community_posts/<community id>/<user
        // id>_0.jpg. Upload and post are held to the same answer.
        QCOMPARE(upload(who, u"community_posts/%1/%2_0.jpg"_s.arg(cid, who.id)), allowed);
    }
    void approvedCommunityPostWaits() {
        PolicyUser owner = h.createUser(u"pub-appr-owner"_s);
        PolicyUser a = h.createUser(u"pub-appr-member"_s);
        PolicyUser b = h.createUser(u"pub-appr-reader"_s);
        const QString cid = community(owner.id, true);
        member(cid, a.id, u"approved"_s);
        // The member asks for published outright. The insert is accepted and the stored status is
        // pending, so the backend overrides the wish instead of refusing the post.
        const CallOutcome o = post(a, {{u"community_id"_s, cid}, {u"status"_s, u"published"_s}});
        QVERIFY2(o.ok(), o.error ? qPrintable(o.error->message) : "");
        QCOMPARE(o.data.toArray().first().toObject().value(u"status"_s).toString(), u"pending"_s);
        const QString id = idOf(o);
        QCOMPARE(visible(owner, id), 1);
        // Exactly 0, not -1: the reader's request succeeds and the waiting post is left out of the
        // answer.
        QCOMPARE(visible(b, id), 0);
    }

    // Rows hanging off another's post, and palette writes, are refused.
    void othersPostsTakeNoFiles() {
        PolicyUser a = h.createUser(u"pub-files-author"_s);
        PolicyUser b = h.createUser(u"pub-files-other"_s);
        const QString postId = idOf(post(a, {}));
        QVERIFY(!postId.isEmpty());
        // The row names B as its user, so it is honest about who writes it; what is wrong is that
        // the post belongs to A.
        const QJsonObject file{{u"post_id"_s, postId},
                               {u"user_id"_s, b.id},
                               {u"file_name"_s, u"ملف.pdf"_s},
                               {u"file_type"_s, u"application/pdf"_s},
                               {u"file_size"_s, 5},
                               {u"file_url"_s, u"https://x.invalid/f"_s}};
        QVERIFY(!runCall(b.client->from(u"post_files"_s).insert(file).execute()).ok());
        // The same row under A's id is accepted, which shows that B was not refused over a bad
        // column.
        QJsonObject own = file;
        own.insert(u"user_id"_s, a.id);
        QVERIFY(runCall(a.client->from(u"post_files"_s).insert(own).execute()).ok());
        // The folder of a post is its author's alone.
        QVERIFY(!upload(b, u"posts_files/%1/%2/1_a.pdf"_s.arg(b.id, postId)));
        // The try before this one put A's post under B's folder; this one uses A's own path. The
        // same path must then work for A.
        QVERIFY(!upload(b, u"posts_files/%1/%2/1_a.pdf"_s.arg(a.id, postId)));
        QVERIFY(upload(a, u"posts_files/%1/%2/1_a.pdf"_s.arg(a.id, postId)));
    }
    void palettesAreReadOnly() {
        PolicyUser a = h.createUser(u"pub-palette"_s);
        const CallOutcome read = runCall(a.client->from(u"color_palettes"_s)
                                             .select(u"hex,sort_order"_s)
                                             .order(u"sort_order"_s)
                                             .execute());
        QVERIFY(read.ok());
        const QJsonArray rows = read.data.toArray();
        // Guards the two at() calls below, which need rows 0 and 1 to exist.
        QVERIFY(rows.size() >= 2);
        QVERIFY(rows.at(0).toObject().value(u"sort_order"_s).toInt() <=
                rows.at(1).toObject().value(u"sort_order"_s).toInt());
        QVERIFY(!runCall(a.client->from(u"color_palettes"_s)
                             .insert(QJsonObject{{u"name"_s, u"x"_s}, {u"hex"_s, u"#000000"_s}})
                             .execute())
                     .ok());
        // The filter matches each palette with a sort_order of 0 or more, so there are rows that a
        // permitted update would have changed. Selecting the id returns the rows that were
        // touched.
        const CallOutcome changed = runCall(a.client->from(u"color_palettes"_s)
                                                .update(QJsonObject{{u"hex"_s, u"zz"_s}})
                                                .gt(u"sort_order"_s, -1)
                                                .select(u"id"_s)
                                                .execute());
        // A refusal may arrive as an error or as a success that touched no row; both leave the
        // palette as it was.
        QVERIFY(!changed.ok() || changed.data.toArray().isEmpty());
    }

    // The trending view counts each tag's different posts, only those the reader may read.
    void trendingTagsCountReadablePosts() {
        PolicyUser a = h.createUser(u"pub-trend-a"_s);
        PolicyUser b = h.createUser(u"pub-trend-b"_s);
        // A tag of its own for each run, so the counts below start from nothing.
        const QString tag = u"وسم"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
        // Makes a post by A and hangs the tag on it. It gives false if either step fails, so a
        // wrong count later cannot come from a post that was never tagged.
        const auto tagged = [&](const QJsonObject& extra) {
            const QString id = idOf(post(a, extra));
            if (id.isEmpty())
                return false;
            return runCall(a.client->from(u"hashtags"_s)
                               .insert(QJsonObject{{u"name"_s, tag}, {u"post_id"_s, id}})
                               .execute())
                .ok();
        };
        QVERIFY(tagged({}));
        QVERIFY(tagged({}));
        QVERIFY(tagged({{u"posts_privacy"_s, u"followers"_s}}));
        // Expects a single row for the tag; a missing row or several give -1, which no comparison
        // below accepts.
        const auto counted = [&](PolicyUser& who) {
            const CallOutcome o = runCall(who.client->from(u"trending_hashtags"_s)
                                              .select(u"name,post_count"_s)
                                              .eq(u"name"_s, tag)
                                              .execute());
            const QJsonArray rows = o.data.toArray();
            return rows.size() == 1 ? rows.first().toObject().value(u"post_count"_s).toInt() : -1;
        };
        QCOMPARE(counted(a), 3);
        // A wrote three posts, one for followers only. B does not follow A, so that one is left
        // out: 3 - 1 = 2.
        QCOMPARE(counted(b), 2);
        QVERIFY(!runCall(a.client->from(u"trending_hashtags"_s)
                             .insert(QJsonObject{{u"name"_s, tag}, {u"post_count"_s, 99}})
                             .execute())
                     .ok());
    }

    // A second try with the same key makes no second post; another user's key is no obstacle.
    void publishKeyMakesOnePost() {
        PolicyUser a = h.createUser(u"pub-key-a"_s);
        PolicyUser b = h.createUser(u"pub-key-b"_s);
        const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QVERIFY(post(a, {{u"publish_key"_s, key}}).ok());
        const CallOutcome again = post(a, {{u"publish_key"_s, key}});
        // Checked before the error is dereferenced on the next line.
        QVERIFY(!again.ok());
        // 23505 is PostgreSQL's unique violation, so the second try failed on the repeated key and
        // not on a policy.
        QCOMPARE(again.error->code, u"23505"_s);
        QVERIFY(post(b, {{u"publish_key"_s, key}}).ok());
        // B now holds a post with the same key, so the count has to be narrowed to A's rows; by
        // key alone there would be two.
        const CallOutcome rows = h.admin("GET", u"/rest/v1/posts?select=id&publish_key=eq."_s +
                                                    key + u"&user_id=eq."_s + a.id);
        QCOMPARE(rows.data.toArray().size(), 1);
    }
};

// Runs the slots under a QCoreApplication, without a GUI. The .moc include after it is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(PublishingPoliciesTest)
#include "publishing_policies_test.moc"
