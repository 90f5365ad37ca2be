// The video procedures and the moments and videos reads against halvio-backend, each user a
// client of their own: a view counts once for the caller whoever it names, recommendations and
// pages hold only what the reader may read, anonymous videos travel without their author, and
// watch-later rows and savers stay the owner's.
#include "app/moments/moments_service.h"
#include "app/videos/videos_service.h"
#include "tests/backend/posts/posts_policy_harness.h"
#include "tests/support/await_outcome.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::Post;
using halvio::test::CallOutcome;
using halvio::test::PolicyUser;
using halvio::test::runCall;

// Checks what the backend lets each caller count and read, using real calls from several users'
// clients. A test creates its own users, seeds posts through the harness's admin access, then acts
// as one user through VideosService, MomentsService or a raw query and compares the answer with
// the seeded rows. The harness and the base instant are shared, and Qt Test runs initTestCase
// before the other slots, so both are ready by then. Raw queries go through runCall, while service
// coroutines go through awaitLocal because they write their results into the test's locals.
class VideosPoliciesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aViewCountsOnceForTheCallerOnly();
    void readsHoldOnlyReadableVideos_data();
    void readsHoldOnlyReadableVideos();
    void watchLaterStaysTheOwners();
    void saversAreCountedNeverListed();
    void momentsKeepOnlyPostsWithSomethingToSee();

private:
    halvio::test::PostsPolicyHarness h;
    // Returns the new row's id, or an empty string when the insert gave back no row with an id.
    QString insertPost(PolicyUser& author, QJsonObject fields);
    // An instant far in the past of this test's own, so that no other test's posts interleave.
    QDateTime m_at;
};

void VideosPoliciesTest::initTestCase() {
    // A failure here makes Qt Test skip the remaining test functions, so none of them runs on a
    // harness that did not start.
    QVERIFY2(h.start(), "no backend fixture");
    // The offset is below 200000000 seconds, a little over six years, so the instant falls between
    // January 1985 and early May 1991. It is in whole seconds, so the ISO strings made from it
    // lose nothing.
    m_at = QDateTime(QDate(1985, 1, 1), QTime(0, 0), Qt::UTC)
               .addSecs(QRandomGenerator::global()->bounded(200000000));
}

QString VideosPoliciesTest::insertPost(PolicyUser& author, QJsonObject fields) {
    // Replaces any user_id the caller put in, so the post belongs to the given author. The object
    // is taken by value, which leaves the caller's copy unchanged.
    fields.insert(u"user_id"_s, author.id);
    // The default text is filled in only when the key is absent, so a test can still supply its
    // own content.
    if (!fields.contains(u"content"_s))
        fields.insert(u"content"_s, u"فيديو للاختبار"_s);
    const QJsonObject row = h.adminInsert(u"posts"_s, fields);
    return row.value(u"id"_s).toString();
}

void VideosPoliciesTest::aViewCountsOnceForTheCallerOnly() {
    PolicyUser author = h.createUser(u"vauthor"_s);
    PolicyUser viewer = h.createUser(u"vviewer"_s);
    PolicyUser other = h.createUser(u"vother"_s);
    const QString id = insertPost(
        author, {{u"type"_s, u"video"_s}, {u"media_url"_s, u"https://cdn.example/v.mp4"_s}});
    QVERIFY(!id.isEmpty());

    halvio::VideosService service(*viewer.client, nullptr);
    bool first = false, second = false;
    // Inputs and result pointers are passed as parameters because a coroutine keeps its parameters
    // in its own frame, whereas captures would stay in the lambda object. The two calls run one
    // after the other, so the second is a true repeat of the first.
    QVERIFY(halvio::test::awaitLocal(
                [](halvio::VideosService* s, QString id, bool* a, bool* b) -> QCoro::Task<> {
                    *a = co_await s->addVideoView(id);
                    *b = co_await s->addVideoView(id);
                }(&service, id, &first, &second))
                .ok());
    QVERIFY(first);
    QVERIFY(!second);

    // Naming another user counts the caller, never the one named.
    const CallOutcome named = runCall(
        other.client->rpc(u"add_video_view"_s, {{u"p_post_id"_s, id}, {u"p_user_id"_s, viewer.id}})
            .execute());
    QVERIFY(named.ok());
    // True shows that the caller was counted: viewer already has a view, so counting the named
    // user would be a repeat and answer false, as the second call above did.
    QCOMPARE(named.data.toBool(), true);
    const CallOutcome rows =
        h.admin("GET", u"/rest/v1/post_views?select=user_id&post_id=eq."_s + id);
    QVERIFY(rows.ok());
    QStringList viewers;
    for (const QJsonValue& r : rows.data.toArray())
        viewers.append(r.toObject().value(u"user_id"_s).toString());
    viewers.sort();
    // Both lists are sorted because the query asks for no order and user ids have none the test
    // could predict.
    QStringList expected{viewer.id, other.id};
    expected.sort();
    QCOMPARE(viewers, expected);
    const CallOutcome post = h.admin("GET", u"/rest/v1/posts?select=views_count&id=eq."_s + id);
    // Three calls were made by two distinct callers, so the counter must stand at 2, in step with
    // the rows in post_views.
    QCOMPARE(post.data.toArray().first().toObject().value(u"views_count"_s).toInt(), 2);

    // Signed out: no call, no view.
    halvio::VideosService anonymous(h.anonymousClient(), nullptr);
    // Starts true so that the false checked below can only have been written by the call.
    bool counted = true;
    QVERIFY(halvio::test::awaitLocal(
                [](halvio::VideosService* s, QString id, bool* out) -> QCoro::Task<> {
                    *out = co_await s->addVideoView(id);
                }(&anonymous, id, &counted))
                .ok());
    QVERIFY(!counted);
}

void VideosPoliciesTest::readsHoldOnlyReadableVideos_data() {
    QTest::addColumn<QString>("relation");
    QTest::addColumn<bool>("visible");
    // The relation string drives the setup by its parts: a "followers" prefix restricts the post,
    // a "+follow" suffix adds the follow row, and "block" adds a block. So "followers+follow"
    // triggers the first two, and "public" triggers none.
    QTest::newRow("public video") << u"public"_s << true;
    QTest::newRow("followers-only, non-follower") << u"followers"_s << false;
    QTest::newRow("followers-only, follower") << u"followers+follow"_s << true;
    QTest::newRow("author blocked the reader") << u"block"_s << false;
}

void VideosPoliciesTest::readsHoldOnlyReadableVideos() {
    QFETCH(QString, relation);
    QFETCH(bool, visible);
    PolicyUser author = h.createUser(u"rauthor"_s);
    PolicyUser reader = h.createUser(u"rreader"_s);
    // The offset stays below 100000 seconds, which keeps these posts clear of the range the
    // moments test uses, starting at 200000.
    const QString at =
        m_at.addSecs(QRandomGenerator::global()->bounded(100000)).toString(Qt::ISODate);
    QJsonObject fields{{u"type"_s, u"image"_s},
                       {u"media_url"_s, u"https://cdn.example/clip.mp4"_s},
                       {u"created_at"_s, at}};
    if (relation.startsWith(u"followers"_s))
        fields.insert(u"posts_privacy"_s, u"followers"_s);
    // The seed carries no privacy setting in any row of the table, so the followers cases differ
    // only in the post being looked for.
    const QString seed = insertPost(author, {{u"type"_s, u"video"_s},
                                             {u"media_url"_s, u"https://cdn.example/s.mp4"_s},
                                             {u"created_at"_s, at}});
    const QString id = insertPost(author, fields);
    QVERIFY(!id.isEmpty() && !seed.isEmpty());
    if (relation.endsWith(u"+follow"_s))
        QVERIFY(!h.adminInsert(u"follows"_s,
                               {{u"follower_id"_s, reader.id}, {u"following_id"_s, author.id}})
                     .isEmpty());
    if (relation == u"block")
        QVERIFY(!h.adminInsert(u"blocks"_s,
                               {{u"blocker_id"_s, author.id}, {u"blocked_id"_s, reader.id}})
                     .isEmpty());

    // The backend's recommendations after the author's other video.
    const CallOutcome rec = runCall(
        reader.client
            ->rpc(u"recommend_videos_for_user"_s,
                  {{u"p_seed_post_id"_s, seed}, {u"p_limit"_s, 20}, {u"p_user_id"_s, author.id}})
            .execute());
    QVERIFY(rec.ok());
    bool recommended = false;
    for (const QJsonValue& e : rec.data.toObject().value(u"data"_s).toArray()) {
        // The video just watched must not be recommended after itself.
        QVERIFY(e.toObject().value(u"id"_s).toString() != seed);
        recommended = recommended || e.toObject().value(u"id"_s).toString() == id;
    }
    if (relation != u"block")
        QCOMPARE(recommended, visible);
    else
        QVERIFY(!recommended);

    // A page of the pool just after the post's time: a mis-named image that plays is a video.
    halvio::VideosService service(*reader.client, nullptr);
    QList<Post> page;
    // One second later than the post, so a post at 10:00:00 is asked for with 10:00:01 and lies
    // strictly before the bound.
    const QDateTime before = QDateTime::fromString(at, Qt::ISODate).addSecs(1);
    QVERIFY(halvio::test::awaitLocal(
                [](halvio::VideosService* s, QDateTime b, QList<Post>* out) -> QCoro::Task<> {
                    *out = co_await s->fetchAllVideos(b, 50);
                }(&service, before, &page))
                .ok());
    const auto listed =
        std::find_if(page.cbegin(), page.cend(), [&id](const Post& p) { return p.id == id; });
    QCOMPARE(listed != page.cend(), visible);
    if (listed != page.cend())
        QVERIFY(listed->type == halvio::PostType::Video);
}

void VideosPoliciesTest::watchLaterStaysTheOwners() {
    PolicyUser author = h.createUser(u"wauthor"_s);
    PolicyUser saver = h.createUser(u"wsaver"_s);
    PolicyUser stranger = h.createUser(u"wstranger"_s);
    const QString id = insertPost(
        author, {{u"type"_s, u"video"_s}, {u"media_url"_s, u"https://cdn.example/w.mp4"_s}});
    QVERIFY(runCall(saver.client->from(u"video_watch_later"_s)
                        .insert(QJsonObject{{u"user_id"_s, saver.id}, {u"post_id"_s, id}})
                        .execute())
                .ok());
    // Another user's row can be neither written nor read.
    QVERIFY(!runCall(stranger.client->from(u"video_watch_later"_s)
                         .insert(QJsonObject{{u"user_id"_s, saver.id}, {u"post_id"_s, id}})
                         .execute())
                 .ok());
    const CallOutcome others = runCall(stranger.client->from(u"video_watch_later"_s)
                                           .select(u"user_id"_s)
                                           .eq(u"post_id"_s, id)
                                           .execute());
    // Success is checked before emptiness, since a failed call could also leave no rows. The
    // saver's row exists by now, so an empty answer means it was withheld.
    QVERIFY(others.ok());
    QVERIFY(others.data.toArray().isEmpty());
    // The count says how many, never who.
    halvio::VideosService service(*stranger.client, nullptr);
    std::optional<int> count;
    QVERIFY(halvio::test::awaitLocal(
                [](halvio::VideosService* s, QString id, std::optional<int>* out) -> QCoro::Task<> {
                    *out = co_await s->watchLaterCount(id);
                }(&service, id, &count))
                .ok());
    // Comparing with an engaged optional tells a real count of 1 from no answer at all. The
    // stranger saved nothing, so the 1 is the saver's row.
    QCOMPARE(count, std::optional<int>(1));
}

// The item's saved count: how many saved the post, from a count; nobody's saved rows reach
// another user, and a post the caller may not read counts nothing.
void VideosPoliciesTest::saversAreCountedNeverListed() {
    PolicyUser author = h.createUser(u"sauthor"_s);
    PolicyUser first = h.createUser(u"ssaver1"_s);
    PolicyUser second = h.createUser(u"ssaver2"_s);
    PolicyUser stranger = h.createUser(u"sstranger"_s);
    const QString open = insertPost(
        author, {{u"type"_s, u"video"_s}, {u"media_url"_s, u"https://cdn.example/s.mp4"_s}});
    const QString closed = insertPost(author, {{u"type"_s, u"video"_s},
                                               {u"media_url"_s, u"https://cdn.example/c.mp4"_s},
                                               {u"posts_privacy"_s, u"followers"_s}});
    // Pointers let the loop use the two users themselves, as a braced list of the objects would
    // copy them.
    for (PolicyUser* saver : {&first, &second})
        QVERIFY(runCall(saver->client->from(u"saved_posts"_s)
                            .insert(QJsonObject{{u"user_id"_s, saver->id}, {u"post_id"_s, open}})
                            .execute())
                    .ok());
    h.adminInsert(u"saved_posts"_s, {{u"user_id"_s, author.id}, {u"post_id"_s, closed}});
    const CallOutcome rows = runCall(stranger.client->from(u"saved_posts"_s)
                                         .select(u"user_id"_s)
                                         .eq(u"post_id"_s, open)
                                         .execute());
    QVERIFY(rows.ok());
    QVERIFY(rows.data.toArray().isEmpty());
    halvio::VideosService service(*stranger.client, nullptr);
    std::optional<int> counted, hidden;
    QVERIFY(
        halvio::test::awaitLocal([](halvio::VideosService* s, QString a, QString b,
                                    std::optional<int>* x, std::optional<int>* y) -> QCoro::Task<> {
            *x = co_await s->savedCount(a);
            *y = co_await s->savedCount(b);
        }(&service, open, closed, &counted, &hidden))
            .ok());
    QCOMPARE(counted, std::optional<int>(2));
    // An unreadable post answers with a real zero, not with an empty optional.
    QCOMPARE(hidden, std::optional<int>(0));
    // Signed out, the procedure is refused.
    QVERIFY(
        !runCall(
             h.anonymousClient().rpc(u"post_savers_count"_s, {{u"p_post_id"_s, open}}).execute())
             .ok());
}

void VideosPoliciesTest::momentsKeepOnlyPostsWithSomethingToSee() {
    PolicyUser author = h.createUser(u"mauthor"_s);
    PolicyUser reader = h.createUser(u"mreader"_s);
    // The offset runs from 200000 to 299999 seconds, beyond the 0 to 99999 used for the
    // readable-videos posts, so the two tests' posts stay apart even though they share the same
    // base.
    const QDateTime base = m_at.addSecs(200000 + QRandomGenerator::global()->bounded(100000));
    // Counts backwards from the base: a larger number is an older post, so the five below are
    // created newest first.
    const auto at = [&base](int s) { return base.addSecs(-s).toString(Qt::ISODate); };
    // Has neither media nor a background colour, and is the one readable post here that must be
    // left out.
    const QString plain = insertPost(author, {{u"created_at"_s, at(1)}});
    const QString coloured =
        insertPost(author, {{u"created_at"_s, at(2)}, {u"bg_color"_s, u"#FF0000"_s}});
    const QString picture = insertPost(author, {{u"created_at"_s, at(3)},
                                                {u"type"_s, u"image"_s},
                                                {u"media_url"_s, u"https://cdn.example/p.jpg"_s}});
    const QString anonymous =
        insertPost(author, {{u"created_at"_s, at(4)},
                            {u"is_anonymous"_s, true},
                            {u"media_url"_s, u"https://cdn.example/a.jpg"_s}});
    // Has a picture, but the reader does not follow the author, so privacy alone keeps it off the
    // page.
    const QString hidden = insertPost(author, {{u"created_at"_s, at(5)},
                                               {u"posts_privacy"_s, u"followers"_s},
                                               {u"media_url"_s, u"https://cdn.example/f.jpg"_s}});
    QVERIFY(!plain.isEmpty() && !coloured.isEmpty() && !picture.isEmpty() && !anonymous.isEmpty() &&
            !hidden.isEmpty());

    halvio::MomentsService service(*reader.client, nullptr);
    QList<Post> page;
    QVERIFY(halvio::test::awaitLocal(
                [](halvio::MomentsService* s, QDateTime b, QList<Post>* out) -> QCoro::Task<> {
                    *out = co_await s->fetchImagePosts(10, b);
                }(&service, base, &page))
                .ok());
    QStringList ids;
    // The page may hold up to ten posts and so reach past these five into older ones. The test's
    // own lie 1 to 5 seconds before the base, so a ten-second window keeps them and drops the
    // rest.
    for (const Post& p : page)
        if (QDateTime(p.createdAt).secsTo(base) <= 10)
            ids.append(p.id);
    // Checks order as well as membership: the posts at 2, 3 and 4 seconds before the base must
    // come newest first.
    QCOMPARE(ids, (QStringList{coloured, picture, anonymous}));
    // A mismatch above would have ended the test, so the page has at least three posts and this
    // index is in range. With the newest first, the third is the anonymous one.
    const Post& anon = page.at(2);
    QVERIFY(anon.isAnonymous);
    // The row was inserted with the author's id, so an empty value means it was removed on the way
    // to the reader.
    QVERIFY(anon.userId.isEmpty());
    QVERIFY(!anon.authorName.has_value() || anon.authorName->isEmpty());
}

// Supplies a main with a QCoreApplication and no GUI, which gives the asynchronous calls an event
// loop.
QTEST_GUILESS_MAIN(VideosPoliciesTest)
#include "videos_policies_test.moc"
