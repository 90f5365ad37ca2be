// The instant feed: how the controller lays pages into its slots (scripted pages, no delay),
// the per-user cache, and FeedService paging through posts that share one creation time.
#include "app/feed/feed_cache.h"
#include "app/feed/feed_controller.h"
#include "app/feed/feed_service.h"
#include "platform/store/box.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "tests/backend/posts/posts_policy_harness.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QUuid>
#include <QtTest/QTest>

#include <deque>

using namespace Qt::StringLiterals;
using halvio::FeedController;
using halvio::FeedCursor;
using halvio::FeedPageResult;
using halvio::FeedSlot;
using halvio::Post;

namespace {

Post makePost(const QString& id, const QString& user = u"u1"_s) {
    return Post::fromMap(
        {{u"id"_s, id}, {u"user_id"_s, user}, {u"created_at"_s, u"2026-05-01T10:00:00Z"_s}});
}

// A service that answers from a script of pages and records the cursors it was asked for.
class ScriptedFeedService : public halvio::FeedService {
public:
    explicit ScriptedFeedService(halvio::supabase::SupabaseClient& c)
        : FeedService(c) {}
    std::deque<QList<Post>> pages;
    bool failNext = false;
    QList<std::optional<FeedCursor>> asked;

    QCoro::Task<FeedPageResult> fetchPage(std::optional<FeedCursor> before, int) override {
        asked.append(before);
        // Answer later, as the network does, so that calls can overlap.
        co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        failIfAsked();
        co_return nextPage(before);
    }

    // One request for several pages, as the backend answers it.
    QCoro::Task<QList<FeedPageResult>> fetchPages(std::optional<FeedCursor> before, int pageSize,
                                                  int count) override {
        asked.append(before);
        co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        failIfAsked();
        QList<FeedPageResult> out;
        for (int i = 0; i < count; ++i) {
            out.append(nextPage(before));
            before = out.last().nextCursor;
            if (out.last().rowsRead < pageSize)
                break;
        }
        co_return out;
    }

private:
    void failIfAsked() {
        if (failNext) {
            failNext = false;
            throw std::runtime_error("page failed");
        }
    }
    FeedPageResult nextPage(const std::optional<FeedCursor>& before) {
        FeedPageResult r;
        r.nextCursor = before;
        if (!pages.empty()) {
            r.posts = pages.front();
            pages.pop_front();
        }
        r.rowsRead = int(r.posts.size());
        if (!r.posts.isEmpty())
            r.nextCursor = FeedCursor{u"2026-05-01T10:00:00Z"_s, r.posts.last().id};
        return r;
    }
};

QList<Post> postsNamed(const QString& prefix, int count) {
    QList<Post> out;
    for (int i = 0; i < count; ++i)
        out.append(makePost(prefix + QString::number(i)));
    return out;
}

// "P0 P1 _ _" : post ids, "_" for a skeleton.
QString shape(const QList<FeedSlot>& slots) {
    QStringList parts;
    for (const FeedSlot& s : slots)
        parts.append(s.post ? s.post->id : u"_"_s);
    return parts.join(u' ');
}

bool await(QCoro::Task<> task, QString* error = nullptr) {
    bool done = false;
    bool failed = false;
    auto wrap = [](QCoro::Task<> t, bool* d, bool* f, QString* e) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (const std::exception& ex) {
            *f = true;
            if (e)
                *e = QString::fromUtf8(ex.what());
        }
        *d = true;
    };
    QCoro::connect(wrap(std::move(task), &done, &failed, error), qApp, [] {});
    halvio::test::waitFor([&] { return done; }, 20000);
    return done && !failed;
}

} // namespace

class FeedTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void firstPagesFillTheSkeletonsInOrder_data();
    void firstPagesFillTheSkeletonsInOrder();
    void firstPostIsPaintableBeforeTheOthersWithoutAPause();
    void busyAndFinishedLoadsReturnAtOnce();
    void reloadPutsTheFreshPageOnTopOnce();
    void upsertAndRemove();
    void failedPageClearsItsMark();
    void cacheIsPerUserAndShownFirst();
    void cacheSkipsWhatItCannotRead();
    void furtherPagesReachTheCacheOnceTheFeedSettlesOrGoes();
    void pagesSharingOneTimeHaveNoGapOrRepeat();

private:
    halvio::test::PostsPolicyHarness h;
    std::unique_ptr<halvio::supabase::SupabaseClient> offline;
    QString cacheBox;
};

void FeedTest::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    halvio::SecureStore::useInMemoryBackend();
    cacheBox = u"feed_test_"_s + QUuid::createUuid().toString(QUuid::Id128).left(8);
    // The scripted controller tests need a client only to build the service.
    offline = std::make_unique<halvio::supabase::SupabaseClient>(u"http://127.0.0.1:9"_s, u"key"_s);
}

void FeedTest::firstPagesFillTheSkeletonsInOrder_data() {
    QTest::addColumn<int>("first");  // posts in the first page
    QTest::addColumn<int>("second"); // posts in the page after it
    QTest::addColumn<QString>("afterFirst");
    QTest::addColumn<QString>("afterSecond");
    QTest::addColumn<bool>("hasMore");

    QTest::newRow("full page then a short one")
        << 5 << 3 << u"a0 a1 a2 a3 a4 _ _ _"_s << u"a0 a1 a2 a3 a4 b0 b1 b2"_s << false;
    QTest::newRow("two full pages")
        << 5 << 5 << u"a0 a1 a2 a3 a4 _ _ _"_s << u"a0 a1 a2 a3 a4 b0 b1 b2 b3 b4 _ _ _"_s << true;
    QTest::newRow("full page then nothing")
        << 5 << 0 << u"a0 a1 a2 a3 a4 _ _ _"_s << u"a0 a1 a2 a3 a4"_s << false;
    QTest::newRow("short first page") << 2 << 0 << u"a0 a1"_s << u"a0 a1"_s << false;
}

void FeedTest::firstPagesFillTheSkeletonsInOrder() {
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QString, afterFirst);
    QFETCH(QString, afterSecond);
    QFETCH(bool, hasMore);
    ScriptedFeedService service(*offline);
    service.pages = {postsNamed(u"a"_s, first), postsNamed(u"b"_s, second)};
    FeedController controller(service, halvio::FeedCache(QString(), cacheBox));
    controller.perItemDelay = std::chrono::milliseconds(0);
    QCOMPARE(shape(controller.slots.value()), u"_ _ _ _ _ _ _ _"_s);
    const QString firstSlotId = controller.slots.value().first().id;
    QVERIFY(firstSlotId.startsWith(u"mock_"_s));

    QList<QString> seen;
    controller.slots.listen(&controller, [&](const QList<FeedSlot>& s) { seen.append(shape(s)); });
    QVERIFY(await(controller.loadInitial()));
    QVERIFY(!seen.isEmpty());
    QVERIFY(seen.contains(afterFirst) || shape(controller.slots.value()) == afterFirst);
    QTRY_VERIFY(!controller.isLoadingMore());
    QCOMPARE(shape(controller.slots.value()), afterSecond);
    QCOMPARE(controller.hasMore(), hasMore);
    // The slot keeps its id while its skeleton turns into a post.
    QCOMPARE(controller.slots.value().first().id, firstSlotId);
    // The first two pages came in one request; paging goes on after the second page's end.
    QCOMPARE(service.asked.size(), 1);
    QVERIFY(!service.asked.first());
    if (second > 0)
        QCOMPARE(controller.cursor()->id, u"b%1"_s.arg(second - 1));
    if (hasMore) {
        QVERIFY(await(controller.loadMore()));
        QCOMPARE(service.asked.size(), 2);
        QCOMPARE(service.asked.at(1)->id, u"b%1"_s.arg(second - 1));
    }
}

void FeedTest::firstPostIsPaintableBeforeTheOthersWithoutAPause() {
    ScriptedFeedService service(*offline);
    service.pages = {postsNamed(u"a"_s, 5)};
    FeedController controller(service, halvio::FeedCache(QString(), cacheBox));
    controller.perItemDelay = std::chrono::milliseconds(0);
    // A window's paint is a low-priority posted event: one posted when the first post is
    // listed sees what that paint would.
    struct Frame : QObject {
        std::function<void()> onFrame;
        bool event(QEvent* e) override {
            if (e->type() != QEvent::User)
                return QObject::event(e);
            onFrame();
            return true;
        }
    } frame;
    QString painted;
    frame.onFrame = [&] { painted = shape(controller.slots.value()); };
    bool posted = false;
    controller.slots.listen(&controller, [&](const QList<FeedSlot>& s) {
        if (posted || s.isEmpty() || s.first().isSkeleton())
            return;
        posted = true;
        QCoreApplication::postEvent(&frame, new QEvent(QEvent::User), Qt::LowEventPriority);
    });
    QVERIFY(await(controller.loadInitial()));
    QTRY_VERIFY(!painted.isEmpty());
    QCOMPARE(painted, u"a0 _ _ _ _ _ _ _"_s);
    QCOMPARE(shape(controller.slots.value()), u"a0 a1 a2 a3 a4"_s);
}

void FeedTest::busyAndFinishedLoadsReturnAtOnce() {
    ScriptedFeedService service(*offline);
    service.pages = {postsNamed(u"a"_s, 2)};
    FeedController controller(service, halvio::FeedCache(QString(), cacheBox));
    controller.perItemDelay = std::chrono::milliseconds(0);
    auto t1 = controller.loadInitial();
    auto t2 = controller.loadInitial(); // while the first runs
    QVERIFY(await(std::move(t2)));
    QVERIFY(await(std::move(t1)));
    QCOMPARE(service.asked.size(), 1);
    QVERIFY(!controller.hasMore());
    QVERIFY(await(controller.loadMore())); // after the end: nothing is read
    QCOMPARE(service.asked.size(), 1);
}

void FeedTest::reloadPutsTheFreshPageOnTopOnce() {
    ScriptedFeedService service(*offline);
    service.pages = {postsNamed(u"a"_s, 5), postsNamed(u"b"_s, 3)};
    FeedController controller(service, halvio::FeedCache(QString(), cacheBox));
    controller.perItemDelay = std::chrono::milliseconds(0);
    QVERIFY(await(controller.loadInitial()));
    QTRY_VERIFY(!controller.isLoadingMore());
    QCOMPARE(shape(controller.slots.value()), u"a0 a1 a2 a3 a4 b0 b1 b2"_s);
    // A reload brings two new posts above three that were listed.
    service.pages = {{makePost(u"n0"_s), makePost(u"n1"_s), makePost(u"a0"_s), makePost(u"a1"_s),
                      makePost(u"a2"_s)},
                     {makePost(u"a3"_s), makePost(u"a4"_s)}};
    QVERIFY(await(controller.loadInitial()));
    QTRY_VERIFY(!controller.isLoadingMore());
    QCOMPARE(shape(controller.slots.value()), u"n0 n1 a0 a1 a2 a3 a4"_s);
    QCOMPARE(controller.cursor()->id, u"a4"_s);
}

void FeedTest::upsertAndRemove() {
    ScriptedFeedService service(*offline);
    service.pages = {postsNamed(u"a"_s, 3)};
    FeedController controller(service, halvio::FeedCache(QString(), cacheBox));
    controller.perItemDelay = std::chrono::milliseconds(0);
    QVERIFY(await(controller.loadInitial()));
    const QString slotOfA1 = controller.slots.value().at(1).id;
    int published = 0;
    controller.slots.listen(&controller, [&] { ++published; });

    Post edited = makePost(u"a1"_s, u"u2"_s);
    edited.content = u"معدل"_s;
    controller.upsertPost(edited);
    QCOMPARE(controller.slots.value().at(1).id, slotOfA1);
    QCOMPARE(controller.slots.value().at(1).post->content, u"معدل"_s);
    controller.upsertPost(makePost(u"top"_s));
    QCOMPARE(shape(controller.slots.value()), u"top a0 a1 a2"_s);
    QVERIFY(controller.slots.value().first().id.startsWith(u"new_"_s));
    QCOMPARE(published, 2);

    controller.removePostById(u"missing"_s);
    controller.removePostsByUserIds({});
    QCOMPARE(published, 2);
    controller.removePostsByUserIds({u"u2"_s});
    QCOMPARE(shape(controller.slots.value()), u"top a0 a2"_s);
    controller.removePostById(u"a0"_s);
    QCOMPARE(shape(controller.slots.value()), u"top a2"_s);
    QCOMPARE(published, 4);
}

void FeedTest::failedPageClearsItsMark() {
    ScriptedFeedService service(*offline);
    service.failNext = true;
    FeedController controller(service, halvio::FeedCache(QString(), cacheBox));
    controller.perItemDelay = std::chrono::milliseconds(0);
    QString error;
    QVERIFY(!await(controller.loadInitial(), &error));
    QCOMPARE(error, u"page failed"_s);
    QVERIFY(!controller.isLoadingInitial());
    service.pages = {postsNamed(u"a"_s, 1)};
    QVERIFY(await(controller.loadInitial()));
    QCOMPARE(shape(controller.slots.value()), u"a0"_s);
}

// The cache of one user is never shown to another and is shown before the network answers.
void FeedTest::cacheIsPerUserAndShownFirst() {
    halvio::FeedCache mine(u"user-a"_s, cacheBox);
    halvio::FeedCache theirs(u"user-b"_s, cacheBox);
    mine.write(postsNamed(u"c"_s, 2));
    QCOMPARE(mine.read().size(), 2);
    QVERIFY(theirs.read().isEmpty());

    ScriptedFeedService service(*offline);
    service.pages = {postsNamed(u"a"_s, 1)};
    FeedController controller(service, halvio::FeedCache(u"user-a"_s, cacheBox));
    controller.perItemDelay = std::chrono::milliseconds(0);
    QList<QString> seen;
    controller.slots.listen(&controller, [&](const QList<FeedSlot>& s) { seen.append(shape(s)); });
    QVERIFY(await(controller.loadInitial()));
    QVERIFY(seen.contains(u"c0 c1 _ _ _ _ _ _"_s));
    QCOMPARE(shape(controller.slots.value()), u"a0"_s);
    QCOMPARE(mine.read().size(), 1); // the cache holds the list as shown
    // Signing out clears it: the window suite signs a reader out of a real feed.
}

// Pages read while scrolling are stored together after a pause, and a write still waiting is
// made when the feed goes, so a closed page loses none of what it listed.
void FeedTest::furtherPagesReachTheCacheOnceTheFeedSettlesOrGoes() {
    const QString reader = u"pages-"_s + QUuid::createUuid().toString(QUuid::Id128).left(8);
    halvio::FeedCache cache(reader, cacheBox);
    ScriptedFeedService service(*offline);
    service.pages = {postsNamed(u"a"_s, 5), postsNamed(u"b"_s, 5), postsNamed(u"c"_s, 5),
                     postsNamed(u"d"_s, 2)};
    auto controller =
        std::make_unique<FeedController>(service, halvio::FeedCache(reader, cacheBox));
    controller->perItemDelay = std::chrono::milliseconds(0);
    QVERIFY(await(controller->loadInitial()));
    // The first page is stored as soon as it is listed, for the next start.
    const QList<Post> first = cache.read();
    QVERIFY(first.size() >= 5);
    QCOMPARE(first.at(4).id, u"a4"_s);
    QTRY_VERIFY(!controller->isLoadingMore());
    QTRY_COMPARE_WITH_TIMEOUT(cache.read().size(), 10, 20000);

    QVERIFY(await(controller->loadMore()));
    QCOMPARE(shape(controller->slots.value()).count(u'c'), 5);
    controller.reset(); // before the pause is over
    const QList<Post> stored = cache.read();
    QCOMPARE(stored.size(), 15);
    QCOMPARE(stored.last().id, u"c4"_s);
}

void FeedTest::cacheSkipsWhatItCannotRead() {
    halvio::Box& box = halvio::Box::open(cacheBox);
    box.put(halvio::FeedCache::kKey + u":odd"_s, QJsonObject{{u"not"_s, u"a list"_s}});
    QVERIFY(halvio::FeedCache(u"odd"_s, cacheBox).read().isEmpty());
    box.put(halvio::FeedCache::kKey + u":mixed"_s,
            QJsonArray{makePost(u"ok"_s).toMap(), 5, QJsonObject{{u"id"_s, u"no time"_s}}});
    const QList<Post> read = halvio::FeedCache(u"mixed"_s, cacheBox).read();
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first().id, u"ok"_s);
}

// Sixty posts written at one instant page through five at a time, each exactly once.
void FeedTest::pagesSharingOneTimeHaveNoGapOrRepeat() {
    if (!h.start())
        QFAIL("no backend fixture");
    halvio::test::PolicyUser author = h.createUser(u"sametime"_s);
    halvio::test::PolicyUser reader = h.createUser(u"pager"_s);
    QVERIFY(!author.id.isEmpty() && !reader.id.isEmpty());
    // An instant of its own, far in the past, so no other test's posts stand between.
    const QDateTime at = QDateTime(QDate(1990, 1, 1), QTime(0, 0), Qt::UTC)
                             .addSecs(QRandomGenerator::global()->bounded(300000000));
    const QString atText = at.toString(u"yyyy-MM-ddTHH:mm:ss"_s) + u".123456Z"_s;
    QJsonArray rows;
    for (int i = 0; i < 60; ++i)
        rows.append(QJsonObject{{u"user_id"_s, author.id},
                                {u"content"_s, u"منشور %1"_s.arg(i)},
                                {u"created_at"_s, atText}});
    QVERIFY(h.admin("POST", u"/rest/v1/posts"_s, rows).ok());

    halvio::FeedService service(*reader.client);
    std::optional<FeedCursor> cursor =
        FeedCursor{at.addSecs(1).toString(Qt::ISODate), u"ffffffff-ffff-4fff-bfff-ffffffffffff"_s};
    QStringList seen;
    // One page at a time and two pages in one request, in turn: the split of a double read
    // leaves each page's cursor where a single read would.
    for (int read = 0; read < 20; ++read) {
        QList<FeedPageResult> results;
        bool ok = await([](halvio::FeedService* s, std::optional<FeedCursor> c, bool both,
                           QList<FeedPageResult>* out) -> QCoro::Task<> {
            if (both)
                *out = co_await s->fetchPages(c, 5, 2);
            else
                out->append(co_await s->fetchPage(c, 5));
        }(&service, cursor, read % 2 == 0, &results));
        QVERIFY(ok);
        QCOMPARE(results.size(), read % 2 == 0 ? 2 : 1);
        bool older = false;
        for (const FeedPageResult& result : results) {
            QCOMPARE(result.rowsRead, 5);
            for (const Post& p : result.posts) {
                if (p.userId == author.id)
                    seen.append(p.id);
                else
                    older = true;
            }
            cursor = result.nextCursor;
        }
        if (older || seen.size() >= 60)
            break;
    }
    QCOMPARE(seen.size(), 60);
    QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), 60);
}

QTEST_GUILESS_MAIN(FeedTest)
#include "feed_test.moc"
