// Pages through 300 videos of the videos tab, one swipe at a time, and prints the most
// decoders alive at once (goal: at most 3), the resident memory at the start, the middle and
// the end (goal: flat, under 700 MB) and the 50th and 95th percentile from a swipe to the first
// frame of the new page (goal: p95 under 700 ms). The clip is served on loopback; the tab brings
// the videos ahead into the file cache, from which they play. The load: whatever else the
// machine runs; print it beside the figures.
#include "app/media/video_preload_manager.h"
#include "app/videos/video_item.h"
#include "app/videos/videos_page.h"
#include "app/videos/videos_service.h"
#include "platform/media/media_playback.h"
#include "platform/media/media_tools.h"
#include "platform/media/video_player.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/lazy_list.h"
#include "tests/app/media/media_test_server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace halvio;

namespace {

qint64 residentKb() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

QByteArray makeClip(const QString& folder) {
    const QString out = folder + u"/bench.mp4"_s;
    QProcess p;
    p.start(media::MediaTools::ffmpeg(),
            {u"-v"_s, u"error"_s, u"-nostdin"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
             u"testsrc2=size=640x360:rate=30"_s, u"-t"_s, u"4"_s, u"-c:v"_s, u"libx264"_s,
             u"-preset"_s, u"ultrafast"_s, u"-pix_fmt"_s, u"yuv420p"_s, out});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    QFile f(out);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The 300 videos, all served by the loopback server.
class PoolOf300 : public VideosService {
public:
    PoolOf300(supabase::SupabaseClient& client, QList<Post> pool)
        : VideosService(client, nullptr)
        , m_pool(std::move(pool)) {}
    QCoro::Task<QList<Post>> fetchAllVideos(std::optional<QDateTime> before, int) override {
        co_return before ? QList<Post>{} : m_pool;
    }
    QCoro::Task<QList<Post>> fetchRecommendedVideos(QString, QList<Post>) override {
        co_return QList<Post>{};
    }
    QCoro::Task<bool> addVideoView(QString) override { co_return false; }
    QCoro::Task<std::optional<int>> savedCount(QString) override { co_return std::nullopt; }

private:
    QList<Post> m_pool;
};

bool waitUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Outside exec() the released pages are deleted only when asked, as the loop would.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    QTemporaryDir dir;
    const QByteArray clip = makeClip(dir.path());
    if (clip.isEmpty()) {
        std::fprintf(stderr, "no clip (ffmpeg missing?)\n");
        return 1;
    }
    test::MediaTestServer server;
    server.serve(u"bench.mp4"_s, clip, "video/mp4");
    QList<Post> pool;
    for (int i = 0; i < 300; ++i) {
        Post p;
        p.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        p.userName = u"مها"_s;
        p.content = u"فيديو %1"_s.arg(i);
        p.type = PostType::Video;
        p.mediaUrl = server.url(u"bench.mp4"_s);
        p.createdAt = QDateTime::currentDateTimeUtc().addSecs(-i);
        pool.append(p);
    }
    supabase::SupabaseClient client(u"http://127.0.0.1:9"_s, u"bench"_s);
    PoolOf300 source(client, pool);
    VideosPage::Services services;
    services.client = &client;
    services.videos = &source;
    services.live = false;
    // As the application's root hands it over: the file cache of every player.
    services.prefetchMedia = [](QStringList urls) -> QCoro::Task<> {
        co_await VideoPreloadManager::prefetchList(urls);
    };
    QMainWindow window;
    window.resize(900, 800);
    auto* page = new VideosPage(services);
    window.setCentralWidget(page);
    window.show();
    waitUntil([&] { return page->videos().size() == 300; }, 10000);

    int most = 0;
    QList<qint64> swipes, moves;
    qint64 start = residentKb(), middle = 0;
    for (int i = 0; i < 300; ++i) {
        QElapsedTimer clock;
        clock.start();
        page->pager()->setCurrentPage(i);
        // The part spent before the swipe returns: building the new neighbour, moving the page.
        moves.append(clock.elapsed());
        const auto framed = [&] {
            most = std::max(most, media::MediaPlayback::liveDecoders());
            auto* item = page->itemFor(pool.at(i).id);
            return item && item->player() && item->player()->framesShown() > 0;
        };
        if (waitUntil(framed, 10000))
            swipes.append(clock.elapsed());
        if (i == 150)
            middle = residentKb();
    }
    std::sort(swipes.begin(), swipes.end());
    std::sort(moves.begin(), moves.end());
    const auto of = [](const QList<qint64>& ms, double q) {
        return ms.isEmpty() ? -1
                            : ms.at(std::min<qsizetype>(ms.size() - 1, qsizetype(q * ms.size())));
    };
    const auto at = [&](double q) { return of(swipes, q); };
    std::printf("pages with a first frame: %lld of 300\n", qlonglong(swipes.size()));
    std::printf("swipe to first frame: p50 %lld ms, p95 %lld ms\n", qlonglong(at(0.5)),
                qlonglong(at(0.95)));
    std::printf(
        "  of which the swipe itself (building the next neighbour): p50 %lld ms, p95 %lld ms\n",
        qlonglong(of(moves, 0.5)), qlonglong(of(moves, 0.95)));
    std::printf("most live decoders at once: %d\n", most);
    std::printf("resident memory: start %lld MB, middle %lld MB, end %lld MB\n",
                qlonglong(start / 1024), qlonglong(middle / 1024), qlonglong(residentKb() / 1024));
    return 0;
}
