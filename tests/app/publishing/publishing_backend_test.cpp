// The main composer and the space posts service against the local backend, each case with
// users of its own: who may publish into a space, what a follower reads of followed spaces,
// a plain post with every attachment, a refused space post that keeps the sheet, a retry that
// finds its first post (and only while the post is the same), a failed read after publishing,
// a community post waiting for approval, and the drafts of each user.
#include "app/composer/composer_publisher.h"
#include "app/home/app_services.h"
#include "app/publishing/community_drafts_widget.h"
#include "app/publishing/new_space_post_sheet.h"
#include "app/publishing/publishing_api.h"
#include "app/publishing/publishing_context.h"
#include "app/publishing/publishing_drafts.h"
#include "app/publishing/space_drafts_widget.h"
#include "app/publishing/space_posts_service.h"
#include "app/sound/sound_service.h"
#include "platform/store/box.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/storage_client.h"
#include "platform/supabase/storage_file_api.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/spawn.h"
#include "tests/app/composer/composer_test_support.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_posts.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"
#include "tests/support/unreachable_network.h"

#include <QJsonArray>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::NewSpacePostSheet;
using halvio::PostPublishOptions;
using halvio::PublishingDrafts;
using halvio::PublishingRules;
using halvio::SpacePostsService;
using halvio::test::await;
using halvio::test::ComposerRig;
using halvio::test::SignedInClient;
using halvio::test::waitFor;
using Route = PublishingRules::Route;

namespace {

// The services of the main composer for one signed-in client.
struct SheetRig {
    // Members are built in declaration order, and spacePosts is handed rig.services.posts, so rig
    // has to stay first. services then points at the two members above it, which means a copied or
    // moved SheetRig would still point into the old object.
    ComposerRig rig;
    halvio::PublishingApi publishing;
    SpacePostsService spacePosts;
    NewSpacePostSheet::Services services;

    // The address of the user's client goes into spacePosts, so the signed-in user must outlive
    // the rig. In the tests the user is declared first and is therefore destroyed last.
    SheetRig(SignedInClient& user)
        : rig(user.client(), user.userId())
        , publishing(user.client())
        , spacePosts({&user.client(), rig.services.posts, {}, {}}) {
        // The composer's own services are copied in whole, then the two pointers to this rig's
        // members are added beside them.
        services.composer = rig.services;
        services.publishing = &publishing;
        services.spacePosts = &spacePosts;
    }
};

// A window with the main composer open in it for a target.
struct OpenSheet {
    // The sheet is found among the window's children and is owned by the window, so the raw
    // pointer below is valid no longer than the window is.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    NewSpacePostSheet* sheet = nullptr;
    QList<halvio::Post> created;

    // Two empty ids open a plain post, a space id opens a post into that space, a community id one
    // into that community; the two names are passed in each case. If no sheet turns up the pointer
    // stays null, so a test has to check it before use. The callback captures this object, which
    // must therefore stay where it was built.
    OpenSheet(const NewSpacePostSheet::Services& services, const QString& spaceId,
              const QString& communityId, int width = 500) {
        window->resize(width, 900);
        window->setLayoutDirection(Qt::RightToLeft);
        window->show();
        const halvio::PageResult shown = halvio::openNewSpacePostSheet(
            window.get(), spaceId, u"مساحة الاختبار"_s, communityId, u"مجتمع الاختبار"_s,
            [this](const halvio::Post& p) { created.append(p); }, services);
        Q_UNUSED(shown);
        // The sheet is looked for repeatedly until one is visible, because it need not be on
        // screen when the call above returns.
        waitFor([this] {
            for (NewSpacePostSheet* s : window->findChildren<NewSpacePostSheet*>())
                sheet = s;
            return sheet && sheet->isVisible();
        });
    }
    // Publishes with the options; the post's id, or empty.
    QString publish(PostPublishOptions options = {}) {
        // The spy has to be attached before the coroutine starts, since it records nothing that
        // was emitted earlier.
        QSignalSpy finished(sheet, &NewSpacePostSheet::publishFinished);
        halvio::spawn(sheet->_publishPostWithOptions(options));
        // A timeout gets a text of its own because an empty id already means that publishing was
        // refused or failed. Without the difference, a test that expects a refusal would pass on a
        // sheet that never answered.
        if (!finished.wait(60000))
            return u"(no answer)"_s;
        return finished.first().first().toString();
    }
};

} // namespace

// Qt Test runs the private slots, and a slot with a matching _data function once per row. The
// harness is shared by the whole run, while the accounts are made anew inside the slots, so counts
// filtered by user, space or post are not disturbed by other cases.
class PublishingBackendTest : public QObject {
    Q_OBJECT

    halvio::test::BackendHarness harness;

    // Reads a table through the harness instead of a signed-in client, so a check on what was
    // stored does not depend on what one of the test's users may see. The argument is the part
    // after /rest/v1/, table and filters together; an answer that is not an array comes back as an
    // empty one.
    QJsonArray adminRows(const QString& pathAndQuery) {
        return harness.adminRest("GET", u"/rest/v1/"_s + pathAndQuery).toArray();
    }
    // Inserts the space as the owner and takes its id from the returned row. A failed insert, an
    // empty answer or a missing id all end as an empty string, which is what a caller has to check
    // for.
    QString createSpace(SignedInClient& owner) {
        auto made = await(owner->from(u"spaces"_s)
                              .insert(QJsonObject{{u"owner_id"_s, owner.userId()},
                                                  {u"name"_s, u"مساحة الاختبار"_s}})
                              .select(u"id"_s)
                              .execute());
        return made.ok() ? made.value->data.toArray().first().toObject().value(u"id"_s).toString()
                         : QString();
    }
    // A role is given in two steps by two accounts: the owner inserts an invitation, then the
    // invited user accepts it with the token. False means that either step failed.
    bool grantRole(SignedInClient& owner, SignedInClient& who, const QString& space,
                   const QString& role) {
        auto invited = await(owner->from(u"space_invitations"_s)
                                 .insert(QJsonObject{{u"space_id"_s, space},
                                                     {u"inviter_id"_s, owner.userId()},
                                                     {u"invitee_id"_s, who.userId()},
                                                     {u"role"_s, role},
                                                     {u"token"_s, u"x"_s}})
                                 .select(u"token"_s)
                                 .execute());
        if (!invited.ok())
            return false;
        // The token is taken from the inserted row and not from the value sent, so the acceptance
        // uses whatever the table really holds.
        const QString token =
            invited.value->data.toArray().first().toObject().value(u"token"_s).toString();
        return await(who->rpc(u"accept_space_invitation"_s,
                              halvio::supabase::RpcArguments().add(u"p_token"_s, token))
                         .execute())
            .ok();
    }
    // The follower inserts the row as itself. No column is asked back, as the success of the
    // request is the whole answer.
    bool follow(SignedInClient& who, const QString& space) {
        return await(who->from(u"space_followers"_s)
                         .insert(
                             QJsonObject{{u"space_id"_s, space}, {u"follower_id"_s, who.userId()}})
                         .execute())
            .ok();
    }

    // A signed-in client on a network the test can cut; the network outlives it.
    std::unique_ptr<SignedInClient> onNetwork(const QString& name,
                                              halvio::test::UnreachableNetwork& network) {
        // Signs in by hand because the client needs the given network manager, with the other
        // harness options unchanged. The network has to be answering at this point. A sign-in
        // error does not stop here but travels in the returned object, so callers check ok()
        // first.
        const halvio::test::BackendHarness::User user = harness.createUser(name);
        auto options = harness.clientOptions();
        options.networkAccessManager = &network;
        auto client = harness.makeClient(options);
        const QString error = halvio::test::signInClient(*client, user);
        return std::make_unique<SignedInClient>(user, std::move(client), error);
    }

private Q_SLOTS:
    void initTestCase() {
        // The test paths and the in-memory secure store come before the first client or box is
        // made, so that nothing is read from or written to the real data of the person running the
        // tests. If the check below fails, Qt Test runs none of the test functions.
        QStandardPaths::setTestModeEnabled(true);
        halvio::SecureStore::useInMemoryBackend();
        QVERIFY2(harness.valid(), "no backend fixture");
    }

    // The owner and the posting roles publish; a follower without one is refused before
    // anything is written, with the reason the composer words as a failed publish.
    void spacePostingFollowsTheRole_data() {
        QTest::addColumn<QString>("role"); // "owner", a role, or "" for a follower
        QTest::addColumn<bool>("allowed");
        QTest::newRow("owner") << u"owner"_s << true;
        QTest::newRow("author") << u"author"_s << true;
        // The analyst is the row that separates holding a role from being allowed to post: the
        // role is granted through a real invitation and the post is still refused.
        QTest::newRow("analyst") << u"analyst"_s << false;
        QTest::newRow("follower") << QString() << false;
    }
    void spacePostingFollowsTheRole() {
        QFETCH(QString, role);
        QFETCH(bool, allowed);
        SignedInClient owner(harness, harness.createUser(u"pub-svc-owner"_s));
        SignedInClient other(harness, harness.createUser(u"pub-svc-poster"_s));
        QVERIFY2(owner.ok() && other.ok(), qPrintable(owner.error() + other.error()));
        const QString space = createSpace(owner);
        QVERIFY(!space.isEmpty());
        // Both accounts exist in every row; the reference picks which one posts. In the owner row
        // neither branch below applies, since owning the space is enough.
        SignedInClient& poster = role == u"owner" ? owner : other;
        if (role.isEmpty())
            QVERIFY(follow(other, space));
        else if (role != u"owner")
            QVERIFY(grantRole(owner, other, space, role));
        // The service keeps a pointer to posts.create, so posts is declared first and destroyed
        // after it.
        halvio::test::TestPosts posts(poster.client());
        SpacePostsService service({&poster.client(), &posts.create, {}, {}});
        SpacePostsService::NewSpacePost post;
        post.spaceId = space;
        post.content = u"منشور في المساحة #اختبار"_s;
        // The upper-case extension is deliberate input for the type check below, which expects the
        // row to be stored as an image.
        post.mediaUrls = {u"https://cdn.example/a.JPG"_s};
        post.privacy = halvio::PostPrivacy::Followers;
        post.commentPermission = u"none"_s;
        auto made = await(service.createSpacePost(post));
        QCOMPARE(made.ok(), allowed);
        if (!allowed) {
            QVERIFY2(made.otherError.startsWith(u"فشل في إنشاء المنشور: "_s),
                     qPrintable(made.otherError));
            // The failure text alone would not show that nothing was written, so the space is also
            // read and must hold no post. The early return matters too, because made.value has
            // nothing to read after a refusal.
            QVERIFY(adminRows(u"posts?select=id&space_id=eq."_s + space).isEmpty());
            QVERIFY(poster.settle());
            return;
        }
        QCOMPARE(made.value->spaceId, space);
        // The request named the space by id alone, so this name cannot be an echo of the input.
        QCOMPARE(made.value->spaceName, u"مساحة الاختبار"_s);
        QCOMPARE(made.value->authorId, poster.userId());
        QCOMPARE(made.value->mediaUrls, QStringList{u"https://cdn.example/a.JPG"_s});
        const QJsonObject row =
            adminRows(u"posts?select=type,media_url,media_urls,posts_privacy,comment_permission,"
                      "created_at&id=eq."_s +
                      made.value->id)
                .first()
                .toObject();
        // With a single picture the row has the type image and a null media_urls, although the
        // returned post lists that one address in mediaUrls. Code that reads the table directly
        // cannot rely on the list column for such a post.
        QCOMPARE(row.value(u"type"_s).toString(), u"image"_s);
        QVERIFY(row.value(u"media_urls"_s).isNull());
        // The page's choices reach a space post too.
        QCOMPARE(row.value(u"posts_privacy"_s).toString(), u"followers"_s);
        QCOMPARE(row.value(u"comment_permission"_s).toString(), u"none"_s);
        // One post, counted once, whatever the client's own call after it.
        QCOMPARE(adminRows(u"spaces?select=posts_count&id=eq."_s + space)
                     .first()
                     .toObject()
                     .value(u"posts_count"_s)
                     .toInt(),
                 1);
        QVERIFY(poster.settle());
    }

    // A follower reads the posts of followed spaces, newest first; an anonymous post names no
    // writer; a muted writer's posts are left out; nobody else gets the spaces' posts.
    void followedSpacesPosts() {
        SignedInClient owner(harness, harness.createUser(u"pub-followed-owner"_s));
        SignedInClient reader(harness, harness.createUser(u"pub-followed-reader"_s));
        SignedInClient stranger(harness, harness.createUser(u"pub-followed-stranger"_s));
        QVERIFY(owner.ok() && reader.ok() && stranger.ok());
        const QString space = createSpace(owner);
        QVERIFY(follow(reader, space));
        halvio::test::TestPosts posts(owner.client());
        SpacePostsService service({&owner.client(), &posts.create, {}, {}});
        SpacePostsService::NewSpacePost named;
        named.spaceId = space;
        named.content = u"الأول"_s;
        QVERIFY(await(service.createSpacePost(named)).ok());
        // Copying the first post leaves the text and the anonymity as the two differences, so
        // whatever differs in the reader's page comes from those.
        SpacePostsService::NewSpacePost hidden = named;
        hidden.content = u"الثاني"_s;
        hidden.isAnonymous = true;
        QVERIFY(await(service.createSpacePost(hidden)).ok());

        halvio::test::TestPosts readerPosts(reader.client());
        SpacePostsService readerService({&reader.client(), &readerPosts.create, {}, {}});
        auto page = await(readerService.getFollowedSpacesPosts(10));
        QVERIFY(page.ok());
        QCOMPARE(page.value->size(), 2);
        // The anonymous post was made second, so newest first puts it at index 0 and the named one
        // at index 1.
        QCOMPARE(page.value->at(0).content, u"الثاني"_s);
        QVERIFY(page.value->at(0).isAnonymous);
        QVERIFY2(page.value->at(0).authorId.isEmpty(), qPrintable(page.value->at(0).authorId));
        QCOMPARE(page.value->at(1).authorId, owner.userId());
        QCOMPARE(page.value->at(1).spaceName, u"مساحة الاختبار"_s);
        // In the feed form a space post goes under the name of the space, not that of the person
        // who wrote it.
        QCOMPARE(SpacePostsService::convertToFeedPost(page.value->at(1)).userName,
                 u"مساحة الاختبار"_s);
        // Both posts have the same writer, yet muting takes away just the named one, so the page
        // goes from two posts to one. If the anonymous post vanished as well, the reader could
        // tell from the mute who had written it.
        QVERIFY(await(reader->from(u"mute_users"_s)
                          .insert(QJsonObject{{u"user_id"_s, reader.userId()},
                                              {u"muted_user_id"_s, owner.userId()}})
                          .execute())
                    .ok());
        auto muted = await(readerService.getFollowedSpacesPosts(10));
        QVERIFY(muted.ok());
        QCOMPARE(muted.value->size(), 1);
        QVERIFY(muted.value->at(0).isAnonymous);

        halvio::test::TestPosts strangerPosts(stranger.client());
        SpacePostsService strangerService({&stranger.client(), &strangerPosts.create, {}, {}});
        // Following no space is an ordinary state: the call has to succeed with an empty list and
        // not report an error.
        auto none = await(strangerService.getFollowedSpacesPosts(10));
        QVERIFY(none.ok() && none.value->isEmpty());
        QVERIFY(owner.settle() && reader.settle() && stranger.settle());
    }

    // A plain post with three pictures, a voice clip, a PDF, a feeling and a mention: the
    // files under the feed's folder, the attached file as a download with its real type kept,
    // the mention row with its notification, and the draft gone with the publish.
    void plainPostCarriesEverything() {
        // The first user publishes, the third is mentioned and must be notified, and the second
        // reads the finished post as an outsider at the end.
        SignedInClient a(harness, harness.createUser(u"pub-plain-a"_s));
        SignedInClient b(harness, harness.createUser(u"pub-plain-b"_s));
        SignedInClient c(harness, harness.createUser(u"pub-plain-c"_s));
        QVERIFY(a.ok() && b.ok() && c.ok());
        // This rig is used for its files, such as pictures and the clip; the sheet itself runs on
        // the services taken from root below.
        SheetRig rig(a);
        // The composition root's composer: its mentions notify as the application's do.
        const std::shared_ptr<halvio::AppServices> root =
            halvio::AppServices::forClient(a.client());
        const NewSpacePostSheet::Services services = root->publishing().sheet;
        // The draft must be in the box before the sheet opens, because the sheet picks it up on
        // opening. The box, the user and the target here have to match those of the sheet, or the
        // text check below finds nothing.
        PublishingDrafts(*services.composer.box, a.userId(), {Route::Plain, {}})
            .save(u"مسودة قديمة"_s, {}, {});
        OpenSheet open(services, {}, {});
        QVERIFY(open.sheet);
        QCOMPARE(open.sheet->text(), u"مسودة قديمة"_s);
        const QString text = u"منشور كامل "_s + QUuid::createUuid().toString();
        open.sheet->setText(text);
        open.sheet->setMediaFiles({rig.rig.picture(u"a.png"_s, Qt::red),
                                   rig.rig.picture(u"b.jpg"_s, Qt::green),
                                   rig.rig.picture(u"c.png"_s, Qt::blue)});
        open.sheet->_keepVoiceClip(rig.rig.file(u"voice_1.m4a"_s, QByteArray(2048, 'v')), 3);
        open.sheet->_acceptPickedFile(rig.rig.file(u"خطتنا 2024.pdf"_s, "%PDF-1.4 test"));
        // The PDF goes through the same acceptance as a picked file, so this confirms it was kept
        // before the test relies on it being published.
        QVERIFY(open.sheet->_selectedFile());
        halvio::ReactionModel feeling;
        feeling.id = 7;
        feeling.category = u"feeling"_s;
        feeling.title = u"سعيد"_s;
        open.sheet->setFeeling(feeling, u"سعيد"_s);
        open.sheet->setMentionedUserIds({c.userId()});
        // The random suffix keeps the place apart from those of earlier runs, so the publish has
        // to create a new place and cannot match an old one.
        const QString place =
            u"مرسى "_s + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
        open.sheet->setSelectedLocation(
            QJsonObject{{u"name"_s, place}, {u"latitude"_s, 21.54}, {u"longitude"_s, 39.17}});

        // The sound service is one shared instance, so the spy is set up just before the publish
        // and the check below looks for the upload sound among whatever was requested.
        QSignalSpy sounds(&halvio::SoundService::instance(), &halvio::SoundService::requested);
        const QString postId = open.publish();
        QVERIFY2(!postId.isEmpty() && postId != u"(no answer)", qPrintable(postId));
        // The root's uploads sound as they finish.
        QVERIFY(std::any_of(sounds.cbegin(), sounds.cend(), [](const QList<QVariant>& args) {
            return args.first().toString() == u"sounds/upload.mp3"_s;
        }));
        const QJsonObject row =
            adminRows(u"posts?select=content,media_urls,reaction_id,location_name&id=eq."_s +
                      postId)
                .first()
                .toObject();
        QCOMPARE(row.value(u"content"_s).toString(), text);
        const QJsonArray media = row.value(u"media_urls"_s).toArray();
        // Three pictures and the voice clip make four addresses, with the clip last at index 3.
        // The PDF is not one of them; it has its own row in post_files.
        QCOMPARE(media.size(), 4);
        for (const QJsonValue& m : media)
            QVERIFY2(m.toString().contains(u"/media/posts/"_s), qPrintable(m.toString()));
        QVERIFY(media.at(3).toString().endsWith(u"_voice.m4a"_s));
        QCOMPARE(row.value(u"reaction_id"_s).toInt(), 7);
        // The place was made, linked, and reached the post and the caller's copy of it.
        QCOMPARE(row.value(u"location_name"_s).toString(), place);
        // The dialog about a missing place would show here if the post had come back without it,
        // so its absence is part of the check.
        QVERIFY(!halvio::test::findByName(open.window.get(), u"locationIssueDialog"_s));
        const QJsonArray files = adminRows(
            u"post_files?select=file_name,file_type,file_size,file_url&post_id=eq."_s + postId);
        QCOMPARE(files.size(), 1);
        const QJsonObject file = files.first().toObject();
        // The name shown to readers keeps its Arabic letters, while the storage address below does
        // not.
        QCOMPARE(file.value(u"file_name"_s).toString(), u"خطتنا 2024.pdf"_s);
        QCOMPARE(file.value(u"file_type"_s).toString(), u"application/pdf"_s);
        QVERIFY2(file.value(u"file_url"_s)
                     .toString()
                     .contains(u"posts_files/%1/%2/"_s.arg(a.userId(), postId)),
                 qPrintable(file.value(u"file_url"_s).toString()));
        // In the stored path the five Arabic letters of the name stand as five underscores, and
        // the space, the digits and the extension remain. The address may carry the space as it is
        // or as %20, so both spellings are accepted.
        QVERIFY(file.value(u"file_url"_s).toString().contains(u"_____ 2024.pdf"_s) ||
                file.value(u"file_url"_s).toString().contains(u"_____%202024.pdf"_s));
        QCOMPARE(adminRows(u"post_mentions?select=post_id&post_id=eq."_s + postId +
                           u"&mentioned_user_id=eq."_s + c.userId())
                     .size(),
                 1);
        // The notification is polled for, since it may appear after the publish has already
        // answered.
        QVERIFY(waitFor([&] {
            return !adminRows(u"notifications?select=id&receiver_id=eq."_s + c.userId() +
                              u"&type=eq.mention"_s)
                        .isEmpty();
        }));
        // Published: the draft of the target is done with, the caller has the post.
        QCOMPARE(PublishingDrafts(*services.composer.box, a.userId(), {Route::Plain, {}}).text(),
                 QString());
        QCOMPARE(open.created.size(), 1);
        QCOMPARE(open.created.first().id, postId);
        QCOMPARE(open.created.first().locationName.value_or(QString()), place);
        // Read as another user, which shows that the post reached the feed and not just the table.
        QVERIFY(halvio::test::feedPostFor(b, postId).has_value());
        QVERIFY(a.settle() && b.settle() && c.settle());
    }

    // A follower without a role is refused: the sheet stays with everything in it. The
    // author of the space publishes from the same kind of sheet, and its draft goes.
    void spaceSheetRefusalKeepsTheSheet() {
        SignedInClient owner(harness, harness.createUser(u"pub-sheet-owner"_s));
        SignedInClient author(harness, harness.createUser(u"pub-sheet-author"_s));
        SignedInClient follower(harness, harness.createUser(u"pub-sheet-follower"_s));
        QVERIFY(owner.ok() && author.ok() && follower.ok());
        const QString space = createSpace(owner);
        QVERIFY(grantRole(owner, author, space, u"author"_s));
        QVERIFY(follow(follower, space));

        SheetRig followerRig(follower);
        OpenSheet refused(followerRig.services, space, {});
        QVERIFY(refused.sheet);
        refused.sheet->setText(u"لن يُنشر"_s);
        // An empty id is the refusal itself; a sheet that never answered would give the other text
        // and fail here.
        QCOMPARE(refused.publish(), QString());
        QVERIFY(refused.sheet->isVisible());
        QVERIFY(!refused.sheet->_isPosting());
        QCOMPARE(refused.sheet->text(), u"لن يُنشر"_s);
        QVERIFY(halvio::test::findByText(refused.window.get(), u"فشل في نشر المنشور"_s));

        SheetRig authorRig(author);
        PublishingDrafts(*authorRig.services.composer.box, author.userId(), {Route::Space, space})
            .save(u"مسودة المساحة"_s, u"مساحة الاختبار"_s, {});
        OpenSheet allowed(authorRig.services, space, {});
        // No text is set on this sheet, so the restored draft is exactly what gets published.
        QCOMPARE(allowed.sheet->text(), u"مسودة المساحة"_s);
        const QString postId = allowed.publish();
        QVERIFY2(!postId.isEmpty() && postId != u"(no answer)", qPrintable(postId));
        // One row covers both halves of the test: the follower's attempt left nothing in the space
        // and the author's left one post.
        QCOMPARE(adminRows(u"posts?select=id&space_id=eq."_s + space).size(), 1);
        QCOMPARE(PublishingDrafts(*authorRig.services.composer.box, author.userId(),
                                  {Route::Space, space})
                     .text(),
                 QString());
        QVERIFY(owner.settle() && author.settle() && follower.settle());
    }

    // The answer to the insert is lost and the author tries again: the same key finds the one
    // post, and files an earlier try stored are not stored again.
    void retryFindsTheFirstPost() {
        SignedInClient a(harness, harness.createUser(u"pub-retry"_s));
        QVERIFY(a.ok());
        ComposerRig rig(a.client(), a.userId());
        const QString picture = rig.picture(u"r.png"_s, Qt::red);
        halvio::ComposerPost post;
        post.text = u"محاولة"_s;
        halvio::ComposerPost::Target target;
        // The key is made once and copied into the second try. That shared key is what lets the
        // second insert find the first post.
        target.publishKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The path contains the current time, so it is computed once and kept; a second call could
        // give another path and the comparison with the stored files would fail.
        const QString path = PublishingRules::mediaStoragePath(
            u"posts"_s, QDateTime::currentMSecsSinceEpoch(), 0, picture);
        // The last field is the address of a file that is already stored. Empty means the upload
        // is still to be done, and the second try fills it with the address the first one
        // reported.
        target.uploads = {{picture, path, u"image/png"_s, std::nullopt}};
        post.target = target;
        const halvio::ComposerPublisher::Services services{
            rig.services.posts, rig.services.media, rig.services.uploads, {}, {}};
        // Runs one publish to its end and collects what it reports: the paths it stored and the
        // address of the last stored media file. The connections and the handle to the result are
        // set up before start(), so nothing reported early is missed.
        const auto run = [&](const halvio::ComposerPost& p, QStringList* stored,
                             std::optional<QString>* address) {
            auto* job = new halvio::ComposerPublisher(services, p);
            QObject::connect(job, &halvio::ComposerPublisher::fileStored, job,
                             [stored](const QString& s) { stored->append(s); });
            QObject::connect(
                job, &halvio::ComposerPublisher::mediaStored, job,
                [address](const QString&, const QString&, const QString& a) { *address = a; });
            const halvio::OneShot<QString> done = job->done();
            job->start();
            // The handle is passed as a parameter and not captured, because a coroutine keeps its
            // parameters in its own frame, while captures belong to the lambda object, a temporary
            // that is gone once the call expression ends.
            return await([](halvio::OneShot<QString> d) -> QCoro::Task<QString> {
                co_return co_await d;
            }(done));
        };
        QStringList firstStored;
        std::optional<QString> address;
        auto first = run(post, &firstStored, &address);
        QVERIFY2(first.ok(), qPrintable(first.describe()));
        QCOMPARE(firstStored, QStringList{path});
        QVERIFY(address);
        // The second try, as the sheet sends it after a lost answer: the stored address, the key.
        halvio::ComposerPost again = post;
        again.target->uploads.first().address = address;
        QStringList secondStored;
        std::optional<QString> unused;
        auto second = run(again, &secondStored, &unused);
        QVERIFY2(second.ok(), qPrintable(second.describe()));
        // Three things together show a true retry: the same id, no file stored again, and one row
        // for this user in the table.
        QCOMPARE(*second.value, *first.value);
        QVERIFY(secondStored.isEmpty());
        QCOMPARE(adminRows(u"posts?select=id&user_id=eq."_s + a.userId()).size(), 1);
        QVERIFY(a.settle());
    }

    // The first try's insert landed but its answer was lost. Tried again as it was, the key
    // finds that post; with another text or other pictures it is another post, made anew.
    void retryKeyFollowsThePost_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("samePost");
        QTest::newRow("unchanged") << QString() << true;
        QTest::newRow("text") << u"text"_s << false;
        QTest::newRow("pictures") << u"pictures"_s << false;
    }
    void retryKeyFollowsThePost() {
        QFETCH(QString, change);
        QFETCH(bool, samePost);
        // The network is declared before the client and so destroyed after it, as the client keeps
        // using it.
        halvio::test::UnreachableNetwork network;
        const auto a = onNetwork(u"pub-rekey"_s, network);
        QVERIFY2(a->ok(), qPrintable(a->error()));
        ComposerRig files(a->client(), a->userId());
        const std::shared_ptr<halvio::AppServices> root =
            halvio::AppServices::forClient(a->client());
        OpenSheet open(root->publishing().sheet, {}, {});
        QVERIFY(open.sheet);
        open.sheet->setText(u"المحاولة الأولى"_s);
        open.sheet->setMediaFiles({files.picture(u"first.png"_s, Qt::red)});
        // The refusal is aimed at the posts path and set once the sheet is open, so the first
        // publish fails at its insert and returns an empty id.
        network.setMode(halvio::test::UnreachableNetwork::Mode::Refused, u"/rest/v1/posts"_s);
        QCOMPARE(open.publish(), QString());
        // The network must answer again before the next steps, because the insert below goes
        // through the same client.
        network.setMode(halvio::test::UnreachableNetwork::Mode::Answering);
        // The key has to survive the failed publish; it is the sheet's link to a post that may
        // exist without its knowing.
        const QString key = open.sheet->publishKey();
        QVERIFY(!key.isEmpty());
        // What the lost try's insert left behind.
        auto landed = await((*a)->from(u"posts"_s)
                                .insert(QJsonObject{{u"user_id"_s, a->userId()},
                                                    {u"content"_s, u"المحاولة الأولى"_s},
                                                    {u"publish_key"_s, key}})
                                .select(u"id"_s)
                                .execute());
        QVERIFY2(landed.ok(), qPrintable(landed.describe()));
        const QString firstId =
            landed.value->data.toArray().first().toObject().value(u"id"_s).toString();

        if (change == u"text")
            open.sheet->setText(u"نص آخر تماماً"_s);
        else if (change == u"pictures")
            open.sheet->setMediaFiles({files.picture(u"second.png"_s, Qt::blue)});
        const QString postId = open.publish();
        QVERIFY2(!postId.isEmpty() && postId != u"(no answer)", qPrintable(postId));
        // Unchanged, the second publish returns the id of the row inserted by hand and the user
        // has 1 post. With a changed text or picture the id differs and there are 2, the one
        // inserted by hand and the new one.
        QCOMPARE(postId == firstId, samePost);
        QCOMPARE(adminRows(u"posts?select=id&user_id=eq."_s + a->userId()).size(),
                 samePost ? 1 : 2);
        if (!samePost) {
            const QJsonObject row =
                adminRows(u"posts?select=content,media_urls&id=eq."_s + postId).first().toObject();
            // Just the changed part may differ: the text row keeps its one picture and the
            // pictures row keeps the first text, with the new picture replacing the old one, so
            // the list has one entry in both.
            QCOMPARE(row.value(u"content"_s).toString(),
                     change == u"text" ? u"نص آخر تماماً"_s : u"المحاولة الأولى"_s);
            QCOMPARE(row.value(u"media_urls"_s).toArray().size(), 1);
        }
        QVERIFY(a->settle());
    }

    // The post is out but the read after it fails: the author is told that read failed, not
    // only that the place did not appear.
    void failedReadAfterPublishIsTold() {
        halvio::test::UnreachableNetwork network;
        const auto a = onNetwork(u"pub-read-fails"_s, network);
        QVERIFY2(a->ok(), qPrintable(a->error()));
        const std::shared_ptr<halvio::AppServices> root =
            halvio::AppServices::forClient(a->client());
        OpenSheet open(root->publishing().sheet, {}, {});
        QVERIFY(open.sheet);
        open.sheet->setText(u"منشور بمكان"_s);
        const QString place =
            u"مكان "_s + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
        open.sheet->setSelectedLocation(
            QJsonObject{{u"name"_s, place}, {u"latitude"_s, 24.7}, {u"longitude"_s, 46.7}});
        // Refusing the feed path and not the insert is what separates a failed read from a failed
        // publish: the post goes out, then reading it back fails.
        network.setMode(halvio::test::UnreachableNetwork::Mode::Refused, u"/rest/v1/posts_feed"_s);
        // The publish is started here without the helper above, because it halts on a dialog that
        // this test has to answer. The helper would sit waiting for the end and run into its
        // timeout.
        QSignalSpy finished(open.sheet, &NewSpacePostSheet::publishFinished);
        halvio::spawn(open.sheet->_publishPostWithOptions({}));
        QVERIFY(waitFor([&] {
            return halvio::test::findByText(
                open.window.get(), u"تم نشر المنشور لكن تعذر تحميل بيانات الموقع بعد النشر."_s);
        }));
        // Restored once the message has appeared, when the read is known to have failed already.
        network.setMode(halvio::test::UnreachableNetwork::Mode::Answering);
        // Then the place check, which the failed read leaves without the place.
        QPushButton* ok = nullptr;
        QVERIFY(waitFor([&] {
            ok = qobject_cast<QPushButton*>(
                halvio::test::findByName(open.window.get(), u"locationIssueOk"_s));
            return ok != nullptr;
        }));
        ok->click();
        // The spy's wait counts signals that arrive during the wait. If the click finished the
        // publish at once, the wait returns false and the second condition accepts the signal
        // already recorded.
        QVERIFY(finished.wait(20000) || !finished.isEmpty());
        // The failed read does not turn the publish into a failure: the id is still reported.
        QVERIFY(!finished.first().first().toString().isEmpty());
        QVERIFY(a->settle());
    }

    // A member's post into a community that approves posts waits: its owner lists it, another
    // reader does not.
    void communityPostWaitsForApproval() {
        SignedInClient owner(harness, harness.createUser(u"pub-comm-owner"_s));
        SignedInClient member(harness, harness.createUser(u"pub-comm-member"_s));
        SignedInClient reader(harness, harness.createUser(u"pub-comm-reader"_s));
        QVERIFY(owner.ok() && member.ok() && reader.ok());
        const QJsonValue made = harness.adminRest("POST", u"/rest/v1/communities"_s,
                                                  QJsonObject{{u"owner_id"_s, owner.userId()},
                                                              {u"name"_s, u"مجتمع الاختبار"_s},
                                                              {u"require_approval"_s, true}});
        // The created row may come back inside an array or as a plain object, and both forms are
        // read.
        const QString cid =
            (made.isArray() ? made.toArray().first() : made).toObject().value(u"id"_s).toString();
        QVERIFY2(!cid.isEmpty(), "community not made");
        // The membership is approved from the start, so the pending status checked below belongs
        // to the post and not to the person who wrote it.
        harness.adminRest("POST", u"/rest/v1/community_members"_s,
                          QJsonObject{{u"community_id"_s, cid},
                                      {u"user_id"_s, member.userId()},
                                      {u"role"_s, u"member"_s},
                                      {u"status"_s, u"approved"_s}});
        SheetRig rig(member);
        PublishingDrafts(*rig.services.composer.box, member.userId(), {Route::Community, cid})
            .save(u"مسودة المجتمع"_s, u"مجتمع الاختبار"_s, {});
        OpenSheet open(rig.services, {}, cid);
        QCOMPARE(open.sheet->text(), u"مسودة المجتمع"_s);
        const QString postId = open.publish();
        QVERIFY2(!postId.isEmpty() && postId != u"(no answer)", qPrintable(postId));
        QCOMPARE(adminRows(u"posts?select=status&id=eq."_s + postId)
                     .first()
                     .toObject()
                     .value(u"status"_s)
                     .toString(),
                 u"pending"_s);
        // Counts what one user can read of this post through their own client. A failed request
        // gives -1, so an error cannot pass for the 0 expected of the outside reader.
        const auto seen = [&](SignedInClient& who) {
            auto rows = await(who->from(u"posts"_s).select(u"id"_s).eq(u"id"_s, postId).execute());
            return rows.ok() ? int(rows.value->data.toArray().size()) : -1;
        };
        QCOMPARE(seen(owner), 1);
        QCOMPARE(seen(reader), 0);
        QVERIFY(owner.settle() && member.settle() && reader.settle());
    }

    // Drafts belong to their user: another account on the same device never sees them; the
    // community card reopens the composer on its own target.
    void draftsCardsAreEachUsersOwn() {
        // Random ids are enough here, as the drafts live in the local box and no account on the
        // backend takes part.
        const QString space = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString community = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString a = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString b = QUuid::createUuid().toString(QUuid::WithoutBraces);
        halvio::Box& box = halvio::Box::open(u"cache"_s);
        // Ninety minutes ago lies midway between one and two hours, so the expected text of 1 hour
        // shows that the part hour is dropped, and the seconds the test itself takes cannot change
        // it.
        PublishingDrafts(box, a, {Route::Space, space})
            .save(u"مسودة أ"_s, u"مساحة أ"_s, {}, QDateTime::currentDateTime().addSecs(-90 * 60));
        halvio::TargetDraftCard::Services forA{&box, [a] { return a; }, {}, {}};
        halvio::TargetDraftCard::Services forB{&box, [b] { return b; }, {}, {}};
        // Both cards read the same box for the same space, so the user id from the services is the
        // one thing that can keep the draft from the second card.
        halvio::SpaceDraftsWidget cardA(space, u"مساحة أ"_s, {}, forA);
        halvio::SpaceDraftsWidget cardB(space, u"مساحة أ"_s, {}, forB);
        QVERIFY(cardA.draft());
        QCOMPARE(cardA.draft()->text, u"مسودة أ"_s);
        QCOMPARE(cardA._formatTimestamp(cardA.draft()->timestamp), u"منذ 1 ساعة"_s);
        QVERIFY(!cardB.draft());

        PublishingDrafts(box, a, {Route::Community, community})
            .save(u"مسودة المجتمع"_s, u"مجتمعي"_s, {});
        QString opened;
        std::function<void()> published;
        halvio::TargetDraftCard::Services opening = forA;
        // Takes the place of the composer: it notes which target was asked for and keeps the
        // callback, so the test decides when the publish is reported.
        opening.openComposer = [&](QWidget*, QString id, QString, std::function<void()> done) {
            opened = id;
            published = std::move(done);
        };
        halvio::CommunityDraftsWidget communityCard(community, u"مجتمعي"_s, {}, opening);
        QVERIFY(communityCard.draft());
        communityCard._openDraft();
        QCOMPARE(opened, community);
        // A publish from the reopened composer clears the draft; the card follows.
        PublishingDrafts(box, a, {Route::Community, community}).discard();
        published();
        QVERIFY(!communityCard.draft());
        cardA._deleteDraft();
        QVERIFY(!cardA.draft());
        // Deleting leaves the two entries in different states. The text entry, prefix, space,
        // colon and user, remains as an empty string, and a missing one would give the fallback
        // word here. The timestamp entry, whose key has _timestamp before the colon, is removed
        // altogether.
        QCOMPARE(box.get(u"draft_space_post_"_s + space + u':' + a).toString(u"gone"_s), QString());
        QVERIFY(!box.contains(u"draft_space_post_"_s + space + u"_timestamp:"_s + a));
    }
};

// The class uses Q_OBJECT inside a .cpp, so its moc output has to be included after the
// definition; without it the signals and slots machinery of the class would not link.
HALVIO_REGISTER_TEST(PublishingBackendTest)
#include "publishing_backend_test.moc"
