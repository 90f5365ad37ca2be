// The spaces API against the local backend, every case with users of its own: a space's whole
// life across four users (creation, user name, websites, a role and a follow invitation, a
// publishing role holder, counters, followers-only privacy, deletion), the refusals worded in
// Arabic, the search that takes its text only as text, and the pictures refused before upload.
#include "app/core/user_facing_error.h"
#include "app/notifications/notifications_api.h"
#include "app/spaces/space_image_rules.h"
#include "app/spaces/space_members_api.h"
#include "app/spaces/spaces_api.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_registry.h"

#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::Space;
using halvio::SpaceCategory;
using halvio::SpacePrivacy;
using halvio::SpacesApi;
using halvio::test::await;
using halvio::test::SignedInClient;

namespace {

// One signed-in user with the API objects built over that user's client. Members are destroyed in
// reverse order, so the APIs go before the notifications object they point to, and the client they
// all use goes last. A new member that uses the client must be declared after user.
struct Person {
    std::unique_ptr<SignedInClient> user;
    std::unique_ptr<halvio::NotificationsApi> notifications;
    std::unique_ptr<SpacesApi> api;
    std::unique_ptr<halvio::SpaceMembersApi> members;
    // The client has to exist first, since every other object is built from it, and the
    // notifications object must exist before the two APIs that receive its bare pointer.
    Person(const halvio::test::BackendHarness& harness, const QString& tag) {
        user = std::make_unique<SignedInClient>(harness, harness.createUser(tag));
        notifications = std::make_unique<halvio::NotificationsApi>(user->client());
        api = std::make_unique<SpacesApi>(
            user->client(), SpacesApi::Options{notifications.get(), nullptr, nullptr});
        members = std::make_unique<halvio::SpaceMembersApi>(user->client(), notifications.get());
    }
    // The destructor body runs before any member is destroyed, so the client settles while the
    // APIs that use it are still alive.
    ~Person() {
        if (user)
            user->settle();
    }
    const QString& id() const { return user->userId(); }
};

// Turns a failed outcome into the words a user would read. The stored exception is rethrown
// because its type can be examined only in a catch clause. Success and any other kind of exception
// both give an empty string, so comparing the result with an Arabic text fails for either. The
// parameter is a non-const reference, which is why callers keep the outcome in a variable first.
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

} // namespace

// All cases share one harness, and each case signs in its own users. Qt Test runs the private
// slots in the order they are declared, once per row where a slot with the suffix _data supplies
// rows. As the Q_OBJECT class is defined in a .cpp file, the .moc include at the end is required.
class SpacesApiTest : public QObject {
    Q_OBJECT

    halvio::test::BackendHarness harness;

    // Gives a default Space when the call fails, so callers test the id for emptiness before they
    // build on it.
    Space create(Person& owner, const QString& name, SpacePrivacy privacy = SpacePrivacy::public_) {
        auto o = await(
            owner.api->createSpace(name, u"وصف المساحة"_s, SpaceCategory::education, privacy, {}));
        return o.ok() ? *o.value : Space();
    }
    // A failed read gives -1 and never 0, so a check for 0 passes only when the read succeeded and
    // returned no posts.
    int postsSeenBy(Person& who, const QString& space) {
        auto o = await(who.api->fetchPostsBySpace(space));
        return o.ok() ? int(o.value->size()) : -1;
    }
    // Reads the stored row with the harness's admin request, not through a user's client. If no
    // row matches, first() yields an undefined value and the result is an empty object.
    QJsonObject row(const QString& space) {
        return harness.adminRest("GET", u"/rest/v1/spaces?id=eq."_s + space)
            .toArray()
            .first()
            .toObject();
    }
    // Inserts into the posts table with the person's own client and without SpacesApi, so the
    // answer is the backend's own decision about who may post.
    bool publish(Person& who, const QString& space) {
        const QJsonObject post{{u"user_id"_s, who.id()},
                               {u"content"_s, u"منشور في المساحة"_s},
                               {u"space_id"_s, space}};
        return await(who.user->client().from(u"posts"_s).insert(post).execute()).ok();
    }

private Q_SLOTS:
    void initTestCase() {
        // Chosen before any Person signs in, so every client in these cases starts with the
        // in-memory store.
        halvio::SecureStore::useInMemoryBackend();
        // A failure in initTestCase makes Qt Test skip the remaining cases, so none of them runs
        // without a backend.
        QVERIFY2(harness.valid(), "the backend fixture did not start");
    }

    // The steps build on each other: B needs the role before publishing, C must follow before
    // privacy narrows, the one published post is what the counters and the privacy checks count,
    // and deletion comes last because it removes all of it.
    void aSpaceLivesAcrossFourUsers() {
        Person a(harness, u"space-life-a"_s), b(harness, u"space-life-b"_s),
            c(harness, u"space-life-c"_s), d(harness, u"space-life-d"_s);
        const Space space = create(a, u"مساحة الحياة"_s);
        QVERIFY(!space.id.isEmpty());
        QVERIFY(space.isOwner);

        // User name: upper case is stored lower, taken in any case elsewhere.
        const QString name = u"Life_"_s + a.id().left(6);
        // The spaces around the name must be trimmed as well as the case lowered, because the
        // stored value is compared with the bare lower-case name.
        auto named = await(a.api->updateSpaceUsername(space.id, u"  "_s + name + u" "_s));
        QVERIFY2(named.ok(), qPrintable(named.describe()));
        QCOMPARE(named.value->value_or(QString()), name.toLower());
        // The fallback of valueOr is chosen to fail the check: an error counts as "available"
        // here, so only a real answer of "taken" passes. The other checks that put ! before
        // valueOr(true), or use valueOr(false) plainly, work the same way.
        QVERIFY(!await(a.api->checkUsernameAvailability(name.toUpper())).valueOr(true));
        const Space other = create(b, u"مساحة أخرى"_s);
        // B's own space asks for A's name in capitals, so the clash is found only if names are
        // compared without regard to case.
        auto taken = await(b.api->updateSpaceUsername(other.id, name.toUpper()));
        QCOMPARE(refusal(taken), u"فشل في تحديث المعرف الفريد: هذا المعرف الفريد مستخدم بالفعل"_s);

        // Websites: only openable links are stored.
        auto sites = await(a.api->updateSpaceWebsites(
            space.id, {halvio::Website{QString(), u"الموقع"_s, u"https://example.com"_s}}));
        QVERIFY2(sites.ok(), qPrintable(sites.describe()));
        QCOMPARE(sites.value->size(), 1);
        QVERIFY(!sites.value->first().id.isEmpty());

        // B becomes an editor by accepting in the notification dialog's call.
        const QString bName = u"editor"_s + b.id().left(8).remove(u'-');
        // The invitation below names B by user name, so the profile must carry that name before
        // inviteUserToSpace is called.
        QVERIFY(!harness
                     .adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + b.id(),
                                QJsonObject{{u"username"_s, bName}})
                     .isNull());
        QVERIFY(!bName.isEmpty());
        auto invited =
            await(a.members->inviteUserToSpace(space.id, bName, u"editor"_s, space.name));
        QVERIFY2(invited.ok(), qPrintable(invited.describe()));
        const QString token = invited.value->value(u"token"_s).toString();
        // B's notification carries the token the dialog answers with.
        const QJsonArray inviteNotes =
            harness
                .adminRest("GET", u"/rest/v1/notifications?type=eq.space_invite&receiver_id=eq."_s +
                                      b.id())
                .toArray();
        QCOMPARE(inviteNotes.size(), 1);
        QCOMPARE(inviteNotes.first().toObject().value(u"ref_id"_s).toString(), token);
        // C tries B's token first and must be turned down. B's acceptance right after shows that
        // the wrong person's attempt did not use the token up.
        QVERIFY(!await(c.members->acceptInvitation(token)).valueOr(true));
        QVERIFY(await(b.members->acceptInvitation(token)).valueOr(false));
        // Two layers are unwrapped: the outcome, then the optional role inside it. A failed call
        // and a missing role both end as an empty string, which differs from "editor".
        QCOMPARE(await(b.members->getCurrentUserRole(space.id)).valueOr({}).value_or(QString()),
                 u"editor"_s);
        auto forB = await(b.api->getSpaceDetails(space.id));
        QVERIFY(forB.ok() && *forB.value && (*forB.value)->canPost);

        // C is invited to follow and accepts; the backend told C.
        QVERIFY(await(a.members->inviteUserToFollowSpace(space.id, c.id())).ok());
        // The first invitation is still unanswered, so a second one to the same user is refused
        // and C ends up with a single notification.
        auto again = await(a.members->inviteUserToFollowSpace(space.id, c.id()));
        QCOMPARE(refusal(again), u"تم إرسال دعوة مسبقًا لهذا المستخدم"_s);
        const QJsonArray told =
            harness
                .adminRest("GET", u"/rest/v1/notifications?type=eq.space_follow_invite"
                                  u"&receiver_id=eq."_s +
                                      c.id())
                .toArray();
        QCOMPARE(told.size(), 1);
        // A follow invitation is answered with the invite_id inside the notification's data,
        // unlike the role invitation, whose token stands in ref_id.
        const QString inviteId =
            told.first().toObject().value(u"data"_s).toObject().value(u"invite_id"_s).toString();
        QVERIFY(await(c.members->respondToSpaceFollowInvite(true, inviteId)).valueOr(false));
        auto twice = await(c.members->respondToSpaceFollowInvite(true, inviteId));
        QCOMPARE(refusal(twice), u"تم التعامل مع هذه الدعوة سابقًا"_s);

        // B publishes into it, C cannot; the counters follow by trigger.
        QVERIFY(publish(b, space.id));
        // C follows the space but holds no role in it, and following alone does not allow posting.
        QVERIFY(!publish(c, space.id));
        auto seen = await(c.api->getSpaceDetails(space.id));
        QVERIFY(seen.ok() && *seen.value);
        QVERIFY((*seen.value)->isFollowing && !(*seen.value)->canPost);
        QJsonObject stored = row(space.id);
        // Only C counts as a follower; B's editor role adds nothing to this number.
        QCOMPARE(stored.value(u"followers_count"_s).toInt(), 1);
        QCOMPARE(stored.value(u"posts_count"_s).toInt(), 1);
        // B and C have each read the details once by now, hence at least 2. The check leaves room
        // for other reads that count as views.
        QVERIFY(stored.value(u"views_count"_s).toInt() >= 2);

        // Followers only: a fourth user reads none of its posts, C still does.
        QCOMPARE(postsSeenBy(d, space.id), 1);
        // B may publish as editor but may not change the privacy. After the owner's change, an
        // unknown value is refused even to the owner.
        QVERIFY(!await(b.api->updateSpacePrivacy(space.id, u"followers"_s)).valueOr(true));
        QVERIFY(await(a.api->updateSpacePrivacy(space.id, u"followers"_s)).valueOr(false));
        QVERIFY(!await(a.api->updateSpacePrivacy(space.id, u"secret"_s)).valueOr(true));
        QCOMPARE(postsSeenBy(d, space.id), 0);
        QCOMPARE(postsSeenBy(c, space.id), 1);

        // Only the owner deletes, and everything goes.
        QVERIFY(!await(b.api->deleteSpace(space.id)).valueOr(true));
        QVERIFY(await(a.api->deleteSpace(space.id)).valueOr(false));
        // The admin request reads these tables, so rows that a user merely could not see would
        // still turn up here.
        for (const QString& table : {u"space_followers"_s, u"space_roles"_s, u"posts"_s,
                                     u"space_invitations"_s, u"space_follow_invites"_s})
            QVERIFY2(
                harness.adminRest("GET", u"/rest/v1/"_s + table + u"?space_id=eq."_s + space.id)
                    .toArray()
                    .isEmpty(),
                qPrintable(table));
        QVERIFY(!await(a.api->getSpaceDetails(space.id)).valueOr({}).has_value());
    }

    // Each row fills exactly one of username, url and description, and the test picks its call by
    // the one that is not empty. The message holds both the failed action and the reason, joined
    // by a colon.
    void badInputIsRefusedInArabic_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("message");
        const QString rule = u"فشل في تحديث المعرف الفريد: المعرف الفريد يجب أن يحتوي على أحرف "
                             u"وأرقام فقط (3-30 حرف)"_s;
        const QString link =
            u"فشل في تحديث المواقع الإلكترونية: رابط غير صالح: يجب أن يبدأ بـ http أو https"_s;
        // The first letter is Cyrillic and looks like a Latin a. At five characters the name has a
        // valid length, so only the letter can be the cause of the refusal.
        QTest::newRow("Cyrillic a") << u"\u0430dmin"_s << QString() << QString() << rule;
        // 31 is one past the longest name allowed.
        QTest::newRow("31 characters") << QString(31, u'a') << QString() << QString() << rule;
        QTest::newRow("javascript link")
            << QString() << u"javascript:alert(1)"_s << QString() << link;
        QTest::newRow("file link") << QString() << u"file:///etc/passwd"_s << QString() << link;
        QTest::newRow("description of 100000")
            << QString() << QString() << QString(100000, u'و')
            << u"فشل في تحديث المساحة: الوصف طويل جدًا: الحد 5000 حرف"_s;
    }
    void badInputIsRefusedInArabic() {
        QFETCH(QString, username);
        QFETCH(QString, url);
        QFETCH(QString, description);
        QFETCH(QString, message);
        Person a(harness, u"space-bad-input"_s);
        const Space space = create(a, u"مساحة التحقق"_s);
        QVERIFY(!space.id.isEmpty());
        QString got;
        if (!username.isEmpty()) {
            auto o = await(a.api->updateSpaceUsername(space.id, username));
            got = refusal(o);
        } else if (!url.isEmpty()) {
            // The title is harmless and the id is empty, so the link is the only thing that can be
            // refused.
            auto o = await(a.api->updateSpaceWebsites(space.id, {{QString(), u"x"_s, url}}));
            got = refusal(o);
        } else {
            // The edit keeps the space's present name, which leaves the description as the only
            // possible cause of a refusal.
            SpacesApi::SpaceEdit edit;
            edit.name = space.name;
            edit.description = description;
            auto o = await(a.api->updateSpace(space.id, edit));
            got = refusal(o);
        }
        QCOMPARE(got, message);
        // The refusal must also leave nothing behind. The user name has to be an explicit JSON
        // null; a missing row would give an undefined value and fail this check.
        const QJsonObject stored = row(space.id);
        QVERIFY(stored.value(u"username"_s).isNull());
        QCOMPARE(stored.value(u"websites"_s).toArray().size(), 0);
    }

    // In SQL LIKE patterns % and _ are wildcards, and PostgREST filters give commas and brackets a
    // meaning. The searched text holds all of them and must still match letter for letter.
    void searchTakesItsTextAsText() {
        Person a(harness, u"space-search"_s);
        // A piece of the user's id in both names keeps spaces made by other users out of the
        // results.
        const QString tag = a.id().left(8);
        const Space exact = create(a, u"قراءة 100%, (حرة)_"_s + tag);
        const Space lookalike = create(a, u"قراءة 100x, حرةx "_s + tag);
        QVERIFY(!exact.id.isEmpty() && !lookalike.id.isEmpty());
        auto found = await(a.api->searchSpaces(u"100%, (حرة)_"_s + tag));
        QVERIFY(found.ok());
        QStringList ids;
        for (const Space& s : *found.value)
            ids << s.id;
        QVERIFY(ids.contains(exact.id));
        QVERIFY(!ids.contains(lookalike.id));
        // Both spaces contain the tag but were created as education, so the art category must
        // leave none.
        auto byCategory = await(a.api->searchSpaces(tag, SpaceCategory::art));
        QVERIFY(byCategory.ok() && byCategory.value->isEmpty());
    }

    void picturesAreCheckedBeforeUpload() {
        QTemporaryDir dir;
        const QString huge = dir.filePath(u"huge.png"_s);
        {
            // One bit per pixel keeps this picture at 20000 × 20000 / 8 = 50 MB in memory, against
            // 1.6 GB at 32 bits. The inner block frees it before prepare runs.
            QImage image(20000, 20000, QImage::Format_Mono);
            image.fill(0);
            QVERIFY(image.save(huge, "PNG"));
        }
        const QString broken = dir.filePath(u"broken.jpg"_s);
        {
            QFile f(broken);
            // The file closes at the end of the block, so its bytes are on disk before prepare
            // opens it.
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The first bytes are those of a JPEG and the rest is plain text, so recognising the
            // format is not enough; the picture must actually be decoded to be refused.
            f.write(QByteArray("\xFF\xD8\xFF\xE0 not really a picture"));
        }
        const QString fine = dir.filePath(u"fine.png"_s);
        QImage(800, 600, QImage::Format_RGB32).save(fine, "PNG");
        // prepare gives either a message or the encoded bytes. std::get throws when the other one
        // is held, so a wrong kind of result fails the case too.
        const auto a = halvio::SpaceImageRules::prepare(huge, 1920);
        const auto b = halvio::SpaceImageRules::prepare(broken, 1920);
        // The picture is 800 wide and the limit is 500, so the returned bytes must decode to a
        // picture scaled down to a width of 500.
        const auto c = halvio::SpaceImageRules::prepare(fine, 500);
        QCOMPARE(std::get<QString>(a), u"أبعاد الصورة كبيرة جدًا"_s);
        QCOMPARE(std::get<QString>(b), u"تعذّر قراءة الصورة: الملف تالف أو غير مدعوم"_s);
        const QImage scaled = QImage::fromData(std::get<QByteArray>(c));
        QCOMPARE(scaled.width(), 500);
    }
};

HALVIO_REGISTER_TEST(SpacesApiTest)

#include "spaces_api_test.moc"
