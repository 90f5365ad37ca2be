// What the backend lets each user do with a group of A: A owns it, B and C are members, O is an
// outsider. Only members read its rows (over REST and realtime), only the owner and admins
// manage it, an admin never touches the owner, messages pass membership, mutes, the group's
// state and its message permission, and joining goes through the group's rules: public groups
// alone, private ones by approved request, invitations within invite_permission, links while
// valid.
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/storage_client.h"
#include "platform/supabase/storage_file_api.h"
#include "platform/supabase/supabase_stream_builder.h"
#include "tests/backend/posts/posts_policy_harness.h"
#include "tests/support/await_outcome.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_support.h"

#include <QDateTime>
#include <QJsonArray>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::supabase::RpcArguments;
using halvio::test::CallOutcome;
using halvio::test::PolicyUser;
using halvio::test::PostsPolicyHarness;
using halvio::test::runCall;
using halvio::test::waitFor;

namespace {
// The backend takes this exact text, sent together with message_type "text", as a message's
// deleted form. messagesFollowTheGroup shows another text refused for the same sender, so a change
// to one letter here would make the accepted updates fail.
const QString kDeleted = u"تم حذف هذه الرسالة"_s;

// A call that selects rows may answer with an array or with a single object, and both end up as
// one object here. An empty array or a null answer gives an empty object, so a field read from it
// is an empty string instead of a crash.
QJsonObject first(const CallOutcome& o) {
    return o.data.isArray() ? o.data.toArray().first().toObject() : o.data.toObject();
}
} // namespace

// One backend fixture serves all the test functions, so users and groups pile up during the run
// and each test makes its own. Actions go through the acting user's client, where the policies
// apply, while the outcome is mostly read back through h.admin, which does not depend on what the
// actor may see.
class GroupsPoliciesTest : public QObject {
    Q_OBJECT

    PostsPolicyHarness h;

    // The users of one test with the id of A's group. groupId stays empty when the group could not
    // be created, which othersManageNothing checks before it goes on.
    struct Crew {
        PolicyUser a, b, c, o;
        QString groupId;
    };

    // A's group with B and C as members (added by A), and O outside it.
    Crew crew(const QString& tag, const QString& privacy = u"private"_s) {
        // A braced list is evaluated left to right, so the four users are created in the order a,
        // b, c, o and groupId starts out empty. The tag "grp-msg" gives "grp-msg-a" to
        // "grp-msg-o".
        Crew t{h.createUser(tag + u"-a"_s),
               h.createUser(tag + u"-b"_s),
               h.createUser(tag + u"-c"_s),
               h.createUser(tag + u"-o"_s),
               {}};
        // Only the name and privacy are sent. The tests count on what the backend fills in for the
        // rest: A as the owner, invitations left to admins, and messages open to plain members.
        const CallOutcome made =
            runCall(t.a.client->from(u"groups_chat"_s)
                        .insert(QJsonObject{{u"name"_s, tag}, {u"privacy"_s, privacy}})
                        .select(u"*"_s)
                        .execute());
        t.groupId = first(made).value(u"id"_s).toString();
        // The list holds pointers because addMember takes a PolicyUser by non-const reference and
        // the elements of a braced list are const copies. The outcome of adding B and C is not
        // checked here and shows later in their roles or in what they can do.
        for (PolicyUser* u : {&t.b, &t.c})
            addMember(t.a, t.groupId, *u);
        return t;
    }
    // Inserts the membership row directly as the user "by". Passing the same user twice, as in
    // addMember(t.o, g, t.o), is how a test lets someone join alone. The outcome is returned
    // unjudged because callers expect a refusal as often as a success.
    CallOutcome addMember(PolicyUser& by, const QString& groupId, PolicyUser& who) {
        return runCall(by.client->from(u"group_members"_s)
                           .insert(QJsonObject{{u"group_id"_s, groupId},
                                               {u"user_id"_s, who.id},
                                               {u"role"_s, u"member"_s},
                                               {u"invited_by"_s, by.id}})
                           .execute());
    }
    CallOutcome rpc(PolicyUser& u, const QString& name, const QJsonObject& args) {
        return runCall(u.client->rpc(name, RpcArguments(args)).execute());
    }
    // The sender is the user whose client makes the call, so a forged sender needs an insert of
    // its own. Selecting the id makes the new row come back, and first() can then pick up the
    // message id.
    CallOutcome post(PolicyUser& u, const QString& groupId, const QString& text) {
        return runCall(u.client->from(u"group_messages"_s)
                           .insert(QJsonObject{{u"group_id"_s, groupId},
                                               {u"sender_id"_s, u.id},
                                               {u"content"_s, text}})
                           .select(u"id"_s)
                           .execute());
    }
    // An empty object stands for a group that does not exist, which is how the deletion attempts
    // are judged.
    QJsonObject groupRow(const QString& id) {
        const QJsonArray rows =
            h.admin("GET", u"/rest/v1/groups_chat?id=eq."_s + id).data.toArray();
        return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
    }
    // An empty string means there is no membership row. One comparison therefore tells a missing
    // member from one whose role was changed.
    QString roleOf(const QString& groupId, const QString& userId) {
        const QJsonArray rows = h.admin("GET", u"/rest/v1/group_members?group_id=eq."_s + groupId +
                                                   u"&user_id=eq."_s + userId)
                                    .data.toArray();
        return rows.isEmpty() ? QString() : rows.first().toObject().value(u"role"_s).toString();
    }
    // Counts what this user's own client can read. A read hidden by a row policy succeeds with no
    // rows, so the tests expect 0, and -1 keeps a call that failed outright from passing as "sees
    // nothing".
    int rowsOf(PolicyUser& u, const QString& table, const QString& column, const QString& value) {
        const CallOutcome o =
            runCall(u.client->from(table).select(u"*"_s).eq(column, value).execute());
        return o.ok() ? int(o.data.toArray().size()) : -1;
    }
    // Looks only at whether a mute row exists and not at when it ends, so it answers whether a
    // mute was written.
    bool muted(const QString& groupId, const QString& userId) {
        return !h.admin("GET", u"/rest/v1/group_member_mutes?group_id=eq."_s + groupId +
                                   u"&user_id=eq."_s + userId)
                    .data.toArray()
                    .isEmpty();
    }
    // What the actor tries, by name.
    void attempt(const QString& action, PolicyUser& actor, Crew& t) {
        // Most outcomes are dropped on purpose: an update or delete whose rows a policy hides can
        // succeed while touching nothing, so the caller judges by the stored state. The link
        // action checks its error right here because the caller's later checks do not look at
        // links.
        const QString g = t.groupId;
        if (action == u"promote"_s || action == u"demote"_s)
            runCall(actor.client->from(u"group_members"_s)
                        .update(QJsonObject{{u"role"_s, u"admin"_s}})
                        .eq(u"group_id"_s, g)
                        .eq(u"user_id"_s, t.c.id)
                        .execute());
        else if (action == u"remove"_s)
            runCall(actor.client->from(u"group_members"_s)
                        .remove()
                        .eq(u"group_id"_s, g)
                        .eq(u"user_id"_s, t.c.id)
                        .execute());
        else if (action == u"mute"_s)
            rpc(actor, u"set_group_member_mute"_s,
                {{u"_group_id"_s, g}, {u"_user_id"_s, t.c.id}, {u"_duration"_s, u"1h"_s}});
        else if (action == u"update"_s || action == u"disable"_s || action == u"archive"_s) {
            // Each action changes one column, and the caller compares all three afterwards. The
            // new name differs from the crew's tag, so a rename that got through would show.
            const QJsonObject change = action == u"update"_s ? QJsonObject{{u"name"_s, u"مختطفة"_s}}
                                       : action == u"disable"_s
                                           ? QJsonObject{{u"is_disabled"_s, true}}
                                           : QJsonObject{{u"is_archived"_s, true}};
            runCall(actor.client->from(u"groups_chat"_s).update(change).eq(u"id"_s, g).execute());
        } else if (action == u"delete"_s)
            runCall(actor.client->from(u"groups_chat"_s).remove().eq(u"id"_s, g).execute());
        else if (action == u"invite"_s)
            addMember(actor, g, t.o);
        else if (action == u"link"_s)
            QVERIFY(rpc(actor, u"create_group_invite_link"_s, {{u"_group_id"_s, g}}).error);
    }

private Q_SLOTS:
    // When this check fails Qt Test skips the remaining test functions, so none of them runs
    // against a backend that did not come up.
    void initTestCase() { QVERIFY2(h.start(), "the backend fixture did not start"); }

    // The owner comes from the session, never from the request, with its membership row.
    void ownerIsTheCreator() {
        PolicyUser a = h.createUser(u"grp-own-a"_s);
        PolicyUser b = h.createUser(u"grp-own-b"_s);
        // A names B as the owner in the request, and the row must still come back with A. The
        // group is kept out of search so that B's empty reads below are down to B not being a
        // member, since a group offered by discovery is readable by everyone.
        const CallOutcome made = runCall(a.client->from(u"groups_chat"_s)
                                             .insert(QJsonObject{{u"name"_s, u"نادي"_s},
                                                                 {u"owner_id"_s, b.id},
                                                                 {u"show_in_search"_s, false}})
                                             .select(u"*"_s)
                                             .execute());
        QVERIFY2(made.ok(), made.error ? qPrintable(made.error->message) : "");
        const QString id = first(made).value(u"id"_s).toString();
        QCOMPARE(first(made).value(u"owner_id"_s).toString(), a.id);
        // The request inserted only the group, so A's owner row in group_members was written by
        // the backend. B, named in the request, must have got no row.
        QCOMPARE(roleOf(id, a.id), u"owner"_s);
        QCOMPARE(roleOf(id, b.id), QString());
        QCOMPARE(rowsOf(b, u"groups_chat"_s, u"id"_s, id), 0);
        QCOMPARE(rowsOf(b, u"group_members"_s, u"group_id"_s, id), 0);
        // Nobody writes an owner row for themselves, nor a 10,000-character name.
        QVERIFY(runCall(b.client->from(u"group_members"_s)
                            .insert(QJsonObject{
                                {u"group_id"_s, id}, {u"user_id"_s, b.id}, {u"role"_s, u"owner"_s}})
                            .execute())
                    .error);
        // A may create groups, as the insert above showed, so the length of the name is what this
        // refusal is about.
        QVERIFY(runCall(a.client->from(u"groups_chat"_s)
                            .insert(QJsonObject{{u"name"_s, QString(10000, u'س')}})
                            .execute())
                    .error);
    }

    // Names people read hold no control or format characters (ZWJ and ZWNJ kept) and show
    // something: for groups, communities and spaces alike.
    void namesShowWhatTheySay_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("stored");
        // U+202E makes the text after it run right to left, so the stored "gnp.exe" would be read
        // on screen as "exe.png".
        QTest::newRow("turned around") << u"\u202Egnp.exe"_s << false;
        QTest::newRow("zero-width only") << u"\u200B\u200B"_s << false;
        // Both joiners are allowed inside a name, but these two alone draw nothing, so the rule
        // that a name must show something refuses them.
        QTest::newRow("joiners only") << u"\u200C\u200D"_s << false;
        // This name and the next one do show readable letters. They are refused for the control or
        // format characters among them, which makes the two rules independent of each other.
        QTest::newRow("bell and escape") << u"نادي\u0007\u001B"_s << false;
        QTest::newRow("a hidden isolate") << u"نادي\u2066x"_s << false;
        // The non-joiner between two letters is ordinary Persian spelling. A rule that refused
        // every format character would turn away correctly written names.
        QTest::newRow("Persian with a non-joiner") << u"می\u200Cخواهم"_s << true;
        QTest::newRow("plain Arabic") << u"نادي القراءة"_s << true;
    }
    void namesShowWhatTheySay() {
        QFETCH(QString, name);
        QFETCH(bool, stored);
        PolicyUser a = h.createUser(u"grp-names"_s);
        const CallOutcome group = runCall(
            a.client->from(u"groups_chat"_s).insert(QJsonObject{{u"name"_s, name}}).execute());
        // The comparison works both ways: a bad name must be refused and a good one accepted. The
        // same name then goes through the community procedure and the spaces table, so a check
        // that is missing on one of the three paths fails its row.
        QCOMPARE(group.ok(), stored);
        const CallOutcome community =
            runCall(a.client->rpc(u"create_community"_s, {{u"p_name"_s, name}}).execute());
        QCOMPARE(community.ok(), stored);
        const CallOutcome space =
            runCall(a.client->from(u"spaces"_s)
                        .insert(QJsonObject{{u"owner_id"_s, a.id}, {u"name"_s, name}})
                        .execute());
        QCOMPARE(space.ok(), stored);
    }

    // A plain member or an outsider manages nothing: no role, removal, mute, setting, state,
    // deletion, invitation (invite_permission "admins") or link.
    void othersManageNothing_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("outsider");
        // These rows act as B, a plain member. The outsider rows below repeat four of the actions
        // as O.
        for (const char* action : {"promote", "remove", "mute", "update", "disable", "archive",
                                   "delete", "invite", "link"})
            QTest::newRow(action) << QString::fromLatin1(action) << false;
        // The outer QByteArray turns the sum into a real byte array even where Qt's string builder
        // is switched on. The temporary lives until the end of the whole statement, so the pointer
        // is still valid while newRow reads it.
        for (const char* action : {"remove", "update", "delete", "invite"})
            QTest::newRow(QByteArray(QByteArray("outsider ") + action).constData())
                << QString::fromLatin1(action) << true;
    }
    void othersManageNothing() {
        QFETCH(QString, action);
        QFETCH(bool, outsider);
        // Every row gets a group of its own, named after the action, so one action's effect cannot
        // hide another's. The name is compared again below.
        Crew t = crew(u"grp-deny-"_s + action);
        QVERIFY(!t.groupId.isEmpty());
        // The target is C, except for "invite", which adds O. In the row "outsider invite" O is
        // both actor and target, so it amounts to O joining a private group alone.
        attempt(action, outsider ? t.o : t.b, t);
        // The same checks follow whichever action was tried. A deletion would leave an empty row
        // here, a removal would empty C's role, a promotion would turn it into "admin", and an
        // invitation would give O a role.
        const QJsonObject g = groupRow(t.groupId);
        QVERIFY(!g.isEmpty());
        QCOMPARE(g.value(u"name"_s).toString(), u"grp-deny-"_s + action);
        QCOMPARE(g.value(u"is_disabled"_s).toBool(), false);
        QCOMPARE(g.value(u"is_archived"_s).toBool(), false);
        QCOMPARE(roleOf(t.groupId, t.c.id), u"member"_s);
        QCOMPARE(roleOf(t.groupId, t.o.id), QString());
        QVERIFY(!muted(t.groupId, t.c.id));
    }

    // An admin manages plain members, never the owner nor another admin; the owner does all.
    void adminNeverTouchesOwner() {
        Crew t = crew(u"grp-admin"_s);
        // Selecting the id makes the update return the rows it changed. A size of 1 proves that
        // B's row was really matched, where success alone would also cover an update that matched
        // nothing.
        QVERIFY(runCall(t.a.client->from(u"group_members"_s)
                            .update(QJsonObject{{u"role"_s, u"admin"_s}})
                            .eq(u"group_id"_s, t.groupId)
                            .eq(u"user_id"_s, t.b.id)
                            .select(u"id"_s)
                            .execute())
                    .data.toArray()
                    .size() == 1);
        QCOMPARE(roleOf(t.groupId, t.b.id), u"admin"_s);
        // B, now an admin, tries to remove the owner and then to demote them. Neither outcome is
        // looked at, since such a call may succeed on no rows; the owner's role read below settles
        // both.
        runCall(t.b.client->from(u"group_members"_s)
                    .remove()
                    .eq(u"group_id"_s, t.groupId)
                    .eq(u"user_id"_s, t.a.id)
                    .execute());
        runCall(t.b.client->from(u"group_members"_s)
                    .update(QJsonObject{{u"role"_s, u"member"_s}})
                    .eq(u"group_id"_s, t.groupId)
                    .eq(u"user_id"_s, t.a.id)
                    .execute());
        // A procedure reports its refusal, so here the error itself is checked, and the missing
        // mute row afterwards confirms that nothing was written.
        QVERIFY(
            rpc(t.b, u"set_group_member_mute"_s,
                {{u"_group_id"_s, t.groupId}, {u"_user_id"_s, t.a.id}, {u"_duration"_s, u"1d"_s}})
                .error);
        QCOMPARE(roleOf(t.groupId, t.a.id), u"owner"_s);
        QVERIFY(!muted(t.groupId, t.a.id));
        // On a plain member the admin's mute holds, and a mute of an unknown length does not.
        QVERIFY(
            rpc(t.b, u"set_group_member_mute"_s,
                {{u"_group_id"_s, t.groupId}, {u"_user_id"_s, t.c.id}, {u"_duration"_s, u"9y"_s}})
                .error);
        const CallOutcome m =
            rpc(t.b, u"set_group_member_mute"_s,
                {{u"_group_id"_s, t.groupId}, {u"_user_id"_s, t.c.id}, {u"_duration"_s, u"1w"_s}});
        QVERIFY(m.ok());
        // The procedure answers with the moment the mute ends, as an ISO timestamp.
        const QDateTime until = QDateTime::fromString(m.data.toString(), Qt::ISODateWithMs);
        // One week ends about 7 days from now, so a bound of 6 days leaves a day of slack for
        // clocks and delays and would still catch a mute of "1d" or "1h".
        QVERIFY(until > QDateTime::currentDateTimeUtc().addDays(6));
        // The admin settles the group, the owner alone deletes it.
        runCall(t.b.client->from(u"groups_chat"_s).remove().eq(u"id"_s, t.groupId).execute());
        QVERIFY(!groupRow(t.groupId).isEmpty());
        QVERIFY(runCall(t.b.client->from(u"groups_chat"_s)
                            .update(QJsonObject{{u"message_permission"_s, u"admins"_s}})
                            .eq(u"id"_s, t.groupId)
                            .execute())
                    .ok());
        // An update that matches no row can also report success, so the stored value is read back
        // to show that the admin's change took hold.
        QCOMPARE(groupRow(t.groupId).value(u"message_permission"_s).toString(), u"admins"_s);
    }

    // Messages: members only, not while muted, not into a switched-off group, admins only when
    // the group says so; a sender only turns their own message into the deleted form.
    void messagesFollowTheGroup() {
        Crew t = crew(u"grp-msg"_s);
        const CallOutcome sent = post(t.b, t.groupId, u"مرحبا"_s);
        QVERIFY2(sent.ok(), sent.error ? qPrintable(sent.error->message) : "");
        // This id is kept for the whole test: C and B both try to change this one message further
        // down.
        const QString id = first(sent).value(u"id"_s).toString();
        QVERIFY(post(t.o, t.groupId, u"دخيل"_s).error);
        QCOMPARE(rowsOf(t.o, u"group_messages"_s, u"group_id"_s, t.groupId), 0);
        QCOMPARE(rowsOf(t.o, u"group_members"_s, u"group_id"_s, t.groupId), 0);
        // The counterpart of the two empty reads above. The table holds B's message at this point,
        // so O's 0 comes from the policy and not from an empty table.
        QCOMPARE(rowsOf(t.c, u"group_messages"_s, u"group_id"_s, t.groupId), 1);
        QVERIFY(runCall(t.o.client->from(u"group_messages"_s)
                            .insert(QJsonObject{{u"group_id"_s, t.groupId},
                                                {u"sender_id"_s, t.b.id},
                                                {u"content"_s, u"باسم غيري"_s}})
                            .execute())
                    .error);

        QVERIFY(
            rpc(t.a, u"set_group_member_mute"_s,
                {{u"_group_id"_s, t.groupId}, {u"_user_id"_s, t.c.id}, {u"_duration"_s, u"1h"_s}})
                .ok());
        // A mute is the group's managers' business: an outsider reads none of it.
        QCOMPARE(rowsOf(t.o, u"group_member_mutes"_s, u"group_id"_s, t.groupId), 0);
        // C could send before the mute and can again after it is lifted below, so the mute is the
        // one thing that differs. Each reason for refusing a message has its own code: HG002 for a
        // mute, HG004 for admins only, HG003 for a switched-off group.
        const CallOutcome mutedSend = post(t.c, t.groupId, u"مكتوم"_s);
        QVERIFY(mutedSend.error);
        QCOMPARE(mutedSend.error->code, u"HG002"_s);
        QVERIFY(rpc(t.a, u"unmute_group_member"_s,
                    {{u"_group_id"_s, t.groupId}, {u"_user_id"_s, t.c.id}})
                    .ok());
        QVERIFY(post(t.c, t.groupId, u"عاد"_s).ok());

        // The setting stays in force to the end of the test. B can therefore no longer post, yet
        // must still be able to turn the earlier message into its deleted form.
        runCall(t.a.client->from(u"groups_chat"_s)
                    .update(QJsonObject{{u"message_permission"_s, u"admins"_s}})
                    .eq(u"id"_s, t.groupId)
                    .execute());
        const CallOutcome adminsOnly = post(t.b, t.groupId, u"عضو"_s);
        QVERIFY(adminsOnly.error);
        QCOMPARE(adminsOnly.error->code, u"HG004"_s);
        QVERIFY(post(t.a, t.groupId, u"مالك"_s).ok());

        // C changes nothing of B's message; B changes it only into the deleted form.
        runCall(t.c.client->from(u"group_messages"_s)
                    .update(QJsonObject{{u"content"_s, kDeleted}, {u"message_type"_s, u"text"_s}})
                    .eq(u"id"_s, id)
                    .execute());
        // B owns the message and may update it, so new text brings an error and not a quiet update
        // of no rows.
        QVERIFY(runCall(t.b.client->from(u"group_messages"_s)
                            .update(QJsonObject{{u"content"_s, u"معدلة"_s}})
                            .eq(u"id"_s, id)
                            .execute())
                    .error);
        // Reads the row again on each call, through the admin, so the same lambda serves before
        // and after the deletion.
        auto contentOf = [&] {
            return h.admin("GET", u"/rest/v1/group_messages?id=eq."_s + id)
                .data.toArray()
                .first()
                .toObject()
                .value(u"content"_s)
                .toString();
        };
        // One read covers both attempts above, C's deletion and B's edit. It has to come before
        // B's own deletion, which replaces the text.
        QCOMPARE(contentOf(), u"مرحبا"_s);
        QVERIFY(runCall(t.b.client->from(u"group_messages"_s)
                            .update(QJsonObject{{u"content"_s, kDeleted},
                                                {u"message_type"_s, u"text"_s}})
                            .eq(u"id"_s, id)
                            .execute())
                    .ok());
        QCOMPARE(contentOf(), kDeleted);

        // This step comes last because it stops messages for everybody in the group.
        runCall(t.a.client->from(u"groups_chat"_s)
                    .update(QJsonObject{{u"is_disabled"_s, true}})
                    .eq(u"id"_s, t.groupId)
                    .execute());
        // The test wrote is_disabled only, so the backend has to bring is_active in line by
        // itself.
        QCOMPARE(groupRow(t.groupId).value(u"is_active"_s).toBool(), false);
        // A is the owner and could post under the admins-only setting a moment ago, so the state
        // of the group outweighs the sender's role.
        const CallOutcome off = post(t.a, t.groupId, u"متوقفة"_s);
        QVERIFY(off.error);
        QCOMPARE(off.error->code, u"HG003"_s);
    }

    // Who may add whom: alone only into a public, active group; a plain member adds someone
    // only when the group lets members invite; nobody across a block.
    void joiningFollowsTheGroup() {
        Crew t = crew(u"grp-join"_s);
        QVERIFY(addMember(t.o, t.groupId, t.o).error); // private
        QVERIFY(addMember(t.b, t.groupId, t.o).error); // invite_permission "admins"
        QCOMPARE(roleOf(t.groupId, t.o.id), QString());
        // Opens invitations to plain members first, so that the next refusal can no longer be
        // blamed on invite_permission.
        runCall(t.a.client->from(u"groups_chat"_s)
                    .update(QJsonObject{{u"invite_permission"_s, u"members"_s}})
                    .eq(u"id"_s, t.groupId)
                    .execute());
        // O is the one who blocked B, so the block has to count even though the person inviting
        // did not make it.
        h.adminInsert(u"blocks"_s, {{u"user_id"_s, t.o.id}, {u"blocked_user_id"_s, t.b.id}});
        QVERIFY(addMember(t.b, t.groupId, t.o).error); // across a block
        PolicyUser d = h.createUser(u"grp-join-d"_s);
        // B, the same inviter in the same group, succeeds with someone who has no block, which
        // leaves the block as the reason for the refusal above.
        QVERIFY(addMember(t.b, t.groupId, d).ok());
        QCOMPARE(roleOf(t.groupId, d.id), u"member"_s);

        Crew p = crew(u"grp-join-pub"_s, u"public"_s);
        // The very insert that a private group refused for its own O passes here, with privacy as
        // the difference.
        QVERIFY(addMember(p.o, p.groupId, p.o).ok());
        QCOMPARE(roleOf(p.groupId, p.o.id), u"member"_s);
        PolicyUser e = h.createUser(u"grp-join-e"_s);
        // The group is switched off only after O has joined, so the two attempts differ by its
        // state. E is a new user with no membership and no block that could explain the refusal.
        runCall(p.a.client->from(u"groups_chat"_s)
                    .update(QJsonObject{{u"is_disabled"_s, true}})
                    .eq(u"id"_s, p.groupId)
                    .execute());
        QVERIFY(addMember(e, p.groupId, e).error);
    }

    // Invite links: valid ones admit, the others are refused with their own code.
    void inviteLinks_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("valid") << u"valid"_s;
        QTest::newRow("expired") << u"expired"_s;
        QTest::newRow("used up") << u"used"_s;
        QTest::newRow("revoked") << u"revoked"_s;
        QTest::newRow("random bytes") << u"random"_s;
    }
    void inviteLinks() {
        QFETCH(QString, kind);
        Crew t = crew(u"grp-link-"_s + kind);
        QJsonObject args{{u"_group_id"_s, t.groupId}};
        // Creation accepts an end time 60 seconds in the past, as the check on link shows, so the
        // refusal has to come when the link is accepted.
        if (kind == u"expired"_s)
            args.insert(u"_expires_at"_s,
                        QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODate));
        if (kind == u"used"_s)
            args.insert(u"_max_uses"_s, 1);
        const CallOutcome link = rpc(t.a, u"create_group_invite_link"_s, args);
        QVERIFY(link.ok());
        QString token = link.data.toString();
        // A fixed length for the tokens the backend hands out; the made-up token below is much
        // shorter.
        QCOMPARE(token.size(), 64);
        // A live token is read by no plain member and no outsider.
        QCOMPARE(rowsOf(t.b, u"group_invite_links"_s, u"group_id"_s, t.groupId), 0);
        QCOMPARE(rowsOf(t.o, u"group_invite_links"_s, u"group_id"_s, t.groupId), 0);
        // Another user spends the single use, so O arrives at a link whose count is exhausted. The
        // local variable hides the helper function first() inside this block.
        if (kind == u"used"_s) {
            PolicyUser first = h.createUser(u"grp-link-first"_s);
            QCOMPARE(
                rpc(first, u"accept_group_invite_link"_s, {{u"_token"_s, token}}).data.toString(),
                t.groupId);
        }
        if (kind == u"revoked"_s) {
            // The plain member's attempt must come before A's, while the link is still live, or
            // its refusal might only mean that the link was already gone.
            QVERIFY(rpc(t.b, u"revoke_group_invite_link"_s, {{u"_token"_s, token}}).error);
            QVERIFY(rpc(t.a, u"revoke_group_invite_link"_s, {{u"_token"_s, token}}).ok());
        }
        // Replaces the real token with one that no link has: 8 bytes become 16 hex digits, and 7
        // more characters make 23, against 64 in a real one. The quote, percent sign and dashes
        // must be treated as plain text and end in the ordinary refusal.
        if (kind == u"random"_s)
            token = QString::fromLatin1(QByteArray("\x01\xfe'%,;--").toHex()) + u"'%,;--z"_s;
        // O is in no group at this point, so the role read afterwards depends on this call alone.
        const CallOutcome joined = rpc(t.o, u"accept_group_invite_link"_s, {{u"_token"_s, token}});
        if (kind == u"valid"_s) {
            QVERIFY(joined.ok());
            QCOMPARE(joined.data.toString(), t.groupId);
            QCOMPARE(roleOf(t.groupId, t.o.id), u"member"_s);
        } else {
            // The expired, used-up, revoked and unknown links all answer with HG001, so the code
            // does not tell whoever holds the token which of these it was.
            QVERIFY(joined.error);
            QCOMPARE(joined.error->code, u"HG001"_s);
            QCOMPARE(roleOf(t.groupId, t.o.id), QString());
        }
    }

    // A private group is joined only by an approved request; answers are bounded; only the
    // managers review and read the requests.
    void joinRequests() {
        Crew t = crew(u"grp-req"_s);
        // Six short answers break the limit on their number, while the single long answer after
        // them breaks the limit on length.
        QJsonObject six;
        for (int i = 0; i < 6; ++i)
            six.insert(u"سؤال "_s + QString::number(i), u"نعم"_s);
        QVERIFY(rpc(t.o, u"submit_group_join_request"_s,
                    {{u"_group_id"_s, t.groupId}, {u"_answers"_s, six}})
                    .error);
        const CallOutcome tooLong =
            rpc(t.o, u"submit_group_join_request"_s,
                {{u"_group_id"_s, t.groupId},
                 {u"_answers"_s, QJsonObject{{u"لماذا؟"_s, QString(50000, u'ا')}}}});
        QVERIFY(tooLong.error);
        // 22001 is the SQL standard's code for a string that is too long, so the refusal is about
        // the length and not about O's right to ask.
        QCOMPARE(tooLong.error->code, u"22001"_s);
        const CallOutcome asked =
            rpc(t.o, u"submit_group_join_request"_s,
                {{u"_group_id"_s, t.groupId},
                 {u"_answers"_s, QJsonObject{{u"لماذا؟"_s, u"أحب القراءة"_s}}}});
        QVERIFY(asked.ok());
        const QString requestId = asked.data.toString();
        // Asking changes no membership by itself; the role appears only after A approves.
        QCOMPARE(roleOf(t.groupId, t.o.id), QString());
        QCOMPARE(rowsOf(t.b, u"group_join_requests"_s, u"group_id"_s, t.groupId), 0);
        // Exactly one row also shows that the two refused requests left nothing behind. The person
        // asking and the owner see it, while the plain member B sees none.
        QCOMPARE(rowsOf(t.o, u"group_join_requests"_s, u"group_id"_s, t.groupId), 1);
        QCOMPARE(rowsOf(t.a, u"group_join_requests"_s, u"group_id"_s, t.groupId), 1);
        // B's attempt comes while the request is still open, so it is refused for who B is and not
        // because an answer was already given.
        QVERIFY(rpc(t.b, u"review_group_join_request"_s,
                    {{u"_request_id"_s, requestId}, {u"_approve"_s, true}})
                    .error);
        QCOMPARE(roleOf(t.groupId, t.o.id), QString());
        QVERIFY(rpc(t.a, u"review_group_join_request"_s,
                    {{u"_request_id"_s, requestId}, {u"_approve"_s, true}})
                    .ok());
        QCOMPARE(roleOf(t.groupId, t.o.id), u"member"_s);
        // A request is answered once: the same owner who could approve it cannot turn it down
        // afterwards.
        QVERIFY(rpc(t.a, u"review_group_join_request"_s,
                    {{u"_request_id"_s, requestId}, {u"_approve"_s, false}})
                    .error);
    }

    // Group pictures: "<group id>.jpg" only by the owner or admins, "new_<ms>.jpg" stays its
    // uploader's; group files only by members who may write, read by members, and gone with
    // their message's deleted form.
    void groupFilesAndPictures() {
        Crew t = crew(u"grp-files"_s);
        // Binds the bucket to the client of the user passed in, so each upload or download below
        // runs with that user's rights.
        auto media = [](PolicyUser& u) { return u.client->storage().from(u"media"_s); };
        halvio::supabase::FileOptions jpeg;
        jpeg.contentType = u"image/jpeg"_s;
        // With upsert on, a file that already exists is no reason to refuse an upload. The
        // refusals that use these options therefore come from the policy.
        halvio::supabase::FileOptions replace = jpeg;
        replace.upsert = true;
        const QString picture = u"avatars/groups/"_s + t.groupId + u".jpg"_s;
        QVERIFY(!halvio::test::await(media(t.b).upload(picture, "b", replace)).ok());
        QVERIFY(halvio::test::await(media(t.a).upload(picture, "a", replace)).ok());
        QVERIFY(!halvio::test::await(media(t.o).upload(picture, "o", replace)).ok());
        // The name holds the time in milliseconds and no group id, so the group's roles cannot
        // decide who may replace it; the uploader does.
        const QString fresh = u"avatars/groups/new_"_s +
                              QString::number(QDateTime::currentMSecsSinceEpoch()) + u".jpg"_s;
        QVERIFY(halvio::test::await(media(t.a).upload(fresh, "a", jpeg)).ok());
        QVERIFY(!halvio::test::await(media(t.b).upload(fresh, "b", replace)).ok());
        // B's refused replacement must have left A's bytes in place. A failed download gives an
        // empty array, which does not match "a" either.
        QCOMPARE(halvio::test::await(media(t.a).download(fresh)).valueOr(QByteArray()),
                 QByteArray("a"));
        // Even the owner cannot put a group's files in the media bucket; a path of the same form
        // is accepted below in group_media.
        QVERIFY(!halvio::test::await(
                     media(t.a).upload(u"groups/"_s + t.groupId + u"/1.jpg"_s, "x", jpeg))
                     .ok());

        auto files = [](PolicyUser& u) { return u.client->storage().from(u"group_media"_s); };
        // The path carries the group's id, and the same path is tried by an outsider and then by a
        // member, so membership is what separates the two uploads.
        const QString path = u"groups/"_s + t.groupId + u"/1700000000000.pdf"_s;
        QVERIFY(!halvio::test::await(files(t.o).upload(path, "o", jpeg)).ok());
        QVERIFY(halvio::test::await(files(t.b).upload(path, "pdf", jpeg)).ok());
        QVERIFY(!halvio::test::await(files(t.o).download(path)).ok());
        QCOMPARE(halvio::test::await(files(t.c).download(path)).valueOr(QByteArray()),
                 QByteArray("pdf"));
        // The message's content is the path itself, which ties the file to this message. Turning
        // the message into its deleted form later has to take the file with it.
        const CallOutcome sent = runCall(t.b.client->from(u"group_messages"_s)
                                             .insert(QJsonObject{{u"group_id"_s, t.groupId},
                                                                 {u"sender_id"_s, t.b.id},
                                                                 {u"content"_s, path},
                                                                 {u"message_type"_s, u"file"_s}})
                                             .select(u"id"_s)
                                             .execute());
        QVERIFY(sent.ok());
        // A file of another group is not named here.
        Crew other = crew(u"grp-files-2"_s);
        // This sender owns the other group and may write in it, so the refusal is about the path,
        // which names the first group.
        QVERIFY(runCall(other.a.client->from(u"group_messages"_s)
                            .insert(QJsonObject{{u"group_id"_s, other.groupId},
                                                {u"sender_id"_s, other.a.id},
                                                {u"content"_s, path},
                                                {u"message_type"_s, u"file"_s}})
                            .execute())
                    .error);
        QVERIFY(runCall(t.b.client->from(u"group_messages"_s)
                            .update(QJsonObject{{u"content"_s, kDeleted},
                                                {u"message_type"_s, u"text"_s}})
                            .eq(u"id"_s, first(sent).value(u"id"_s).toString())
                            .execute())
                    .ok());
        // B uploaded the file and is still a member, so a missing right to read does not explain
        // its absence. valueOr(true) counts a failed lookup as a file that still exists, so the
        // check passes only on a real "no".
        QVERIFY(!halvio::test::await(files(t.b).exists(path)).valueOr(true));
    }

    // Realtime: every subscriber, with unfiltered streams too, receives only its groups' rows.
    void realtimeReachesOnlyMembers() {
        Crew t = crew(u"grp-live"_s);
        // A group discovery offers is readable by everyone; this one is not offered.
        runCall(t.a.client->from(u"groups_chat"_s)
                    .update(QJsonObject{{u"show_in_search"_s, false}})
                    .eq(u"id"_s, t.groupId)
                    .execute());
        QObject context;
        // Each listener replaces its array with the rows it was last given. C's stream is the
        // control: it must receive the message, while O's three streams must receive nothing of
        // this group.
        QJsonArray cMessages, oMessages, oMembers, oGroups;
        (*t.c.client)
            .from(u"group_messages"_s)
            .stream({u"id"_s})
            .listen(&context, [&](const QJsonArray& r) { cMessages = r; });
        (*t.o.client)
            .from(u"group_messages"_s)
            .stream({u"id"_s})
            .listen(&context, [&](const QJsonArray& r) { oMessages = r; });
        (*t.o.client)
            .from(u"group_members"_s)
            .stream({u"id"_s})
            .listen(&context, [&](const QJsonArray& r) { oMembers = r; });
        (*t.o.client)
            .from(u"groups_chat"_s)
            .stream({u"id"_s})
            .listen(&context, [&](const QJsonArray& r) { oGroups = r; });
        // Runs the event loop for a moment so that the streams can connect before there is
        // anything to deliver.
        QTest::qWait(300);
        QVERIFY(post(t.b, t.groupId, u"حي"_s).ok());
        PolicyUser d = h.createUser(u"grp-live-d"_s);
        // Adds a membership row while O is listening to group_members, so that stream has a new
        // row it must not receive.
        addMember(t.a, t.groupId, d);
        // Messages and members carry the group in group_id, while a row of groups_chat is the
        // group and carries it in id. Checking both lets one function serve all the streams.
        auto hasGroup = [&](const QJsonArray& rows) {
            for (const QJsonValue& v : rows) {
                const QJsonObject o = v.toObject();
                if (o.value(u"group_id"_s).toString() == t.groupId ||
                    o.value(u"id"_s).toString() == t.groupId)
                    return true;
            }
            return false;
        };
        // C's delivery comes first because silence on O's side proves something only once a
        // message is known to have gone out. O's streams must then stay without the group for
        // another 1.5 seconds.
        QVERIFY(waitFor([&] { return hasGroup(cMessages); }, 20000));
        QVERIFY(halvio::test::staysTrue(
            [&] { return !hasGroup(oMessages) && !hasGroup(oMembers) && !hasGroup(oGroups); },
            std::chrono::milliseconds(1500)));
    }

    // The chats tab's procedures: online users by the backend's clock without blocked users,
    // one message marked unread, and identifiers answered with an id only.
    void chatsTabProcedures() {
        PolicyUser a = h.createUser(u"grp-tab-a"_s);
        PolicyUser b = h.createUser(u"grp-tab-b"_s);
        PolicyUser c = h.createUser(u"grp-tab-c"_s);
        // Both B and C report themselves online, so C's absence from the list below comes from the
        // block and not from a missing presence.
        for (PolicyUser* u : {&b, &c})
            QVERIFY(rpc(*u, u"update_user_presence"_s,
                        {{u"user_uuid"_s, u->id}, {u"online_status"_s, true}})
                        .ok());
        // C blocks A, and A is the one who asks: the blocked side does not see the other online
        // either.
        h.adminInsert(u"blocks"_s, {{u"user_id"_s, c.id}, {u"blocked_user_id"_s, a.id}});
        const CallOutcome online = rpc(a, u"get_online_users"_s, {});
        QVERIFY(online.ok());
        QStringList ids;
        for (const QJsonValue& v : online.data.toArray())
            ids.append(v.toObject().value(u"user_id"_s).toString());
        QVERIFY(ids.contains(b.id));
        QVERIFY(!ids.contains(c.id));
        QVERIFY(!ids.contains(a.id));

        const QString chat =
            rpc(a, u"get_or_create_chat"_s, {{u"p_other_user_id"_s, b.id}}).data.toString();
        QVERIFY(!chat.isEmpty());
        // The messages are sent one after another, each checked before the next, so their creation
        // times follow the order of the list.
        for (const QString& text : {u"١"_s, u"٢"_s, u"٣"_s})
            QVERIFY(
                runCall(b.client->from(u"messages"_s)
                            .insert(QJsonObject{
                                {u"chat_id"_s, chat}, {u"sender_id"_s, b.id}, {u"content"_s, text}})
                            .execute())
                    .ok());
        // All three messages become read first, and marking the chat unread must then reopen just
        // the newest. C, who is not in the chat, tries in between, and the rows read below would
        // show any change that attempt made.
        QVERIFY(rpc(a, u"mark_chat_read"_s, {{u"p_chat_id"_s, chat}}).ok());
        QVERIFY(rpc(c, u"mark_chat_unread"_s, {{u"p_chat_id"_s, chat}}).error);
        QVERIFY(rpc(a, u"mark_chat_unread"_s, {{u"p_chat_id"_s, chat}}).ok());
        // Sorted oldest first, so index 2 is the last message sent. The size is checked before the
        // rows are indexed, and the expected read_at values are set, set, null.
        const QJsonArray rows =
            h.admin("GET", u"/rest/v1/messages?chat_id=eq."_s + chat + u"&order=created_at.asc"_s)
                .data.toArray();
        QCOMPARE(rows.size(), 3);
        QVERIFY(!rows.at(0).toObject().value(u"read_at"_s).isNull());
        QVERIFY(!rows.at(1).toObject().value(u"read_at"_s).isNull());
        QVERIFY(rows.at(2).toObject().value(u"read_at"_s).isNull());

        // Part of B's id goes into the username, so it differs from one user to the next.
        const QString username = u"grp_tab_"_s + b.id.left(8);
        h.admin("PATCH", u"/rest/v1/profiles?id=eq."_s + b.id,
                QJsonObject{{u"username"_s, username}});
        QCOMPARE(
            rpc(a, u"resolve_user_identifier"_s, {{u"_identifier"_s, username}}).data.toString(),
            b.id);
        // An address whose owner hides it names nobody; filter syntax is only text.
        QVERIFY(rpc(a, u"resolve_user_identifier"_s, {{u"_identifier"_s, b.email}}).data.isNull());
        // A comma and a percent sign carry meaning in filters and patterns. Taken as plain text
        // they match no username, so the answer is null and not some user's id.
        QVERIFY(
            rpc(a, u"resolve_user_identifier"_s, {{u"_identifier"_s, u"a,b%"_s}}).data.isNull());
    }
};

// Starts the tests with a core application, which gives the waiting calls an event loop without
// needing a display.
QTEST_GUILESS_MAIN(GroupsPoliciesTest)
#include "groups_policies_test.moc"
