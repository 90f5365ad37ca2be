/*
 * Drives the posts APIs as signed-in users against a running backend and checks what each user
 * gets to see. The fixture h is started once in initTestCase and shared by the tests. A test
 * creates its own users, inserts rows with the fixture's admin access, then wraps a user's client
 * in TestPosts and calls the APIs through it, so reading rules apply to that user and not to the
 * setup. Rows stay between steps, so the order inside a test matters, and posts are looked up by
 * id because a page can hold others.
 */
#include "tests/app/posts/posts_api_test.h"

#include "app/posts/new_post.h"
#include "app/posts/post_create_api.h"
#include "app/posts/post_lists_api.h"
#include "app/posts/post_pages_api.h"
#include "app/posts/post_reads_api.h"
#include "app/posts/post_views_api.h"
#include "app/posts/post_writes_api.h"
#include "app/posts/posts_parts.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/test_posts.h"

#include <QJsonArray>
#include <QStandardPaths>
#include <QUuid>

#include <QtTest/QTest>
#include <tuple>

using namespace Qt::StringLiterals;
using halvio::NewPost;
using halvio::Post;
using halvio::PostPrivacy;
using halvio::PostType;
using halvio::test::PolicyUser;

namespace {

// Returns a pointer into the list, or null when the id is missing. The pointer is good only while
// that list lives unchanged, so callers keep the awaited page in a variable.
const Post* findPost(const QList<Post>& posts, const QString& id) {
    for (const Post& p : posts)
        if (p.id == id)
            return &p;
    return nullptr;
}

// Inserts with admin access, so no rule for the author is tested here. The author's id replaces
// any user_id in the extra columns. A failed insert yields an empty id, which callers must check.
QString insertAs(halvio::test::PostsPolicyHarness& h, const PolicyUser& author, QJsonObject extra) {
    extra.insert(u"user_id"_s, author.id);
    // listsHangingOffAPost compares against this default text, so a change here must be made there
    // too.
    if (!extra.contains(u"content"_s))
        extra.insert(u"content"_s, u"منشور تجريبي"_s);
    return h.adminInsert(u"posts"_s, extra).value(u"id"_s).toString();
}

} // namespace

void PostsApiTest::initTestCase() {
    // Moves the standard paths to test folders before anything starts, so that a run does not
    // touch the user's own data.
    QStandardPaths::setTestModeEnabled(true);
    halvio::SecureStore::useInMemoryBackend();
    // A failure in initTestCase makes Qt Test skip the test functions, so they need not check the
    // fixture again.
    if (!h.start())
        QFAIL("no backend fixture");
}

// Sets up one post for each reason to show or hide it, then expects the same answer from both ways
// of loading a page, the view and the procedure.
void PostsApiTest::pageHoldsEachRuleForItsReader() {
    PolicyUser reader = h.createUser(u"reader"_s);
    PolicyUser author = h.createUser(u"author"_s);
    PolicyUser blocked = h.createUser(u"blocked"_s);
    PolicyUser muted = h.createUser(u"muted"_s);
    QVERIFY(!reader.id.isEmpty() && !author.id.isEmpty() && !blocked.id.isEmpty() &&
            !muted.id.isEmpty());

    const QString open = insertAs(h, author, {});
    const QString forFollowers = insertAs(h, author, {{u"posts_privacy"_s, u"followers"_s}});
    const QString anonymous =
        insertAs(h, author, {{u"is_anonymous"_s, true}, {u"anonymous_name"_s, u"زائر"_s}});
    const QString hidden = insertAs(h, author, {});
    const QString byBlocked = insertAs(h, blocked, {});
    const QString byMuted = insertAs(h, muted, {});
    // An empty id would be found in no page, so the checks for hidden posts below would pass
    // without testing anything.
    QVERIFY(!open.isEmpty() && !forFollowers.isEmpty() && !anonymous.isEmpty() &&
            !hidden.isEmpty() && !byBlocked.isEmpty() && !byMuted.isEmpty());
    // The block runs from the other user to the reader: the variable blocked names the user who
    // placed it. The reader must not see that user's post even though the reader blocked nobody.
    QVERIFY(
        !h.adminInsert(u"blocks"_s, {{u"blocker_id"_s, blocked.id}, {u"blocked_id"_s, reader.id}})
             .isEmpty());
    // Muting goes the other way from the block above; here the reader is the one who acts.
    QVERIFY(
        !h.adminInsert(u"mute_users"_s, {{u"user_id"_s, reader.id}, {u"muted_user_id"_s, muted.id}})
             .isEmpty());
    QVERIFY(!h.adminInsert(u"hidden_posts"_s, {{u"user_id"_s, reader.id}, {u"post_id"_s, hidden}})
                 .isEmpty());

    halvio::test::TestPosts api(*reader.client);
    for (const bool procedure : {false, true}) {
        HALVIO_AWAIT_OK(page, procedure ? api.pages.fetchPostsPaginatedWithFilter()
                                        : api.pages.fetchPostsPaginated());
        const QList<Post>& posts = *page.value;
        // The open post must be there, or an empty page would satisfy the checks for absent posts
        // that follow.
        QVERIFY2(findPost(posts, open), procedure ? "procedure" : "view");
        QVERIFY(!findPost(posts, forFollowers));
        QVERIFY(!findPost(posts, hidden));
        QVERIFY(!findPost(posts, byBlocked));
        QVERIFY(!findPost(posts, byMuted));
        const Post* anon = findPost(posts, anonymous);
        QVERIFY(anon);
        // The writer's id is withheld from the reader, not just the name and picture, so nothing
        // in the record leads back to the author.
        QVERIFY(anon->userId.isEmpty());
        QCOMPARE(anon->userName, u"زائر"_s);
        QVERIFY(anon->userAvatar.isEmpty());
    }
    // The reader acts on the anonymous post as on any other: a reaction, then a hide that the
    // backend keeps (there is no preference store to fall back on).
    HALVIO_AWAIT_OK(reacted, api.writes.toggleReaction(anonymous, halvio::ReactionType::Love));
    HALVIO_AWAIT_OK(saved, api.writes.setPostSaved(anonymous, true));
    HALVIO_AWAIT_OK(hid, api.views.hidePostPermanently(anonymous));
    HALVIO_AWAIT_OK(afterHide, api.pages.fetchPostsPaginated());
    // The post was on this page before the hide, so its absence now comes from the hide alone.
    QVERIFY(!findPost(*afterHide.value, anonymous));
    // Read with admin access, since the question is what the table holds and not what the reader
    // may see. Just one user reacted, so exactly one row is expected, and the later hide must not
    // have removed it.
    const QJsonValue reaction =
        h.admin("GET", u"/rest/v1/reactions?select=type&post_id=eq."_s + anonymous).data;
    QCOMPARE(reaction.toArray().size(), 1);

    // Following the author opens the followers-only post.
    QVERIFY(!h.adminInsert(u"follows"_s,
                           {{u"follower_id"_s, reader.id}, {u"following_id"_s, author.id}})
                 .isEmpty());
    HALVIO_AWAIT_OK(followed, api.pages.fetchPostsPaginated());
    // The same call left this post out in the loop above; the follow row is the one thing that
    // changed for it.
    const Post* shown = findPost(*followed.value, forFollowers);
    QVERIFY(shown);
    QCOMPARE(halvio::toString(shown->privacy), halvio::toString(PostPrivacy::Followers));
    // The author's list as another reader sees it never holds the anonymous post.
    HALVIO_AWAIT_OK(byAuthor, api.pages.fetchPostsByUser(author.id));
    // Finding the open post shows that the list was really read, which gives the missing anonymous
    // post its meaning.
    QVERIFY(findPost(*byAuthor.value, open));
    QVERIFY(!findPost(*byAuthor.value, anonymous));
}

// Follows a re-share from writing to reading with three users, so the reader is neither the author
// of the original nor the sharer.
void PostsApiTest::reshareIsWrittenAndLinkedToItsOriginal() {
    PolicyUser author = h.createUser(u"original"_s);
    PolicyUser sharer = h.createUser(u"sharer"_s);
    PolicyUser reader = h.createUser(u"sharereader"_s);
    QVERIFY(!author.id.isEmpty() && !sharer.id.isEmpty() && !reader.id.isEmpty());
    const QString original = insertAs(
        h, author, {{u"content"_s, u"الأصل"_s}, {u"media_url"_s, u"https://cdn.example/a.jpg"_s}});
    QVERIFY(!original.isEmpty());

    halvio::test::TestPosts sharing(*sharer.client);
    // Goes through the sharer's own client instead of insertAs, so the create call and the
    // backend's rules for writers are both tested.
    HALVIO_AWAIT_OK(created, sharing.create.createPostAndReturnId(NewPost{
                                 .content = u"انظروا"_s,
                                 .type = PostType::Shared,
                                 .sharedPostId = original,
                             }));
    const QString reshare = *created.value;
    QVERIFY(!reshare.isEmpty());

    halvio::test::TestPosts api(*reader.client);
    HALVIO_AWAIT_OK(page, api.pages.fetchPostsPaginated());
    const Post* p = findPost(*page.value, reshare);
    QVERIFY(p);
    QCOMPARE(halvio::toString(p->type), halvio::toString(PostType::Shared));
    // The page delivers the original as a nested record with its own text, author and media, so no
    // second read is needed to show it.
    QVERIFY(p->originalPost);
    QCOMPARE(p->originalPost->id, original);
    QCOMPARE(p->originalPost->content, u"الأصل"_s);
    QCOMPARE(p->originalPost->userId, author.id);
    QCOMPARE(p->originalPost->mediaUrl.value_or(QString()), u"https://cdn.example/a.jpg"_s);
    // Only re-shares carry an original.
    for (const Post& other : *page.value)
        QVERIFY(!other.originalPost || other.type == PostType::Shared);
    // The procedure's page keeps the kind; it links no originals.
    HALVIO_AWAIT_OK(filtered, api.pages.fetchPostsPaginatedWithFilter());
    const Post* f = findPost(*filtered.value, reshare);
    QVERIFY(f);
    QCOMPARE(halvio::toString(f->type), halvio::toString(PostType::Shared));

    HALVIO_AWAIT_OK(mine, api.pages.fetchPostsByUser(sharer.id));
    const Post* listed = findPost(*mine.value, reshare);
    QVERIFY(listed && listed->originalPost);
    QCOMPARE(listed->originalPost->id, original);
    // The original counts the re-share.
    HALVIO_AWAIT_OK(read, api.reads.fetchPostById(original));
    // Two layers: the await succeeded, and inside it is an optional that is empty when there is no
    // such post.
    QVERIFY(read.value->has_value());
    // The original was made in this test and shared once, so the count must be exactly 1.
    QCOMPARE((*read.value)->sharesCount, 1);
}

void PostsApiTest::reshareNeedsAnOriginalTheWriterMayRead_data() {
    QTest::addColumn<QString>("original"); // what the re-share points at
    QTest::addColumn<bool>("written");
    QTest::newRow("public post") << u"public"_s << true;
    // A writer may read their own restricted post, so sharing it is allowed, while the same
    // privacy on another user's post refuses the share.
    QTest::newRow("own followers-only post") << u"own-followers"_s << true;
    QTest::newRow("followers-only post of another") << u"followers"_s << false;
    QTest::newRow("post of a user who blocked the writer") << u"blocker"_s << false;
    QTest::newRow("no such post") << u"missing"_s << false;
}

void PostsApiTest::reshareNeedsAnOriginalTheWriterMayRead() {
    QFETCH(QString, original);
    QFETCH(bool, written);
    PolicyUser author = h.createUser(u"shareauthor"_s);
    PolicyUser sharer = h.createUser(u"sharewriter"_s);
    QVERIFY(!author.id.isEmpty() && !sharer.id.isEmpty());
    QString target;
    // Turns the word from the row into a real post. The last branch takes any word not matched
    // before it and uses a random id that belongs to no post.
    if (original == u"public")
        target = insertAs(h, author, {});
    else if (original == u"own-followers")
        target = insertAs(h, sharer, {{u"posts_privacy"_s, u"followers"_s}});
    else if (original == u"followers")
        target = insertAs(h, author, {{u"posts_privacy"_s, u"followers"_s}});
    else if (original == u"blocker") {
        // The post itself is public; the author's block against the sharer is what must stop the
        // share.
        target = insertAs(h, author, {});
        QVERIFY(!h.adminInsert(u"blocks"_s,
                               {{u"blocker_id"_s, author.id}, {u"blocked_id"_s, sharer.id}})
                     .isEmpty());
    } else
        target = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QVERIFY(!target.isEmpty());

    halvio::test::TestPosts api(*sharer.client);
    // Uses the plain await because a refusal is an expected outcome here, where HALVIO_AWAIT_OK is
    // for calls that must succeed.
    const auto outcome = halvio::test::await(api.create.createPostAndReturnId(
        NewPost{.content = u"مشاركة"_s, .type = PostType::Shared, .sharedPostId = target}));
    // A call that never finished is not ok either, so without this check a hang would pass as a
    // refusal.
    QVERIFY(!outcome.timedOut());
    QCOMPARE(outcome.ok(), written);
}

void PostsApiTest::createdPostCarriesItsMentionsAndMedia() {
    PolicyUser writer = h.createUser(u"mentioner"_s);
    PolicyUser friendUser = h.createUser(u"mentioned"_s);
    QVERIFY(!writer.id.isEmpty() && !friendUser.id.isEmpty());
    // Twelve hex digits of a random id keep the name unique between runs. The name has to be known
    // exactly because the post's text mentions it.
    const QString userName = u"m_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QVERIFY(h.admin("PATCH", u"/rest/v1/profiles?id=eq."_s + friendUser.id,
                    QJsonObject{{u"username"_s, userName}})
                .ok());

    halvio::test::TestPosts api(*writer.client);
    QStringList announced;
    // The notifier can also hold no post, so empty values are passed over and only ids are
    // collected.
    api.create.lastCreatedPostNotifier.listen(qApp, [&](const std::optional<Post>& p) {
        if (p)
            announced.append(p->id);
    });
    const QStringList media{u"https://cdn.example/1.jpg"_s, u"https://cdn.example/2.jpg"_s};
    // The same user named twice is one notification and two mention rows.
    QStringList notified;
    // Replaces the sending step with one that records the user, so the test sees who would be
    // notified and nothing is sent.
    api.create.followUps.sendMentionNotification = [&](QString user, QString,
                                                       QString) -> QCoro::Task<> {
        notified.append(user);
        co_return;
    };
    // One arg call fills both places marked %1. The third mention, @1bad, and the hashtag are
    // there to show that they notify nobody.
    const QString text = u"مرحبا @%1 و @%1 و @1bad #وسم"_s.arg(userName);
    HALVIO_AWAIT_OK(created, api.create.createPost(text, PostType::Image, std::nullopt, media));
    // Compared at once, without waiting, so the notifications must have been handed over by the
    // time createPost completes.
    QCOMPARE(notified, QStringList{friendUser.id});

    HALVIO_AWAIT_OK(page, api.pages.fetchPostsByUser(writer.id));
    // The writer is new, so the list holds this post and nothing else, and its id need not be
    // known beforehand.
    QCOMPARE(page.value->size(), 1);
    const Post& post = page.value->first();
    QCOMPARE(post.content, text);
    QCOMPARE(halvio::toString(post.type), halvio::toString(PostType::Image));
    QCOMPARE(post.mediaUrls.value_or(QStringList()), media);
    // Waits for the value, because the announcement may arrive through the event loop after
    // createPost has returned. The test needs the id from the page first, as createPost is not
    // asked for one here.
    QTRY_COMPARE(announced, QStringList{post.id});
    QCOMPARE(api.create.postsRefreshNotifier.value(), 1);

    HALVIO_AWAIT_OK(mentioned, api.lists.fetchPostMentions(post.id));
    // The user is named twice in the text, yet the list has one entry.
    QCOMPARE(mentioned.value->size(), 1);
}

// Covers posts that belong to a community or a space: how they are picked for the feed, which name
// they show, and that the page does not repeat them.
void PostsApiTest::placePostsJoinThePage() {
    PolicyUser reader = h.createUser(u"member"_s);
    PolicyUser writer = h.createUser(u"placewriter"_s);
    PolicyUser blocked = h.createUser(u"placeblocked"_s);
    QVERIFY(!reader.id.isEmpty() && !writer.id.isEmpty() && !blocked.id.isEmpty());
    QVERIFY(h.admin("PATCH", u"/rest/v1/profiles?id=eq."_s + writer.id,
                    QJsonObject{{u"name"_s, u"كاتب المجتمع"_s}})
                .ok());
    const QString community =
        h.adminInsert(u"communities"_s, {{u"name"_s, u"مجتمع القراءة"_s},
                                         {u"avatar_url"_s, u"https://cdn.example/c.png"_s}})
            .value(u"id"_s)
            .toString();
    const QString space =
        h.adminInsert(u"spaces"_s, {{u"name"_s, u"مساحة الفن"_s},
                                    {u"avatar_url"_s, u"https://cdn.example/s.png"_s},
                                    {u"post_permission"_s, u"members"_s}})
            .value(u"id"_s)
            .toString();
    QVERIFY(!community.isEmpty() && !space.isEmpty());
    for (const auto& [table, column, place] :
         {std::tuple{u"community_members"_s, u"community_id"_s, community},
          std::tuple{u"space_followers"_s, u"space_id"_s, space}}) {
        // The two membership tables name the user's column differently, so the column is chosen by
        // table.
        const QString who = table == u"space_followers" ? u"follower_id"_s : u"user_id"_s;
        // The blocked user joins too, so that their post is left out because of the block list and
        // not for lack of membership.
        for (const QString& user : {reader.id, writer.id, blocked.id})
            QVERIFY(!h.adminInsert(table, {{column, place}, {who, user}}).isEmpty());
    }
    // Seven community posts a minute apart, the newest by a blocked writer.
    const QDateTime base = QDateTime::currentDateTimeUtc().addSecs(-3600);
    QStringList communityPosts;
    // Times rise with the index, so index 6 is the newest. They start an hour back, which puts the
    // last at 54 minutes ago and none in the future.
    for (int i = 0; i < 7; ++i)
        communityPosts.append(
            insertAs(h, i == 6 ? blocked : writer,
                     {{u"community_id"_s, community},
                      {u"content"_s, u"في المجتمع %1"_s.arg(i)},
                      {u"created_at"_s, base.addSecs(60 * i).toString(Qt::ISODateWithMs)}}));
    const QString spacePost = insertAs(h, writer, {{u"space_id"_s, space}});
    // insertAs reports failure as an empty id, and contains finds one anywhere in the list.
    QVERIFY(!communityPosts.contains(QString()) && !spacePost.isEmpty());

    halvio::test::TestPosts api(*reader.client);
    // Without a reader there are no memberships to go by, and the answer is an empty list rather
    // than an error.
    HALVIO_AWAIT_OK(none, api.pages.fetchCommunityAndSpacePostsForFeed(std::nullopt, {}));
    QVERIFY(none.value->isEmpty());
    // The caller supplies the blocked ids, and they are applied after the limit: indexes 6 to 2
    // are taken, 6 is dropped, and 5, 4, 3 and 2 remain. The space's post follows as a separate
    // group.
    HALVIO_AWAIT_OK(places, api.pages.fetchCommunityAndSpacePostsForFeed(reader.id, {blocked.id}));
    QStringList ids;
    for (const Post& p : *places.value)
        ids.append(p.id);
    // The five newest of the community, the blocked writer's left out without a sixth.
    QCOMPARE(ids, (QStringList{communityPosts[5], communityPosts[4], communityPosts[3],
                               communityPosts[2], spacePost}));
    // first and last rely on the order checked just above: community posts come first, the space's
    // post at the end.
    const Post& inCommunity = places.value->first();
    QVERIFY(inCommunity.isCommunityPost && !inCommunity.isSpacePost);
    QCOMPARE(inCommunity.communityId.value_or(QString()), community);
    QCOMPARE(inCommunity.communityName.value_or(QString()), u"مجتمع القراءة"_s);
    // A community post keeps its writer's name in userName and has the community beside it. For a
    // space's post, below, the space takes that place and the writer moves to authorName.
    QCOMPARE(inCommunity.userName, u"كاتب المجتمع"_s);
    const Post& inSpace = places.value->last();
    QVERIFY(inSpace.isSpacePost);
    QCOMPARE(inSpace.spaceName.value_or(QString()), u"مساحة الفن"_s);
    QCOMPARE(inSpace.spaceAvatar.value_or(QString()), u"https://cdn.example/s.png"_s);

    // The page names the writer of a place's post beside the place.
    HALVIO_AWAIT_OK(page, api.pages.fetchPostsPaginated());
    const Post* listed = findPost(*page.value, spacePost);
    QVERIFY(listed);
    QCOMPARE(listed->userName, u"مساحة الفن"_s);
    QCOMPARE(listed->authorName.value_or(QString()), u"كاتب المجتمع"_s);
    QCOMPARE(listed->postSourceType.value_or(QString()), u"space_post"_s);
    // The post could reach the page both as an ordinary row and as a place's post. findPost stops
    // at the first match and would miss a second copy, so the matches are counted.
    int times = 0;
    for (const Post& p : *page.value)
        times += p.id == spacePost ? 1 : 0;
    QCOMPARE(times, 1);
}

// Covers reads of one post by id, the posts behind a profile's picture and cover, and the filling
// in of counts on posts that are already loaded.
void PostsApiTest::singlePostAndPicturePosts() {
    PolicyUser author = h.createUser(u"pictures"_s);
    PolicyUser reader = h.createUser(u"picturereader"_s);
    QVERIFY(!author.id.isEmpty() && !reader.id.isEmpty());
    // The author's id makes the address unique, so no other post can match this picture.
    const QString avatar = u"https://cdn.example/avatar-"_s + author.id + u".jpg"_s;
    QVERIFY(h.admin("PATCH", u"/rest/v1/profiles?id=eq."_s + author.id,
                    QJsonObject{{u"avatar_url"_s, avatar}})
                .ok());
    // The single address and the second list entry are blanks, not empty texts, so the reader has
    // to trim before judging them.
    const QString image =
        insertAs(h, author,
                 {{u"type"_s, u"image"_s},
                  {u"media_url"_s, u" "_s},
                  {u"media_urls"_s, QJsonArray{u"https://cdn.example/1.jpg"_s, u" "_s}}});
    const QString avatarPost =
        insertAs(h, author, {{u"type"_s, u"text"_s}, {u"media_url"_s, avatar}});
    const QString shared =
        insertAs(h, author, {{u"type"_s, u"shared"_s}, {u"shared_post_id"_s, image}});
    QVERIFY(!image.isEmpty() && !avatarPost.isEmpty() && !shared.isEmpty());
    QVERIFY(!h.adminInsert(
                  u"reactions"_s,
                  {{u"post_id"_s, avatarPost}, {u"user_id"_s, reader.id}, {u"type"_s, u"love"_s}})
                 .isEmpty());

    halvio::test::TestPosts api(*reader.client);
    HALVIO_AWAIT_OK(one, api.reads.getPostById(image));
    QVERIFY(one.value->has_value());
    const Post& p = **one.value;
    QCOMPARE(halvio::toString(p.type), halvio::toString(PostType::Image));
    QCOMPARE(p.mediaUrls.value_or(QStringList()), QStringList{u"https://cdn.example/1.jpg"_s});
    // The blank address counts as missing and is filled from the first usable entry of the list.
    QCOMPARE(p.mediaUrl.value_or(QString()), u"https://cdn.example/1.jpg"_s);
    HALVIO_AWAIT_OK(kept, api.reads.getPostById(shared));
    QVERIFY(kept.value->has_value());
    QCOMPARE(halvio::toString((*kept.value)->type), halvio::toString(PostType::Shared));
    HALVIO_AWAIT_OK(missing,
                    api.reads.getPostById(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    // An unknown id is a successful read with no post in it; only the inner optional tells the two
    // cases apart.
    QVERIFY(!missing.value->has_value());

    HALVIO_AWAIT_OK(found, api.reads.fetchAvatarPost(author.id));
    QVERIFY(found.value->has_value());
    // Nothing marks this post as the avatar's except that its address equals the one in the
    // profile.
    QCOMPARE((*found.value)->id, avatarPost);
    // The table says text, but a post found as the profile's picture is presented as an image.
    QCOMPARE(halvio::toString((*found.value)->type), halvio::toString(PostType::Image));
    QCOMPARE((*found.value)->reactionCounts.value(halvio::ReactionType::Love), 1);
    QCOMPARE(halvio::toString((*found.value)->currentUserReaction),
             halvio::toString(halvio::ReactionType::Love));
    HALVIO_AWAIT_OK(noCover, api.reads.fetchCoverPost(author.id));
    // The profile was given no cover, so the read succeeds and holds nothing.
    QVERIFY(!noCover.value->has_value());

    // Counts, saves and the reader's reaction put onto posts read elsewhere.
    QVERIFY(!h.adminInsert(u"saved_posts"_s, {{u"post_id"_s, image}, {u"user_id"_s, reader.id}})
                 .isEmpty());
    // Results come back in the order of the input: index 0 is the picture post, which the reader
    // has saved, and index 1 the avatar post, which has the reaction.
    HALVIO_AWAIT_OK(stats, api.reads.addReactionsAndStats({p, **found.value}));
    QCOMPARE(stats.value->size(), 2);
    QVERIFY(stats.value->at(0).isSaved);
    QVERIFY(!stats.value->at(1).isSaved);
    // likesCount does not include other kinds of reaction: one love leaves it at 0 and shows in
    // reactionCounts instead.
    QCOMPARE(stats.value->at(1).likesCount, 0);
    QCOMPARE(stats.value->at(1).reactionCounts.value(halvio::ReactionType::Love), 1);
}

// The post a card reads again after a reaction or a comment keeps its place, link, original,
// warnings and publisher, so the card shows the same forms as before.
void PostsApiTest::fullReadKeepsWhatTheCardShows() {
    PolicyUser author = h.createUser(u"fullread"_s);
    PolicyUser reader = h.createUser(u"fullreader"_s);
    QVERIFY(!author.id.isEmpty() && !reader.id.isEmpty());
    // The name and the gold badge live in the profile and not in the post's row, so the read has
    // to join them in.
    QVERIFY(h.admin("PATCH", u"/rest/v1/profiles?id=eq."_s + author.id,
                    QJsonObject{{u"name"_s, u"كاتبة كاملة"_s}, {u"is_gold_verified"_s, true}})
                .ok());
    const QJsonObject meta{{u"title"_s, u"مقال مهم"_s},
                           {u"label"_s, u"اقرأ هنا"_s},
                           {u"image"_s, u"https://cdn.example/l.jpg"_s}};
    // One row with the link, place, warning, slider and feeling columns filled, so that a column
    // the full read leaves out fails a check below.
    const QString original =
        insertAs(h, author,
                 {{u"content"_s, u"الأصل الكامل"_s},
                  {u"type"_s, u"link"_s},
                  {u"link_url"_s, u"https://news.example/a"_s},
                  {u"link_meta"_s, meta},
                  {u"location_id"_s, u"loc-riyadh"_s},
                  {u"location_name"_s, u"الرياض"_s},
                  {u"location_latitude"_s, 24.7136},
                  {u"location_longitude"_s, 46.6753},
                  {u"is_sensitive"_s, true},
                  {u"sensitivity_title"_s, u"تنبيه"_s},
                  {u"slider_images"_s, QJsonArray{u"https://cdn.example/s1.jpg"_s}},
                  {u"is_slider"_s, true},
                  {u"reaction_id"_s, 12},
                  {u"reaction_text"_s, u"سعيد"_s},
                  {u"posts_privacy"_s, u"everyone"_s}});
    const QString reshare = insertAs(
        h, author,
        {{u"type"_s, u"shared"_s}, {u"shared_post_id"_s, original}, {u"content"_s, u"شاركته"_s}});
    const QString space =
        h.adminInsert(u"spaces"_s, {{u"name"_s, u"مساحة القراءة الكاملة"_s},
                                    {u"avatar_url"_s, u"https://cdn.example/sp.png"_s}})
            .value(u"id"_s)
            .toString();
    QVERIFY(!original.isEmpty() && !reshare.isEmpty() && !space.isEmpty());
    // Both the reader and the author follow the space before the post is written and read there.
    for (const QString& user : {reader.id, author.id})
        QVERIFY(
            !h.adminInsert(u"space_followers"_s, {{u"space_id"_s, space}, {u"follower_id"_s, user}})
                 .isEmpty());
    const QString spacePost = insertAs(h, author, {{u"space_id"_s, space}});
    QVERIFY(!spacePost.isEmpty());

    halvio::test::TestPosts api(*reader.client);
    HALVIO_AWAIT_OK(full, api.reads.getPostByIdWithReactions(original));
    QVERIFY(full.value->has_value());
    const Post& p = **full.value;
    QCOMPARE(p.linkUrl.value_or(QString()), u"https://news.example/a"_s);
    QVERIFY(p.linkMeta);
    QCOMPARE(p.linkMeta->value(u"label"_s).toString(), u"اقرأ هنا"_s);
    QCOMPARE(p.locationId.value_or(QString()), u"loc-riyadh"_s);
    QCOMPARE(p.locationName.value_or(QString()), u"الرياض"_s);
    // The presence check comes first, since reading an empty optional is undefined. Coordinates
    // are compared with tolerance because they pass through the database and JSON; qFuzzyCompare
    // is relative and would not suit an expected value of 0.
    QVERIFY(p.locationLatitude && qFuzzyCompare(*p.locationLatitude, 24.7136));
    QVERIFY(p.locationLongitude && qFuzzyCompare(*p.locationLongitude, 46.6753));
    QVERIFY(p.isSensitive);
    QCOMPARE(p.sensitivityTitle.value_or(QString()), u"تنبيه"_s);
    QVERIFY(p.isSlider);
    QCOMPARE(p.sliderImages.value_or(QStringList()), QStringList{u"https://cdn.example/s1.jpg"_s});
    QCOMPARE(p.reactionText.value_or(QString()), u"سعيد"_s);
    QVERIFY(p.isGoldVerified);
    QCOMPARE(p.userName, u"كاتبة كاملة"_s);

    HALVIO_AWAIT_OK(shared, api.reads.getPostByIdWithReactions(reshare));
    QVERIFY(shared.value->has_value());
    const Post& s = **shared.value;
    QCOMPARE(halvio::toString(s.type), halvio::toString(PostType::Shared));
    // The full read must nest the original just as the page does, or a re-share's card would lose
    // its content on refresh.
    QVERIFY(s.originalPost);
    QCOMPARE(s.originalPost->id, original);
    QCOMPARE(s.originalPost->content, u"الأصل الكامل"_s);
    QCOMPARE(s.originalPost->linkUrl.value_or(QString()), u"https://news.example/a"_s);

    HALVIO_AWAIT_OK(inSpace, api.reads.getPostByIdWithReactions(spacePost));
    QVERIFY(inSpace.value->has_value());
    const Post& sp = **inSpace.value;
    QVERIFY(sp.isSpacePost);
    QCOMPARE(sp.postSourceType.value_or(QString()), u"space_post"_s);
    QCOMPARE(sp.spaceName.value_or(QString()), u"مساحة القراءة الكاملة"_s);
    QCOMPARE(sp.spaceAvatar.value_or(QString()), u"https://cdn.example/sp.png"_s);
    // The space's name fills the post's public face, so the writer has to come along separately.
    QCOMPARE(sp.authorName.value_or(QString()), u"كاتبة كاملة"_s);
}

void PostsApiTest::listsHangingOffAPost() {
    PolicyUser author = h.createUser(u"lists"_s);
    PolicyUser first = h.createUser(u"firstreactor"_s);
    PolicyUser second = h.createUser(u"secondreactor"_s);
    QVERIFY(!author.id.isEmpty() && !first.id.isEmpty() && !second.id.isEmpty());
    const QString handle = u"r_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
    // The name given here is the same word that fromMap uses for a user without a name. The
    // reaction list must see through it and show the handle instead, as checked further down.
    QVERIFY(h.admin("PATCH", u"/rest/v1/profiles?id=eq."_s + first.id,
                    QJsonObject{{u"name"_s, u"مستخدم"_s}, {u"username"_s, handle}})
                .ok());
    const QString post = insertAs(h, author, {});
    QVERIFY(!post.isEmpty());
    // Fixed times in the past decide the order: the love comes at t and the like ten seconds
    // later, so the like is the newest.
    const QDateTime t = QDateTime::currentDateTimeUtc().addSecs(-100);
    QVERIFY(!h.adminInsert(u"reactions"_s, {{u"post_id"_s, post},
                                            {u"user_id"_s, first.id},
                                            {u"type"_s, u"love"_s},
                                            {u"created_at"_s, t.toString(Qt::ISODateWithMs)}})
                 .isEmpty());
    QVERIFY(!h.adminInsert(u"reactions"_s,
                           {{u"post_id"_s, post},
                            {u"user_id"_s, second.id},
                            {u"type"_s, u"like"_s},
                            {u"created_at"_s, t.addSecs(10).toString(Qt::ISODateWithMs)}})
                 .isEmpty());
    // The files are one second apart and numbered in order of time, so file 0 is the oldest.
    for (int i = 0; i < 2; ++i)
        QVERIFY(!h.adminInsert(u"post_files"_s,
                               {{u"post_id"_s, post},
                                {u"user_id"_s, author.id},
                                {u"file_name"_s, u"ملف %1.pdf"_s.arg(i)},
                                {u"file_url"_s, u"https://cdn.example/f%1.pdf"_s.arg(i)},
                                {u"created_at"_s, t.addSecs(i).toString(Qt::ISODateWithMs)}})
                     .isEmpty());

    halvio::test::TestPosts api(*author.client);
    HALVIO_AWAIT_OK(details, api.lists.getPostReactionDetails(post));
    QCOMPARE(details.value->size(), 2);
    // Kinds in the order they first occur, newest reaction first.
    QCOMPARE(halvio::toString(details.value->at(0).first),
             halvio::toString(halvio::ReactionType::Like));
    // Each entry pairs a kind with the users who chose it. The second user reacted last, which
    // puts the like at index 0.
    QCOMPARE(details.value->at(0).second.first().id, second.id);
    QCOMPARE(details.value->at(1).second.first().id, first.id);
    QCOMPARE(details.value->at(1).second.first().name, handle);

    HALVIO_AWAIT_OK(files, api.lists.fetchPostFiles(post));
    QCOMPARE(files.value->size(), 2);
    // Files are listed oldest first, the reverse of the reactions.
    QCOMPARE(files.value->first().fileName, u"ملف 0.pdf"_s);

    // Switches to another user's client, because hidden posts belong to the one who hid them and
    // not to the author.
    halvio::test::TestPosts reader(*first.client);
    QVERIFY(!h.adminInsert(u"hidden_posts"_s, {{u"user_id"_s, first.id}, {u"post_id"_s, post}})
                 .isEmpty());
    HALVIO_AWAIT_OK(hidden, reader.lists.getUserHiddenPosts());
    QCOMPARE(hidden.value->size(), 1);
    QCOMPARE(hidden.value->first().postId, post);
    // The hidden entry brings the post's text with it; this is the default that insertAs writes.
    QCOMPARE(hidden.value->first().content, u"منشور تجريبي"_s);
    HALVIO_AWAIT_OK(unhidden, reader.views.unhidePostPermanently(post));
    HALVIO_AWAIT_OK(none, reader.lists.getUserHiddenPosts());
    // The same list was of size 1 before the unhide, so it is the unhide that empties it.
    QVERIFY(none.value->isEmpty());
    halvio::test::TestPosts signedOut(h.anonymousClient());
    // Without a signed-in user the call must fail. An empty list would look the same as having
    // hidden nothing.
    QVERIFY(!halvio::test::await(signedOut.lists.getUserHiddenPosts()).ok());
}
