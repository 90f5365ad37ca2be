// Scrolls a LazyList of post cards (text, long text, pictures, coloured, shared, link rows) from
// end to end offscreen, painting every frame, and reports the frame times, the memory at 500
// and at 2,000 cards, and how many reads the cards' shared loader starts per card built (pages
// of posts handed to the loader as a feed does). The cards' backend is a closed local port:
// reads are started and fail at once, as when offline.
#include "app/home/app_services.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/post_card/post_card_loader.h"
#include "bench/support/reference_loop.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/lazy_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QSet>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

using namespace halvio;
using namespace Qt::StringLiterals;

namespace {

long benchStatusKb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Rows as the feed view gives them, in six shapes.
Post benchPost(int index) {
    QJsonObject row{
        {u"id"_s, u"00000000-0000-4000-8000-%1"_s.arg(index, 12, 10, QChar(u'0'))},
        {u"user_id"_s, u"10000000-0000-4000-8000-%1"_s.arg(index % 40, 12, 10, QChar(u'0'))},
        {u"name"_s, u"مستخدم %1"_s.arg(index % 40)},
        {u"created_at"_s, u"2026-12-01T10:00:00Z"_s},
        {u"likes_count"_s, index % 17},
        {u"comments_count"_s, index % 5},
        {u"views_count"_s, index * 3}};
    const QString dead = u"http://127.0.0.1:9/media/p%1.jpg"_s.arg(index);
    switch (index % 6) {
    case 0:
        row.insert(u"content"_s, u"منشور قصير رقم %1"_s.arg(index));
        break;
    case 1:
        row.insert(u"content"_s, u"نص طويل يمتد على عدة أسطر ويحمل #وسم و @ذكر. "_s.repeated(8));
        break;
    case 2:
        row.insert(u"content"_s, u"صورتان"_s);
        row.insert(u"type"_s, u"image"_s);
        row.insert(u"media_urls"_s, QJsonArray{QJsonValue(dead), QJsonValue(dead + u"?2"_s)});
        break;
    case 3:
        row.insert(u"content"_s, u"نص على خلفية ملونة"_s);
        row.insert(u"bg_color"_s, u"#FF5722"_s);
        break;
    case 4:
        row.insert(u"content"_s, u"انظروا"_s);
        row.insert(u"link_url"_s, u"https://example.org/a"_s);
        break;
    default:
        row.insert(u"type"_s, u"shared"_s);
        row.insert(
            u"originalPost"_s,
            QJsonObject{{u"id"_s, u"20000000-0000-4000-8000-%1"_s.arg(index, 12, 10, QChar(u'0'))},
                        {u"user_id"_s, u"30000000-0000-4000-8000-000000000001"_s},
                        {u"content"_s, u"منشور أصلي يستحق المشاركة"_s},
                        {u"created_at"_s, u"2026-11-30T10:00:00Z"_s}});
        break;
    }
    return Post::fromMap(row);
}

// The feed's page.
constexpr int kBenchPageSize = 5;

struct BenchResult {
    long maxLive = 0;
    long rssGrowthKb = 0;
};
std::map<int, BenchResult> g_cardResults;

void BM_PostCardScroll(benchmark::State& state) {
    const int rows = int(state.range(0));
    supabase::SupabaseClient client(u"http://127.0.0.1:9"_s, u"bench-key"_s);
    for (auto _ : state) {
        const std::shared_ptr<halvio::AppServices> root = halvio::AppServices::forClient(client);
        PostCardContext* context = &root->cards();
        QList<Post> posts;
        posts.reserve(rows);
        for (int i = 0; i < rows; ++i)
            posts.append(benchPost(i));
        int builds = 0;
        // As a feed does: each page of posts is handed to the loader when it is read, here when
        // the list first builds a row of it.
        QSet<int> pagesRead;
        LazyList list;
        list.resize(600, 900);
        list.show();
        list.setEstimatedExtent(420);
        list.setDelegate([rows] { return rows; },
                         [&](int index) -> QWidget* {
                             ++builds;
                             const int page = index / kBenchPageSize;
                             if (!pagesRead.contains(page)) {
                                 pagesRead.insert(page);
                                 QStringList ids;
                                 for (int i = page * kBenchPageSize;
                                      i < std::min(rows, (page + 1) * kBenchPageSize); ++i)
                                     ids.append(posts[i].id);
                                 context->loader->preload(ids);
                             }
                             return new PostCard(posts[index], {}, *context);
                         });
        QCoreApplication::processEvents();
        QImage frame(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        const long rssBefore = benchStatusKb("VmRSS");

        std::vector<double> frameMs;
        // Where a frame's time goes: moving (building and measuring the cards that come in),
        // painting, and deleting the cards that left.
        double moveMs = 0, paintMs = 0, deleteMs = 0;
        long maxLive = 0;
        QElapsedTimer clock;
        const int step = 120;
        while (list.scrollOffset() + list.viewport()->height() < list.contentExtent()) {
            clock.start();
            list.setScrollOffset(list.scrollOffset() + step);
            const qint64 moved = clock.nsecsElapsed();
            {
                QPainter p(&frame);
                list.viewport()->render(&p);
            }
            const qint64 painted = clock.nsecsElapsed();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const qint64 done = clock.nsecsElapsed();
            moveMs += moved / 1e6;
            paintMs += (painted - moved) / 1e6;
            deleteMs += (done - painted) / 1e6;
            frameMs.push_back(done / 1e6);
            maxLive = std::max<long>(maxLive, list.builtRows().size());
            // Answers (failures here) arrive between frames, as they would.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        const long rssAfter = benchStatusKb("VmRSS");
        // The host's speed right after the frames: compare runs by frames against it.
        const double referenceMs = halvio::bench::ReferenceLoop::measure();

        std::sort(frameMs.begin(), frameMs.end());
        auto quantile = [&](double q) {
            return frameMs.empty() ? 0.0 : frameMs[size_t(q * (frameMs.size() - 1))];
        };
        state.counters["frames"] = double(frameMs.size());
        state.counters["frame_p50_ms"] = quantile(0.50);
        state.counters["frame_p95_ms"] = quantile(0.95);
        state.counters["frame_max_ms"] = frameMs.empty() ? 0.0 : frameMs.back();
        state.counters["reference_loop_ms"] = referenceMs;
        state.counters["frame_p95_per_100ms_loop"] = 100 * quantile(0.95) / referenceMs;
        state.counters["move_ms_per_card"] = builds ? moveMs / builds : 0.0;
        state.counters["paint_ms_per_frame"] = frameMs.empty() ? 0.0 : paintMs / frameMs.size();
        state.counters["delete_ms_per_card"] = builds ? deleteMs / builds : 0.0;
        state.counters["max_live_cards"] = double(maxLive);
        state.counters["cards_built"] = double(builds);
        state.counters["reads_per_card_build"] =
            builds ? double(context->loader->readsStarted()) / builds : 0.0;
        state.counters["rss_growth_kb"] = double(rssAfter - rssBefore);
        state.counters["rss_peak_kb"] = double(benchStatusKb("VmHWM"));
        g_cardResults[rows] = {maxLive, rssAfter - rssBefore};
        list.hide();
        // Failed reads still on their way would resume on a context that is gone.
        QElapsedTimer drain;
        drain.start();
        while (context->loader->pendingReads() > 0 && drain.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}
BENCHMARK(BM_PostCardScroll)->Arg(500)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_cardResults.count(500) && g_cardResults.count(2000)) {
        const BenchResult small = g_cardResults[500];
        const BenchResult large = g_cardResults[2000];
        std::printf("live cards %ld vs %ld, memory growth %ld KiB at 500 vs %ld KiB at 2000\n",
                    small.maxLive, large.maxLive, small.rssGrowthKb, large.rssGrowthKb);
    }
    return 0;
}
