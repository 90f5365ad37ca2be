/*
 * Runs the group service against a backend fixture, with several signed-in users acting on the
 * same groups, and checks what each of them gets back. Calls are awaited one at a time, so a step
 * can rely on the result of the one before; live lists arrive on their own and are polled with a
 * timeout. The harness is shared by all the slots, but each slot creates its own users and groups
 * and does not depend on what another left behind. Refusals are checked by the Arabic text a user
 * would see, where that text matters, and otherwise by the mere failure of the call.
 */
#include "app/core/user_facing_error.h"
#include "app/groups/group_messages_stream.h"
#include "app/groups/group_rules.h"
#include "app/groups/group_service.h"
#include "app/groups/groups_stream.h"
#include "app/media/media_api.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QUuid>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::ChatGroup;
using halvio::ChatGroupMessage;
using halvio::GroupService;
using halvio::test::await;
using halvio::test::SignedInClient;

namespace {

// One signed-in user with services of its own. Members are destroyed in reverse order, which
// matters: the group service holds a bare pointer to the media object, and both are built on the
// client, so the client has to be declared first and the group service last.
struct Person {
    std::unique_ptr<SignedInClient> user;
    std::unique_ptr<halvio::MediaApi> media;
    std::unique_ptr<GroupService> groups;
    Person(const halvio::test::BackendHarness& harness, const QString& tag) {
        user = std::make_unique<SignedInClient>(harness, harness.createUser(tag));
        media = std::make_unique<halvio::MediaApi>(user->client());
        groups = std::make_unique<GroupService>(user->client(), media.get());
    }
    // Runs before any member is destroyed, so the client settles while the services built on it
    // still exist.
    ~Person() {
        if (user)
            user->settle();
    }
    const QString& id() const { return user->userId(); }
};

// Gives the text of a user-facing refusal. Success and any other kind of exception both give an
// empty string, so comparing with a real text proves at once that the call failed and that it
// failed in the expected way.
template <typename T> QString refusal(halvio::test::Outcome<T>& o) {
    if (!o.exception)
        return {};
    try {
        std::rethrow_exception(o.exception);
    } catch (const halvio::UserFacingError& e) {
        return e.message();
    } catch (...) {
    }
    return {};
}

// Keeps the order of the list, so comparing the ids also checks the sorting.
QStringList idsOf(const QList<ChatGroup>& groups) {
    QStringList out;
    for (const ChatGroup& g : groups)
        out.append(g.id);
    return out;
}

} // namespace

class GroupServiceTest : public QObject {
    Q_OBJECT

    halvio::test::BackendHarness harness;

    // Returns a group with an empty id on failure, after logging the reason, because QVERIFY
    // contains a plain return and cannot be used in a function with a result. Callers that depend
    // on the group check the id first.
    ChatGroup make(Person& p, const QString& name, const QString& description = {}) {
        auto o = await(p.groups->createGroup(name, description, QString(), p.id()));
        if (!o.ok())
            qWarning() << "group not made:" << o.describe();
        return o.valueOr(ChatGroup());
    }

private Q_SLOTS:
    // Qt Test calls this before the other slots and runs none of them if it fails. The store is
    // switched here, before the first user signs in, so the tests keep their secrets in memory.
    void initTestCase() {
        halvio::SecureStore::useInMemoryBackend();
        QVERIFY2(harness.valid(), "the backend fixture did not start");
    }

    // The user's groups: in membership order, disabled ones for their owner only, archived ones
    // for nobody; the live list follows a new membership.
    void groupsOfAUser() {
        Person a(harness, u"grp-svc-list-a"_s), b(harness, u"grp-svc-list-b"_s);
        const ChatGroup one = make(a, u"الأولى"_s);
        const ChatGroup two = make(a, u"الثانية"_s);
        QVERIFY(!one.id.isEmpty() && !two.id.isEmpty());
        QCOMPARE(one.ownerId, a.id());
        QCOMPARE(one.privacy, u"private"_s);
        QVERIFY(await(a.groups->inviteMember(one.id, b.id(), a.id())).ok());
        // Inviting twice keeps the row.
        QVERIFY(await(a.groups->inviteMember(one.id, b.id(), a.id())).ok());
        // B is in the first group only at this point, although A already has two.
        QCOMPARE(idsOf(await(b.groups->fetchGroupsForUser(b.id())).valueOr({})),
                 QStringList{one.id});

        QObject context;
        QList<QList<ChatGroup>> seen;
        b.groups->groupsStreamForUser(b.id(), &context)->listen([&](const QList<ChatGroup>& l) {
            seen.append(l);
        });
        // The first list must have arrived before the second invitation is sent. Otherwise a slow
        // first read could already hold both groups and the test would pass without any live
        // update.
        QVERIFY(halvio::test::waitFor([&] { return !seen.isEmpty(); }, 20000));
        QVERIFY(await(a.groups->inviteMember(two.id, b.id(), a.id())).ok());
        // Only the newest list is compared, so intermediate ones do no harm. The order expected is
        // that of joining: the first group, then the second.
        QVERIFY(halvio::test::waitFor(
            [&] {
                return idsOf(seen.last()) == QStringList({one.id, two.id});
            },
            20000));

        // The changed group is returned by the call, so the new state can be checked without
        // reading again.
        auto off = await(a.groups->setGroupDisabled(one.id, true));
        QVERIFY2(off.ok(), qPrintable(off.describe()));
        QVERIFY(off.value->isDisabled);
        QVERIFY(await(a.groups->archiveGroup(two.id)).ok());
        // From here the two groups differ: the first is disabled, the second archived. A owns both
        // and still gets the disabled one; B, a plain member, gets neither.
        QCOMPARE(idsOf(await(a.groups->fetchGroupsForUser(a.id())).valueOr({})),
                 QStringList{one.id});
        QCOMPARE(idsOf(await(b.groups->fetchGroupsForUser(b.id())).valueOr({})), QStringList());
        auto on = await(a.groups->setGroupDisabled(one.id, false));
        QVERIFY(on.ok() && !on.value->isDisabled);
    }

    // The live list reads again for changes of the user's own groups, one joined later
    // included, and not for a message in a group the user can find but is not in.
    void liveListWatchesOnlyTheUsersGroups() {
        Person a(harness, u"grp-svc-watch-a"_s), b(harness, u"grp-svc-watch-b"_s),
            o(harness, u"grp-svc-watch-o"_s);
        const ChatGroup one = make(a, u"الأولى"_s);
        const ChatGroup two = make(a, u"الثانية"_s);
        const ChatGroup elsewhere = make(o, u"مجموعة عامة"_s);
        QVERIFY(!one.id.isEmpty() && !two.id.isEmpty() && !elsewhere.id.isEmpty());
        // The check below means something only if B is able to find this group, so its visibility
        // in search is made sure of first.
        QVERIFY(elsewhere.showInSearch);
        QVERIFY(await(a.groups->inviteMember(one.id, b.id(), a.id())).ok());

        QObject context;
        QList<ChatGroup> last;
        halvio::GroupsStream* stream = b.groups->groupsStreamForUser(b.id(), &context);
        stream->listen([&](const QList<ChatGroup>& l) { last = l; });
        QVERIFY(halvio::test::waitFor([&] { return idsOf(last) == QStringList{one.id}; }, 20000));
        // The count has to hold still for half a second before it is noted. A read still under way
        // from opening the stream would otherwise be blamed on the message sent next.
        QVERIFY(halvio::test::settles([&] { return stream->reads(); },
                                      std::chrono::milliseconds(500), std::chrono::seconds(20)));
        const int reads = stream->reads();
        QVERIFY(await(o.groups->sendMessage(u"مرحبا"_s, elsewhere.id, o.id(), u"text"_s, {})).ok());
        // Absence cannot be waited for, so the count is watched for a second and a half and must
        // not move in that time.
        QVERIFY2(halvio::test::staysTrue([&] { return stream->reads() == reads; },
                                         std::chrono::milliseconds(1500)),
                 "read again for a group the user is not in");

        // The privacy and permission values repeat the defaults of a new group, so the description
        // is the only thing that changes. The same object is used again below for the second
        // group.
        GroupService::GroupUpdate update;
        update.description = u"وصف جديد"_s;
        update.privacy = u"private"_s;
        update.messagePermission = u"all"_s;
        update.invitePermission = u"admins"_s;
        QVERIFY(await(a.groups->updateGroup(one.id, update)).ok());
        QVERIFY(halvio::test::waitFor(
            [&] { return !last.isEmpty() && last.first().description == u"وصف جديد"_s; }, 20000));

        // B joins this group after the stream was opened. Its appearance in the list is one half
        // of the check; the other is that a later change of the group arrives too, which needs the
        // stream to have begun watching it.
        QVERIFY(await(a.groups->inviteMember(two.id, b.id(), a.id())).ok());
        QVERIFY(halvio::test::waitFor(
            [&] {
                return idsOf(last) == QStringList({one.id, two.id});
            },
            20000));
        update.name = u"الثانية بعد التغيير"_s;
        update.description.clear();
        QVERIFY(await(a.groups->updateGroup(two.id, update)).ok());
        // The second group was joined last, so it stands at the end of the list.
        QVERIFY(halvio::test::waitFor(
            [&] { return last.size() == 2 && last.last().name == u"الثانية بعد التغيير"_s; },
            20000));
    }

    // Discovery matches the text literally and marks joined and pending groups.
    void discovery() {
        Person a(harness, u"grp-svc-disc-a"_s), o(harness, u"grp-svc-disc-o"_s);
        // A piece of A's id goes into both names, so searching for it finds these two groups and
        // not those of other tests.
        const QString tag = a.id().left(8);
        const ChatGroup odd = make(a, u"قهوة, (مختصة) 100% "_s + tag);
        const ChatGroup plain = make(a, u"قهوة مختصة 100 "_s + tag, u"وصف"_s);
        QVERIFY(!odd.id.isEmpty() && !plain.id.isEmpty());
        // The name has no space before its comma, but the search text begins with one, so the
        // group is found only if outer spaces are dropped. The comma, parentheses and percent sign
        // must survive as plain text.
        auto found = await(o.groups->discoverGroupsForUser(u" , (مختصة) 100% "_s + tag, o.id()));
        QVERIFY2(found.ok(), qPrintable(found.describe()));
        QCOMPARE(found.value->size(), 1);
        QCOMPARE(found.value->first().group.id, odd.id);
        QVERIFY(!found.value->first().joined && !found.value->first().pending);
        auto asked = await(o.groups->submitJoinRequest(odd.id, {{u"لماذا؟"_s, u"  للقهوة "_s}}));
        QVERIFY2(asked.ok(), qPrintable(asked.describe()));
        auto both = await(o.groups->discoverGroupsForUser(tag, o.id()));
        QCOMPARE(both.value->size(), 2);
        // Compares both ways: the requested group must be marked pending and the other one must
        // not be.
        for (const auto& e : *both.value)
            QCOMPARE(e.pending, e.group.id == odd.id);
        auto requests = await(a.groups->fetchJoinRequests(odd.id));
        QCOMPARE(requests.value->size(), 1);
        // The answer was sent with spaces around it and comes back trimmed.
        QCOMPARE(requests.value->first().answers.first().second, u"للقهوة"_s);
        QVERIFY(requests.value->first().profile);
        QVERIFY(await(a.groups->reviewJoinRequest(requests.value->first().id, true)).ok());
        // A's client asks on behalf of O's id. The marks must follow the id passed in: A made both
        // groups, so using the caller's membership would mark the second one as joined too.
        auto after = await(a.groups->discoverGroupsForUser(tag, o.id()));
        for (const auto& e : *after.value)
            QCOMPARE(e.joined, e.group.id == odd.id);
    }

    // Refusals reach the screens in Arabic, and bad input goes no further than the client.
    void refusalsInArabic() {
        Person a(harness, u"grp-svc-no-a"_s), c(harness, u"grp-svc-no-c"_s);
        const ChatGroup g = make(a, u"قواعد"_s);
        QVERIFY(await(a.groups->inviteMember(g.id, c.id(), a.id())).ok());
        QVERIFY(await(a.groups->muteMember(g.id, c.id(), u"1h"_s)).ok());
        auto muted = await(c.groups->sendMessage(u"مرحبا"_s, g.id, c.id(), u"text"_s, {}));
        QCOMPARE(refusal(muted), u"أنت مكتوم في هذه المجموعة حاليًا"_s);
        // C is a plain member trying to promote itself.
        auto promote = await(c.groups->promoteToAdmin(g.id, c.id()));
        QCOMPARE(refusal(promote), u"ليست لديك صلاحية لهذا الإجراء"_s);
        // The comma and the percent sign must be taken literally in the lookup. As a wildcard or
        // as filter syntax they could match somebody or break the query.
        auto nobody = await(a.groups->inviteMemberByIdentifier(g.id, u"no-one,%x"_s, a.id()));
        QCOMPARE(refusal(nobody), u"لم يتم العثور على المستخدم"_s);
        // Forty-eight 0xff bytes encode to sixty-four slashes: as long as the token accepted in
        // the rules test, but made of a character that has a meaning in addresses. The user reads
        // the same text as for a revoked link.
        auto token = await(
            c.groups->acceptInviteLink(QString::fromLatin1(QByteArray(48, '\xff').toBase64())));
        QCOMPARE(refusal(token), u"رابط الدعوة غير صالح أو انتهت صلاحيته"_s);
        auto longName = await(a.groups->createGroup(QString(10000, u'س'), {}, {}, a.id()));
        // Only the beginning is compared, which leaves the rest of the message free to change. The
        // long answer further down is checked the same way.
        QVERIFY(refusal(longName).startsWith(u"اسم المجموعة أطول"_s));
        // A name that turns its text around or shows nothing is refused before it is sent.
        auto turned = await(a.groups->createGroup(u"\u202Egnp.exe"_s, {}, {}, a.id()));
        QCOMPARE(refusal(turned), u"الاسم يحتوي على رموز تحكم أو رموز مخفية غير مسموح بها"_s);
        // The two joiners are not refused as hidden characters, which would give the message
        // above. They merely do not count as visible, and neither does the space between them.
        auto hidden = await(a.groups->createGroup(u"\u200C \u200D"_s, {}, {}, a.id()));
        QCOMPARE(refusal(hidden), u"يجب أن يحتوي الاسم على حرف ظاهر واحد على الأقل"_s);
        GroupService::GroupUpdate update;
        update.description = u"وصف"_s;
        update.joinQuestions = QStringList(6, u"سؤال؟"_s);
        auto tooMany = await(a.groups->updateGroup(g.id, update));
        QCOMPARE(refusal(tooMany), u"يمكن إضافة 5 أسئلة انضمام على الأكثر"_s);
        // O is not in the group, so it can send a request; the answer is refused for its length of
        // 50000 characters.
        Person o(harness, u"grp-svc-no-o"_s);
        auto answer =
            await(o.groups->submitJoinRequest(g.id, {{u"لماذا؟"_s, QString(50000, u'ا')}}));
        QVERIFY(refusal(answer).startsWith(u"الإجابة أطول"_s));
        // The link made by the owner admits one user; revoked, it admits nobody.
        auto link = await(a.groups->createInviteLink(g.id, false));
        // The service returns the bare token, not a complete link, and the same token is what
        // accepting and revoking take.
        QVERIFY(link.ok() && halvio::group_rules::isWellFormedToken(*link.value));
        QCOMPARE(await(o.groups->acceptInviteLink(*link.value)).valueOr(QString()), g.id);
        QVERIFY(await(a.groups->revokeInviteLink(*link.value)).ok());
        // A user who has never been in the group is needed here: O is already a member, so its
        // result would say nothing about the revoked link.
        Person late(harness, u"grp-svc-no-late"_s);
        auto revoked = await(late.groups->acceptInviteLink(*link.value));
        QCOMPARE(refusal(revoked), u"رابط الدعوة غير صالح أو انتهت صلاحيته"_s);
    }

    // The live list holds the newest 50, oldest first; a file is stored under an id-based name
    // with its own name beside it, and goes with the deleted form.
    void messagesAndFiles() {
        Person a(harness, u"grp-svc-msg-a"_s), b(harness, u"grp-svc-msg-b"_s);
        const ChatGroup g = make(a, u"رسائل"_s);
        QVERIFY(await(a.groups->inviteMember(g.id, b.id(), a.id())).ok());
        // Each message is awaited before the next is sent, which fixes their order. Of 70 messages
        // the newest 50 are numbers 21 to 70, read back with the oldest first.
        for (int i = 1; i <= 70; ++i)
            QVERIFY(
                await(a.groups->sendMessage(QString::number(i), g.id, a.id(), u"text"_s, {})).ok());
        auto list = await(b.groups->fetchMessages(g.id));
        QCOMPARE(list.value->size(), 50);
        QCOMPARE(list.value->first().content, u"21"_s);
        QCOMPARE(list.value->last().content, u"70"_s);

        QVERIFY(await(b.groups->sendFile(g.id, b.id(), u"file"_s, "%PDF-1.4", u"تقرير السنة.pdf"_s,
                                         u"application/pdf"_s))
                    .ok());
        // The file was sent last, so it is the final entry. Its content is a storage path under
        // the group's id that keeps only the extension; the Arabic name travels in fileName.
        const auto last = await(a.groups->fetchMessages(g.id)).valueOr({}).last();
        QCOMPARE(last.messageType, u"file"_s);
        QVERIFY(last.content.startsWith(u"groups/"_s + g.id + u"/"_s));
        QVERIFY(last.content.endsWith(u".pdf"_s));
        QCOMPARE(last.fileName, u"تقرير السنة.pdf"_s);
        auto address = await(a.groups->mediaAddress(last.content));
        QVERIFY(address.ok() && address.value->startsWith(u"http"_s));
        // A made the group and still may not delete B's message for everyone; the sender can.
        QVERIFY(!await(a.groups->deleteMessageForAll(last.id)).ok());
        QVERIFY(await(b.groups->deleteMessageForAll(last.id)).ok());
        // Deleting leaves the message in its place as a text with a fixed wording, so the last
        // entry is still the same message.
        const auto gone = await(a.groups->fetchMessages(g.id)).valueOr({}).last();
        QCOMPARE(gone.content, GroupService::deletedMessageText());
        QCOMPARE(gone.messageType, u"text"_s);
        // The old path was noted before the deletion. That it no longer gives an address shows
        // that the file went along with the message.
        QVERIFY(!await(a.groups->mediaAddress(last.content)).ok());
    }

    // One group's life among three users and a fourth: A makes it with a picture, adds B by
    // user name, approves C's request with answers, promotes B, mutes C, turns it admins-only,
    // lets a fourth user in by a link it then revokes, and archives it. Every kind of message
    // reaches the others live.
    void threeUsersWalkThrough() {
        Person a(harness, u"grp-walk-a"_s), b(harness, u"grp-walk-b"_s),
            c(harness, u"grp-walk-c"_s), d(harness, u"grp-walk-d"_s), e(harness, u"grp-walk-e"_s);
        // The picture is drawn and encoded here, so the upload gets a real JPEG without the test
        // needing an image file. The same bytes are sent as a picture message later.
        QImage picture(96, 96, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG");
        // The picture is uploaded before the group exists, and its result is then handed to
        // createGroup().
        auto avatar =
            await(a.groups->uploadNewGroupPicture(jpeg, QDateTime::currentMSecsSinceEpoch()));
        QVERIFY2(avatar.ok(), qPrintable(avatar.describe()));
        auto made = await(
            a.groups->createGroup(u"رحلة الشمال"_s, u"تخطيط الرحلة"_s, *avatar.value, a.id()));
        QVERIFY2(made.ok(), qPrintable(made.describe()));
        const ChatGroup g = *made.value;
        QCOMPARE(g.avatarUrl, *avatar.value);

        // Twelve characters of a fresh UUID keep the name unique when the same backend is used for
        // several runs.
        const QString username = u"walk_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
        // The name is written to B's profile with the harness's admin access, only so that A has
        // something to look B up by.
        harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + b.id(),
                          QJsonObject{{u"username"_s, username}});
        QVERIFY(await(a.groups->inviteMemberByIdentifier(g.id, username, a.id())).ok());

        // A private group: C asks, with answers, and is a member once A approves.
        GroupService::GroupUpdate questions;
        questions.description = g.description;
        questions.privacy = u"private"_s;
        questions.messagePermission = u"all"_s;
        questions.invitePermission = u"admins"_s;
        questions.joinQuestions = {u"من أين تعرفنا؟"_s};
        QVERIFY(await(a.groups->updateGroup(g.id, questions)).ok());
        // Joining directly is refused because the group is private; the request with answers is
        // the way in.
        QVERIFY(!await(c.groups->joinPublicGroup(g.id, c.id())).ok());
        QVERIFY(await(c.groups->submitJoinRequest(g.id, {{u"من أين تعرفنا؟"_s, u"من الجامعة"_s}}))
                    .ok());
        const auto requests = await(a.groups->fetchJoinRequests(g.id)).valueOr({});
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().requesterId, c.id());
        QCOMPARE(requests.first().answers.first().second, u"من الجامعة"_s);
        QVERIFY(await(a.groups->reviewJoinRequest(requests.first().id, true)).ok());

        QVERIFY(await(a.groups->promoteToAdmin(g.id, b.id())).ok());
        // Reads the member list anew on every call, so it sees the latest roles. An empty result
        // means that the user is not a member.
        const auto roleOf = [&](const QString& user) {
            for (const auto& m : await(a.groups->fetchMembers(g.id)).valueOr({}))
                if (m.userId == user)
                    return m.role;
            return QString();
        };
        QCOMPARE(roleOf(b.id()), u"admin"_s);
        QCOMPARE(roleOf(c.id()), u"member"_s);

        // What A sends reaches B and C while their lists are open.
        QList<ChatGroupMessage> seenByB, seenByC;
        QObject context;
        // Each delivery replaces the whole list, so the variable holds the current state and not a
        // history.
        b.groups->messagesStream(g.id, &context)->listen([&](const QList<ChatGroupMessage>& list) {
            seenByB = list;
        });
        c.groups->messagesStream(g.id, &context)->listen([&](const QList<ChatGroupMessage>& list) {
            seenByC = list;
        });
        const auto typesIn = [](const QList<ChatGroupMessage>& list) {
            QStringList types;
            for (const ChatGroupMessage& m : list)
                types.append(m.messageType);
            return types;
        };
        const QJsonValue none = QJsonArray();
        QVERIFY(await(a.groups->sendMessage(u"نلتقي السبت"_s, g.id, a.id(), u"text"_s, none)).ok());
        QVERIFY(
            await(a.groups->sendFile(g.id, a.id(), u"image"_s, jpeg, u"map.jpg"_s, u"image/jpeg"_s))
                .ok());
        QVERIFY(await(a.groups->sendFile(g.id, a.id(), u"file"_s, "%PDF-1.4", u"الخطة.pdf"_s,
                                         u"application/pdf"_s))
                    .ok());
        // A picture message may carry a web address as its content; nothing is uploaded for it,
        // unlike the picture sent before.
        QVERIFY(await(a.groups->sendMessage(u"https://gifs.example/wave.gif"_s, g.id, a.id(),
                                            u"image"_s, none))
                    .ok());
        // The bytes are filler and not playable sound: this message tests sending and delivery by
        // type.
        QVERIFY(await(a.groups->sendFile(g.id, a.id(), u"audio"_s, QByteArray(2048, '\1'),
                                         u"voice.m4a"_s, u"audio/m4a"_s))
                    .ok());
        // The comparison is exact, in the order of sending. It therefore also shows that the
        // earlier joins and the promotion left no messages of their own in the list.
        const QStringList sent{u"text"_s, u"image"_s, u"file"_s, u"image"_s, u"audio"_s};
        QTRY_COMPARE_WITH_TIMEOUT(typesIn(seenByB), sent, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(typesIn(seenByC), sent, 20000);
        // Index 2 is the file in the order above. The live list must carry the original name as
        // the fetched one does.
        QCOMPARE(seenByC.at(2).fileName, u"الخطة.pdf"_s);

        // Muted, C cannot post; once unmuted, an admins-only group still refuses C, not B.
        QVERIFY(await(a.groups->muteMember(g.id, c.id(), u"1h"_s)).ok());
        auto muted = await(c.groups->sendMessage(u"أنا هنا"_s, g.id, c.id(), u"text"_s, none));
        QCOMPARE(refusal(muted), u"أنت مكتوم في هذه المجموعة حاليًا"_s);
        // The mute has to be lifted first, or the next refusal could come from it instead of from
        // the admins-only setting.
        QVERIFY(await(a.groups->unmuteMember(g.id, c.id())).ok());
        // Copied from the earlier update so that only the message permission differs and the join
        // questions stay as they were.
        GroupService::GroupUpdate adminsOnly = questions;
        adminsOnly.messagePermission = u"admins"_s;
        QVERIFY(await(a.groups->updateGroup(g.id, adminsOnly)).ok());
        QVERIFY(!await(c.groups->sendMessage(u"أنا هنا"_s, g.id, c.id(), u"text"_s, none)).ok());
        QVERIFY(await(b.groups->sendMessage(u"تم"_s, g.id, b.id(), u"text"_s, none)).ok());
        // Five messages plus the one from B make six. C still receives what it may not answer, and
        // neither of its own two refused messages got in.
        QTRY_COMPARE_WITH_TIMEOUT(seenByC.size(), sent.size() + 1, 20000);

        // A link lets D in; revoked, it lets E in no more.
        auto link = await(a.groups->createInviteLink(g.id, false));
        QVERIFY(link.ok());
        QCOMPARE(await(d.groups->acceptInviteLink(*link.value)).valueOr(QString()), g.id);
        // A link gives the plain member role, nothing higher.
        QCOMPARE(roleOf(d.id()), u"member"_s);
        QVERIFY(await(a.groups->revokeInviteLink(*link.value)).ok());
        // E has not been in the group before, so the failure can only concern the link.
        QVERIFY(!await(e.groups->acceptInviteLink(*link.value)).ok());

        // Archived, it leaves every member's list.
        QVERIFY(await(a.groups->archiveGroup(g.id)).ok());
        QVERIFY(!idsOf(await(b.groups->fetchGroupsForUser(b.id())).valueOr({})).contains(g.id));
        // A is the owner, who would still see a disabled group; an archived one disappears for the
        // owner as well.
        QVERIFY(!idsOf(await(a.groups->fetchGroupsForUser(a.id())).valueOr({})).contains(g.id));
    }
};

HALVIO_REGISTER_TEST(GroupServiceTest)

#include "group_service_test.moc"
