// What the backend lets users do with communities: nobody writes their own membership or role,
// joining follows the join type, invitations offer at most the inviter's authority and are
// answered only by their invitee, a private community's posts stay with its members, and only
// the owner changes or deletes the community.
#include "platform/supabase/rpc_arguments.h"
#include "tests/backend/posts/posts_policy_harness.h"

#include <QJsonArray>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::test::CallOutcome;
using halvio::test::PolicyUser;
using halvio::test::PostsPolicyHarness;
using halvio::test::runCall;

// Runs as a Qt Test class against one backend that the harness starts once and all tests share.
// Each test signs up its own users and creates its own community, so no test needs rows left by
// another. Set-up and final checks mostly go through the admin helpers, while the action under
// test goes through a user's own client and so meets the policies. Slots ending in _data feed rows
// to the slot of the same name.
class CommunitiesPoliciesTest : public QObject {
    Q_OBJECT

    PostsPolicyHarness h;

    // Writes the row with admin rights because clients may not insert communities. Owner and name
    // are set after extra is copied, so extra cannot override them; use it for settings such as
    // join_type. It adds no member row for the owner, so a test that needs one has to go through
    // create_community, as theOwnerCannotLeave does.
    QString community(const QString& owner, const QJsonObject& extra = {}) {
        QJsonObject row = extra;
        row.insert(u"owner_id"_s, owner);
        row.insert(u"name"_s, u"مجتمع الاختبار"_s);
        return h.adminInsert(u"communities"_s, row).value(u"id"_s).toString();
    }
    // Puts a user straight into a role, skipping the join procedures. Pass status "pending" to get
    // someone who has asked but is not yet in. QVERIFY in a helper returns only from the helper:
    // the test is marked failed, but its body runs on.
    void member(const QString& cid, const QString& user, const QString& role = u"member"_s,
                const QString& status = u"approved"_s) {
        QVERIFY(!h.adminInsert(u"community_members"_s, {{u"community_id"_s, cid},
                                                        {u"user_id"_s, user},
                                                        {u"role"_s, role},
                                                        {u"status"_s, status}})
                     .isEmpty());
    }
    // Reads as the given user, so the array holds just what the policies let that user see. A
    // failed call also gives an empty array.
    QJsonArray rows(PolicyUser& user, const QString& table, const QString& column,
                    const QString& value, const QString& select = u"*"_s) {
        const CallOutcome o =
            runCall(user.client->from(table).select(select).eq(column, value).execute());
        return o.ok() ? o.data.toArray() : QJsonArray{};
    }
    // Reads with admin rights, so it shows what is really stored, whoever may see it. The filter
    // is raw REST query text, for example "id=eq." followed by the id, with further conditions
    // joined by "&"; it is appended without any encoding.
    QJsonArray adminRows(const QString& table, const QString& filter) {
        const CallOutcome o = h.admin("GET", u"/rest/v1/"_s + table + u"?"_s + filter);
        return o.data.toArray();
    }
    // The identity comes from the user's client and not from the arguments. That lets tests put
    // another user's id in the arguments and check that it has no effect.
    CallOutcome rpc(PolicyUser& user, const QString& name,
                    const halvio::supabase::RpcArguments& a) {
        return runCall(user.client->rpc(name, a).execute());
    }
    // Invites through the inviter's own client and always names that same user as
    // invited_by_user_id. Returns the new invitation's id, or an empty string when the insert is
    // refused; pass outcome to see the error as well.
    QString invite(PolicyUser& by, const QString& cid, const QString& to,
                   const QString& role = u"member"_s, CallOutcome* outcome = nullptr) {
        const CallOutcome o = runCall(by.client->from(u"community_invites"_s)
                                          .insert(QJsonObject{{u"community_id"_s, cid},
                                                              {u"invited_user_id"_s, to},
                                                              {u"invited_by_user_id"_s, by.id},
                                                              {u"role"_s, role}})
                                          .select(u"id"_s)
                                          .execute());
        // Copied before the return, so the caller gets the outcome of a refused invitation too.
        if (outcome)
            *outcome = o;
        // If the array is empty, first() gives an undefined value and the chain ends in an empty
        // string, the same result as a refusal.
        return o.ok() ? o.data.toArray().first().toObject().value(u"id"_s).toString() : QString();
    }

private Q_SLOTS:
    // Qt Test calls this before the other slots and runs none of them if it fails, so they can
    // rely on a running backend.
    void initTestCase() { QVERIFY2(h.start(), "the backend fixture did not start"); }

    // Nobody writes a member row but the procedures.
    void clientsNeverWriteTheirOwnMembership_data() {
        // Holds the settings merged into the community row. An empty object leaves the table's
        // defaults, which these tests treat as a public community that is open to join.
        QTest::addColumn<QJsonObject>("place");
        QTest::newRow("open") << QJsonObject{};
        QTest::newRow("approval") << QJsonObject{{u"join_type"_s, u"approval"_s}};
        QTest::newRow("invite only") << QJsonObject{{u"join_type"_s, u"invite_only"_s}};
        QTest::newRow("private") << QJsonObject{{u"is_private"_s, true}};
    }
    // The joiner tries to insert an approved membership for itself, with the plainest role. Even
    // the open community must refuse, which shows that the direct write is barred whatever the
    // join type.
    void clientsNeverWriteTheirOwnMembership() {
        QFETCH(QJsonObject, place);
        PolicyUser a = h.createUser(u"comm-owner"_s);
        PolicyUser b = h.createUser(u"comm-joiner"_s);
        const QString cid = community(a.id, place);
        const CallOutcome insert = runCall(b.client->from(u"community_members"_s)
                                               .insert(QJsonObject{{u"community_id"_s, cid},
                                                                   {u"user_id"_s, b.id},
                                                                   {u"role"_s, u"member"_s},
                                                                   {u"status"_s, u"approved"_s}})
                                               .execute());
        // A refusal counts only when the call is also done, so both are checked.
        QVERIFY(insert.done);
        QVERIFY(!insert.ok());
        // Filtered by user alone, so a row in any community would fail the test. The admin read
        // matters: the joiner's own view could be empty merely because a row is hidden.
        QVERIFY(adminRows(u"community_members"_s, u"user_id=eq."_s + b.id).isEmpty());
    }

    void joiningFollowsTheJoinType_data() {
        QTest::addColumn<QJsonObject>("place");
        // The text join_community returns; an empty string means that the call must fail.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("status"); // "" for no row
        QTest::newRow("open") << QJsonObject{} << u"joined"_s << u"approved"_s;
        QTest::newRow("approval") << QJsonObject{{u"join_type"_s, u"approval"_s}} << u"pending"_s
                                  << u"pending"_s;
        // Sets no join_type, so privacy alone turns a direct join into a request: the answer is
        // "pending" where the first row gets "joined".
        QTest::newRow("private open")
            << QJsonObject{{u"is_private"_s, true}} << u"pending"_s << u"pending"_s;
        QTest::newRow("invite only without invitation")
            << QJsonObject{{u"join_type"_s, u"invite_only"_s}} << QString() << QString();
    }
    // Joins through the procedure, then compares three things with the data row: the answer, the
    // stored status and the community's members_count. For "open" these are "joined", "approved"
    // and 1; for "approval" they are "pending", "pending" and 0. The count is 1 and not 2 because
    // community() gives the owner no member row, and a waiting request is not counted.
    void joiningFollowsTheJoinType() {
        QFETCH(QJsonObject, place);
        QFETCH(QString, answer);
        QFETCH(QString, status);
        PolicyUser a = h.createUser(u"comm-owner"_s);
        PolicyUser b = h.createUser(u"comm-joiner"_s);
        const QString cid = community(a.id, place);
        // A passed user id is not who joins.
        const CallOutcome o =
            rpc(b, u"join_community"_s, {{u"p_community_id"_s, cid}, {u"p_user_id"_s, a.id}});
        QVERIFY(o.done);
        // P0001 is PostgreSQL's code for an exception raised by a procedure. Comparing it tells a
        // deliberate refusal from a missing function or a permission error, which carry other
        // codes.
        if (answer.isEmpty()) {
            QVERIFY(!o.ok());
            QCOMPARE(o.error->code, u"P0001"_s);
        } else {
            QVERIFY2(o.ok(), o.error ? qPrintable(o.error->message) : "");
            QCOMPARE(o.data.toString(), answer);
        }
        // Looks for the caller's id although the call passed the owner's, so a procedure that
        // trusted p_user_id would leave this empty and fail the next check.
        const QJsonArray mine = adminRows(u"community_members"_s,
                                          u"community_id=eq."_s + cid + u"&user_id=eq."_s + b.id);
        // Holds when both are empty or neither is: a row must exist exactly when the data row
        // names a status.
        QCOMPARE(mine.isEmpty(), status.isEmpty());
        if (!status.isEmpty())
            QCOMPARE(mine.first().toObject().value(u"status"_s).toString(), status);
        // Only the "approval" and "private open" rows get here.
        if (status == u"pending") {
            // Asking again is refused while the request waits; the row stays one.
            const CallOutcome again = rpc(b, u"join_community"_s, {{u"p_community_id"_s, cid}});
            // The state is carried in the error's hint, so a client can recognise a waiting
            // request without reading the message text.
            QVERIFY(!again.ok());
            QCOMPARE(again.error->hint, u"pending"_s);
            // Nor can the requester approve itself.
            const CallOutcome approve =
                runCall(b.client->from(u"community_members"_s)
                            .update(QJsonObject{{u"status"_s, u"approved"_s}})
                            .eq(u"community_id"_s, cid)
                            .eq(u"user_id"_s, b.id)
                            .execute());
            // The update must end in an error here. An answer that merely touched no rows would
            // count as ok and fail this line.
            QVERIFY(!approve.ok());
            // Read back with admin rights, to show that the refused update left the request as it
            // was.
            QCOMPARE(adminRows(u"community_members"_s,
                               u"community_id=eq."_s + cid + u"&user_id=eq."_s + b.id)
                         .first()
                         .toObject()
                         .value(u"status"_s)
                         .toString(),
                     u"pending"_s);
        }
        // The owner hears nothing from the backend here: the client tells it.
        QCOMPARE(adminRows(u"communities"_s, u"id=eq."_s + cid)
                     .first()
                     .toObject()
                     .value(u"members_count"_s)
                     .toInt(),
                 status == u"approved" ? 1 : 0);
    }

    // Roles and removals: only within the caller's authority.
    void rolesAndRemovalsNeedAuthority_data() {
        QTest::addColumn<QString>("actorRole"); // "" for none
        QTest::addColumn<QString>("targetRole");
        QTest::addColumn<QString>("newRole");
        // Whether the role update must take effect, and below it whether the removal that follows
        // must. They are separate because a caller may be allowed to remove someone without being
        // allowed to grant the role in question.
        QTest::addColumn<bool>("changes");
        QTest::addColumn<bool>("removes");
        QTest::newRow("a plain member")
            << u"member"_s << u"member"_s << u"editor"_s << false << false;
        QTest::newRow("an outsider") << QString() << u"member"_s << u"editor"_s << false << false;
        QTest::newRow("a moderator")
            << u"moderator"_s << u"member"_s << u"editor"_s << false << false;
        QTest::newRow("a manager, plain member")
            << u"manager"_s << u"member"_s << u"editor"_s << true << true;
        // The one row where the two flags differ. The target is a plain member, so the manager may
        // remove it, but admin is more than a manager can give.
        QTest::newRow("a manager hands out admin")
            << u"manager"_s << u"member"_s << u"admin"_s << false << true;
        // Here the target's present role is the obstacle: the new role is only "member", yet the
        // manager can neither demote nor remove an admin.
        QTest::newRow("a manager and an admin")
            << u"manager"_s << u"admin"_s << u"member"_s << false << false;
    }
    // The update runs before the removal on the same row, so the removal meets the role the update
    // left. In "a manager, plain member" the target is already an editor when it is removed; in "a
    // manager hands out admin" it is still a member.
    void rolesAndRemovalsNeedAuthority() {
        QFETCH(QString, actorRole);
        QFETCH(QString, targetRole);
        QFETCH(QString, newRole);
        QFETCH(bool, changes);
        QFETCH(bool, removes);
        PolicyUser a = h.createUser(u"comm-owner"_s);
        PolicyUser actor = h.createUser(u"comm-actor"_s);
        PolicyUser target = h.createUser(u"comm-target"_s);
        const QString cid = community(a.id);
        // The outsider case has an empty role and gets no member row at all.
        if (!actorRole.isEmpty())
            member(cid, actor.id, actorRole);
        member(cid, target.id, targetRole);
        // The select makes the reply list the rows that were changed. Row level security can
        // filter a forbidden row out without raising an error, so ok() alone would not show
        // whether anything happened.
        const CallOutcome change = runCall(actor.client->from(u"community_members"_s)
                                               .update(QJsonObject{{u"role"_s, newRole}})
                                               .eq(u"community_id"_s, cid)
                                               .eq(u"user_id"_s, target.id)
                                               .select(u"id"_s)
                                               .execute());
        QVERIFY(change.done);
        // An error and an empty reply both count as no change.
        QCOMPARE(change.ok() && !change.data.toArray().isEmpty(), changes);
        const QString stored = adminRows(u"community_members"_s, u"community_id=eq."_s + cid +
                                                                     u"&user_id=eq."_s + target.id)
                                   .first()
                                   .toObject()
                                   .value(u"role"_s)
                                   .toString();
        // Checks the stored value as well as the reply. A moderator trying to make a member an
        // editor must leave "member"; a manager doing the same must leave "editor".
        QCOMPARE(stored, changes ? newRole : targetRole);
        const CallOutcome remove = runCall(actor.client->from(u"community_members"_s)
                                               .remove()
                                               .eq(u"community_id"_s, cid)
                                               .eq(u"user_id"_s, target.id)
                                               .select(u"id"_s)
                                               .execute());
        // Same reading as for the update: the removal counts only if the reply names the deleted
        // row.
        QCOMPARE(remove.ok() && !remove.data.toArray().isEmpty(), removes);
    }

    // The owner cannot leave; a member can.
    void theOwnerCannotLeave() {
        PolicyUser a = h.createUser(u"comm-creator"_s);
        PolicyUser b = h.createUser(u"comm-member"_s);
        // Uses the real procedure because the test needs the owner's own member row, which
        // community() does not write. The spaces around the name are there to be trimmed.
        const CallOutcome made =
            rpc(a, u"create_community"_s,
                {{u"p_name"_s, u"  مجتمع جديد  "_s},
                 {u"p_creation_key"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)}});
        QVERIFY2(made.ok(), made.error ? qPrintable(made.error->message) : "");
        const QString cid = made.data.toString();
        const QJsonObject row = adminRows(u"communities"_s, u"id=eq."_s + cid).first().toObject();
        QCOMPARE(row.value(u"name"_s).toString(), u"مجتمع جديد"_s);
        QCOMPARE(row.value(u"owner_id"_s).toString(), a.id);
        const QJsonArray own = adminRows(u"community_members"_s,
                                         u"community_id=eq."_s + cid + u"&user_id=eq."_s + a.id);
        // The creator is entered as a member with the role "admin"; ownership itself is held in
        // the community's owner_id. This also proves that there is a row for the attempt to leave
        // to act on.
        QCOMPARE(own.first().toObject().value(u"role"_s).toString(), u"admin"_s);
        const CallOutcome leave = runCall(a.client->from(u"community_members"_s)
                                              .remove()
                                              .eq(u"community_id"_s, cid)
                                              .eq(u"user_id"_s, a.id)
                                              .select(u"id"_s)
                                              .execute());
        // Leaving is not an error for the owner: the call succeeds and deletes nothing. A backend
        // that raised an exception instead would fail here.
        QVERIFY(leave.ok());
        QVERIFY(leave.data.toArray().isEmpty());
        member(cid, b.id);
        const CallOutcome left = runCall(b.client->from(u"community_members"_s)
                                             .remove()
                                             .eq(u"community_id"_s, cid)
                                             .eq(u"user_id"_s, b.id)
                                             .select(u"id"_s)
                                             .execute());
        // One deleted row in the reply. A refused call would give an empty array and a size of 0.
        QCOMPARE(left.data.toArray().size(), 1);
    }

    // A retried creation gives the first community; bad names are refused.
    void creationIsOneProcedure() {
        PolicyUser a = h.createUser(u"comm-creator"_s);
        // One key for both calls is what marks the second as a retry of the first.
        const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const CallOutcome first = rpc(a, u"create_community"_s,
                                      {{u"p_name"_s, u"مرة واحدة"_s}, {u"p_creation_key"_s, key}});
        const CallOutcome again = rpc(a, u"create_community"_s,
                                      {{u"p_name"_s, u"مرة واحدة"_s}, {u"p_creation_key"_s, key}});
        QVERIFY(first.ok() && again.ok());
        // The retry succeeds and returns the first id, so a client that lost the first reply can
        // simply ask again.
        QCOMPARE(again.data.toString(), first.data.toString());
        // Matching ids alone would not rule out a second, unreported community; counting the
        // owner's rows does.
        QCOMPARE(adminRows(u"communities"_s, u"owner_id=eq."_s + a.id).size(), 1);
        // A name of spaces only, one of 201 Arabic letters and one of 10000 letters: blank and
        // overlong names must be refused by the procedure itself.
        for (const QString& name : {u"   "_s, QString(201, u'ن'), QString(10000, u'x')}) {
            const CallOutcome bad = rpc(a, u"create_community"_s, {{u"p_name"_s, name}});
            QVERIFY(bad.done);
            QVERIFY(!bad.ok());
        }
        // The table itself takes no insert from a client.
        const CallOutcome direct =
            runCall(a.client->from(u"communities"_s)
                        .insert(QJsonObject{{u"owner_id"_s, a.id}, {u"name"_s, u"مباشر"_s}})
                        .execute());
        // Refused even though the row names the caller as its owner, so create_community stays the
        // one way in for clients.
        QVERIFY(!direct.ok());
    }

    // Invitations: at most the inviter's authority, one pending per user, answered only by the
    // invitee, cancelled only by the inviter or staff.
    void invitationsOfferAtMostTheInvitersAuthority_data() {
        // Two values are not roles: "owner" makes the community's owner the inviter, and "pending"
        // stands for a plain member whose request still waits.
        QTest::addColumn<QString>("inviterRole"); // "owner" for the owner
        QTest::addColumn<bool>("allowInvites");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("owner offers admin") << u"owner"_s << true << u"admin"_s << true;
        QTest::newRow("member offers member") << u"member"_s << true << u"member"_s << true;
        QTest::newRow("member offers admin") << u"member"_s << true << u"admin"_s << false;
        QTest::newRow("member offers editor") << u"member"_s << true << u"editor"_s << false;
        // With allow_invites off a plain member may not invite, while the moderator in the next
        // row still may: the setting limits ordinary members, not staff.
        QTest::newRow("member, invites off") << u"member"_s << false << u"member"_s << false;
        QTest::newRow("moderator, invites off") << u"moderator"_s << false << u"member"_s << true;
        QTest::newRow("manager offers admin") << u"manager"_s << true << u"admin"_s << false;
        // Invites are on and the offer is the lowest one, so it is the unapproved membership that
        // stops this case.
        QTest::newRow("pending requester") << u"pending"_s << true << u"member"_s << false;
    }
    // Sets up the inviter, sends one invitation and compares the result with the data row. Only
    // allowed invitations go on to the checks of the notification and of a second invitation.
    void invitationsOfferAtMostTheInvitersAuthority() {
        QFETCH(QString, inviterRole);
        QFETCH(bool, allowInvites);
        QFETCH(QString, offered);
        QFETCH(bool, allowed);
        PolicyUser a = h.createUser(u"comm-owner"_s);
        PolicyUser inviter = h.createUser(u"comm-inviter"_s);
        PolicyUser c = h.createUser(u"comm-invitee"_s);
        const QString cid = community(a.id, {{u"allow_invites"_s, allowInvites}});
        // A reference, so the invitation is sent through the client of the user created above. In
        // the owner case the separate inviter exists but is never used.
        PolicyUser& by = inviterRole == u"owner" ? a : inviter;
        // The pending case has to be caught first, or its name would be stored as a role.
        if (inviterRole == u"pending")
            member(cid, inviter.id, u"member"_s, u"pending"_s);
        else if (inviterRole != u"owner")
            member(cid, inviter.id, inviterRole);
        CallOutcome o;
        const QString id = invite(by, cid, c.id, offered, &o);
        QVERIFY(o.done);
        QCOMPARE(o.ok(), allowed);
        // A refused invitation has no id, so there is no notification to look up.
        if (!allowed)
            return;
        // The invitee hears of it from the backend.
        const QJsonArray notes = rows(c, u"notifications"_s, u"ref_id"_s, id);
        QCOMPARE(notes.size(), 1);
        QCOMPARE(notes.first().toObject().value(u"type"_s).toString(), u"community_invite"_s);
        QCOMPARE(notes.first()
                     .toObject()
                     .value(u"data"_s)
                     .toObject()
                     .value(u"community_id"_s)
                     .toString(),
                 cid);
        // One pending invitation per user.
        CallOutcome twice;
        // Offers plain "member", which every inviter that gets this far may offer, so the role
        // cannot be the cause of the refusal; the invitation already waiting is.
        invite(by, cid, c.id, u"member"_s, &twice);
        QVERIFY(!twice.ok());
    }

    // A user who blocked a community hears no invitation from it, in the words of a blocked
    // user; one who only refused an earlier invitation can be invited again.
    void aBlockedCommunityInvitesNoOne() {
        PolicyUser owner = h.createUser(u"comm-block-owner"_s);
        PolicyUser blocker = h.createUser(u"comm-blocker"_s);
        PolicyUser decliner = h.createUser(u"comm-decliner"_s);
        const QString cid = community(owner.id);
        // The block is written by the blocking user's own client, as the policies require.
        QVERIFY(
            runCall(blocker.client->from(u"blocked_communities"_s)
                        .insert(QJsonObject{{u"user_id"_s, blocker.id}, {u"community_id"_s, cid}})
                        .execute())
                .ok());
        CallOutcome refused;
        QVERIFY(invite(owner, cid, blocker.id, u"member"_s, &refused).isEmpty());
        QVERIFY(refused.error);
        // The text says that no user was found with this identifier, so the inviter is not told
        // about the block. The wording is compared exactly; changing it in the backend means
        // changing it here.
        QCOMPARE(refused.error->message, u"لم يتم العثور على مستخدم بهذا المعرف"_s);
        // No invitation row may stay behind for the blocker either, whatever the inviter was told.
        QVERIFY(adminRows(u"community_invites"_s, u"invited_user_id=eq."_s + blocker.id).isEmpty());

        const QString first = invite(owner, cid, decliner.id);
        QVERIFY(!first.isEmpty());
        QVERIFY(rpc(decliner, u"decline_community_invite"_s, {{u"p_invite_id"_s, first}}).ok());
        // Works because a declined invitation no longer counts as the one pending invitation
        // allowed per user.
        QVERIFY(!invite(owner, cid, decliner.id).isEmpty());
    }

    void onlyTheInviteeAnswers() {
        PolicyUser a = h.createUser(u"comm-owner"_s);
        PolicyUser b = h.createUser(u"comm-stranger"_s);
        PolicyUser c = h.createUser(u"comm-invitee"_s);
        const QString cid = community(a.id, {{u"join_type"_s, u"invite_only"_s}});
        // Offers "editor" and not the default, so the role check after joining can tell the
        // invitation's role from that of an ordinary join.
        const QString id = invite(a, cid, c.id, u"editor"_s);
        QVERIFY(!id.isEmpty());
        // The stranger tries both answers while naming the real invitee. Both must fail and leave
        // the invitation open, since the invitee's join further down depends on it.
        for (const QString& procedure :
             {u"accept_community_invite"_s, u"decline_community_invite"_s}) {
            // A passed user id does not make the caller the invitee.
            const CallOutcome o =
                rpc(b, procedure, {{u"p_invite_id"_s, id}, {u"p_user_id"_s, c.id}});
            QVERIFY(!o.ok());
        }
        // Nor does a stranger cancel it, or the invitee write its answer directly.
        const CallOutcome cancel = runCall(b.client->from(u"community_invites"_s)
                                               .remove()
                                               .eq(u"id"_s, id)
                                               .select(u"id"_s)
                                               .execute());
        // Either form of refusal will do: an error, or a successful reply that lists no deleted
        // row.
        QVERIFY(cancel.ok() ? cancel.data.toArray().isEmpty() : true);
        const CallOutcome write = runCall(b.client->from(u"community_invites"_s)
                                              .update(QJsonObject{{u"status"_s, u"accepted"_s}})
                                              .eq(u"id"_s, id)
                                              .execute());
        QVERIFY(!write.ok());
        // The invitee joins the invite-only community through it, with its role.
        const CallOutcome join = rpc(c, u"join_community"_s, {{u"p_community_id"_s, cid}});
        // The call passes only the community's id, so the procedure has to find the waiting
        // invitation by itself. Without one, an invite-only community refuses, as the join type
        // test shows.
        QVERIFY2(join.ok(), join.error ? qPrintable(join.error->message) : "");
        QCOMPARE(join.data.toString(), u"joined"_s);
        const QJsonObject mine = adminRows(u"community_members"_s,
                                           u"community_id=eq."_s + cid + u"&user_id=eq."_s + c.id)
                                     .first()
                                     .toObject();
        QCOMPARE(mine.value(u"role"_s).toString(), u"editor"_s);
        const QJsonObject answered =
            adminRows(u"community_invites"_s, u"id=eq."_s + id).first().toObject();
        // Joining has also answered the invitation, so it cannot be used a second time.
        QCOMPARE(answered.value(u"status"_s).toString(), u"accepted"_s);
        QVERIFY(!answered.value(u"responded_at"_s).isNull());
        const CallOutcome again = rpc(c, u"accept_community_invite"_s, {{u"p_invite_id"_s, id}});
        QVERIFY(!again.ok());
        // The text says that this invitation was already dealt with. Accepting after the join must
        // fail for that reason and not with some other error.
        QCOMPARE(again.error->message, u"تم التعامل مع هذه الدعوة سابقاً"_s);
        // A member cannot be invited again.
        CallOutcome member;
        // The earlier invitation is already accepted, so the one-pending rule cannot cause this
        // refusal; the existing membership does. In this scope the local variable hides the helper
        // member().
        invite(a, cid, c.id, u"member"_s, &member);
        QVERIFY(!member.ok());
    }

    // Private posts stay with members; pending posts with staff and their authors.
    void privatePostsAndPendingPostsStayInside() {
        // Uses two communities in turn. The first is private and tests membership; the second
        // requires approval of posts and tests the post's status. User b is an outsider in the
        // first and a full member in the second.
        PolicyUser a = h.createUser(u"comm-owner"_s);
        PolicyUser b = h.createUser(u"comm-outsider"_s);
        PolicyUser c = h.createUser(u"comm-member"_s);
        const QString closed = community(a.id, {{u"is_private"_s, true}});
        member(closed, c.id);
        const QString post = h.adminInsert(u"posts"_s, {{u"user_id"_s, a.id},
                                                        {u"content"_s, u"داخلي"_s},
                                                        {u"community_id"_s, closed}})
                                 .value(u"id"_s)
                                 .toString();
        QVERIFY(rows(b, u"posts"_s, u"id"_s, post).isEmpty());
        // The same query that gave the outsider nothing finds the post for a member, so the empty
        // result came from the policy and not from a missing post.
        QCOMPARE(rows(c, u"posts"_s, u"id"_s, post).size(), 1);
        // A private community hides its member list from outsiders too.
        QVERIFY(rows(b, u"community_members"_s, u"community_id"_s, closed).isEmpty());
        const QString open = community(a.id, {{u"require_approval"_s, true}});
        member(open, c.id);
        // Makes b a member here, so that what hides the waiting post from b below is its status
        // and not a lack of membership.
        member(open, b.id);
        const CallOutcome written = runCall(c.client->from(u"posts"_s)
                                                .insert(QJsonObject{{u"user_id"_s, c.id},
                                                                    {u"content"_s, u"ينتظر"_s},
                                                                    {u"community_id"_s, open}})
                                                .select(u"id,status"_s)
                                                .execute());
        QVERIFY2(written.ok(), written.error ? qPrintable(written.error->message) : "");
        const QJsonObject row = written.data.toArray().first().toObject();
        // The insert sends no status, so the backend set it from require_approval. That the reply
        // holds the row also shows that authors can read their own waiting posts.
        QCOMPARE(row.value(u"status"_s).toString(), u"pending"_s);
        const QString pending = row.value(u"id"_s).toString();
        QVERIFY(rows(b, u"posts"_s, u"id"_s, pending).isEmpty());
        // community() wrote no member row for the owner, who sees the waiting post all the same.
        QCOMPARE(rows(a, u"posts"_s, u"id"_s, pending).size(), 1);
    }

    // Only the owner changes or deletes a community, and deletion takes its rows with it.
    void onlyTheOwnerChangesOrDeletes() {
        PolicyUser a = h.createUser(u"comm-owner"_s);
        PolicyUser b = h.createUser(u"comm-manager"_s);
        const QString cid = community(a.id);
        // A manager may change and remove members, as the roles test shows, which makes it a
        // telling case: that authority must not reach the community itself.
        member(cid, b.id, u"manager"_s);
        const CallOutcome update = runCall(b.client->from(u"communities"_s)
                                               .update(QJsonObject{{u"name"_s, u"مختطف"_s}})
                                               .eq(u"id"_s, cid)
                                               .select(u"id"_s)
                                               .execute());
        // Passes on an error or on a reply without rows; either way the name was not changed.
        QVERIFY(!update.ok() || update.data.toArray().isEmpty());
        const CallOutcome counters = runCall(a.client->from(u"communities"_s)
                                                 .update(QJsonObject{{u"members_count"_s, 9999}})
                                                 .eq(u"id"_s, cid)
                                                 .execute());
        // The owner may change the community but not its member count, which has to follow the
        // real memberships. An error is required here.
        QVERIFY(!counters.ok());
        const CallOutcome byManager = rpc(b, u"delete_community"_s, {{u"p_community_id"_s, cid}});
        QVERIFY(!byManager.ok());
        QCOMPARE(adminRows(u"communities"_s, u"id=eq."_s + cid).size(), 1);
        const CallOutcome direct = runCall(
            a.client->from(u"communities"_s).remove().eq(u"id"_s, cid).select(u"id"_s).execute());
        // Even the owner's direct delete removes nothing, so delete_community is the way to
        // delete. If this delete went through, the procedure called next would find no community.
        QVERIFY(!direct.ok() || direct.data.toArray().isEmpty());
        const CallOutcome byOwner = rpc(a, u"delete_community"_s, {{u"p_community_id"_s, cid}});
        QVERIFY2(byOwner.ok(), byOwner.error ? qPrintable(byOwner.error->message) : "");
        QVERIFY(adminRows(u"communities"_s, u"id=eq."_s + cid).isEmpty());
        // The manager's member row was still there until now, so this shows that the deletion took
        // it along.
        QVERIFY(adminRows(u"community_members"_s, u"community_id=eq."_s + cid).isEmpty());
    }

    // Blocks and reports are the user's own and kept once.
    void blocksAndReportsAreOwnAndOnce() {
        PolicyUser a = h.createUser(u"comm-owner"_s);
        PolicyUser b = h.createUser(u"comm-blocker"_s);
        const QString cid = community(a.id);
        // The signed-in user tries to record a block in the owner's name.
        const CallOutcome forOther =
            runCall(b.client->from(u"blocked_communities"_s)
                        .insert(QJsonObject{{u"user_id"_s, a.id}, {u"community_id"_s, cid}})
                        .execute());
        QVERIFY(!forOther.ok());
        // Names the pair of columns that identifies a block and asks for a repeat to be skipped. A
        // second identical upsert then succeeds and adds no row.
        halvio::supabase::UpsertOptions once;
        once.onConflict = u"user_id,community_id"_s;
        once.ignoreDuplicates = true;
        for (int i = 0; i < 2; ++i) {
            const CallOutcome own = runCall(
                b.client->from(u"blocked_communities"_s)
                    .upsert(QJsonObject{{u"user_id"_s, b.id}, {u"community_id"_s, cid}}, once)
                    .execute());
            QVERIFY2(own.ok(), own.error ? qPrintable(own.error->message) : "");
        }
        // Two successful calls leave one row, and the user can read that block back.
        QCOMPARE(rows(b, u"blocked_communities"_s, u"community_id"_s, cid).size(), 1);
        // The community's owner cannot see who has blocked it.
        QVERIFY(rows(a, u"blocked_communities"_s, u"community_id"_s, cid).isEmpty());
        // A blocked community cannot be joined.
        QVERIFY(!rpc(b, u"join_community"_s, {{u"p_community_id"_s, cid}}).ok());
        // The same arrangement for reports, keyed by community and reporter, so one user has at
        // most one report per community.
        halvio::supabase::UpsertOptions report;
        report.onConflict = u"community_id,reporter_id"_s;
        report.ignoreDuplicates = true;
        for (int i = 0; i < 2; ++i)
            QVERIFY(runCall(b.client->from(u"community_reports"_s)
                                .upsert(QJsonObject{{u"community_id"_s, cid},
                                                    {u"reporter_id"_s, b.id},
                                                    {u"reason"_s, u"محتوى مسيء"_s}},
                                        report)
                                .execute())
                        .ok());
        // Counted with admin rights, so a duplicate hidden from the reporter would still show.
        QCOMPARE(adminRows(u"community_reports"_s, u"community_id=eq."_s + cid).size(), 1);
        // The report exists, as the line above proves, but the owner of the reported community
        // cannot see it.
        QVERIFY(rows(a, u"community_reports"_s, u"community_id"_s, cid).isEmpty());
    }

    // The permission helpers answer only about the caller.
    void helpersAnswerOnlyAboutTheCaller() {
        PolicyUser a = h.createUser(u"comm-owner"_s);
        PolicyUser b = h.createUser(u"comm-asker"_s);
        const QString cid = community(a.id);
        const CallOutcome mine = rpc(b, u"can_manage_community_members"_s, {{u"cid"_s, cid}});
        // For a user without the right, the helper answers false and does not fail, so a client
        // can call it simply to ask.
        QVERIFY(mine.ok());
        QCOMPARE(mine.data.toBool(), false);
        const CallOutcome owner = rpc(a, u"can_manage_community_members"_s, {{u"cid"_s, cid}});
        // The opposite answer for the owner shows that the helper does not just return false to
        // everyone.
        QCOMPARE(owner.data.toBool(), true);
        const CallOutcome other = rpc(b, u"community_role"_s, {{u"cid"_s, cid}, {u"uid"_s, a.id}});
        // Asking for another user's role is an error, not an empty answer, even when that user is
        // the community's owner.
        QVERIFY(!other.ok());
    }
};

// Runs the tests with a QCoreApplication, so they have an event loop but need no display. The
// include below brings in the moc output, which is needed because the Q_OBJECT class is defined in
// a .cpp file.
QTEST_GUILESS_MAIN(CommunitiesPoliciesTest)
#include "communities_policies_test.moc"
