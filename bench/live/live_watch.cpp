// halvio-live-watch: a person watches one live room the way the tests' watcher does. It signs in
// to the configured backend (backend.json, as the application reads it), asks for a watch token
// of the room, joins it through the media server and shows the pictures with their count, one
// line a second on the terminal too. The password comes from HALVIO_WATCH_PASSWORD, never from
// the command line.
//   halvio-live-watch EMAIL ROOM [SECONDS]    ROOM: live_<user id>, or the user id alone
// Ends after SECONDS (none: when the window closes or the broadcast ends); exits 0 when pictures
// came.

#include "app/core/app_config.h"
#include "app/live/live_api.h"
#include "app/live/live_track_view.h"
#include "platform/live/live_video_track.h"
#include "platform/live/local_live_room.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/spawn.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace halvio;

namespace {

struct Watch {
    supabase::SupabaseClient* client = nullptr;
    std::unique_ptr<LiveApi> api;
    std::unique_ptr<live::LocalLiveRoom> room;
    LiveTrackView* view = nullptr;
    QLabel* status = nullptr;
    int exitCode = 1;
};

QCoro::Task<> join(Watch& w, QString email, QString password, QString room) {
    try {
        co_await w.client->auth().initialize();
        co_await w.client->auth().signInWithPassword(email, password);
        w.api = std::make_unique<LiveApi>(*w.client);
        const LiveApi::RoomAccess access = co_await w.api->watchToken(room);
        w.room = std::make_unique<live::LocalLiveRoom>(live::LocalLiveRoom::Options{});
        co_await w.room->connect(access.url, access.token);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "not joined: %s\n", e.what());
        QCoreApplication::exit(1);
        co_return;
    }
    live::LiveVideoTrack* track = w.room->remoteVideoTrack();
    w.view->setTrack(track);
    std::printf("joined %s\n", qPrintable(room));
    std::fflush(stdout);
    QObject::connect(w.room.get(), &live::LiveRoom::changed, w.view, [&w] {
        if (w.room && !w.room->isConnected()) {
            std::printf("the broadcast ended\n");
            QCoreApplication::exit(w.exitCode);
        }
    });
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    app.setLayoutDirection(Qt::RightToLeft);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s EMAIL ROOM [SECONDS] (password in HALVIO_WATCH_PASSWORD)\n",
                     argv[0]);
        return 2;
    }
    const QString email = QString::fromLocal8Bit(argv[1]);
    QString room = QString::fromLocal8Bit(argv[2]);
    if (!room.startsWith(u"live_"_s))
        room = u"live_"_s + room;
    const int seconds = argc > 3 ? atoi(argv[3]) : 0;
    const QString password = qEnvironmentVariable("HALVIO_WATCH_PASSWORD");
    const BackendSettings backend = AppConfig::instance().backend;
    if (!backend.isValid() || password.isEmpty()) {
        std::fprintf(stderr, "no backend settings or no HALVIO_WATCH_PASSWORD\n");
        return 2;
    }
    // The session stays in this process: nothing is written to the user's key store.
    SecureStore::useInMemoryBackend();

    Watch w;
    w.client = new supabase::SupabaseClient(backend.url, backend.anonKey, {}, &app);
    QWidget window;
    window.setWindowTitle(u"مشاهدة البث: "_s + room);
    auto* column = new QVBoxLayout(&window);
    w.view = new LiveTrackView(&window);
    w.view->setMinimumSize(480, 270);
    w.status = new QLabel(u"جارٍ الانضمام…"_s, &window);
    column->addWidget(w.view, 1);
    column->addWidget(w.status);
    window.resize(720, 460);
    window.show();

    QElapsedTimer clock;
    clock.start();
    int lastFrames = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &window, [&] {
        const live::LiveVideoTrack* track = w.room ? w.room->remoteVideoTrack() : nullptr;
        const int frames = track ? track->framesShown() : 0;
        if (frames > 0)
            w.exitCode = 0;
        w.status->setText(u"الإطارات: %1 — %2 في الثانية"_s.arg(frames).arg(frames - lastFrames));
        std::printf("%lld s: %d pictures (%d a second)\n", qlonglong(clock.elapsed() / 1000),
                    frames, frames - lastFrames);
        std::fflush(stdout);
        lastFrames = frames;
        if (seconds > 0 && clock.elapsed() >= qint64(seconds) * 1000)
            QCoreApplication::exit(w.exitCode);
    });
    tick.start(1000);
    spawn(join(w, email, password, room), u"live watch"_s);
    const int code = app.exec();
    return code == 0 ? w.exitCode : code;
}
