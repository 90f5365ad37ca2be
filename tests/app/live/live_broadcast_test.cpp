// A broadcast through the run's media server against halvio-backend: A goes live on the test
// pattern, a watcher joins on a watch token and gets pictures, A's badge counts it, chat reaches
// the room, A ends and publishes, B plays the recording from videos/live_streams/. Also: the
// device's refusal, a failed start, and a media server that stops mid-live (no camera, capture
// or recording left running).
#include "app/core/app_theme.h"
#include "app/live/live_api.h"
#include "app/live/live_chat_overlay.h"
#include "app/live/live_stream_broadcast_page.h"
#include "app/live/live_stream_recorder.h"
#include "app/live/live_stream_setup_page.h"
#include "app/post_card/body/live_recorded_video_widget.h"
#include "app/posts/post.h"
#include "platform/live/live_video_track.h"
#include "platform/live/local_live_room.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace halvio;
using test::waitFor;

namespace {

// setCentralWidget hands the content to the window, so callers create it with plain new and it is
// deleted with the window. The caller must keep the returned pointer for as long as it uses the
// content.
std::unique_ptr<QMainWindow> windowOf(QWidget* content, int width) {
    auto window = std::make_unique<QMainWindow>();
    window->setCentralWidget(content);
    window->resize(width, 820);
    window->show();
    return window;
}

// Builds the services with a room that sends a test pattern, so no camera is needed. The API, the
// recorder and the counter are kept as pointers and must outlive the result; the work folder is
// copied into the factory, which may run long after this function has returned.
LiveServices servicesOf(LiveApi* api, LiveStreamRecorder& recorder, const QString& workDir,
                        int* roomsMade = nullptr) {
    LiveServices s;
    s.api = api;
    s.recorder = &recorder;
    s.makeRoom = [workDir, roomsMade](QObject* parent) -> live::LiveRoom* {
        // Counts how often a room is asked for, which lets a case show that a refusal came before
        // one was made.
        if (roomsMade)
            ++*roomsMade;
        live::LocalLiveRoom::Options o;
        o.source = live::LiveCapture::Source::TestPattern;
        o.workDir = workDir;
        return new live::LocalLiveRoom(o, parent);
    };
    return s;
}

// Waits for the widget to exist and be visible before clicking, since the buttons here appear with
// dialogs. It reports false instead of failing itself, so that the caller's QVERIFY names the step
// that went wrong.
bool clickIn(QWidget* window, const QString& name) {
    QWidget* w = nullptr;
    if (!waitFor([&] { return (w = test::findByName(window, name)) && w->isVisible(); }))
        return false;
    test::click(w);
    return true;
}

// Two free ports in a row, for a media server of a test's own.
int freePortPair() {
    // The system picks a free port for the first socket and the second tries the next number: with
    // 40122 given, 40123 must be free too, or another round starts. Both sockets close on return,
    // which frees the pair for the server. After 50 failed rounds the result is 0, which the
    // caller must check.
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpServer a, b;
        if (!a.listen(QHostAddress::LocalHost))
            continue;
        const int port = a.serverPort();
        // Port numbers end at 65535, so the bound keeps port + 1 within the 16 bits it is cast to.
        if (port < 65000 && b.listen(QHostAddress::LocalHost, quint16(port + 1)))
            return port;
    }
    return 0;
}

} // namespace

// The cases share one backend, one work folder and one recorder. A case therefore has to leave the
// recorder stopped and the documents folder empty: the first case counts the recordings in that
// folder, and two cases check that it has no files.
class LiveBroadcastTest : public QObject {
    Q_OBJECT
    test::BackendHarness harness;
    QTemporaryDir work;
    LiveStreamRecorder recorder;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(harness.valid(), "the backend fixture did not start");
        // Checked separately from the backend, so a run started without its media server says so
        // here instead of failing later on a connection.
        QVERIFY2(!harness.backend().liveHttp.isEmpty(), "the run has no live media server");
        recorder.setOutputFolder(work.filePath(u"documents"_s));
    }

    void goLiveWatchChatAndPublish() {
        test::SignedInClient a(harness, harness.createUser(u"live-a"_s));
        test::SignedInClient b(harness, harness.createUser(u"live-b"_s));
        // The published text names the broadcaster, and the check near the end of this case looks
        // for this name in it.
        QVERIFY(test::await(a->from(u"profiles"_s)
                                .update(QJsonObject{{u"name"_s, u"سارة"_s}})
                                .eq(u"id"_s, a.userId())
                                .execute())
                    .ok());
        LiveApi apiA(a.client());
        LiveApi apiB(b.client());
        auto* root = new QWidget;
        auto window = windowOf(root, 900);
        // The room the program makes, its capture beside the recordings.
        LiveServices services;
        services.api = &apiA;
        services.recorder = &recorder;
        auto* setup = new LiveStreamSetupPage(services);
        Navigator::of(root).push(setup);
        // A guarded pointer that starts out null. It is filled when the setup page announces the
        // broadcast page and becomes null again when that page is deleted, and the case waits on
        // both moments.
        QPointer<LiveStreamBroadcastPage> page;
        connect(setup, &LiveStreamSetupPage::broadcastOpened, this,
                [&](QWidget* p) { page = qobject_cast<LiveStreamBroadcastPage*>(p); });
        QVERIFY(waitFor([&] { return test::findByName(setup, u"liveSetupStart"_s)->isVisible(); }));
        for (int w : {500, 1400}) {
            for (bool dark : {false, true}) {
                AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                            : AppTheme::getLightTheme(u"default"_s));
                window->resize(w, 820);
                QTest::qWait(200);
                test::saveScreenshot(
                    window.get(), u"live_setup_%1_%2"_s.arg(w).arg(dark ? u"dark"_s : u"light"_s));
            }
        }
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
        window->resize(900, 820);

        // The description dialog, then the start.
        QVERIFY(clickIn(window.get(), u"liveSetupStart"_s));
        auto* desc = test::findByName<QPlainTextEdit>(window.get(), u"liveDescriptionField"_s);
        QVERIFY(desc);
        desc->setPlainText(u"بث تجريبي"_s);
        QTest::qWait(200);
        test::saveScreenshot(window.get(), u"live_setup_dialog_900"_s);
        test::findByName<QLineEdit>(window.get(), u"liveHashtagsField"_s)
            ->setText(u"#بث_مباشر #تجربة"_s);
        QVERIFY(clickIn(window.get(), u"liveDescriptionStart"_s));
        // Going live takes several steps, a connection to the media server among them, hence the
        // long limit. If it fails, the last snack bar text becomes the failure message, which
        // tells why the page did not open.
        QVERIFY2(waitFor([&] { return !page.isNull(); }, 40000),
                 qPrintable(lastSnackBarText(window.get())));
        QVERIFY(page->room()->isConnected());
        // The name is built from the broadcaster's id. The watch token and the chat below use the
        // same name, so a change to its form has to be made in all three places.
        QCOMPARE(*page->room()->name(), u"live_"_s + a.userId());
        // More than five frames shows that pictures keep coming; a track alone could exist without
        // delivering one.
        QVERIFY(
            waitFor([&] { return page->trackOnShow() && page->trackOnShow()->framesShown() > 5; }));
        // The badge counts the broadcaster too, so it reads 1 with nobody watching and 2 once the
        // watcher has joined.
        QCOMPARE(page->viewerCount(), 1);
        QVERIFY(waitFor([&] { return !page->liveStreamId().isEmpty(); }));
        QVERIFY(recorder.isRecording());
        // The recording is written where it was announced while the live runs.
        const QDir documents(work.filePath(u"documents"_s));
        // Gives the size of the recording when there is exactly one matching file, and 0 for none
        // or several. A result above 0 therefore also proves that there is a single recording.
        const auto recorded = [&] {
            const QFileInfoList files =
                documents.entryInfoList({u"live_stream_*.mp4"_s}, QDir::Files);
            return files.size() == 1 ? files.first().size() : qint64(0);
        };
        QVERIFY2(waitFor([&] { return recorded() > 0; }), "nothing at the announced path");
        const qint64 early = recorded();
        // Growing past the earlier size shows that the file is written during the live and not put
        // there when it ends.
        QVERIFY(waitFor([&] { return recorded() > early; }));

        // A watcher joins on a watch token: pictures arrive and A's badge reads 2.
        const auto watch = test::await(apiB.watchToken(u"live_"_s + a.userId()));
        QVERIFY2(watch.ok(), qPrintable(watch.describe()));
        // Made with default options, because it only receives. The missing local participant
        // checked below confirms that it joined as a viewer.
        live::LocalLiveRoom watcher({});
        QVERIFY(test::await(watcher.connect(watch.value->url, watch.value->token)).ok());
        QVERIFY(!watcher.hasLocalParticipant());
        QVERIFY(waitFor(
            [&] {
                return watcher.remoteVideoTrack() && watcher.remoteVideoTrack()->framesShown() > 10;
            },
            30000));
        QVERIFY(waitFor([&] { return page->viewerCount() == 2; }));
        QCOMPARE(test::findByName<QLabel>(page, u"liveViewerCount"_s)->text(), u"2"_s);
        // Publishing with the watch token is refused by the media server.
        QVERIFY(!test::await(watcher.setCameraEnabled(true)).ok());

        // Chat: the watcher's line reaches the room's panel, and the broadcaster's comes back.
        LiveChatOverlay chatB(b.client(), *page->room()->name());
        chatB.show();
        // Both ends must have joined the channel before the first line is sent, or that line could
        // go out before the other side is listening.
        QVERIFY(waitFor([&] { return chatB.isChannelReady() && page->chat()->isChannelReady(); }));
        test::findByName<QLineEdit>(&chatB, u"liveChatField"_s)->setText(u"تحية من المشاهد"_s);
        test::click(test::findByName(&chatB, u"liveChatSend"_s));
        QVERIFY(waitFor([&] { return page->chat()->messages().size() == 1; }));
        test::findByName<QLineEdit>(page->chat(), u"liveChatField"_s)->setText(u"شكرًا"_s);
        test::click(test::findByName(page->chat(), u"liveChatSend"_s));
        // Two lines: the watcher's own and the broadcaster's answer.
        QVERIFY(waitFor([&] { return chatB.messages().size() == 2; }));
        for (int w : {500, 900, 1400}) {
            for (bool dark : {false, true}) {
                AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                            : AppTheme::getLightTheme(u"default"_s));
                window->resize(w, 820);
                QTest::qWait(120);
                test::saveScreenshot(window.get(), u"live_broadcast_%1_%2"_s.arg(w).arg(
                                                       dark ? u"dark"_s : u"light"_s));
            }
        }
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));

        // The camera off keeps the last picture on show; on again.
        live::LiveVideoTrack* shown = page->trackOnShow();
        test::click(test::findByName(page, u"liveCamToggle"_s));
        QVERIFY(waitFor([&] { return page->isCameraOff(); }));
        // The same track object, not a new one, which is how the last picture can stay on show
        // while the camera is off.
        QCOMPARE(page->trackOnShow(), shown);
        test::click(test::findByName(page, u"liveCamToggle"_s));
        QVERIFY(waitFor([&] { return !page->isCameraOff(); }));

        // "متابعة" keeps the live; "إنهاء" then "نشر" publishes.
        QVERIFY(clickIn(window.get(), u"liveStop"_s));
        QVERIFY(clickIn(window.get(), u"liveEndContinue"_s));
        // Watches for half a second instead of looking once, because an ending that had been
        // started by mistake would take a moment to show. The pointer is tested first, in case the
        // page has gone.
        QVERIFY(test::staysTrue([&] { return page && page->room()->isConnected(); },
                                std::chrono::milliseconds(500)));
        QString postId;
        // Kept apart from the id, since the signal could come with an empty one. The wait ends on
        // the signal, and the check after it then reports a missing post with the snack bar's
        // text.
        bool published = false;
        connect(page, &LiveStreamBroadcastPage::published, this, [&](const QString& id) {
            postId = id;
            published = true;
        });
        QVERIFY(clickIn(window.get(), u"liveStop"_s));
        QVERIFY(clickIn(window.get(), u"liveEndConfirm"_s));
        QVERIFY(clickIn(window.get(), u"livePublishConfirm"_s));
        // The longest wait in this file, because publishing includes sending the recording up.
        QVERIFY2(waitFor([&] { return published; }, 60000),
                 qPrintable(lastSnackBarText(window.get())));
        QVERIFY2(!postId.isEmpty(), qPrintable(lastSnackBarText(window.get())));
        QVERIFY(waitFor([&] { return page.isNull(); }));
        // The watcher is either cut off already or has up to 20 seconds to notice that the live
        // has ended.
        QVERIFY(!watcher.isConnected() || waitFor([&] { return !watcher.isConnected(); }, 20000));
        // Nothing of the recording stays on the disk once it went up.
        QVERIFY(QDir(work.filePath(u"documents"_s)).entryList(QDir::Files).isEmpty());

        // B reads the post and plays the recording from videos/live_streams/.
        const auto read =
            test::await(b->from(u"posts"_s).select(u"*"_s).eq(u"id"_s, postId).execute());
        QVERIFY(read.ok());
        const QJsonObject row = read.value->data.toArray().first().toObject();
        QCOMPARE(row.value(u"type"_s).toString(), u"video"_s);
        QCOMPARE(row.value(u"posts_privacy"_s).toString(), u"everyone"_s);
        // The file name begins with the broadcaster's id and an underscore, so the recording can
        // be traced to its account from the path.
        QVERIFY(row.value(u"media_url"_s)
                    .toString()
                    .contains(u"/videos/live_streams/"_s + a.userId() + u'_'));
        QVERIFY(row.value(u"content"_s).toString().startsWith(u"🔴 بث تجريبي\n\nسارة يشكركم"_s));
        // The post reports the 2 seen on the badge, which counts the broadcaster and one watcher.
        QVERIFY(row.value(u"content"_s).toString().contains(u"👥 عدد المشاهدين: 2"_s));
        QVERIFY(row.value(u"duration"_s).toInt() > 0);
        const Post post = Post::fromMap(row);
        auto* body = new LiveRecordedVideoWidget(post);
        auto feed = windowOf(body, 500);
        QVERIFY(waitFor([&] { return body->isInitialized(); }, 45000));
        test::saveScreenshot(feed.get(), u"live_recorded_post_500"_s);

        // The broadcaster's row was ended with the page.
        const auto rows = test::await(a->from(u"live_streams"_s)
                                          .select(u"status,ended_at"_s)
                                          .eq(u"user_id"_s, a.userId())
                                          .execute());
        QVERIFY(rows.ok());
        // Polled with a fresh read each time, because the status may still be changing when the
        // page has already closed.
        QVERIFY(waitFor([&] {
            const auto again = test::await(a->from(u"live_streams"_s)
                                               .select(u"status"_s)
                                               .eq(u"user_id"_s, a.userId())
                                               .execute());
            return again.ok() &&
                   again.value->data.toArray().first().toObject().value(u"status"_s).toString() ==
                       u"ended"_s;
        }));
    }

    // Builds the page around a room that is already connected and sending, without the setup page.
    // Choosing "later" at the end must close the page, stop the recorder, delete the file and
    // create no post.
    void endedLaterWritesNothingAndKeepsNothing() {
        test::SignedInClient a(harness, harness.createUser(u"live-later"_s));
        LiveApi api(a.client());
        const auto access = test::await(api.livekitToken());
        QVERIFY(access.ok());
        live::LocalLiveRoom::Options o;
        o.workDir = work.path();
        auto* room = new live::LocalLiveRoom(o);
        QVERIFY(test::await(room->connect(access.value->url, access.value->token)).ok());
        QVERIFY(test::await(room->setCameraEnabled(true)).ok());
        QVERIFY(test::await(room->setMicrophoneEnabled(true)).ok());
        auto* root = new QWidget;
        auto window = windowOf(root, 1400);
        QPointer<LiveStreamBroadcastPage> page = new LiveStreamBroadcastPage(
            servicesOf(&api, recorder, work.path()), room, QString(), QString());
        Navigator::of(root).push(page);
        // Checked straight after the push with no wait: the page begins recording by itself as it
        // opens.
        QVERIFY(recorder.isRecording());
        // The microphone off stops its sound; the page says so.
        test::click(test::findByName(page, u"liveMicToggle"_s));
        // Both the page's own state and the room's have to change, so a button that only altered
        // its picture would not pass.
        QVERIFY(waitFor([&] { return page->isMicMuted() && !room->isMicrophoneEnabled(); }));

        QVERIFY(clickIn(window.get(), u"liveStop"_s));
        QVERIFY(clickIn(window.get(), u"liveEndConfirm"_s));
        QVERIFY(clickIn(window.get(), u"livePublishLater"_s));
        QVERIFY(waitFor([&] { return page.isNull(); }));
        QVERIFY(!recorder.isRecording());
        QVERIFY(QDir(work.filePath(u"documents"_s)).entryList(QDir::Files).isEmpty());
        const auto posts =
            test::await(a->from(u"posts"_s).select(u"id"_s).eq(u"user_id"_s, a.userId()).execute());
        QVERIFY(posts.ok());
        QCOMPARE(posts.value->data.toArray().size(), 0);
    }

    // The last column is the number of rooms that may be made. It is 0 in these rows, so the
    // permissions and the sign-in have to be checked before a room is built. The first row shows
    // that a camera without a microphone is not enough.
    void refusalsAndFailuresKeepTheSetupPage_data() {
        QTest::addColumn<bool>("camera");
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<int>("rooms");
        QTest::newRow("camera yes, microphone no")
            << true << false << true << u"يجب منح صلاحيات الكاميرا والميكروفون"_s << 0;
        QTest::newRow("camera no")
            << false << true << true << u"يجب منح صلاحيات الكاميرا والميكروفون"_s << 0;
        QTest::newRow("signed out")
            << true << true << false << u"فشل بدء البث: يجب تسجيل الدخول أولاً"_s << 0;
    }
    void refusalsAndFailuresKeepTheSetupPage() {
        QFETCH(bool, camera);
        QFETCH(bool, microphone);
        QFETCH(bool, signedIn);
        QFETCH(QString, snack);
        QFETCH(int, rooms);
        // Declared in this order so that the API is destroyed before the client it works on,
        // whichever of the two was created.
        std::unique_ptr<test::SignedInClient> user;
        std::unique_ptr<supabase::SupabaseClient> anonymous;
        std::unique_ptr<LiveApi> api;
        if (signedIn) {
            user = std::make_unique<test::SignedInClient>(harness,
                                                          harness.createUser(u"live-refused"_s));
            api = std::make_unique<LiveApi>(user->client());
        } else {
            anonymous = harness.makeClient();
            api = std::make_unique<LiveApi>(*anonymous);
        }
        int made = 0;
        LiveServices s = servicesOf(api.get(), recorder, work.path(), &made);
        // Stand in for the device's permission questions and answer at once with the row's values,
        // so no system prompt appears during the run.
        s.requestCamera = [camera]() -> QCoro::Task<bool> { co_return camera; };
        s.requestMicrophone = [microphone]() -> QCoro::Task<bool> { co_return microphone; };
        auto* root = new QWidget;
        auto window = windowOf(root, 500);
        auto* setup = new LiveStreamSetupPage(s);
        Navigator::of(root).push(setup);
        // The start finishes normally even when it is refused. The refusal shows in the snack bar,
        // and the page must be ready for another try, no longer loading and with its start button
        // visible.
        QVERIFY(test::await(setup->_startBroadcast()).ok());
        QVERIFY(waitFor([&] { return lastSnackBarText(window.get()) == snack; }));
        QCOMPARE(made, rooms);
        QVERIFY(!setup->isLoading());
        QVERIFY(waitFor([&] { return test::findByName(setup, u"liveSetupStart"_s)->isVisible(); }));
    }

    void mediaServerGoneLeavesNothingRunning() {
        // The run passes the path of the server script in the environment. An unset variable gives
        // an empty string, for which QFile::exists is false, so the next check stops the case.
        const QString script = qEnvironmentVariable("HALVIO_LIVE_MEDIA_SERVER");
        QVERIFY(QFile::exists(script));
        const int port = freePortPair();
        QVERIFY(port > 0);
        const QString dir = work.filePath(u"server-%1"_s.arg(port));
        // execute() blocks until the script returns and gives its exit code, so the script itself
        // has to leave the server running in the background.
        QCOMPARE(QProcess::execute(script,
                                   {u"start"_s, dir, harness.backend().url, QString::number(port)}),
                 0);
        // Stopped however the test ends.
        const auto stopServer = qScopeGuard([script, dir] {
            // On the normal path this is a second stop after the one in the test, so its result is
            // ignored. It matters when a check fails earlier and returns from the function. The
            // values are captured by copy, so the guard doesn't depend on other locals.
            QProcess::execute(script, {u"stop"_s, dir});
        });
        test::SignedInClient a(harness, harness.createUser(u"live-cut"_s));
        LiveApi api(a.client());
        const auto access = test::await(api.livekitToken());
        QVERIFY(access.ok());
        live::LocalLiveRoom::Options o;
        o.workDir = work.path();
        live::LocalLiveRoom room(o);
        // Only the token is taken from the API's answer. The address is replaced by that of this
        // case's own server, so stopping it doesn't disturb the server the other cases use.
        const QString url = u"rtmp://127.0.0.1:%1/live"_s.arg(port);
        QVERIFY(test::await(room.connect(url, access.value->token)).ok());
        QVERIFY(test::await(room.setCameraEnabled(true)).ok());
        QVERIFY(test::await(room.setMicrophoneEnabled(true)).ok());
        QVERIFY(room.isCapturing());
        // Recording is started directly on the room, without a page, so what happens at the cut is
        // the work of the room and the recorder alone.
        QVERIFY(recorder.startRecording(&room));

        QCOMPARE(QProcess::execute(script, {u"stop"_s, dir}), 0);
        // Stopping the server gives the room no goodbye, so it has to notice the lost connection
        // by itself. Capture must already have ended once it reports being disconnected, which is
        // why the next check doesn't wait.
        QVERIFY(waitFor([&] { return !room.isConnected(); }, 20000));
        QVERIFY(!room.isCapturing());
        // The recording so far is still there to keep, and nothing records any more.
        const auto kept = test::await(recorder.stopRecording());
        QVERIFY(kept.ok());
        QVERIFY(!recorder.isRecording());
        // The outer value is the outcome of the call and the inner one the file, which may be
        // absent. A file that is there is deleted, so that the shared documents folder is left
        // without it.
        if (*kept.value)
            LiveStreamRecorder::deleteLocalFile(**kept.value);
    }
};

HALVIO_REGISTER_TEST(LiveBroadcastTest)
#include "live_broadcast_test.moc"
