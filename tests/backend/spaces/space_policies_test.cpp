// The rules of spaces through REST, each case with users of its own: only the owner changes or
// deletes a space and its values are checked; roles come only from accepting an invitation
// meant for the caller; counters move only by trigger; privacy hides posts and rows; deleting
// a space removes what hangs on it.
#include "platform/supabase/rpc_arguments.h"
#include "tests/backend/posts/posts_policy_harness.h"

#include <QJsonArray>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::test::CallOutcome;
using halvio::test::PolicyUser;
using halvio::test::PostsPolicyHarness;
using halvio::test::runCall;

// Each case makes its own users and spaces, so no case depends on rows left by another. Requests
// under test go through a user's own client, while spaceRow and adminCount read through the admin
// call, so a check of what is stored does not depend on what the acting user may see. The helpers
// report failures in different ways, as an empty string, an empty object or -1, so a new case must
// know which one it is reading.
class SpacePoliciesTest : public QObject {
    Q_OBJECT

    PostsPolicyHarness h;

    // Starts from extra and then inserts owner_id and name, so those two replace the same keys in
    // extra. With {followers_count: 500} the row sent has three keys. A failed insert gives an
    // empty string instead of ending the test, so a case that goes on with the id checks it first.
    QString createSpace(PolicyUser& owner, const QJsonObject& extra = {}) {
        QJsonObject row = extra;
        row.insert(u"owner_id"_s, owner.id);
        row.insert(u"name"_s, u"مساحة الاختبار"_s);
        const CallOutcome o =
            runCall(owner.client->from(u"spaces"_s).insert(row).select(u"id"_s).execute());
        // The caller gets only an empty string, so the backend's reason is logged here. The error
        // can be absent when the call failed without an answer, hence the test before it is read.
        if (!o.ok())
            qWarning() << "space not created:" << (o.error ? o.error->message : u"no answer"_s);
        return o.ok() ? o.data.toArray().first().toObject().value(u"id"_s).toString() : QString();
    }
    // When no row comes back, first() on the empty array gives an undefined value and the result
    // is an empty object, whose fields read as 0, false or an empty string. A comparison with a
    // real value, such as the name or the owner id, therefore also shows that the row still
    // exists.
    QJsonObject spaceRow(const QString& id) {
        const CallOutcome o = h.admin("GET", u"/rest/v1/spaces?id=eq."_s + id);
        return o.data.toArray().first().toObject();
    }
    // Asks for the id of the changed rows because an update whose filter reaches no permitted row
    // can succeed with an empty array. ok() tells whether the statement was accepted, the array
    // whether it touched anything, and callers pick the one their rule is about.
    CallOutcome update(PolicyUser& who, const QString& id, const QJsonObject& change) {
        return runCall(
            who.client->from(u"spaces"_s).update(change).eq(u"id"_s, id).select(u"id"_s).execute());
    }
    // Arguments travel by name, so the keys of args have to equal the parameter names of the
    // function, such as p_token or p_invite_id.
    CallOutcome rpc(PolicyUser& who, const QString& name, const QJsonObject& args) {
        return runCall(who.client->rpc(name, halvio::supabase::RpcArguments(args)).execute());
    }
    // follower_id is the caller's own id here, so a refusal comes from the space or from an
    // existing follow, not from acting for somebody else.
    CallOutcome follow(PolicyUser& who, const QString& space) {
        const QJsonObject row{{u"space_id"_s, space}, {u"follower_id"_s, who.id}};
        return runCall(who.client->from(u"space_followers"_s).insert(row).execute());
    }
    // A role invitation by the owner; its token as the backend drew it.
    QString invite(PolicyUser& owner, const QString& space, const QJsonObject& whom,
                   const QString& role) {
        // whom carries the one key that names the invitee, either invitee_id or invitee_email; the
        // keys added below replace any of the same name in it.
        QJsonObject row = whom;
        row.insert(u"space_id"_s, space);
        row.insert(u"inviter_id"_s, owner.id);
        row.insert(u"role"_s, role);
        // A token chosen by the client is sent on purpose: the value read back has to differ from
        // it, which shows that the inviter cannot fix the token.
        row.insert(u"token"_s, u"guessable"_s);
        const CallOutcome o = runCall(
            owner.client->from(u"space_invitations"_s).insert(row).select(u"token"_s).execute());
        // An empty string means the invitation was refused, and the cases test refusal with
        // isEmpty().
        return o.ok() ? o.data.toArray().first().toObject().value(u"token"_s).toString()
                      : QString();
    }
    CallOutcome post(PolicyUser& who, const QString& space) {
        const QJsonObject row{
            {u"user_id"_s, who.id}, {u"content"_s, u"في المساحة"_s}, {u"space_id"_s, space}};
        return runCall(who.client->from(u"posts"_s).insert(row).select(u"id"_s).execute());
    }
    // A failed call gives an empty list, just like a user who has no targets, so an absent space
    // means something only beside a user for whom the same call does return it.
    QStringList shareTargets(PolicyUser& who) {
        QStringList ids;
        for (const QJsonValue& v : rpc(who, u"get_share_spaces"_s, {}).data.toArray())
            ids.append(v.toObject().value(u"id"_s).toString());
        return ids;
    }
    // A failed query gives -1 and not 0, so an error cannot pass for posts hidden by privacy.
    int visiblePosts(PolicyUser& who, const QString& space) {
        const CallOutcome o = runCall(
            who.client->from(u"posts"_s).select(u"id"_s).eq(u"space_id"_s, space).execute());
        return o.ok() ? int(o.data.toArray().size()) : -1;
    }
    // Counts the rows the admin call returns for one space, so the table needs a space_id column.
    // A read that returns no array counts as 0, which is why the deletion case first sees a count
    // of 1.
    int adminCount(const QString& table, const QString& space) {
        return int(h.admin("GET", u"/rest/v1/"_s + table + u"?space_id=eq."_s + space)
                       .data.toArray()
                       .size());
    }

private Q_SLOTS:
    // Qt Test runs this slot before the others and skips them all when it fails, so no case runs
    // without a started harness.
    void initTestCase() { QVERIFY(h.start()); }

    void onlyTheOwnerChangesOrDeletes() {
        PolicyUser a = h.createUser(u"space-owner"_s);
        PolicyUser b = h.createUser(u"space-other"_s);
        const QString space = createSpace(a, {{u"followers_count"_s, 500}});
        QVERIFY(!space.isEmpty());
        // The backend's own figures whatever the insert said.
        QCOMPARE(spaceRow(space).value(u"followers_count"_s).toInt(), 0);
        // No privacy was sent, so public is the value a new space gets by itself; the privacy case
        // relies on it when a stranger reads the first post.
        QCOMPARE(spaceRow(space).value(u"privacy"_s).toString(), u"public"_s);

        // The array is empty both when no row matched and when the call failed, so this line alone
        // does not prove that the name survived; the stored row is read after the delete attempt.
        QVERIFY(update(b, space, {{u"name"_s, u"مخطوفة"_s}}).data.toArray().isEmpty());
        const CallOutcome removed = runCall(
            b.client->from(u"spaces"_s).remove().eq(u"id"_s, space).select(u"id"_s).execute());
        QVERIFY(removed.data.toArray().isEmpty());
        // One read settles both attempts: a rename would show the other name, and a deleted row
        // would give an empty string.
        QCOMPARE(spaceRow(space).value(u"name"_s).toString(), u"مساحة الاختبار"_s);
        // Not even the owner writes a counter, the status or a badge.
        QVERIFY(update(a, space,
                       {{u"views_count"_s, 99},
                        {u"status"_s, u"active"_s},
                        {u"is_verified"_s, true},
                        {u"owner_id"_s, b.id}})
                    .ok());
        // The owner's update was accepted as a whole, yet its protected values must not be stored:
        // 99 views were sent and 0 is expected, true was sent for the badge and false is expected,
        // and the owner stays the same. That is why ok() is not enough and the row is read again.
        const QJsonObject row = spaceRow(space);
        QCOMPARE(row.value(u"views_count"_s).toInt(), 0);
        QCOMPARE(row.value(u"is_verified"_s).toBool(), false);
        QCOMPARE(row.value(u"owner_id"_s).toString(), a.id);
        // A space in another's name is refused.
        const QJsonObject forged{{u"owner_id"_s, a.id}, {u"name"_s, u"مزيفة"_s}};
        // On insert a foreign owner_id makes the whole call fail, whereas the update above
        // succeeded and left the owner as it was.
        QVERIFY(!runCall(b.client->from(u"spaces"_s).insert(forged).execute()).ok());
    }

    // Each row is one change sent by the owner of a fresh space and whether it must be accepted. A
    // refused value has to differ from what a new space already holds, because the test reads "not
    // stored" as "stored value differs from the sent one".
    void valuesAreChecked_data() {
        QTest::addColumn<QJsonObject>("change");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("user name in lower case")
            << QJsonObject{{u"username"_s, u"nice_name"_s}} << true;
        QTest::newRow("user name with a capital")
            << QJsonObject{{u"username"_s, u"Admin"_s}} << false;
        // This letter looks like the Latin a, so the name reads as admin on screen and only a
        // check of the characters themselves tells them apart.
        QTest::newRow("user name with a Cyrillic a")
            << QJsonObject{{u"username"_s, u"\u0430dmin"_s}} << false;
        // The name is made of lower-case Latin letters only, so its length is the one thing that
        // can get it refused.
        QTest::newRow("user name of 31 characters")
            << QJsonObject{{u"username"_s, QString(31, u'a')}} << false;
        QTest::newRow("privacy secret") << QJsonObject{{u"privacy"_s, u"secret"_s}} << false;
        QTest::newRow("privacy followers") << QJsonObject{{u"privacy"_s, u"followers"_s}} << true;
        QTest::newRow("category unknown") << QJsonObject{{u"category"_s, u"Business"_s}} << false;
        QTest::newRow("description of 100000 characters")
            << QJsonObject{{u"description"_s, QString(100000, u'و')}} << false;
        // Builds a list with a single site in which only the address varies. The https row proves
        // that this shape is accepted, so the refusals of the other two come from the scheme of
        // the address.
        const auto sites = [](const QString& url) {
            return QJsonObject{
                {u"websites"_s, QJsonArray{QJsonObject{
                                    {u"id"_s, u"1"_s}, {u"name"_s, u"موقعي"_s}, {u"url"_s, url}}}}};
        };
        QTest::newRow("website https") << sites(u"https://example.com/a"_s) << true;
        QTest::newRow("website javascript") << sites(u"javascript:alert(1)"_s) << false;
        QTest::newRow("website file") << sites(u"file:///etc/passwd"_s) << false;
        // The website column is separate from the websites list and takes a plain string, so the
        // check on the list does not cover it.
        QTest::newRow("single website javascript")
            << QJsonObject{{u"website"_s, u"javascript:alert(1)"_s}} << false;
    }
    void valuesAreChecked() {
        QFETCH(QJsonObject, change);
        QFETCH(bool, accepted);
        // User and space are made again for each data row, so every change meets the values of a
        // new space and not those an earlier row stored.
        PolicyUser a = h.createUser(u"space-values"_s);
        const QString space = createSpace(a);
        QVERIFY(!space.isEmpty());
        const CallOutcome o = update(a, space, change);
        QCOMPARE(o.ok(), accepted);
        const QJsonObject row = spaceRow(space);
        // Works in both directions: an accepted value must be stored as sent and a refused one
        // must not be. For "privacy secret" the row still says public, the comparison gives false,
        // and false equals accepted.
        for (auto it = change.begin(); it != change.end(); ++it)
            QCOMPARE(row.value(it.key()) == it.value(), accepted);
    }

    void userNamesAreUniqueInAnyCase() {
        PolicyUser a = h.createUser(u"space-name-a"_s);
        PolicyUser b = h.createUser(u"space-name-b"_s);
        // The start of a fresh user id keeps the name from meeting one left by another run. With
        // the prefix it has at most 10 characters, far from the refused length of 31, so only the
        // duplicate can cause the refusal below.
        const QString name = u"n_"_s + a.id.left(8);
        const QString first = createSpace(a);
        const QString second = createSpace(b, {{u"privacy"_s, u"private"_s}});
        QVERIFY(update(a, first, {{u"username"_s, name}}).ok());
        // Taken, even by a space the second user cannot read (and the other way round).
        const CallOutcome taken = update(b, second, {{u"username"_s, name}});
        QVERIFY(!taken.ok());
        // 23505 is PostgreSQL's code for a unique violation. It shows that the name was refused as
        // a duplicate and not by the rules on its form.
        QCOMPARE(taken.error->code, u"23505"_s);
    }

    void rolesComeOnlyFromTheInvitee() {
        PolicyUser a = h.createUser(u"role-owner"_s);
        PolicyUser b = h.createUser(u"role-editor"_s);
        PolicyUser c = h.createUser(u"role-other"_s);
        const QString space = createSpace(a);
        QVERIFY(!space.isEmpty());
        // Nobody writes a role row, not even the owner.
        for (PolicyUser* who : {&a, &b}) {
            // The same row is sent by the owner and by the user it would promote, so neither
            // standing in the space nor being the one named opens the table to direct inserts.
            const QJsonObject row{
                {u"space_id"_s, space}, {u"user_id"_s, b.id}, {u"role"_s, u"manager"_s}};
            QVERIFY(!runCall(who->client->from(u"space_roles"_s).insert(row).execute()).ok());
        }
        // Only staff invite.
        QVERIFY(invite(b, space, {{u"invitee_id"_s, b.id}}, u"manager"_s).isEmpty());
        // The first invitation that must succeed. Everything later in this case that needs an
        // editor depends on its being accepted.
        const QString token = invite(a, space, {{u"invitee_id"_s, b.id}}, u"editor"_s);
        QVERIFY(!token.isEmpty());
        // The token sent was "guessable", 9 characters long; the one read back must be different
        // and have at least 32.
        QVERIFY(token != u"guessable"_s && token.size() >= 32);
        // The outsider holds the correct token and is still refused, so the token alone gives no
        // right. Both attempts have to come before the real acceptance, since afterwards they
        // could fail merely because the invitation was already answered.
        QVERIFY(!rpc(c, u"accept_space_invitation"_s, {{u"p_token"_s, token}}).ok());
        QVERIFY(!rpc(c, u"decline_space_invitation"_s, {{u"p_token"_s, token}}).ok());
        const CallOutcome accepted = rpc(b, u"accept_space_invitation"_s, {{u"p_token"_s, token}});
        QVERIFY2(accepted.ok(), accepted.error ? qPrintable(accepted.error->message) : "");
        QCOMPARE(accepted.data.toBool(), true);
        // An invitation is used up by its first answer, so the same user cannot accept it again.
        QVERIFY(!rpc(b, u"accept_space_invitation"_s, {{u"p_token"_s, token}}).ok());
        // One row in total: the two direct inserts, the outsider's attempts and the second
        // acceptance left nothing behind.
        QCOMPARE(adminCount(u"space_roles"_s, space), 1);
        // An editor publishes; a follower without a role does not.
        QVERIFY(post(b, space).ok());
        QVERIFY(follow(c, space).ok());
        QVERIFY(!post(c, space).ok());
        // The share sheet's targets follow the same rule as posting.
        QVERIFY(shareTargets(a).contains(space));
        QVERIFY(shareTargets(b).contains(space));
        // The two checks before this one show that the call answers and lists the space, so its
        // absence here is due to the missing role.
        QVERIFY(!shareTargets(c).contains(space));
        // An editor neither invites nor raises their own role.
        QVERIFY(invite(b, space, {{u"invitee_id"_s, c.id}}, u"editor"_s).isEmpty());
        // The filter matches the editor's own role row, the only one in the space, so an empty
        // answer means that the row was out of reach for this user and not that there was nothing
        // to match.
        const CallOutcome raised = runCall(b.client->from(u"space_roles"_s)
                                               .update(QJsonObject{{u"role"_s, u"manager"_s}})
                                               .eq(u"space_id"_s, space)
                                               .select(u"id"_s)
                                               .execute());
        QVERIFY(raised.data.toArray().isEmpty());
        // The owner changes it.
        const CallOutcome changed = runCall(a.client->from(u"space_roles"_s)
                                                .update(QJsonObject{{u"role"_s, u"author"_s}})
                                                .eq(u"space_id"_s, space)
                                                .eq(u"user_id"_s, b.id)
                                                .select(u"role"_s)
                                                .execute());
        // The owner's update of the same row does return it, which confirms that the filter finds
        // the role and that the editor's empty answer came from lack of rights.
        QCOMPARE(changed.data.toArray().size(), 1);
    }

    void invitationsByAddressExpireAndAnswerOnce() {
        PolicyUser a = h.createUser(u"mail-owner"_s);
        PolicyUser b = h.createUser(u"mail-invitee"_s);
        PolicyUser c = h.createUser(u"mail-other"_s);
        const QString space = createSpace(a);
        // Unmatched by id: the account's own address, in any case.
        const QString byMail =
            invite(a, space, {{u"invitee_email"_s, b.email.toUpper()}}, u"author"_s);
        QVERIFY(!byMail.isEmpty());
        // Tried before the invitee accepts, so the refusal comes from the account's address not
        // matching and not from an invitation already used.
        QVERIFY(!rpc(c, u"accept_space_invitation"_s, {{u"p_token"_s, byMail}}).ok());
        QVERIFY(rpc(b, u"accept_space_invitation"_s, {{u"p_token"_s, byMail}}).ok());
        // Expired: no acceptance, a refusal still goes.
        const QString late = invite(a, space, {{u"invitee_id"_s, c.id}}, u"analyst"_s);
        // The expiry is moved into the past through the admin call, so the case needs no waiting.
        QVERIFY(h.admin("PATCH", u"/rest/v1/space_invitations?token=eq."_s + late,
                        QJsonObject{{u"expires_at"_s, u"2020-01-01T00:00:00Z"_s}})
                    .ok());
        QVERIFY(!rpc(c, u"accept_space_invitation"_s, {{u"p_token"_s, late}}).ok());
        QVERIFY(rpc(c, u"decline_space_invitation"_s, {{u"p_token"_s, late}}).ok());
        // Declining does not reopen the invitation: it stays closed to acceptance after the
        // answer.
        QVERIFY(!rpc(c, u"accept_space_invitation"_s, {{u"p_token"_s, late}}).ok());
        // The single role is the one accepted by address; the expired invitation produced none.
        QCOMPARE(adminCount(u"space_roles"_s, space), 1);
        // Invitations are read by their two sides only.
        const CallOutcome seen = runCall(c.client->from(u"space_invitations"_s)
                                             .select(u"token"_s)
                                             .eq(u"token"_s, byMail)
                                             .execute());
        // The query names the exact token, yet this user is neither the inviter nor the invitee,
        // so knowing the token does not make the row readable.
        QVERIFY(seen.data.toArray().isEmpty());
    }

    void countersMoveOnlyByTrigger() {
        PolicyUser a = h.createUser(u"count-owner"_s);
        PolicyUser b = h.createUser(u"count-follower"_s);
        const QString space = createSpace(a);
        QVERIFY(follow(b, space).ok());
        // A second follow by the same user fails, and the count read next is still 1, so a refused
        // insert must not move the counter.
        QVERIFY(!follow(b, space).ok());
        QCOMPARE(spaceRow(space).value(u"followers_count"_s).toInt(), 1);
        // Direct calls have to fail for an ordinary user. The exact figures further down, 2 views
        // and finally 0 followers, also show that none of them had an effect.
        for (const QString& name : {u"increment_space_followers"_s, u"increment_space_views"_s,
                                    u"decrement_space_followers"_s})
            QVERIFY(!rpc(b, name, {{u"space_id"_s, space}}).ok());
        // A view is the viewer's own.
        const QJsonObject forged{{u"space_id"_s, space}, {u"viewer_id"_s, a.id}};
        QVERIFY(!runCall(b.client->from(u"space_views"_s).insert(forged).execute()).ok());
        // One view a day per viewer, however many rows or statements they send.
        const QJsonObject own{{u"space_id"_s, space}, {u"viewer_id"_s, b.id}};
        QVERIFY(runCall(b.client->from(u"space_views"_s).insert(own).execute()).ok());
        // Unlike a repeated follow, a repeated view is accepted and simply not counted, so a
        // client need not know whether it has already reported one.
        QVERIFY(runCall(b.client->from(u"space_views"_s).insert(own).execute()).ok());
        QJsonArray many;
        for (int i = 0; i < 100; ++i)
            many.append(own);
        // A hundred equal rows in one statement reach a case that separate calls do not:
        // duplicates that arrive together, with no earlier statement to compare them with.
        QVERIFY(runCall(b.client->from(u"space_views"_s).insert(many).execute()).ok());
        QVERIFY(runCall(a.client->from(u"space_views"_s)
                            .insert(QJsonObject{{u"space_id"_s, space}, {u"viewer_id"_s, a.id}})
                            .execute())
                    .ok());
        QVERIFY(post(a, space).ok());
        QJsonObject row = spaceRow(space);
        // The follower sent 1 + 1 + 100 = 102 rows, which count as one view, and the owner's
        // single row adds the other.
        QCOMPARE(row.value(u"views_count"_s).toInt(), 2);
        QCOMPARE(row.value(u"posts_count"_s).toInt(), 1);
        QVERIFY(runCall(b.client->from(u"space_followers"_s)
                            .remove()
                            .eq(u"space_id"_s, space)
                            .eq(u"follower_id"_s, b.id)
                            .execute())
                    .ok());
        // The count goes from 1 back to 0 through the deleted follow alone, without a call to any
        // counter function.
        QCOMPARE(spaceRow(space).value(u"followers_count"_s).toInt(), 0);
    }

    void privacyHidesPostsAndRows() {
        PolicyUser a = h.createUser(u"privacy-owner"_s);
        PolicyUser c = h.createUser(u"privacy-follower"_s);
        PolicyUser d = h.createUser(u"privacy-stranger"_s);
        const QString space = createSpace(a);
        QVERIFY(follow(c, space).ok());
        QVERIFY(post(a, space).ok());
        // While the space is public the stranger sees the post. This starting point shows that the
        // 0 after the change comes from privacy and not from a missing post.
        QCOMPARE(visiblePosts(d, space), 1);
        QVERIFY(update(a, space, {{u"privacy"_s, u"followers"_s}}).ok());
        QCOMPARE(visiblePosts(d, space), 0);
        QCOMPARE(visiblePosts(c, space), 1);
        QCOMPARE(visiblePosts(a, space), 1);
        QVERIFY(update(a, space, {{u"privacy"_s, u"private"_s}}).ok());
        // Only privacy was sent in the update, so is_private has to follow it by itself.
        QVERIFY(spaceRow(space).value(u"is_private"_s).toBool());
        const CallOutcome hidden =
            runCall(d.client->from(u"spaces"_s).select(u"id"_s).eq(u"id"_s, space).execute());
        QVERIFY(hidden.data.toArray().isEmpty());
        // A private space cannot be followed directly, which leaves the invitation below as the
        // stranger's way in.
        QVERIFY(!follow(d, space).ok());
        // Invited to follow: the row shows, the invitee alone answers, once.
        const QJsonObject inviteRow{{u"space_id"_s, space},
                                    {u"invited_user_id"_s, d.id},
                                    {u"invited_by_user_id"_s, a.id},
                                    {u"status"_s, u"accepted"_s}};
        // A follower sends the row with the owner named as inviter and is refused, so the inviter
        // named in a row has to be the one who sends it.
        QVERIFY(
            !runCall(c.client->from(u"space_follow_invites"_s).insert(inviteRow).execute()).ok());
        const CallOutcome sent = runCall(a.client->from(u"space_follow_invites"_s)
                                             .insert(inviteRow)
                                             .select(u"id,status"_s)
                                             .execute());
        QVERIFY(sent.ok());
        const QJsonObject invited = sent.data.toArray().first().toObject();
        // The row was sent as accepted and has to be stored as pending; otherwise an inviter could
        // make somebody a follower without their answer.
        QCOMPARE(invited.value(u"status"_s).toString(), u"pending"_s);
        const QString inviteId = invited.value(u"id"_s).toString();
        const QJsonArray told =
            h.admin("GET",
                    u"/rest/v1/notifications?type=eq.space_follow_invite&receiver_id=eq."_s + d.id)
                .data.toArray();
        // The receiver was created in this case, so the query by type and receiver can find only
        // the notification of this one invitation.
        QCOMPARE(told.size(), 1);
        // The notification carries the invitation's id, the value the accepting call below needs
        // as p_invite_id.
        QCOMPARE(
            told.first().toObject().value(u"data"_s).toObject().value(u"invite_id"_s).toString(),
            inviteId);
        // The same query returned nothing before the invitation. A pending one is enough to make
        // the space itself visible, so the invitee can see what is being offered.
        QCOMPARE(runCall(d.client->from(u"spaces"_s).select(u"id"_s).eq(u"id"_s, space).execute())
                     .data.toArray()
                     .size(),
                 1);
        // The outsider passes the invitee's id and must still fail, so p_user_id cannot stand in
        // for the identity of the caller. The next call leaves it out and fails as well.
        QVERIFY(!rpc(c, u"accept_space_follow_invite"_s,
                     {{u"p_invite_id"_s, inviteId}, {u"p_user_id"_s, d.id}})
                     .ok());
        QVERIFY(!rpc(c, u"accept_space_follow_invite"_s, {{u"p_invite_id"_s, inviteId}}).ok());
        const CallOutcome ok = rpc(d, u"accept_space_follow_invite"_s,
                                   {{u"p_invite_id"_s, inviteId}, {u"p_user_id"_s, d.id}});
        QVERIFY(ok.ok());
        QCOMPARE(ok.data.toBool(), true);
        // The invitation was answered by the acceptance, so declining it afterwards is refused.
        QVERIFY(!rpc(d, u"decline_space_follow_invite"_s, {{u"p_invite_id"_s, inviteId}}).ok());
        // The space is still private, so the post is visible only because the accepted invitation
        // made the stranger a follower.
        QCOMPARE(visiblePosts(d, space), 1);
    }

    void deletingRemovesEverything() {
        PolicyUser a = h.createUser(u"delete-owner"_s);
        PolicyUser b = h.createUser(u"delete-member"_s);
        const QString space = createSpace(a);
        QVERIFY(follow(b, space).ok());
        const QString token = invite(a, space, {{u"invitee_id"_s, b.id}}, u"editor"_s);
        QVERIFY(rpc(b, u"accept_space_invitation"_s, {{u"p_token"_s, token}}).ok());
        // The member now has a follow, a role taken from an invitation and a post, so the deletion
        // has dependent rows to remove.
        QVERIFY(post(b, space).ok());
        // This test never writes to space_members itself. A user who both follows and holds a role
        // has one row there, which is also the starting point for the count of 0 after the
        // deletion.
        QVERIFY(adminCount(u"space_members"_s, space) == 1);
        const CallOutcome gone = runCall(
            a.client->from(u"spaces"_s).remove().eq(u"id"_s, space).select(u"id"_s).execute());
        // A refused deletion could answer with an empty array, so the one returned row confirms
        // that the space really went before the other tables are counted.
        QCOMPARE(gone.data.toArray().size(), 1);
        for (const QString& table : {u"posts"_s, u"space_followers"_s, u"space_roles"_s,
                                     u"space_invitations"_s, u"space_members"_s, u"space_views"_s})
            QCOMPARE(adminCount(table, space), 0);
    }
};

// Runs the test with a core application and no display, which still gives the network calls the
// event loop they need.
QTEST_GUILESS_MAIN(SpacePoliciesTest)
#include "space_policies_test.moc"
