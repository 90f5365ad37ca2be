// Prints the median time to the first decoded frame of a local clip, then creates 20 feed
// videos in a scrolled column and scrolls past them, printing the resident memory and the
// most decoders alive at once (the goal: flat memory, one decoder per visible video at most).
#include "app/media/feed_video_player.h"
#include "platform/media/media_playback.h"
#include "platform/media/media_tools.h"
#include "platform/media/video_player.h"
#include "platform/ui/interface_thread_painting.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace halvio;

namespace {

// Resident memory of this process in kB, or -1 where the file or the line is missing. From "VmRSS:
// 51200 kB" it cuts the six characters of the label, trims the blanks and keeps the part before
// the next space, 51200.
qint64 residentKb() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Waits with a running event loop instead of sleeping, so that timers, painting and the players'
// signals carry on.
void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Makes a clip of 4 seconds at 30 frames a second, 120 frames, from ffmpeg's built-in test source,
// so no sample file is needed. Returns an empty string if ffmpeg doesn't start, reports an error
// or takes longer than two minutes.
QString makeBenchClip(const QString& folder) {
    const QString out = folder + u"/bench.mp4"_s;
    QProcess p;
    p.start(media::MediaTools::ffmpeg(),
            {u"-v"_s, u"error"_s, u"-nostdin"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
             u"testsrc2=size=640x360:rate=30"_s, u"-t"_s, u"4"_s, u"-c:v"_s, u"libx264"_s,
             u"-preset"_s, u"ultrafast"_s, u"-pix_fmt"_s, u"yuv420p"_s, out});
    return p.waitForFinished(120000) && p.exitCode() == 0 ? out : QString();
}

// Milliseconds from setSource() to the first frame, or -1 after 10 s.
qint64 firstFrameMs(const QString& clip) {
    // A new player for each call, so no run starts with a clip already open. It is built before
    // the clock starts and its construction is not counted.
    media::VideoPlayer player;
    QEventLoop loop;
    QObject::connect(&player, &media::VideoPlayer::frameChanged, &loop, &QEventLoop::quit);
    // The loop is the timer's context object, so a timeout still pending when the function returns
    // is dropped with it.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    player.setSource(QUrl::fromLocalFile(clip));
    player.play();
    // A frame may already have come during play(). Its quit() would have had no effect on a loop
    // not yet running, and exec() would then wait for a later frame or the timeout.
    if (player.framesShown() == 0)
        loop.exec();
    // Both the frame and the timeout end the loop by quit(); the frame count tells them apart.
    return player.framesShown() > 0 ? clock.elapsed() : -1;
}

} // namespace

int main(int argc, char** argv) {
    // Has to be set before QApplication is constructed, which is when Qt loads its platform
    // plugin. No display is needed this way.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    if (!media::MediaTools::available()) {
        std::fprintf(stderr, "the ffmpeg tools are not installed\n");
        return 1;
    }
    // Deletes the folder and the clip when it goes out of scope. It is declared before the window,
    // so the file outlives the players in it.
    QTemporaryDir dir;
    const QString clip = makeBenchClip(dir.path());
    if (clip.isEmpty()) {
        std::fprintf(stderr, "no clip\n");
        return 1;
    }

    firstFrameMs(clip); // warms the plugin registry
    QList<qint64> times;
    for (int i = 0; i < 7; ++i)
        times << firstFrameMs(clip);
    std::sort(times.begin(), times.end());
    // Seven runs are an odd number, so index 3 is the true middle. A run that timed out counts as
    // -1 and would show up as the minimum.
    std::printf("first frame of a local 640x360 clip: median %lld ms (min %lld, max %lld)\n",
                static_cast<long long>(times.at(times.size() / 2)),
                static_cast<long long>(times.first()), static_cast<long long>(times.last()));

    QWidget window;
    window.resize(720, 900);
    auto* scroll = new QScrollArea(&window);
    scroll->setGeometry(window.rect());
    // Lets the column grow with the videos added to it, which gives the scroll bar its range.
    scroll->setWidgetResizable(true);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    scroll->setWidget(column);
    window.show();
    // The window settles before the baseline is read, so showing it is not charged to the videos.
    spin(200);
    const qint64 before = residentKb();
    const QString url = QUrl::fromLocalFile(clip).toString();
    for (int i = 0; i < 20; ++i)
        layout->addWidget(new FeedVideoPlayer(url));
    spin(1500);
    const qint64 created = residentKb();
    int mostDecoders = 0;
    QList<qint64> samples;
    QScrollBar* bar = scroll->verticalScrollBar();
    for (int step = 0; step <= 40; ++step) {
        // Goes from top to bottom in 41 positions, step 20 being half way. The maximum is read
        // each time because the layout may still change it.
        bar->setValue(bar->maximum() * step / 40);
        for (int t = 0; t < 6; ++t) {
            spin(100);
            // Sampled every 100 ms, six times at each position, so that decoders started or
            // released after the scroll are seen too.
            mostDecoders = std::max(mostDecoders, media::MediaPlayback::liveDecoders());
        }
        // Five memory samples, at steps 0, 10, 20, 30 and 40; flat memory shows as figures close
        // to each other.
        if (step % 10 == 0)
            samples << residentKb();
    }
    std::printf("20 feed videos: resident %lld kB before, %lld kB created",
                static_cast<long long>(before), static_cast<long long>(created));
    for (qint64 kb : samples)
        std::printf(", %lld", static_cast<long long>(kb));
    std::printf(" kB while scrolling; most decoders alive at once: %d\n", mostDecoders);
    return 0;
}
