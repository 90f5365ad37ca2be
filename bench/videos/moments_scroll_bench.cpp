// Scrolls the moments tab through 300 posts (colour cards, pictures and every fifth a video,
// all served on loopback) and prints the frame times (goal: p95 under 16 ms) and the most
// decoders alive beside the most videos on screen at once (goal: one decoder per visible
// video). The posts come in pages of 10 from a scripted source, read in before the timing.
// Offscreen; the load is whatever else the machine runs: print it beside the figures.
#include "app/media/feed_video_player.h"
#include "app/moments/moments_page.h"
#include "app/moments/moments_service.h"
#include "app/post_card/post_card_context.h"
#include "platform/media/media_playback.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/lazy_list.h"
#include "tests/app/media/media_test_server.h"
#include "tests/platform/media/media_fixtures.h"
#include "tests/support/app_root.h"
#include "tests/support/await_outcome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace halvio;

namespace {

constexpr int kPosts = 300;

// An empty result means the clip could not be read, and main() then stops with exit code 1.
QByteArray makeClip(const QString& folder) {
    QFile f(test::makeClip(folder, u"moment.mp4"_s, 640, 360, 4));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The 300 posts newest first, a page of them after each cursor.
class PagedMoments : public MomentsService {
public:
    PagedMoments(supabase::SupabaseClient& client, QList<Post> posts)
        : MomentsService(client, nullptr)
        , m_posts(std::move(posts)) {}
    QCoro::Task<QList<Post>> fetchImagePosts(int limit, std::optional<QDateTime> before) override {
        QList<Post> page;
        // Relies on `m_posts` being sorted newest first. The strict comparison leaves out the
        // cursor's own post: with a limit of 10 and the time of post 9 as cursor, the page holds
        // posts 10 to 19. Posts sharing one time could be lost at a page's edge, so main() gives
        // each its own.
        for (const Post& p : m_posts)
            if ((!before || p.createdAt < *before) && page.size() < limit)
                page.append(p);
        co_return page;
    }

private:
    QList<Post> m_posts;
};

// Sorts its own copy, so the caller's frames keep their order. A `q` of 1.0 gives the largest
// value.
double percentile(QList<double> ms, double q) {
    if (ms.isEmpty())
        return 0;
    std::sort(ms.begin(), ms.end());
    return ms.at(qsizetype(q * double(ms.size() - 1) + 0.5));
}

QString loadAverage() {
    QFile f(u"/proc/loadavg"_s);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2)
                                       : u"?"_s;
}

// Videos whose player is more than half on screen.
int videosOnScreen(LazyList* list) {
    const QRect view = list->viewport()->rect();
    int n = 0;
    for (auto* video : list->viewport()->findChildren<FeedVideoPlayer*>()) {
        if (!video->isVisible())
            continue;
        // Mapped into the viewport's coordinates, because a player's own position is relative to
        // its parent and could not be intersected with `view`.
        const QRect at(video->mapTo(list->viewport(), QPoint(0, 0)), video->size());
        const QRect seen = at.intersected(view);
        // Only the height counts: a player 300 px tall needs more than 150 px in view, and exactly
        // half is not enough.
        if (seen.height() * 2 > at.height())
            ++n;
    }
    return n;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    SecureStore::useInMemoryBackend();
    // Holds the clip and the preferences file and removes them when main() returns.
    QTemporaryDir dir;
    const QByteArray clip = makeClip(dir.path());
    if (clip.isEmpty()) {
        std::fprintf(stderr, "no clip (ffmpeg missing?)\n");
        return 1;
    }
    test::MediaTestServer server;
    server.serve(u"moment.mp4"_s, clip, "video/mp4");
    const QString picture = server.servePicture(u"moment.png"_s, {1080, 720}, QColor(0x3F51B5));
    QList<Post> posts;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < kPosts; ++i) {
        Post p;
        p.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        p.userId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        p.userName = u"سارة"_s;
        p.content = u"لحظة رقم %1 #لحظات"_s.arg(i + 1);
        // One minute apart and falling, which gives the newest-first order and distinct times that
        // the paging depends on.
        p.createdAt = now.addSecs(-60 * qint64(i));
        // The video test comes first, so multiples of ten are videos, not pictures. Of each ten
        // posts, 0 and 5 are videos, 2, 4, 6 and 8 pictures, and the other four colour cards.
        if (i % 5 == 0) {
            p.type = PostType::Video;
            // The query gives each video a URL of its own although all share one clip, so anything
            // keyed by URL sees 60 different videos.
            p.mediaUrl = server.url(u"moment.mp4"_s) + u"?n=%1"_s.arg(i);
        } else if (i % 2 == 0) {
            p.type = PostType::Image;
            p.mediaUrl = picture;
        } else {
            p.bgColor = u"#3F51B5"_s;
        }
        posts.append(p);
    }
    supabase::SupabaseClient client(u"http://127.0.0.1:9"_s, u"bench"_s);
    const std::shared_ptr<PostCardContext> cards = test::cardContextFor(client);
    PagedMoments source(client, posts);
    PreferenceStore prefs(dir.filePath(u"prefs.json"_s));
    // The page gets plain pointers to objects that main() owns, `cards` included, so these must
    // outlive it.
    MomentsPage::Services s;
    s.client = &client;
    s.cards = cards.get();
    s.moments = &source;
    s.preferences = &prefs;
    // Declared after the services, so it is destroyed before them, together with the page it owns
    // as its central widget.
    QMainWindow window;
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(900, 900);
    auto* page = new MomentsPage(std::move(s));
    window.setCentralWidget(page);
    window.show();
    std::printf("load average at start: %s\n", qPrintable(loadAverage()));
    (void)test::waitForEvents([&] { return !page->isLoading(); }, 20000);
    LazyList* list = page->list();
    // Jumping to the end makes the page ask for more posts. Thirty pages of ten are needed, and
    // the 200 tries keep a stalled load from hanging the program; the post count printed later
    // shows how many arrived.
    for (int i = 0; i < 200 && page->posts().size() < kPosts; ++i) {
        list->setScrollOffset(list->contentExtent());
        QTest::qWait(5);
    }
    // Back to the top, with a pause so that work left over from loading does not fall into the
    // first frames.
    list->setScrollOffset(0);
    QTest::qWait(300);

    QList<double> frames;
    int mostDecoders = 0, mostVisible = 0, excess = 0;
    for (int offset = 0; offset < list->contentExtent(); offset += 40) {
        QElapsedTimer frame;
        frame.start();
        list->setScrollOffset(offset);
        // repaint() paints at once, where update() would only queue it, so the painting falls
        // inside the measured time. The events handled next are included as well.
        list->viewport()->repaint();
        QCoreApplication::processEvents();
        frames.append(double(frame.nsecsElapsed()) / 1e6);
        // Counted after the frame's time is taken, so the search for players does not add to it.
        const int decoders = media::MediaPlayback::liveDecoders();
        const int visible = videosOnScreen(list);
        mostDecoders = std::max(mostDecoders, decoders);
        mostVisible = std::max(mostVisible, visible);
        // One decoder is allowed even with no video in view: 1 against 0 passes, 2 against 1
        // counts as excess.
        if (decoders > std::max(visible, 1))
            ++excess;
    }
    std::printf("moments tab, %lld posts (every fifth a video), %lld frames of 40 px, 900 px\n",
                qlonglong(page->posts().size()), qlonglong(frames.size()));
    std::printf("  frame: median %.2f ms, p95 %.2f ms, max %.2f ms\n", percentile(frames, 0.5),
                percentile(frames, 0.95), percentile(frames, 1.0));
    // The two maxima may come from different frames, so only the last number compares decoders and
    // videos frame by frame.
    std::printf("  most decoders alive: %d; most videos on screen: %d; frames with more decoders "
                "than videos on screen (at least one allowed): %d\n",
                mostDecoders, mostVisible, excess);
    std::printf("load average at end: %s\n", qPrintable(loadAverage()));
    return 0;
}
