// Scrolls a LazyList of posts-like rows (mixed heights) from end to end offscreen, painting
// every frame, and reports frame times and memory. Run with 500 and 2,000 rows: the memory a
// scroll needs must not grow with the row count, which main() checks after the runs.
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/lazy_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

using namespace halvio;

namespace {

// Returns the number behind a field of /proc/self/status, or -1 if the file cannot be opened or
// has no such field. "VmRSS:  5120 kB" gives 5120.
long statusKb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The colon makes the whole name match, not just the beginning of a longer one.
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// A header line, a body of one to six sentences and, on some rows, a media box.
QWidget* buildRow(int index) {
    auto* row = new QWidget;
    auto* layout = new QVBoxLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("مستخدم %1 · منذ ساعة").arg(index)));
    // The count runs through 1 to 6 as the index grows: row 0 has one sentence, row 1 two, row 5
    // six.
    auto* body =
        new QLabel(QStringLiteral("نص المنشور يمتد على عدة أسطر ليختلف ارتفاع كل صف عن الآخر. ")
                       .repeated(1 + (index * 7) % 6));
    body->setWordWrap(true);
    layout->addWidget(body);
    if (index % 3 == 0) {
        auto* media = new QWidget;
        // Heights go from 120 to 280 in steps of 40; row 3 gets 120 + 3 * 40 = 240.
        media->setFixedHeight(120 + (index % 5) * 40);
        media->setAutoFillBackground(true);
        layout->addWidget(media);
    }
    return row;
}

struct Result {
    long maxLive = 0;
    long rssGrowthKb = 0;
};
// Keyed by row count; the benchmark fills it and main() reads it once the runs are over.
std::map<int, Result> g_results;

void BM_LazyListScroll(benchmark::State& state) {
    const int rows = int(state.range(0));
    for (auto _ : state) {
        LazyList list;
        list.resize(480, 800);
        list.show();
        list.setEstimatedExtent(160);
        list.setDelegate([rows] { return rows; }, buildRow);
        // Handles the pending show and layout events before the viewport's size is read for the
        // frame image.
        QCoreApplication::processEvents();
        QImage frame(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        // Read after the list is shown, so the cost of starting it does not count as growth of the
        // scroll.
        const long rssBefore = statusKb("VmRSS");

        std::vector<double> frameMs;
        long maxLive = 0;
        QElapsedTimer clock;
        const int step = 90; // a brisk flick per frame
        // The extent is asked for again on each frame, so the end follows if it changes during the
        // scroll.
        while (list.scrollOffset() + list.viewport()->height() < list.contentExtent()) {
            clock.start();
            list.setScrollOffset(list.scrollOffset() + step);
            {
                // The inner scope ends the painter before deferred deletions run and the frame's
                // time is taken.
                QPainter p(&frame);
                list.viewport()->render(&p);
            }
            // This loop never returns to an event loop, so widgets released with deleteLater()
            // would pile up and distort the memory figures. The deletions count towards the
            // frame's time.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            frameMs.push_back(clock.nsecsElapsed() / 1e6);
            maxLive = std::max<long>(maxLive, list.builtRows().size());
        }
        const long rssAfter = statusKb("VmRSS");

        std::sort(frameMs.begin(), frameMs.end());
        // Needs the sorted times and rounds the index down: with 101 frames, 0.95 reads index 95.
        auto quantile = [&](double q) {
            return frameMs.empty() ? 0.0 : frameMs[size_t(q * (frameMs.size() - 1))];
        };
        state.counters["frames"] = double(frameMs.size());
        state.counters["frame_p50_ms"] = quantile(0.50);
        state.counters["frame_p95_ms"] = quantile(0.95);
        state.counters["frame_max_ms"] = frameMs.empty() ? 0.0 : frameMs.back();
        state.counters["max_live_rows"] = double(maxLive);
        state.counters["rss_growth_kb"] = double(rssAfter - rssBefore);
        state.counters["rss_peak_kb"] = double(statusKb("VmHWM"));
        g_results[rows] = {maxLive, rssAfter - rssBefore};
    }
}
// One iteration is one whole scroll, so each row count leaves exactly one result.
BENCHMARK(BM_LazyListScroll)->Arg(500)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Has to happen before QApplication is constructed, which picks the platform plugin; a value
    // set from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Flat memory: four times the rows may not need more live rows or notably more memory.
    if (g_results.count(500) && g_results.count(2000)) {
        const Result small = g_results[500];
        const Result large = g_results[2000];
        // Allows four more live rows and 8 MiB more growth: if the small run grew by 1000 KiB, the
        // large one may reach 9192 KiB.
        const bool flat =
            large.maxLive <= small.maxLive + 4 && large.rssGrowthKb <= small.rssGrowthKb + 8 * 1024;
        std::printf(
            "memory flat in row count: %s (live rows %ld vs %ld, growth %ld KiB vs %ld KiB)\n",
            flat ? "yes" : "NO", small.maxLive, large.maxLive, small.rssGrowthKb,
            large.rssGrowthKb);
        return flat ? 0 : 1;
    }
    return 0;
}
