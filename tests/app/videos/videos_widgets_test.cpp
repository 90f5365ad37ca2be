// The pieces around the videos tab in real windows: the mini player (one at a time, its drops
// held inside the window, the player kept by its owner or taken over when the owner goes), the
// reels card (its strip order, its pager, its opener outside the home shell), the open requests
// of the tab, the kept list, and the tab following new and changed videos live against
// halvio-backend.
#include "app/core/app_theme.h"
#include "app/core/user_settings.h"
#include "app/feed/page/feed_live_posts.h"
#include "app/home/app_services.h"
#include "app/posts/post_writes_api.h"
#include "app/posts/posts_parts.h"
#include "app/videos/mini_player_service.h"
#include "app/videos/mini_player_widget.h"
#include "app/videos/reel_card.h"
#include "app/videos/short_reels_card.h"
#include "app/videos/video_intent_service.h"
#include "app/videos/video_item.h"
#include "app/videos/videos_page.h"
#include "app/videos/videos_service.h"
#include "app/videos/watch_later_page.h"
#include "platform/media/video_player.h"
#include "platform/store/preference_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCoroTask>
#include <QCoroTimer>
#include <QJsonArray>
#include <QMainWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <deque>

using namespace Qt::StringLiterals;
using halvio::MiniPlayerService;
using halvio::MiniPlayerWidget;
using halvio::Post;
using halvio::ShortReelsCard;
using halvio::VideoIntentService;
using halvio::VideosPage;
using halvio::test::waitFor;

namespace {

Post clipPost(int views, int likes, int comments, const QString& url = {}) {
    Post p;
    p.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    p.userId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    p.userName = u"سارة"_s;
    p.content = u"مقطع قصير"_s;
    p.type = halvio::PostType::Video;
    p.mediaUrl = url.isEmpty() ? u"https://127.0.0.1:9/%1.mp4"_s.arg(p.id) : url;
    p.viewsCount = views;
    p.likesCount = likes;
    p.commentsCount = comments;
    p.createdAt = QDateTime::currentDateTimeUtc();
    return p;
}

// A pool that answers what it is given, or fails when it holds nothing.
class FixedVideos : public halvio::VideosService {
public:
    using VideosService::VideosService;
    std::deque<std::optional<QList<Post>>> answers;
    int reads = 0;
    QCoro::Task<QList<Post>> fetchAllVideos(std::optional<QDateTime> before, int) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (before)
            co_return QList<Post>{};
        ++reads;
        std::optional<QList<Post>> next;
        if (!answers.empty()) {
            next = answers.front();
            if (answers.size() > 1)
                answers.pop_front();
        }
        if (!next)
            throw std::runtime_error("scripted failure");
        co_return *next;
    }
    QCoro::Task<QList<Post>> fetchRecommendedVideos(QString, QList<Post>) override {
        co_return QList<Post>{};
    }
    QCoro::Task<bool> addVideoView(QString) override { co_return false; }
    QCoro::Task<std::optional<int>> savedCount(QString) override { co_return std::nullopt; }
};

// The names among `names` that are shown but reach past `window`'s edges (clipped or pushed out).
QStringList outsideTheWindow(QWidget* window, const QStringList& names) {
    QStringList out;
    for (const QString& name : names) {
        QWidget* w = halvio::test::findByName(window, name);
        if (!w || !w->isVisible())
            continue;
        const QRect shown(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!window->rect().contains(shown))
            out.append(name);
    }
    return out;
}

} // namespace

class VideosWidgetsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void miniPlayerDrops_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("drop");
        QTest::addColumn<QPoint>("placed");
        QTest::newRow("far right and below")
            << QSize(1000, 700) << QPoint(5000, 5000) << QPoint(792, 580);
        QTest::newRow("above the top") << QSize(1000, 700) << QPoint(300, -40) << QPoint(300, 8);
        QTest::newRow("inside") << QSize(1000, 700) << QPoint(100, 200) << QPoint(100, 200);
        QTest::newRow("window under 216 x 128")
            << QSize(200, 100) << QPoint(90, 60) << QPoint(8, 8);
    }
    void miniPlayerDrops() {
        QFETCH(QSize, window);
        QFETCH(QPoint, drop);
        QFETCH(QPoint, placed);
        QCOMPARE(MiniPlayerWidget::clampedDrop(drop, window), placed);
    }

    // One floating player at a time, above the pages; closing it neither pauses nor frees the
    // owner's player; without a navigator nothing shows; a player whose owner lets go while it
    // floats is taken over, and one that is freed takes the box with it.
    void miniPlayerOwnership() {
        QMainWindow window;
        window.resize(900, 700);
        auto* nav = new halvio::Navigator(new QWidget);
        window.setCentralWidget(nav);
        window.show();
        auto owner = std::make_unique<QObject>();
        auto* first = new halvio::media::VideoPlayer(owner.get());
        auto* second = new halvio::media::VideoPlayer(owner.get());
        int expanded = 0;
        MiniPlayerService::showMiniPlayer(
            first, [&] { ++expanded; }, nav);
        MiniPlayerService::showMiniPlayer(
            second, [&] { ++expanded; }, nav);
        QVERIFY(MiniPlayerService::isShowing(second));
        QVERIFY(!MiniPlayerService::isShowing(first));
        QTRY_COMPARE(window.findChildren<MiniPlayerWidget*>().size(), 1);
        MiniPlayerWidget* box = MiniPlayerService::current();
        QCOMPARE(box->geometry().topLeft(), QPoint(12, 400));
        QCOMPARE(box->size(), QSize(200, 112));
        // Expand: the box goes, then the caller's action.
        halvio::test::click(halvio::test::findByName(box, u"mini_player_expand"_s));
        QCOMPARE(expanded, 1);
        QVERIFY(!MiniPlayerService::current());
        // Close: the player stays its owner's.
        MiniPlayerService::showMiniPlayer(second, {}, nav);
        halvio::test::click(
            halvio::test::findByName(MiniPlayerService::current(), u"mini_player_close"_s));
        QVERIFY(!MiniPlayerService::current());
        QTest::qWait(50);
        QCOMPARE(second->parent(), owner.get());
        MiniPlayerService::hideMiniPlayer(); // nothing shown: nothing happens
        // The owner lets go while it floats: the box takes the player over.
        MiniPlayerService::showMiniPlayer(second, {}, nav);
        QVERIFY(MiniPlayerService::adopt(second));
        QVERIFY(!MiniPlayerService::adopt(first));
        QPointer<halvio::media::VideoPlayer> adopted = second;
        owner.reset();
        QVERIFY(adopted);
        QCOMPARE(MiniPlayerService::current()->player(), adopted.data());
        MiniPlayerService::hideMiniPlayer();
        QTRY_VERIFY(!adopted);
        // A freed player takes its box with it.
        auto* lone = new halvio::media::VideoPlayer;
        MiniPlayerService::showMiniPlayer(lone, {}, nav);
        delete lone;
        QVERIFY(!MiniPlayerService::current());
        // No navigator: nothing shows and nothing is held.
        auto* orphan = new halvio::media::VideoPlayer(&window);
        MiniPlayerService::showMiniPlayer(orphan, {}, nullptr);
        QVERIFY(!MiniPlayerService::current());
    }

    // Whether the reader hears of an author's posts: the backend's list or the reader's own
    // copy on this device names the author; another account's copy on the same device does not
    // count. The video item's bell follows the answer.
    void creatorNotificationChoice_data() {
        QTest::addColumn<QString>("named"); // "backend", "device", "other account", "nowhere"
        QTest::addColumn<bool>("on");
        QTest::newRow("the backend's list") << u"backend"_s << true;
        QTest::newRow("this device's copy") << u"device"_s << true;
        QTest::newRow("another account's copy") << u"other account"_s << false;
        QTest::newRow("nowhere") << u"nowhere"_s << false;
    }
    void creatorNotificationChoice() {
        QFETCH(QString, named);
        QFETCH(bool, on);
        halvio::test::SignedInClient reader(harness, harness.createUser(u"bell"_s));
        QVERIFY(reader.ok());
        const QString author = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString unrelated = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QJsonArray backendList{named == u"backend"_s ? author : unrelated};
        QVERIFY(harness
                    .admin("POST", u"/rest/v1/user_settings?on_conflict=user_id"_s,
                           QJsonObject{{u"user_id"_s, reader.userId()},
                                       {u"notify_creators"_s, backendList}},
                           {{"Prefer", "resolution=merge-duplicates"}})
                    .ok());
        QTemporaryDir dir;
        halvio::PreferenceStore store(dir.filePath(u"prefs.json"_s));
        if (named == u"device"_s || named == u"other account"_s) {
            const QString owner = named == u"device"_s
                                      ? reader.userId()
                                      : QUuid::createUuid().toString(QUuid::WithoutBraces);
            QVERIFY(store.setString(halvio::UserSettings::localKey,
                                    halvio::UserSettings::mergeLocalCopy(
                                        {}, owner, {{u"notify_creators"_s, QJsonArray{author}}})));
        }
        halvio::VideosService::Hooks videoHooks;
        videoHooks.preferences = &store;
        halvio::VideosService videos(reader.client(), nullptr, videoHooks);
        QCOMPARE(halvio::test::awaitLocal(videos.isNotifyEnabledForCreator(author)).valueOr(!on),
                 on);

        Post post = clipPost(0, 0, 0);
        post.userId = author;
        halvio::VideoItem::Hooks hooks;
        hooks.videos = &videos;
        hooks.currentUserId = [&reader] { return std::optional(reader.userId()); };
        halvio::VideoItem item(post, false, {}, hooks);
        if (on)
            QVERIFY(waitFor([&] { return item.creatorNotifications(); }, 5000));
        else
            QTest::qWait(200);
        QCOMPARE(item.creatorNotifications(), on);
        QVERIFY(reader.settle());
    }

    void reelsStripOrder() {
        const Post many = clipPost(100, 0, 0);
        const Post also = clipPost(100, 0, 0);
        const Post liked = clipPost(5, 10, 0);
        QList<Post> pool{many, also, liked};
        for (int i = 0; i < 6; ++i)
            pool.append(clipPost(i, 0, 0));
        const QList<Post> top = ShortReelsCard::topByScore(pool);
        QCOMPARE(top.size(), ShortReelsCard::kTop);
        QCOMPARE(top.first().id, liked.id); // 5 + 10 × 10 = 105
        QCOMPARE(top.at(1).id, many.id);
        QCOMPARE(ShortReelsCard::pagerHeight({900, 800}), 464);
        QCOMPARE(ShortReelsCard::pagerHeight({900, 300}), 260);
        QCOMPARE(ShortReelsCard::cardWidth({900, 800}), 600);
    }

    // A pool of 3: the strip by score, a pager of 3 reels and the view-more card; removing a reel
    // leaves the others; the tap outside the home shell opens a videos page at that post with
    // its sound choice; an empty or failed pool leaves only the view-more card.
    void reelsCardPagesAndOpens() {
        halvio::test::SignedInClient client(harness, harness.createUser(u"reels"_s));
        QVERIFY(client.ok());
        FixedVideos source(client.client(), nullptr);
        const QList<Post> pool{clipPost(1, 0, 0), clipPost(50, 1, 0), clipPost(2, 0, 0)};
        source.answers = {pool};
        QMainWindow window;
        window.resize(900, 800);
        auto* nav = new halvio::Navigator(new QWidget);
        window.setCentralWidget(nav);
        window.show();
        std::optional<VideosPage::Open> opened;
        ShortReelsCard::Services s;
        s.client = &client.client();
        s.videos = &source;
        s.thumbnail = [](QString) -> QCoro::Task<QByteArray> {
            throw std::runtime_error("no picture");
            co_return QByteArray();
        };
        s.videosPage = [&](VideosPage::Open open) -> QWidget* {
            opened = open;
            auto* page = new QWidget;
            page->setObjectName(u"opened_videos"_s);
            return page;
        };
        auto* card = new ShortReelsCard(s);
        nav->rootPage()->setLayout(new QVBoxLayout);
        nav->rootPage()->layout()->addWidget(card);
        QVERIFY(waitFor([&] { return !card->isLoading(); }, 5000));
        QCOMPARE(card->reels().size(), 3);
        QCOMPARE(card->top().first().id, pool.at(1).id);
        QCOMPARE(card->pager()->rowCount(), 4);
        // Failed pictures are kept as failures: not tried again.
        QVERIFY(waitFor([&] { return card->thumbnails().size() == 3; }, 5000));
        for (const auto& picture : card->thumbnails())
            QVERIFY(!picture);

        card->removeReel(pool.at(0).id);
        QCOMPARE(card->reels().size(), 2);
        QCOMPARE(card->pager()->rowCount(), 3);

        // Outside the home shell: a page of its own at that post, with sound.
        ShortReelsCard::_openVideosSectionWithPost(card, pool.at(2).id, true, s.videosPage);
        QVERIFY(opened);
        QCOMPARE(opened->postId, std::optional<QString>(pool.at(2).id));
        QCOMPARE(opened->startUnmuted, std::optional<bool>(true));
        QTRY_COMPARE(nav->currentPage()->objectName(), u"opened_videos"_s);
        nav->pop();
        // The view-more card: a page without a post.
        opened.reset();
        ShortReelsCard::_openVideosSection(card, s.videosPage);
        QVERIFY(opened && !opened->postId);

        card->closeBlock();
        QVERIFY(!card->isShownBlock());
        QVERIFY(card->reels().isEmpty());

        FixedVideos failing(client.client(), nullptr);
        failing.answers = {std::nullopt};
        s.videos = &failing;
        auto* empty = new ShortReelsCard(s);
        nav->rootPage()->layout()->addWidget(empty);
        QVERIFY(waitFor([&] { return !empty->isLoading(); }, 5000));
        QCOMPARE(empty->pager()->rowCount(), 1);
        QVERIFY(empty->top().isEmpty());
    }

    // A request while the list is still empty is remembered and both notifiers are cleared; the
    // first load then opens at that post. A request made before the page existed is not lost.
    void openRequestsReachTheTab() {
        halvio::test::SignedInClient client(harness, harness.createUser(u"intent"_s));
        QVERIFY(client.ok());
        FixedVideos source(client.client(), nullptr);
        QList<Post> pool;
        for (int i = 0; i < 5; ++i)
            pool.append(clipPost(i, 0, 0));
        source.answers = {pool};
        VideoIntentService::openPostUnmute().set(true);
        VideoIntentService::openPostId().set(pool.at(3).id);
        VideosPage::Services s;
        s.client = &client.client();
        s.videos = &source;
        s.live = false;
        QMainWindow window;
        window.resize(500, 800);
        auto* page = new VideosPage(s);
        QCOMPARE(page->pendingPostId(), std::optional<QString>(pool.at(3).id));
        QCOMPARE(page->pendingUnmute(), std::optional<bool>(true));
        QVERIFY(!VideoIntentService::openPostId().value());
        QVERIFY(!VideoIntentService::openPostUnmute().value());
        window.setCentralWidget(page);
        window.show();
        QVERIFY(waitFor([&] { return page->videos().size() == 5; }, 5000));
        QCOMPARE(page->currentIndex(), 3);
        QVERIFY(!page->pendingPostId());
        QTRY_COMPARE(page->pager()->currentPage(), 3);
        // A later request jumps at once.
        VideoIntentService::openPostId().set(pool.at(1).id);
        QCOMPARE(page->currentIndex(), 1);
        QVERIFY(!VideoIntentService::openPostId().value());
        // Only the current page and its neighbours are built.
        QVERIFY(page->pager()->builtRows().size() <= 3);
    }

    // The kept list shows at once and stays when the backend cannot answer (and is written
    // again); an empty answer leaves it on screen and unwritten; a broken entry is no list.
    void keptListCoversTheBackend() {
        halvio::test::SignedInClient client(harness, harness.createUser(u"kept"_s));
        QVERIFY(client.ok());
        const QList<Post> kept{clipPost(1, 0, 0), clipPost(2, 0, 0), clipPost(3, 0, 0)};
        std::optional<QJsonValue> stored = VideosPage::cacheValue(kept);
        int writes = 0;
        FixedVideos source(client.client(), nullptr);
        VideosPage::Services s;
        s.client = &client.client();
        s.videos = &source;
        s.live = false;
        s.loadCache = [&] { return stored; };
        s.saveCache = [&](const QJsonValue& v) {
            stored = v;
            ++writes;
        };
        bool offline = true;
        s.isOffline = [&] { return offline; };
        QMainWindow window;
        window.resize(900, 800);
        auto* page = new VideosPage(s);
        QSignalSpy loads(page, &VideosPage::loaded);
        window.setCentralWidget(page);
        window.show();
        QVERIFY(loads.count() == 1 || loads.wait(5000));
        QCOMPARE(page->videos().size(), 3);
        QCOMPARE(source.reads, 0);
        QCOMPARE(writes, 1); // the kept list's time renewed
        // Online, the backend answers nothing: the kept list stays and is not overwritten.
        offline = false;
        source.answers = {QList<Post>{}};
        page->_onVideosRefresh();
        QVERIFY(loads.wait(5000));
        QCOMPARE(page->videos().size(), 3);
        QCOMPARE(writes, 1);
        QVERIFY(!page->hasError());
        // Broken entries: skipped; a value that is no list: nothing.
        QJsonArray broken = VideosPage::cacheValue(kept).toArray();
        broken.append(u"not a post"_s);
        broken.append(
            QJsonObject{{u"id"_s, u"x"_s}, {u"media_url"_s, u"file:///etc/passwd.mp4"_s}});
        QCOMPARE(VideosPage::fromCacheValue(broken).size(), 3);
        QVERIFY(VideosPage::fromCacheValue(QJsonValue(u"{"_s)).isEmpty());
        QVERIFY(VideosPage::fromCacheValue(std::nullopt).isEmpty());
    }

    // Against halvio-backend with two clients: B posts a video and A's open tab adds it, read
    // alone; B's picture post is not read at all; B's edit of the video reaches A merged into
    // the listed post.
    void newAndChangedVideosArriveLive() {
        halvio::test::SignedInClient reader(harness, harness.createUser(u"live-a"_s));
        halvio::test::SignedInClient author(harness, harness.createUser(u"live-b"_s));
        QVERIFY(reader.ok() && author.ok());
        FixedVideos source(reader.client(), nullptr);
        source.answers = {QList<Post>{clipPost(1, 0, 0)}};
        VideosPage::Services s;
        s.client = &reader.client();
        s.videos = &source;
        QMainWindow window;
        window.resize(900, 800);
        auto* page = new VideosPage(s);
        window.setCentralWidget(page);
        window.show();
        QVERIFY(waitFor([&] { return page->videos().size() == 1; }, 5000));
        QVERIFY(waitFor([&] { return page->livePosts()->isJoined(); }, 15000));
        QSignalSpy handled(page->livePosts(), &halvio::FeedLivePosts::rowHandled);
        const auto insert = [&](QJsonObject row) {
            row.insert(u"user_id"_s, author.userId());
            const QJsonValue made = harness.adminRest("POST", u"/rest/v1/posts"_s, row);
            return made.toArray().first().toObject().value(u"id"_s).toString();
        };
        const QString picture = insert({{u"type"_s, u"image"_s},
                                        {u"content"_s, u"صورة"_s},
                                        {u"media_url"_s, u"https://cdn.example/p.jpg"_s}});
        QVERIFY(!picture.isEmpty());
        QVERIFY(waitFor(
            [&] {
                for (const QList<QVariant>& args : std::as_const(handled))
                    if (args.first().toString() == picture)
                        return true;
                return false;
            },
            15000));
        // Other tests post too, and their public videos reach this tab: the checks name this
        // test's posts.
        const auto listed = [&](const QString& id) -> std::optional<Post> {
            for (const Post& p : page->videos())
                if (p.id == id)
                    return p;
            return std::nullopt;
        };
        QVERIFY(!listed(picture));
        QVERIFY(!page->livePosts()->isReading(picture));
        const QString video = insert({{u"type"_s, u"video"_s},
                                      {u"content"_s, u"فيديو جديد"_s},
                                      {u"media_url"_s, u"https://cdn.example/new.mp4"_s}});
        QVERIFY(waitFor([&] { return listed(video).has_value(); }, 15000));
        QCOMPARE(listed(video)->userId, author.userId());
        harness.adminRest("PATCH", u"/rest/v1/posts?id=eq."_s + video,
                          QJsonObject{{u"content"_s, u"فيديو معدّل"_s}});
        QVERIFY(waitFor(
            [&] {
                const auto p = listed(video);
                return p && p->content == u"فيديو معدّل"_s;
            },
            15000));
        QCOMPARE(listed(video)->userId, author.userId());
        QVERIFY(reader.settle());
    }

    // The watch-later list of one reader on two devices: a change on the second shows on the
    // first without a refresh; only videos are listed (a "video/" address counts, a picture
    // does not), newest saved first, each marked saved; a toggle twice leaves no row.
    void watchLaterFollowsTheList() {
        const auto user = harness.createUser(u"later"_s);
        halvio::test::SignedInClient first(harness, user);
        halvio::test::SignedInClient second(harness, user);
        halvio::test::SignedInClient author(harness, harness.createUser(u"later-b"_s));
        QVERIFY(first.ok() && second.ok() && author.ok());
        const auto post = [&](QJsonObject row) {
            row.insert(u"user_id"_s, author.userId());
            const QJsonValue made = harness.adminRest("POST", u"/rest/v1/posts"_s, row);
            return made.toArray().first().toObject().value(u"id"_s).toString();
        };
        const QString video = post({{u"type"_s, u"video"_s},
                                    {u"media_url"_s, u"https://cdn.example/l.mp4"_s},
                                    {u"likes_count"_s, 20}});
        const QString picture =
            post({{u"type"_s, u"image"_s}, {u"media_url"_s, u"https://cdn.example/l.jpg"_s}});
        const QString path =
            post({{u"type"_s, u"image"_s}, {u"media_url"_s, u"https://cdn.example/video/clip"_s}});
        QVERIFY(!video.isEmpty() && !picture.isEmpty() && !path.isEmpty());
        auto root = halvio::AppServices::forClient(first.client());
        QMainWindow window;
        window.resize(500, 900);
        auto* page =
            new halvio::WatchLaterPage({.client = &first.client(), .cards = &root->cards()});
        window.setCentralWidget(page);
        window.show();
        QVERIFY(waitFor([&] { return page->shownState() == 1; }, 15000));
        QVERIFY(halvio::test::findByText(page, u"لا توجد فيديوهات محفوظة."_s));
        // The second device saves them, one after the other.
        for (const QString& id : {video, picture, path}) {
            const QJsonObject row{{u"user_id"_s, user.id}, {u"post_id"_s, id}};
            QVERIFY(halvio::test::awaitLocal(
                        [](halvio::supabase::SupabaseClient* c, QJsonObject r) -> QCoro::Task<> {
                            co_await c->from(u"video_watch_later"_s).insert(r);
                        }(&second.client(), row))
                        .ok());
            QTest::qWait(20); // distinct saving times
        }
        QVERIFY(waitFor([&] { return page->posts().size() == 2; }, 15000));
        QCOMPARE(page->posts().at(0).id, path);
        QCOMPARE(page->posts().at(1).id, video);
        QVERIFY(page->posts().at(1).isSaved);
        QCOMPARE(page->posts().at(1).likesCount, 20);
        QCOMPARE(page->shownState(), 2);

        // The toggle of the second device: one call each way.
        auto secondRoot = halvio::AppServices::forClient(second.client());
        halvio::PostsParts* posts = &secondRoot->posts();
        const auto toggle = [&](const QString& id) {
            return halvio::test::awaitLocal(posts->writes.toggleWatchLater(id)).valueOr(true);
        };
        QCOMPARE(toggle(video), false);
        QCOMPARE(toggle(video), true);
        QCOMPARE(toggle(path), false);
        // A post toggled twice leaves no row.
        QCOMPARE(toggle(picture), false);
        QCOMPARE(toggle(picture), true);
        QCOMPARE(toggle(picture), false);
        const QJsonValue rows = harness.adminRest(
            "GET", u"/rest/v1/video_watch_later?select=post_id&user_id=eq."_s + user.id);
        QCOMPARE(rows.toArray().size(), 1);
        // The first device follows by itself. Its list passes through the states in between
        // (one of them also a single post), so the wait is for the last one.
        QVERIFY(waitFor(
            [&] { return page->posts().size() == 1 && page->posts().first().id == video; }, 15000));
        QVERIFY(first.settle());
        QVERIFY(second.settle());
    }

    // The reels card, the mini player over it and the watch-later page at each width and
    // theme, their controls inside the window.
    void screensAtEveryWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (const int w : {500, 900, 1400}) {
            QTest::addRow("%d light", w) << w << false;
            QTest::addRow("%d dark", w) << w << true;
        }
    }
    void screensAtEveryWidth() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        const QString suffix = u"%1_%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s);
        halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                            : halvio::AppTheme::getLightTheme(u"default"_s));
        const auto lightAgain = qScopeGuard(
            [] { halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s)); });
        halvio::test::SignedInClient reader(harness, harness.createUser(u"v-shots"_s));
        halvio::test::SignedInClient author(harness, harness.createUser(u"v-shots-b"_s));
        QVERIFY(reader.ok() && author.ok());

        FixedVideos source(reader.client(), nullptr);
        source.answers = {QList<Post>{clipPost(1, 0, 0), clipPost(50, 1, 0), clipPost(2, 0, 0)}};
        QMainWindow window;
        window.resize(width, 800);
        auto* nav = new halvio::Navigator(new QWidget);
        window.setCentralWidget(nav);
        window.show();
        ShortReelsCard::Services s;
        s.client = &reader.client();
        s.videos = &source;
        s.thumbnail = [](QString) -> QCoro::Task<QByteArray> {
            throw std::runtime_error("no picture");
            co_return QByteArray();
        };
        s.videosPage = [](VideosPage::Open) -> QWidget* { return new QWidget; };
        auto* card = new ShortReelsCard(s);
        auto* column = new QVBoxLayout(nav->rootPage());
        column->addWidget(card);
        column->addStretch();
        QVERIFY(waitFor([&] { return !card->isLoading(); }, 5000));
        QVERIFY(waitFor([&] { return card->thumbnails().size() == 3; }, 5000));
        QTest::qWait(300);
        const QStringList cardControls{u"short_reels_title"_s, u"short_reels_close"_s,
                                       u"short_reels_pager"_s};
        QCOMPARE(outsideTheWindow(&window, cardControls), QStringList());
        // A reel without its picture shows its own grey face in both themes, under white texts.
        QWidget* reel =
            halvio::test::findByName(&window, u"reel_card_"_s + card->reels().first().id);
        QVERIFY(reel);
        const QImage face = reel->grab().toImage();
        const QColor middle = face.pixelColor(face.width() / 2, face.height() / 2);
        QVERIFY2(qAbs(middle.lightness() - QColor(0xE0, 0xE0, 0xE0).lightness()) < 8,
                 qPrintable(middle.name()));
        halvio::test::saveScreenshot(&window, u"videos_reels_card_"_s + suffix);

        auto* player = new halvio::media::VideoPlayer(card);
        MiniPlayerService::showMiniPlayer(
            player, [] {}, nav);
        QVERIFY(MiniPlayerService::current());
        QTest::qWait(300);
        QCOMPARE(outsideTheWindow(
                     &window, {u"mini_player"_s, u"mini_player_expand"_s, u"mini_player_close"_s}),
                 QStringList());
        halvio::test::saveScreenshot(&window, u"videos_mini_player_"_s + suffix);
        MiniPlayerService::hideMiniPlayer();

        const QJsonValue made =
            harness.adminRest("POST", u"/rest/v1/posts"_s,
                              QJsonObject{{u"user_id"_s, author.userId()},
                                          {u"type"_s, u"video"_s},
                                          {u"content"_s, u"مقطع محفوظ للمشاهدة لاحقًا"_s},
                                          {u"media_url"_s, u"https://cdn.example/later.mp4"_s}});
        const QString video = made.toArray().first().toObject().value(u"id"_s).toString();
        QVERIFY(!video.isEmpty());
        QVERIFY(harness
                    .admin("POST", u"/rest/v1/video_watch_later"_s,
                           QJsonObject{{u"user_id"_s, reader.userId()}, {u"post_id"_s, video}})
                    .ok());
        auto root = halvio::AppServices::forClient(reader.client());
        QMainWindow laterWindow;
        laterWindow.resize(width, 800);
        auto* later =
            new halvio::WatchLaterPage({.client = &reader.client(), .cards = &root->cards()});
        laterWindow.setCentralWidget(later);
        laterWindow.show();
        QVERIFY(waitFor([&] { return later->posts().size() == 1; }, 15000));
        QTest::qWait(300);
        QCOMPARE(outsideTheWindow(&laterWindow, {u"watch_later_title"_s, u"watch_later_list"_s}),
                 QStringList());
        halvio::test::saveScreenshot(&laterWindow, u"videos_watch_later_"_s + suffix);
        QVERIFY(reader.settle());
        QVERIFY(author.settle());
    }

private:
    halvio::test::BackendHarness harness;
};

int runVideosWidgetsTests(int argc, char** argv) {
    VideosWidgetsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "videos_widgets_test.moc"
