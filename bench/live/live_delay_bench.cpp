// The delay of a live broadcast on loopback against halvio-backend and its media server: A goes
// live on the test pattern, B watches on a watch token, and each picture B receives is matched to
// the moment A's capture made it. The pattern's moving block stands at a new place in every
// picture (80 places, one lap in 3.2 s), so its place tells which picture arrived; a delay over
// one lap would be read short. The clock stops when B's track hands the picture over. Needs the
// backend of tests/backend/fixture (HALVIO_TEST_BACKEND_DIR); bench/live/live_delay.sh starts and
// stops one.

#include "app/live/live_api.h"
#include "bench/live/pattern_block.h"
#include "platform/live/live_video_track.h"
#include "platform/live/local_live_room.h"
#include "platform/store/secure_store.h"
#include "platform/ui/interface_thread_painting.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace halvio;

namespace {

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

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    const int seconds = argc > 1 ? std::clamp(atoi(argv[1]), 3, 120) : 15;
    SecureStore::useInMemoryBackend();
    test::BackendHarness harness;
    if (!harness.valid() || harness.backend().liveHttp.isEmpty()) {
        std::fprintf(stderr, "no backend with a media server (HALVIO_TEST_BACKEND_DIR)\n");
        return 1;
    }
    std::printf("load average at start: %s\n", qPrintable(loadAverage()));
    test::SignedInClient a(harness, harness.createUser(u"bench-live-a"_s));
    test::SignedInClient b(harness, harness.createUser(u"bench-live-b"_s));
    LiveApi apiA(a.client());
    LiveApi apiB(b.client());
    QTemporaryDir work;

    const auto own = test::await(apiA.livekitToken());
    if (!own.ok()) {
        std::fprintf(stderr, "no room token: %s\n", qPrintable(own.describe()));
        return 1;
    }
    live::LocalLiveRoom::Options options;
    options.workDir = work.path();
    live::LocalLiveRoom broadcaster(options);
    if (!test::await(broadcaster.connect(own.value->url, own.value->token)).ok() ||
        !test::await(broadcaster.setCameraEnabled(true)).ok()) {
        std::fprintf(stderr, "the broadcaster did not go live\n");
        return 1;
    }
    const auto published = broadcaster.localVideoPublications();
    if (published.isEmpty() || !published.first().track) {
        std::fprintf(stderr, "the broadcaster has no picture\n");
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    // Where the block stood in each picture A made, and when: the latest picture per place.
    QHash<int, qint64> madeAt;
    live::LiveVideoTrack* sent = published.first().track;
    QObject::connect(sent, &live::LiveVideoTrack::frameChanged, sent, [&] {
        const int place = bench::patternBlockPlace(sent->currentFrame());
        if (place >= 0)
            madeAt.insert(place, clock.nsecsElapsed());
    });

    const auto watch = test::await(apiB.watchToken(u"live_"_s + a.userId()));
    if (!watch.ok()) {
        std::fprintf(stderr, "no watch token: %s\n", qPrintable(watch.describe()));
        return 1;
    }
    live::LocalLiveRoom watcher({});
    const qint64 joinAt = clock.nsecsElapsed();
    if (!test::await(watcher.connect(watch.value->url, watch.value->token)).ok() ||
        !watcher.remoteVideoTrack()) {
        std::fprintf(stderr, "the watcher did not join\n");
        return 1;
    }
    QList<double> delays;
    qint64 firstPictureAt = -1;
    int lastPlace = -1;
    int unmatched = 0;
    live::LiveVideoTrack* received = watcher.remoteVideoTrack();
    QObject::connect(received, &live::LiveVideoTrack::frameChanged, received, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (firstPictureAt < 0)
            firstPictureAt = now;
        const int place = bench::patternBlockPlace(received->currentFrame());
        if (place < 0 || place == lastPlace)
            return;
        lastPlace = place;
        const auto made = madeAt.constFind(place);
        if (made == madeAt.constEnd()) {
            ++unmatched;
            return;
        }
        delays.append(double(now - *made) / 1e6);
    });
    test::waitForEvents([] { return false; }, seconds * 1000);
    test::await(watcher.disconnect());
    test::await(broadcaster.disconnect());

    std::printf("live delay on loopback, test pattern 640x360 at 25 pictures a second, %d s\n",
                seconds);
    std::printf("  pictures matched: %lld (unmatched %d)\n", qlonglong(delays.size()), unmatched);
    std::printf("  join to first picture: %.0f ms\n",
                firstPictureAt < 0 ? -1.0 : double(firstPictureAt - joinAt) / 1e6);
    std::printf("  capture to watcher's picture: median %.0f ms, p95 %.0f ms, max %.0f ms\n",
                percentile(delays, 0.5), percentile(delays, 0.95), percentile(delays, 1.0));
    std::printf("load average at end: %s\n", qPrintable(loadAverage()));
    a.settle();
    b.settle();
    return delays.isEmpty() ? 1 : 0;
}
