// The videos tab in a real window on a scripted source: the error view and its retry, pages of
// playable videos only (a local file's address is left out), one view per video, paging near the
// end, and screenshots at 500, 900 and 1400 px, light and dark.
#include "app/core/app_theme.h"
#include "app/media/video_preload_manager.h"
#include "app/videos/simple_video_player_page.h"
#include "app/videos/videos_page.h"
#include "app/videos/videos_service.h"
#include "platform/media/media_file_cache.h"
#include "platform/media/media_playback.h"
#include "platform/media/video_player.h"
#include "platform/ui/lazy_list.h"
#include "tests/app/media/media_test_server.h"
#include "tests/platform/media/media_fixtures.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCoroTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest/QTest>
#include <memory>

#include <deque>

using namespace Qt::StringLiterals;
using halvio::Post;
using halvio::VideosPage;
using halvio::test::waitFor;

namespace {

Post video(int minutesAgo, const QString& url) {
    Post p;
    p.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    p.userId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    p.userName = u"مها"_s;
    p.content = u"فيديو قصير"_s;
    p.type = halvio::PostType::Video;
    p.mediaUrl = url;
    p.createdAt = QDateTime::currentDateTimeUtc().addSecs(-60 * qint64(minutesAgo));
    return p;
}

class ScriptedVideos : public halvio::VideosService {
public:
    using VideosService::VideosService;
    std::deque<std::optional<QList<Post>>> pages;
    QStringList viewed;

    QCoro::Task<QList<Post>> fetchAllVideos(std::optional<QDateTime>, int) override {
        // A read still sleeping when its row's source goes ends without touching it.
        const std::weak_ptr<int> alive = m_alive;
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (alive.expired() || pages.empty())
            co_return QList<Post>{};
        std::optional<QList<Post>> next = pages.front();
        pages.pop_front();
        if (!next)
            throw std::runtime_error("scripted failure");
        co_return *next;
    }
    QCoro::Task<bool> addVideoView(QString id) override {
        viewed.append(id);
        co_return true;
    }

private:
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// A small clip made with ffmpeg, served under `name`; false when ffmpeg is missing.
bool serveClip(halvio::test::MediaTestServer& server, const QString& name, double seconds) {
    QTemporaryDir dir;
    const QString clip = halvio::test::makeClip(dir.path(), name, 160, 90, seconds);
    QFile file(clip);
    if (clip.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    server.serve(name, file.readAll(), "video/mp4");
    return true;
}

} // namespace

VideosPage::Services servicesFor(halvio::test::SignedInClient& client, ScriptedVideos& source) {
    VideosPage::Services s;
    s.client = &client.client();
    s.videos = &source;
    // The videos of every user come live, other tests' among them: these pages show only the
    // scripted ones.
    s.live = false;
    return s;
}

class VideosPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pagesPlayableVideosAndCountsEachOnce() {
        halvio::test::SignedInClient client(harness, harness.createUser(u"v-page"_s));
        QVERIFY(client.ok());
        ScriptedVideos source(client.client(), nullptr);
        const QList<Post> first{
            video(1, u"https://cdn.example/a.mp4"_s), video(2, u"file:///etc/passwd.mp4"_s),
            video(3, u"https://cdn.example/b.mp4"_s), video(4, u"https://cdn.example/c.mov"_s)};
        source.pages = {std::nullopt, first, QList<Post>{video(9, u"https://cdn.example/d.mp4"_s)}};
        QMainWindow window;
        window.resize(900, 800);
        auto* page = new VideosPage(servicesFor(client, source));
        window.setCentralWidget(page);
        window.show();
        auto* stack = page->findChild<QStackedLayout*>();
        QVERIFY(waitFor([&] { return page->hasError(); }, 5000));
        QCOMPARE(stack->currentIndex(), 3);
        page->findChild<QPushButton*>(u"videos_error_retry"_s)->click();
        QVERIFY(waitFor([&] { return page->videos().size() >= 3; }, 5000));
        QCOMPARE(stack->currentIndex(), 0);
        for (const Post& p : page->videos())
            QVERIFY(p.mediaUrl->startsWith(u"https://"_s));
        // The first video counts once the reader stays on it.
        QVERIFY(waitFor([&] { return source.viewed.size() == 1; }, 5000));
        QCOMPARE(source.viewed.first(), first.first().id);
        // Near the end the next page is appended.
        QVERIFY(waitFor([&] { return page->videos().size() == 4; }, 5000));
        page->pager()->setCurrentPage(0);
        QTest::qWait(1700);
        QCOMPARE(source.viewed.size(), 1);
    }

    // Paging one video at a time over a clip that really loads: the current page and its two
    // neighbours hold decoders, never a fourth, not even before the page left is deleted.
    void pagingHoldsAtMostThreeDecoders() {
        halvio::test::MediaTestServer server;
        if (!serveClip(server, u"page.mp4"_s, 2))
            QSKIP("no ffmpeg here");
        halvio::test::SignedInClient client(harness, harness.createUser(u"v-decoders"_s));
        QVERIFY(client.ok());
        ScriptedVideos source(client.client(), nullptr);
        QList<Post> list;
        for (int i = 0; i < 7; ++i)
            list.append(video(i, server.url(u"page.mp4"_s) + u"?n=%1"_s.arg(i)));
        source.pages = {list};
        const int before = halvio::media::MediaPlayback::liveDecoders();
        QMainWindow window;
        window.resize(900, 800);
        auto* page = new VideosPage(servicesFor(client, source));
        window.setCentralWidget(page);
        window.show();
        QVERIFY(waitFor([&] { return page->videos().size() == 7; }, 10000));
        for (int i = 1; i < 7; ++i) {
            page->pager()->setCurrentPage(i);
            QVERIFY2(halvio::media::MediaPlayback::liveDecoders() - before <= 3,
                     qPrintable(u"page %1"_s.arg(i)));
            QTest::qWait(40);
            QVERIFY(halvio::media::MediaPlayback::liveDecoders() - before <= 3);
        }
        // Back to a page whose decoder went: it loads again and plays.
        page->pager()->setCurrentPage(2);
        auto* again = page->itemFor(list.at(2).id);
        QVERIFY(again && again->player());
        QVERIFY(waitFor([&] { return again->player()->framesShown() > 0; }, 15000));
        QVERIFY(client.settle());
    }

    // A video already in the file cache plays from the disk. The tab brings its first videos
    // into the cache, and on every move the next two, so a page built after a swipe plays from
    // the disk as well.
    void videosPlayFromTheFileCache() {
        halvio::test::MediaTestServer server;
        if (!serveClip(server, u"cached.mp4"_s, 1))
            QSKIP("no ffmpeg here");
        halvio::test::SignedInClient client(harness, harness.createUser(u"v-cache"_s));
        QVERIFY(client.ok());
        ScriptedVideos source(client.client(), nullptr);
        QList<Post> list;
        const QString tag = QUuid::createUuid().toString(QUuid::Id128);
        for (int i = 0; i < 10; ++i)
            list.append(video(i, server.url(u"cached.mp4"_s) + u"?c=%1-%2"_s.arg(tag).arg(i)));
        source.pages = {list};
        const auto cached = [&](int i) {
            return !halvio::media::MediaFileCache::instance()
                        .cachedFile(QUrl(*list.at(i).mediaUrl))
                        .isEmpty();
        };
        VideosPage::Services services = servicesFor(client, source);
        services.prefetchMedia = [](QStringList urls) -> QCoro::Task<> {
            co_await halvio::VideoPreloadManager::prefetchList(urls);
        };
        QMainWindow window;
        window.resize(900, 800);
        auto* page = new VideosPage(services);
        window.setCentralWidget(page);
        window.show();
        QVERIFY(waitFor([&] { return page->videos().size() == 10; }, 10000));
        QVERIFY(waitFor([&] { return cached(VideosPage::kPrefetchCount - 1); }, 15000));
        QVERIFY(!cached(VideosPage::kPrefetchCount + 1));
        page->pager()->setCurrentPage(VideosPage::kPrefetchCount);
        QVERIFY(waitFor([&] { return cached(VideosPage::kPrefetchCount + 2); }, 15000));
        page->pager()->setCurrentPage(VideosPage::kPrefetchCount + 1);
        auto* built = page->itemFor(list.at(VideosPage::kPrefetchCount + 2).id);
        QVERIFY(built && built->player());
        // It opens its video once the page left has let its decoder go.
        QVERIFY(waitFor([&] { return built->player()->hasDecoder(); }, 5000));
        QVERIFY(built->player()->source().isLocalFile());
        auto* current = page->itemFor(list.at(VideosPage::kPrefetchCount + 1).id);
        QVERIFY(current && current->player());
        QVERIFY(waitFor([&] { return current->player()->framesShown() > 0; }, 15000));
        QVERIFY(client.settle());
    }

    // A local file's address and an address that cannot be opened end in the error text; the
    // page releases its player when it goes.
    void simplePlayerShowsItsFailure_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("made");
        QTest::newRow("file address") << u"file:///etc/passwd"_s << false;
        QTest::newRow("not an address") << u"::"_s << false;
        QTest::newRow("nothing there") << u"http://127.0.0.1:9/missing.mp4"_s << true;
    }
    void simplePlayerShowsItsFailure() {
        QFETCH(QString, url);
        QFETCH(bool, made);
        auto page = std::make_unique<halvio::SimpleVideoPlayerPage>(url);
        page->resize(500, 600);
        page->show();
        QCOMPARE(page->player() != nullptr, made);
        QVERIFY(waitFor([&] { return !page->errorText().isEmpty(); }, 15000));
        QVERIFY(!page->isPlaying());
        if (made)
            QVERIFY(!page->player()->hasDecoder());
        auto* shown = page->findChild<QLabel*>(u"simple_video_error"_s);
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(shown->text(), page->errorText());
        QCOMPARE(page->width(), 500);
        halvio::test::saveScreenshot(page.get(), u"simple_video_player_error"_s);
    }

    void screenshots_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (int w : {500, 900, 1400}) {
            QTest::addRow("%d light", w) << w << false;
            QTest::addRow("%d dark", w) << w << true;
        }
    }
    void screenshots() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                            : halvio::AppTheme::getLightTheme(u"default"_s));
        const auto lightAgain = qScopeGuard(
            [] { halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s)); });
        halvio::test::SignedInClient client(harness, harness.createUser(u"v-shot"_s));
        QVERIFY(client.ok());
        ScriptedVideos source(client.client(), nullptr);
        // An address that answers 404: the item shows its error, never a crash.
        source.pages = {QList<Post>{video(1, u"https://127.0.0.1:9/missing.mp4"_s)}};
        QMainWindow window;
        window.resize(width, 800);
        auto* page = new VideosPage(servicesFor(client, source));
        window.setCentralWidget(page);
        window.show();
        QVERIFY(waitFor([&] { return page->videos().size() == 1; }, 5000));
        QTest::qWait(600);
        const QString suffix = u"%1_%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s);
        halvio::test::saveScreenshot(&window, u"videos_page_"_s + suffix);

        // The simple player on a clip that plays, its title and picture inside the window.
        halvio::test::MediaTestServer server;
        QVERIFY(server.listening());
        if (!serveClip(server, u"simple.mp4"_s, 3))
            QSKIP("no ffmpeg here");
        QMainWindow playerWindow;
        playerWindow.resize(width, 800);
        auto* player = new halvio::SimpleVideoPlayerPage(server.url(u"simple.mp4"_s));
        playerWindow.setCentralWidget(player);
        playerWindow.show();
        QVERIFY(waitFor([&] { return player->player() && player->player()->framesShown() > 0; },
                        15000));
        QVERIFY(player->errorText().isEmpty());
        // The page takes the window's width (an empty wrapping label once widened it to 2550).
        QCOMPARE(playerWindow.width(), width);
        auto* title = playerWindow.findChild<QWidget*>(u"simple_video_title"_s);
        QVERIFY(title && title->isVisible());
        QVERIFY(playerWindow.rect().contains(
            QRect(title->mapTo(&playerWindow, QPoint(0, 0)), title->size())));
        halvio::test::saveScreenshot(&playerWindow, u"simple_video_player_"_s + suffix);
    }

private:
    halvio::test::BackendHarness harness;
};

int runVideosWidgetsTests(int argc, char** argv);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setLayoutDirection(Qt::RightToLeft);
    VideosPageTest test;
    const int page = QTest::qExec(&test, argc, argv);
    return page + runVideosWidgetsTests(argc, argv) == 0 ? 0 : 1;
}
#include "videos_page_test.moc"
