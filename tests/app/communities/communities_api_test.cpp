// The community operations with three users against the local backend.
#include "app/communities/communities_api.h"
#include "app/core/user_facing_error.h"
#include "app/notifications/notifications_api.h"
#include "app/posts/post.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"
#include "tests/app/communities/community_member.h"
#include "tests/support/await_outcome.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QJsonArray>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::CommunitiesApi;
using halvio::test::CommunityMember;

namespace {

// The message of a failed outcome, as a screen would show it.
template <typename T> QString messageOf(const halvio::test::Outcome<T>& o) {
    // Rethrowing is how the concrete type behind the stored exception is recovered. A
    // UserFacingError returns its message, while any other exception is swallowed and falls
    // through to describe(). An outcome without an exception gets describe() too, so when a call
    // succeeds against expectation, the message comparison fails with that text in the output.
    try {
        // std::rethrow_exception must not be given a null pointer, so a successful outcome skips
        // it.
        if (o.exception)
            std::rethrow_exception(o.exception);
    } catch (const halvio::UserFacingError& e) {
        return e.message();
    } catch (...) {
    }
    return o.describe();
}

} // namespace

// QtTest runs the private slots in the order they are declared, and they share this one harness.
// Each slot creates its own members and community, so none of them relies on data left by another.
class CommunitiesApiTest : public QObject {
    Q_OBJECT
    halvio::test::BackendHarness harness;

private Q_SLOTS:
    // A failure in initTestCase makes QtTest skip the remaining slots, so they run only with a
    // valid harness.
    void initTestCase() { QVERIFY(harness.valid()); }

    // A makes an approval community; B asks to join and waits; A invites C as editor; C
    // accepts and A hears of it; B blocks it and it leaves B's list; A cannot leave.
    void threeUsersAroundOneCommunity() {
        // The steps below form one chain: cid, B's pending request, C's invitation and C's editor
        // role are each set up once and reused by later checks. Moving a step changes what the
        // ones after it prove.
        CommunityMember a(harness, u"comm-a"_s), b(harness, u"comm-b"_s), c(harness, u"comm-c"_s);
        QVERIFY(a.ok() && b.ok() && c.ok());
        c.showEmail(harness);
        CommunitiesApi::NewCommunity made;
        // The padding spaces are deliberate: the name read back below must come without them.
        made.name = u"  نادي القراءة  "_s;
        made.isPrivate = true;
        made.joinType = u"approval"_s;
        made.requireApproval = true;
        // The macro's first argument names the outcome, which the following lines read through its
        // value.
        HALVIO_AWAIT_OK(created, a.api->createCommunity(made));
        const QString cid = *created.value;
        QVERIFY(!cid.isEmpty());
        HALVIO_AWAIT_OK(record, a.api->getCommunity(cid));
        QCOMPARE(record.value->value().name, u"نادي القراءة"_s);
        QCOMPARE(record.value->value().joinType, u"approval"_s);

        // With approval required, the first join reports Pending, and repeating it is an error
        // with its own message, not a second Pending.
        HALVIO_AWAIT_OK(joined, b.api->joinCommunity(cid));
        QVERIFY(*joined.value == CommunitiesApi::JoinResult::Pending);
        const auto again = halvio::test::await(b.api->joinCommunity(cid));
        QVERIFY(!again.ok());
        QCOMPARE(messageOf(again), u"طلب انضمامك قيد المراجعة"_s);
        // A pending request gives neither membership nor a role: the first read is false and the
        // second succeeds with an empty optional.
        HALVIO_AWAIT_OK(bMember, b.api->isMemberOfCommunity(cid));
        QVERIFY(!*bMember.value);
        HALVIO_AWAIT_OK(bRole, b.api->getCommunityMemberRole(cid));
        QVERIFY(!*bRole.value);

        // Identifiers: blank, a Cyrillic "а" in place of a Latin "a", then the exact address.
        const auto blank = halvio::test::await(
            a.invites->inviteUserToCommunity(cid, u"   "_s, std::nullopt, u"editor"_s));
        QCOMPARE(messageOf(blank), u"يرجى إدخال اسم المستخدم أو البريد الإلكتروني"_s);
        QString spoofed = c.email();
        // Only the first Latin "a" is swapped, so the address keeps its length and looks the same
        // but differs in one code point. The lookup must find nobody rather than match C.
        spoofed.replace(spoofed.indexOf(u'a'), 1, QChar(0x0430));
        const auto wrong = halvio::test::await(
            a.invites->inviteUserToCommunity(cid, spoofed, std::nullopt, u"editor"_s));
        QCOMPARE(messageOf(wrong), u"لم يتم العثور على مستخدم بهذا المعرف"_s);
        // A requester waiting for review is no inviter, and counts as a member to invite.
        const auto fromPending = halvio::test::await(
            b.invites->inviteUserToCommunity(cid, std::nullopt, c.id(), u"member"_s));
        // Refusals after the user is identified carry the general "error sending the invitation"
        // prefix, while the blank and unknown identifiers above give their message without it.
        QCOMPARE(messageOf(fromPending),
                 u"خطأ في إرسال الدعوة: لا يمكنك إرسال الدعوات قبل اكتمال العضوية"_s);
        const auto pendingTarget = halvio::test::await(
            a.invites->inviteUserToCommunity(cid, std::nullopt, b.id(), u"member"_s));
        QCOMPARE(messageOf(pendingTarget),
                 u"خطأ في إرسال الدعوة: المستخدم عضو بالفعل في المجتمع"_s);
        HALVIO_AWAIT_OK(
            invited, a.invites->inviteUserToCommunity(cid, c.email(), std::nullopt, u"editor"_s));
        // The first invitation went by address with the editor role; this one goes by id with the
        // member role. It is still refused, so a duplicate is recognised by the person invited,
        // not by the identifier or role.
        const auto twice = halvio::test::await(
            a.invites->inviteUserToCommunity(cid, std::nullopt, c.id(), u"member"_s));
        QCOMPARE(messageOf(twice), u"خطأ في إرسال الدعوة: تم إرسال دعوة مسبقاً لهذا المستخدم"_s);

        // The invitation's id is taken from the notification's ref_id, so C must have received it
        // before anyone can answer.
        const QJsonObject note = c.waitForNotification(u"community_invite"_s);
        QVERIFY(!note.isEmpty());
        const QString inviteId = note.value(u"ref_id"_s).toString();
        // B cannot answer C's invitation.
        const auto stranger =
            halvio::test::await(b.invites->respondToCommunityInvite(true, inviteId));
        QCOMPARE(messageOf(stranger), u"لا تملك صلاحية الرد على هذه الدعوة"_s);
        HALVIO_AWAIT_OK(accepted, c.invites->respondToCommunityInvite(true, inviteId));
        // Accepting gives C the role named in the invitation, here editor.
        HALVIO_AWAIT_OK(cRole, c.api->getCommunityMemberRole(cid));
        QCOMPARE(cRole.value->value_or(QString()), u"editor"_s);
        QVERIFY(!a.waitForNotification(u"community_join"_s).isEmpty());
        // An answer is final: declining after accepting is refused as already handled.
        const auto answeredTwice =
            halvio::test::await(c.invites->respondToCommunityInvite(false, inviteId));
        QCOMPARE(messageOf(answeredTwice), u"تم التعامل مع هذه الدعوة سابقاً"_s);

        HALVIO_AWAIT_OK(members, a.api->fetchCommunityMembers(cid));
        QStringList roles;
        for (const QJsonObject& m : *members.value)
            roles << m.value(u"role"_s).toString() + u':' + m.value(u"role_label"_s).toString();
        // Each entry is joined as role:label, for example "editor:محرر", so the code and its
        // Arabic label are checked as a pair. On failure the whole list is printed.
        QVERIFY2(roles.contains(u"admin:مدير أساسي"_s), qPrintable(roles.join(u',')));
        QVERIFY(roles.contains(u"editor:محرر"_s));
        HALVIO_AWAIT_OK(mine, c.api->getUserCommunities());
        QCOMPARE(mine.value->size(), 1);
        HALVIO_AWAIT_OK(owned, a.api->getUserCommunities());
        QCOMPARE(owned.value->size(), 1); // the owner's row and the owned community: once

        // B blocks: gone from B's set and list at once, the request with it.
        HALVIO_AWAIT_OK(listed, b.reads->fetchCommunities());
        // B must see the community before blocking it, or its absence afterwards would prove
        // nothing.
        QVERIFY(std::any_of(listed.value->begin(), listed.value->end(),
                            [&](const halvio::Community& x) { return x.id == cid; }));
        HALVIO_AWAIT_OK(blocked, b.api->blockCommunity(cid));
        QVERIFY(b.blocked.value().contains(cid));
        // Exactly one refresh each for communities and posts: a missed or doubled signal fails
        // here.
        QCOMPARE(b.communitiesRefresh.value(), 1);
        QCOMPARE(b.postsRefresh.value(), 1);
        HALVIO_AWAIT_OK(after, b.reads->fetchCommunities());
        QVERIFY(std::none_of(after.value->begin(), after.value->end(),
                             [&](const halvio::Community& x) { return x.id == cid; }));
        HALVIO_AWAIT_OK(stored, b.api->blockedCommunityIds());
        QCOMPARE(*stored.value, QStringList{cid});
        // A listing before the set is loaded reads the stored block.
        b.blocked.set({});
        HALVIO_AWAIT_OK(fresh, b.reads->fetchCommunities());
        QVERIFY(std::none_of(fresh.value->begin(), fresh.value->end(),
                             [&](const halvio::Community& x) { return x.id == cid; }));
        // The set was emptied just before the fetch, so finding the id here shows that listing
        // also refills it from the stored blocks.
        QVERIFY(b.blocked.value().contains(cid));

        // The owner cannot leave; only the owner changes settings or deletes.
        const auto leave = halvio::test::await(a.api->leaveCommunity(cid));
        QVERIFY(!leave.ok());
        // The refused leave must also have left A's membership in place.
        HALVIO_AWAIT_OK(stillOwner, a.api->isMemberOfCommunity(cid));
        QVERIFY(*stillOwner.value);
        // C is an editor at this point, so both refusals show that a role short of ownership is
        // not enough.
        const auto settings =
            halvio::test::await(c.api->updateCommunitySettings(cid, CommunitiesApi::Settings{}));
        QCOMPARE(messageOf(settings), u"فقط مالك المجتمع يمكنه تعديل الإعدادات"_s);
        const auto del = halvio::test::await(c.api->deleteCommunity(cid));
        QCOMPARE(messageOf(del), u"فقط مالك المجتمع يمكنه حذف المجتمع"_s);
        HALVIO_AWAIT_OK(left, c.api->leaveCommunity(cid));
        HALVIO_AWAIT_OK(gone, a.api->deleteCommunity(cid));
        // Reading a deleted community succeeds with an empty optional; it is not an error.
        HALVIO_AWAIT_OK(missing, a.api->getCommunity(cid));
        QVERIFY(!missing.value->has_value());
    }

    // Posts of a private community stay with its members; the activity is one read.
    void postsAndActivity() {
        // B never asks to join, so B's reads below are those of a complete outsider.
        CommunityMember a(harness, u"comm-poster"_s), b(harness, u"comm-outsider"_s);
        QVERIFY(a.ok() && b.ok());
        CommunitiesApi::NewCommunity made;
        made.name = u"مغلق"_s;
        made.isPrivate = true;
        made.joinType = u"approval"_s;
        HALVIO_AWAIT_OK(created, a.api->createCommunity(made));
        const QString cid = *created.value;
        for (int i = 0; i < 3; ++i)
            QVERIFY(!harness
                         .adminRest("POST", u"/rest/v1/posts"_s,
                                    QJsonObject{{u"user_id"_s, a.id()},
                                                {u"content"_s, u"منشور %1"_s.arg(i)},
                                                {u"community_id"_s, cid}})
                         .toArray()
                         .isEmpty());
        HALVIO_AWAIT_OK(own, a.reads->fetchCommunityPosts(cid));
        QCOMPARE(own.value->size(), 3);
        QVERIFY(own.value->first().isCommunityPost);
        QCOMPARE(own.value->first().communityName.value_or(QString()), u"مغلق"_s);
        HALVIO_AWAIT_OK(outside, b.reads->fetchCommunityPosts(cid));
        // The outsider's read succeeds with an empty list instead of failing.
        QVERIFY(outside.value->isEmpty());
        HALVIO_AWAIT_OK(previews, a.reads->fetchCommunityPostPreviews(cid));
        QCOMPARE(previews.value->size(), 3);
        HALVIO_AWAIT_OK(activity, a.reads->fetchCommunityActivityCounts({cid}));
        // The three posts were inserted moments ago, so all of them count towards posts_24h.
        QCOMPARE(activity.value->value(cid).value(u"posts_24h"_s).toInt(), 3);
    }

    // Bad input gives a clear message or nothing, never a crash.
    void badInputIsRefusedPlainly() {
        CommunityMember a(harness, u"comm-bad"_s);
        QVERIFY(a.ok());
        // The names are blank, 201 characters and 10000 characters long. Only the start of the
        // message is compared, so the rest may differ between them.
        for (const QString& name : {u"   "_s, QString(201, u'ن'), QString(10000, u'x')}) {
            CommunitiesApi::NewCommunity made;
            made.name = name;
            const auto o = halvio::test::await(a.api->createCommunity(made));
            QVERIFY(!o.ok());
            QVERIFY(messageOf(o).startsWith(u"اسم المجتمع"_s));
        }
        // A block whose write fails takes the id out of the set again.
        const QString nowhere = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const auto block = halvio::test::await(a.api->blockCommunity(nowhere));
        QVERIFY(!block.ok());
        QVERIFY(!a.blocked.value().contains(nowhere));
        // A malformed id is answered like a missing community: success with no value.
        HALVIO_AWAIT_OK(none, a.api->getCommunity(u"not-an-id"_s));
        QVERIFY(!none.value->has_value());
    }
};

// The moc include below has to stay after the class, because the generated code needs its full
// definition.
HALVIO_REGISTER_TEST(CommunitiesApiTest)

#include "communities_api_test.moc"
