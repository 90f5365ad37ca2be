/*
 * Exercises the feed's video and audio players, their control layers and the heart effect as real
 * widgets in shown windows, fed by a server that runs inside the test. One setup step makes a
 * short clip, the server, the preference store and the light theme, which the tests then share. A
 * test that needs media registers bytes under a fresh name, builds a player on that URL, shows it
 * and waits with polling macros, because loading, decoding and timers all run on the event loop.
 * Theme, preferences, the autoplay flag and the offline flag outlive a single test, so a test that
 * changes one sets it back.
 */
#include "app/core/app_theme.h"
#include "app/media/feed_audio_player.h"
#include "app/media/feed_video_player.h"
#include "app/media/heart_burst_effect.h"
#include "app/media/normal_full_screen_video.h"
#include "app/media/sensitive_content_cover.h"
#include "app/media/small_video_controls.h"
#include "app/media/tv_full_screen_video.h"
#include "app/media/video_buffer_overlay.h"
#include "app/media/video_play_coordinator.h"
#include "app/offline/offline_service.h"
#include "platform/media/media_playback.h"
#include "platform/media/media_tools.h"
#include "platform/media/playback_options_menu.h"
#include "platform/media/video_player.h"
#include "platform/store/preference_store.h"
#include "platform/ui/navigator.h"
#include "tests/app/media/media_test_server.h"
#include "tests/platform/media/media_fixtures.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;
using namespace halvio;
using halvio::test::waitFor;

namespace {

// A window of the given size whose column holds the players.
struct PlayersHost {
    // Owns everything shown: a widget added to the column becomes a child of this window, so the
    // tests create players with plain new and never delete them. When the host leaves scope the
    // players go too, and pointers to them are dead from then on.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QVBoxLayout* column;
    explicit PlayersHost(QList<QWidget*> content, QSize size = {720, 1000}) {
        window->resize(size);
        column = new QVBoxLayout(window.get());
        // Without margins a player gets the whole window width, which the expected heights count
        // on: 720 wide gives 720 * 9 / 16 = 405.
        column->setContentsMargins(0, 0, 0, 0);
        for (QWidget* w : content)
            column->addWidget(w);
        // The stretch takes the height left over, so the players stay together at the top instead
        // of being spread over the window.
        column->addStretch(1);
        // Shown last, with the players already in place; they become visible along with the
        // window, and visibility is what autoplay and loading depend on in these tests.
        window->show();
    }
};

// Appends ten hex digits of a new UUID, so each call yields a URL that no earlier test has used.
// Hit counts then start at nothing and no earlier download of the same name can answer for this
// one.
QString uniqueName(const QString& stem) {
    return stem + u'_' + QUuid::createUuid().toString(QUuid::Id128).left(10);
}

// A file that cannot be opened gives the same empty array as a file without content.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a waveform in which each pixel is a pair, lowest then highest value, so data holds twice
// as many numbers as length. With 300 pixels that is 600 numbers standing for 300 * 10 ms = 3 s.
media::Waveform flatWaveform(int flags, int peak, int pixels) {
    media::Waveform w;
    w.flags = flags;
    w.sampleRate = 8000;
    w.samplesPerPixel = 80; // 10 ms a pixel
    w.length = pixels;
    for (int p = 0; p < pixels; ++p)
        w.data << -peak << peak;
    return w;
}

} // namespace

class MediaPlayersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void videoHeights_data();
    void videoHeights();
    void videoPlaysPausesSeeksAndMutes();
    void fullScreenAndTvViews();
    void onlyOneDecoderForTwoVisible();
    void preparedOnFirstSight();
    void twoPlayersShareOneDownload();
    void badVideosOfferRetry_data();
    void badVideosOfferRetry();
    void controlsPillHidesAfterThreeSeconds();
    void controlsLayerHidesAfterEightSeconds();
    void mutedWhenSoundIsOff();
    void sensitiveVideoIsCoveredUntilRevealed();
    void offlineMarkFollowsTheConnection();
    void playbackSpeedFromTheOptions();
    void barSamples_data();
    void barSamples();
    void audioTimeAndSpeed();
    void audioWaveformFollowsTheTone();
    void audioWithoutFileKeepsPlaceholders();
    void heartBurst();
    void controlsTimes_data();
    void controlsTimes();
    void controlsSeekMuteAndPreview();

private:
    PreferenceStore& preferences() { return *m_preferences; }
    // Returns a new set each time, so a test can alter its own copy. The store and the flag go in
    // as plain pointers; both belong to the test object and outlive the players, which die with
    // the host of their test.
    FeedVideoPlayer::Options options() {
        FeedVideoPlayer::Options o;
        o.preferences = m_preferences.get();
        o.autoPlay = &m_autoPlay;
        return o;
    }

    // Declared first and so destroyed last: the directory holds the clip and the preferences file
    // and must still be there when the store is destroyed.
    QTemporaryDir m_dir;
    std::unique_ptr<test::MediaTestServer> m_server;
    std::unique_ptr<PreferenceStore> m_preferences;
    // The live autoplay switch that every player made with options() is pointed at. It starts on,
    // and the tests that wait for a video to start by itself rely on that.
    Notifier<bool> m_autoPlay{true};
    QString m_clipUrl;
    // The whole clip in memory, so it can be served under many names or cut short without touching
    // the disk again.
    QByteArray m_clip;
};

// QtTest calls this once before the first test; if a check in here fails, none of the tests run.
void MediaPlayersTest::initTestCase() {
    QVERIFY2(media::MediaTools::available(), "ffmpeg and ffprobe are installed by scripts/setup");
    m_server = std::make_unique<test::MediaTestServer>();
    QVERIFY(m_server->listening());
    m_preferences = std::make_unique<PreferenceStore>(m_dir.filePath(u"prefs.json"_s));
    // Later tests lean on these figures: 640 by 360 is 16:9, which keeps a player 405 high in a
    // window 720 wide, and 4 s leaves room for a seek to 2500 ms.
    const QString clip = test::makeClip(m_dir.path(), u"clip.mp4"_s, 640, 360, 4.0);
    QVERIFY(!clip.isEmpty());
    m_clip = readAll(clip);
    m_clipUrl = u"clip"_s;
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
}

void MediaPlayersTest::videoHeights_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("video");
    QTest::addColumn<double>("preparing");
    QTest::addColumn<double>("playing");
    // 1600 * 9 / 16 would be 900, too much for either state: 828 is 92 % of the window's height of
    // 900, and a playing landscape video ends lower still, at 600.
    QTest::newRow("wide window") << QSize(1600, 900) << QSize(1920, 1080) << 828.0 << 600.0;
    // 400 * 9 / 16 is only 225, so both results are lower bounds, 300 while preparing and 250
    // while playing.
    QTest::newRow("narrow window") << QSize(400, 800) << QSize(640, 360) << 300.0 << 250.0;
    QTest::newRow("landscape in between") << QSize(720, 1000) << QSize(640, 360) << 405.0 << 405.0;
    // At the full width of 720 this video would be 1280 high; 920 is 92 % of the window's 1000.
    // The preparing height is not given the video's size, so it stays at 405.
    QTest::newRow("portrait video") << QSize(720, 1000) << QSize(360, 640) << 405.0 << 920.0;
    // A default QSize is invalid and offers no ratio, so the playing height falls to the same 250
    // as in the narrow window.
    QTest::newRow("size not known") << QSize(720, 1000) << QSize() << 405.0 << 250.0;
}

void MediaPlayersTest::videoHeights() {
    QFETCH(QSize, window);
    QFETCH(QSize, video);
    QFETCH(double, preparing);
    QFETCH(double, playing);
    QCOMPARE(FeedVideoPlayer::preparingHeight(window), preparing);
    QCOMPARE(FeedVideoPlayer::playingHeight(window, video), playing);
}

void MediaPlayersTest::videoPlaysPausesSeeksAndMutes() {
    const QString name = uniqueName(u"play"_s) + u".mp4"_s;
    m_server->serve(name, m_clip, "video/mp4");
    auto* player = new FeedVideoPlayer(m_server->url(name), options());
    PlayersHost host({player});
    // Read before anything has loaded, so this is the preparing height; once the video's size is
    // known the same 405 is expected again, and the page does not jump.
    QCOMPARE(player->height(), 405);
    QTRY_VERIFY_WITH_TIMEOUT(player->isReady(), 20000);
    QVERIFY(!player->hasError());
    QVERIFY(player->isVisibleEnough());
    // Autoplay: it plays, and its position advances.
    QTRY_VERIFY_WITH_TIMEOUT(player->controller()->isPlaying(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(player->controller()->position() > 300, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(player->controller()->framesShown() > 3, 10000);
    QCOMPARE(player->controller()->naturalSize(), QSize(640, 360));
    // The height now follows from the real 640 by 360, and the check is repeated since the layout
    // may need a turn of the event loop.
    QTRY_COMPARE(player->height(), 405);
    test::saveScreenshot(host.window.get(), u"media_video_inline"_s);

    player->pause();
    QTRY_VERIFY(!player->controller()->isPlaying());
    const qint64 paused = player->controller()->position();
    // Playback that went on would move by about 400 ms in this wait, well over the 100 ms allowed
    // below for a position that settles a little after the pause.
    QTest::qWait(400);
    QVERIFY(qAbs(player->controller()->position() - paused) < 100);

    player->controller()->seek(2500);
    // Allows 100 ms below the target. The video is still paused, so the position stays near 2.5 s
    // and the label checked next cannot run on past 0:02.
    QTRY_VERIFY_WITH_TIMEOUT(player->controller()->position() >= 2400, 5000);
    auto* controls = test::findByName<SmallVideoControls>(player, u"small_video_controls"_s);
    QVERIFY(controls);
    QTRY_VERIFY(controls->timeText().startsWith(u"0:02"_s));

    QVERIFY(!player->isMuted());
    // The mute button has to be on screen to be clicked, so the controls are brought up first.
    player->_showControlsTemporarily();
    auto* mute = test::findByName<QToolButton>(player, u"feed_video_mute"_s);
    QVERIFY(mute->isVisible());
    test::click(mute);
    QVERIFY(player->isMuted());
    QCOMPARE(player->controller()->volume(), 0.0f);
    // The second press brings back full volume, so muting must not leave the volume at 0.
    test::click(mute);
    QCOMPARE(player->controller()->volume(), 1.0f);
}

void MediaPlayersTest::fullScreenAndTvViews() {
    const QString name = uniqueName(u"full"_s) + u".mp4"_s;
    m_server->serve(name, m_clip, "video/mp4");
    // Goes through the whole path once per theme, with a new player and window each time, so the
    // size changed near the end does not carry over.
    for (const bool dark : {false, true}) {
        AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                    : AppTheme::getLightTheme(u"default"_s));
        FeedVideoPlayer::Options o = options();
        // The builders receive the parent for the bar they make, which gives the label an owner.
        // Setting both is what hasBars() is checked for below.
        o.statsBarBuilder = [](QWidget* parent) {
            return new QLabel(u"١٢ إعجاب · ٣ تعليقات"_s, parent);
        };
        o.actionBarBuilder = [](QWidget* parent) {
            return new QLabel(u"أعجبني   تعليق   مشاركة"_s, parent);
        };
        auto* player = new FeedVideoPlayer(m_server->url(name), o);
        PlayersHost host({player}, {900, 700});
        QTRY_VERIFY_WITH_TIMEOUT(player->isReady(), 20000);
        Navigator& navigator = Navigator::of(player);
        // Remembered so the end of the pass can tell that closing the full-screen view leads back
        // to exactly this page.
        QWidget* root = navigator.currentPage();

        QTest::mouseDClick(player, Qt::LeftButton, {}, player->rect().center());
        QTRY_VERIFY(qobject_cast<NormalFullScreenVideo*>(navigator.currentPage()));
        // The wait above only proves that the page has the right type; the cast is done again to
        // get a pointer to it.
        auto* normal = qobject_cast<NormalFullScreenVideo*>(navigator.currentPage());
        QVERIFY(normal->hasBars());
        // The full-screen view shares the controller: playback goes on there.
        player->play();
        QTRY_VERIFY_WITH_TIMEOUT(player->controller()->framesShown() > 3, 10000);
        QTest::qWait(300);
        test::saveScreenshot(host.window.get(), dark ? u"media_video_full_screen_dark"_s
                                                     : u"media_video_full_screen_light"_s);
        normal->choose(u"dim"_s);
        QVERIFY(normal->isDark());
        QVERIFY(test::findByName(normal, u"full_video_light"_s)->isVisible());
        normal->_toggleDark();
        // Dimming by name and then toggling must end undimmed, which shows that both act on the
        // same state.
        QVERIFY(!normal->isDark());

        // "tv" twice in a row opens one TV view, over the normal one.
        const int beforeTv = navigator.depth();
        normal->choose(u"tv"_s);
        normal->choose(u"tv"_s);
        QTRY_VERIFY(qobject_cast<TVFullScreenVideo*>(navigator.currentPage()));
        // Depth is compared with the value taken just before, so a second TV page stacked on the
        // first would show as +2.
        QCOMPARE(navigator.depth(), beforeTv + 1);
        QVERIFY(player->isTvMode());
        auto* tv = qobject_cast<TVFullScreenVideo*>(navigator.currentPage());
        test::click(test::findByName(tv, u"tv_video_light"_s));
        QVERIFY(tv->isDim());
        test::saveScreenshot(host.window.get(),
                             dark ? u"media_video_tv_dark"_s : u"media_video_tv_light"_s);
        // Dimmed, the close button still reacts; closing returns to the normal view.
        test::click(test::findByName(tv, u"tv_video_close"_s));
        QTRY_COMPARE(navigator.currentPage(), normal);
        QVERIFY(!player->isTvMode());

        // A window turned taller than wide closes the TV view.
        normal->choose(u"tv"_s);
        QTRY_VERIFY(qobject_cast<TVFullScreenVideo*>(navigator.currentPage()));
        // From 900 by 700 to 600 by 900: the window goes from wider than tall to taller than wide
        // without any press in the TV view.
        host.window->resize(600, 900);
        QTRY_COMPARE(navigator.currentPage(), normal);
        QVERIFY(!player->isTvMode());
        navigator.pop();
        QTRY_COMPARE(navigator.currentPage(), root);
        // The theme is set on the whole application, so it is returned to the light one from
        // initTestCase for the tests that follow.
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
    }
}

void MediaPlayersTest::onlyOneDecoderForTwoVisible() {
    const QString first = uniqueName(u"one"_s) + u".mp4"_s;
    const QString second = uniqueName(u"two"_s) + u".mp4"_s;
    m_server->serve(first, m_clip, "video/mp4");
    m_server->serve(second, m_clip, "video/mp4");
    // The count covers the whole process, so the test works with the difference from this value
    // and not with the bare number.
    const int before = media::MediaPlayback::liveDecoders();
    auto* a = new FeedVideoPlayer(m_server->url(first), options());
    auto* b = new FeedVideoPlayer(m_server->url(second), options());
    // Two players of 405 need 810 of the 1000 available, so both are fully in sight and compete
    // for the one slot.
    PlayersHost host({a, b}, {720, 1000});
    QTRY_VERIFY_WITH_TIMEOUT(a->isReady() && b->isReady(), 20000);
    QVERIFY(a->isVisibleEnough() && b->isVisibleEnough());
    // Unequal means that exactly one of them plays; which one wins is left open.
    QTRY_VERIFY_WITH_TIMEOUT(a->controller()->isPlaying() != b->controller()->isPlaying(), 10000);
    // Polled, because a decoder may be released a little after the player has stopped.
    QTRY_COMPARE(media::MediaPlayback::liveDecoders() - before, 1);

    // The other one started by hand: the first pauses and frees its decoder.
    FeedVideoPlayer* idle = a->controller()->isPlaying() ? b : a;
    // The roles are taken from what happened above, so the rest holds whichever player started
    // first.
    FeedVideoPlayer* playing = idle == a ? b : a;
    idle->play();
    QTRY_VERIFY_WITH_TIMEOUT(idle->controller()->isPlaying(), 10000);
    // Starting one player by hand must stop the other without any call to it; the coordinator's
    // active key then names the new one.
    QTRY_VERIFY(!playing->controller()->isPlaying());
    QCOMPARE(VideoPlayCoordinator::instance().activeKey(), idle->playerKey());
    QTRY_COMPARE(media::MediaPlayback::liveDecoders() - before, 1);

    // Scrolled out of sight (hidden): nothing decodes, the slot is free again.
    idle->hide();
    QTRY_COMPARE(media::MediaPlayback::liveDecoders() - before, 0);
    QVERIFY(VideoPlayCoordinator::instance().activeKey().isEmpty());
}

// Players below the fold fetch and decode nothing until they are scrolled into sight.
void MediaPlayersTest::preparedOnFirstSight() {
    QList<QString> names;
    QList<FeedVideoPlayer*> players;
    // Four players of about 400 px each need some 1600 px in a window 600 high, so the last one
    // starts well below the visible part.
    for (int i = 0; i < 4; ++i) {
        names << uniqueName(u"fold"_s) + u".mp4"_s;
        m_server->serve(names.last(), m_clip, "video/mp4");
        players << new FeedVideoPlayer(m_server->url(names.last()), options());
    }
    // Built by hand and not with PlayersHost, since the players have to sit in a scroll area. The
    // window is on the stack and takes its children with it.
    QWidget window;
    window.resize(720, 600);
    auto* scroll = new QScrollArea(&window);
    scroll->setGeometry(window.rect());
    scroll->setWidgetResizable(true);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    for (FeedVideoPlayer* player : players)
        layout->addWidget(player);
    // The scroll area becomes the owner of the column and so of the players. The layout is filled
    // before this call so that the column has its full size when it is taken over.
    scroll->setWidget(column);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(players.first()->isReady(), 20000);
    // Checked only once the first player is ready: by then the last had as much time to begin, so
    // a count of 0 requests means that it held back.
    QVERIFY(!players.last()->prepareStarted());
    QCOMPARE(m_server->hits(names.last()), 0);

    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QTRY_VERIFY_WITH_TIMEOUT(players.last()->isReady(), 20000);
    QVERIFY(m_server->hits(names.last()) >= 1);
}

void MediaPlayersTest::twoPlayersShareOneDownload() {
    const QString name = uniqueName(u"shared"_s) + u".mp4"_s;
    m_server->serve(name, m_clip, "video/mp4");
    // Autoplay off as a new player reads it (the preference) and as it follows it (the flag).
    preferences().setBool(u"auto_play_videos"_s, false);
    m_autoPlay.set(false);
    auto* a = new FeedVideoPlayer(m_server->url(name), options());
    auto* b = new FeedVideoPlayer(m_server->url(name), options());
    // Made in the same millisecond: one leaving must not free the other's slot.
    QVERIFY(a->playerKey() != b->playerKey());
    // Both players exist by now and have read the preference, so it can be removed here and later
    // tests get the default again.
    preferences().remove(u"auto_play_videos"_s);
    PlayersHost host({a, b});
    QTRY_VERIFY_WITH_TIMEOUT(a->isReady() && b->isReady(), 20000);
    // Two players on one URL, yet the server has been asked once: the second uses the first one's
    // download.
    QCOMPARE(m_server->hits(name), 1);
    // Autoplay off: ready, but neither plays nor keeps a decoder.
    QVERIFY(!a->controller()->isPlaying() && !b->controller()->isPlaying());
    QVERIFY(!a->controller()->hasDecoder() && !b->controller()->hasDecoder());
    // Switching the flag on must start a player that is already loaded, and it also returns the
    // flag to the value other tests expect.
    m_autoPlay.set(true);
    // Either one will do, as only one of the two may hold the slot.
    QTRY_VERIFY_WITH_TIMEOUT(a->controller()->isPlaying() || b->controller()->isPlaying(), 10000);
}

void MediaPlayersTest::badVideosOfferRetry_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("truncated") << u"truncated"_s;
    QTest::newRow("zero bytes") << u"empty"_s;
    QTest::newRow("extension lies") << u"text"_s;
    // This kind has no branch in the test below: the name is never registered, so the server has
    // nothing to give for it.
    QTest::newRow("missing") << u"missing"_s;
}

// Runs each kind of bad file through the same path: loading ends in an error, the error shows its
// text and a button, and the button starts a real second attempt.
void MediaPlayersTest::badVideosOfferRetry() {
    QFETCH(QString, kind);
    const QString name = uniqueName(kind) + u".mp4"_s;
    if (kind == u"truncated")
        m_server->serve(name, m_clip.left(m_clip.size() / 3), "video/mp4");
    else if (kind == u"empty")
        m_server->serve(name, QByteArray(""), "video/mp4");
    else if (kind == u"text")
        m_server->serve(name, QByteArray("<html>not a video</html>"), "video/mp4");
    auto* player = new FeedVideoPlayer(m_server->url(name), options());
    PlayersHost host({player});
    // Waits for the end of loading and not for the error, so a video wrongly taken as ready is
    // caught by the two checks that follow.
    QTRY_VERIFY_WITH_TIMEOUT(!player->isLoading(), 60000);
    QVERIFY(player->hasError());
    QVERIFY(!player->isReady());
    auto* retry = test::findByName<QPushButton>(player, u"video_retry"_s);
    QVERIFY(retry && retry->isVisible());
    QCOMPARE(retry->text(), u"إعادة المحاولة"_s);
    // It says why, in Arabic, above the button.
    auto* why = test::findByName<QLabel>(player, u"video_error_text"_s);
    QVERIFY(why && why->isVisible());
    QVERIFY2(why->text().contains(u"تعذر"_s) || why->text().contains(u"تالف"_s),
             qPrintable(why->text()));
    QVERIFY(why->geometry().bottom() < retry->geometry().top());
    // The three checks after this press do not poll, so the player must switch back to its loading
    // state within the click itself.
    test::click(retry);
    QVERIFY(!why->isVisible());
    QVERIFY(player->isLoading());
    QVERIFY(!retry->isVisible());
    // The server still answers as before, so the second attempt fails as well and the button has
    // to return for a third.
    QTRY_VERIFY_WITH_TIMEOUT(!player->isLoading(), 60000);
    QVERIFY(retry->isVisible());
}

void MediaPlayersTest::controlsPillHidesAfterThreeSeconds() {
    const QString name = uniqueName(u"pill"_s) + u".mp4"_s;
    m_server->serve(name, m_clip, "video/mp4");
    auto* player = new FeedVideoPlayer(m_server->url(name), options());
    PlayersHost host({player});
    QTRY_VERIFY_WITH_TIMEOUT(player->isReady(), 20000);
    // Pressed near the corner, away from the middle of the player.
    QTest::mouseClick(player, Qt::LeftButton, {}, {20, 20});
    QVERIFY(player->controlsVisible());
    // Uses up 2 of the 3 s, which makes the restart below matter.
    QTest::qWait(2000);
    // A second call restarts the 3 s.
    player->_showControlsTemporarily();
    // 2.5 s after the second call is 4.5 s after the first. Had the first countdown gone on, the
    // controls would vanish about 1 s into this stretch.
    QVERIFY(test::staysTrue([&] { return player->controlsVisible(); },
                            std::chrono::milliseconds(2500)));
    // About half a second of the 3 s is left at this point; the 2 s limit leaves room for a slow
    // machine.
    QTRY_VERIFY_WITH_TIMEOUT(!player->controlsVisible(), 2000);
}

// While the video plays, the whole control layer, its bar too, goes 8 s after the last action
// and comes back with the next one.
void MediaPlayersTest::controlsLayerHidesAfterEightSeconds() {
    const QString name = uniqueName(u"layer"_s) + u".mp4"_s;
    m_server->serve(name, m_clip, "video/mp4");
    auto* player = new FeedVideoPlayer(m_server->url(name), options());
    PlayersHost host({player});
    QTRY_VERIFY_WITH_TIMEOUT(player->isReady(), 20000);
    // The layer only goes away by itself while the video plays, so the countdown must not be
    // measured earlier.
    QTRY_VERIFY_WITH_TIMEOUT(player->controller()->isPlaying(), 10000);
    auto* controls = test::findByName<SmallVideoControls>(player, u"small_video_controls"_s);
    QVERIFY(controls);
    QElapsedTimer since;
    controls->_showControls();
    // Started just after the layer was woken, so the measured time can fall slightly short of the
    // real one; the 50 ms taken off below cover that. With 8000 ms the least accepted time is 8000
    // * 95 / 100 - 50 = 7550 ms.
    since.start();
    QVERIFY(controls->layerAwake());
    QTRY_VERIFY_WITH_TIMEOUT(!controls->layerAwake(), 12000);
    // A coarse timer may end up to 5 % early.
    QVERIFY2(since.elapsed() >= SmallVideoControls::kPlayerIdleHideMs * 95 / 100 - 50,
             qPrintable(QString::number(since.elapsed())));
    controls->_showControls();
    QVERIFY(controls->layerAwake());
}

void MediaPlayersTest::mutedWhenSoundIsOff() {
    const QString name = uniqueName(u"muted"_s) + u".mp4"_s;
    m_server->serve(name, m_clip, "video/mp4");
    // Set before the player is made and removed once it is shown. The player must have taken it up
    // by then, as it is expected to be muted after the removal.
    preferences().setBool(u"autoplay_sound_enabled"_s, false);
    auto* player = new FeedVideoPlayer(m_server->url(name), options());
    PlayersHost host({player});
    preferences().remove(u"autoplay_sound_enabled"_s);
    QVERIFY(player->isMuted());
    QTRY_VERIFY_WITH_TIMEOUT(player->isReady(), 20000);
    // The muted state must reach the controller too, and not only the player's own flag.
    QCOMPARE(player->controller()->volume(), 0.0f);
}

// Options as the post card gives them for a sensitive post: once ready, the video is veiled with
// the post's texts, a press plays nothing, and only the veil's button lets it play.
void MediaPlayersTest::sensitiveVideoIsCoveredUntilRevealed() {
    const QString name = uniqueName(u"sensitive"_s) + u".mp4"_s;
    m_server->serve(name, m_clip, "video/mp4");
    FeedVideoPlayer::Options o = options();
    o.isSensitive = true;
    o.sensitivityTitle = u"مشاهد عنيفة"_s;
    o.sensitivityDescription = u"قد لا يناسب الجميع"_s;
    auto* player = new FeedVideoPlayer(m_server->url(name), o);
    PlayersHost host({player});
    QTRY_VERIFY_WITH_TIMEOUT(player->isReady(), 20000);
    SensitiveContentCover* cover = player->cover();
    QVERIFY(cover);
    QVERIFY(cover->isVisible());
    // The veil must cover the whole player, so that no strip of the video can be seen or pressed
    // beside it.
    QCOMPARE(cover->geometry(), player->rect());
    QCOMPARE(cover->titleText(), u"مشاهد عنيفة"_s);
    QCOMPARE(cover->descriptionText(), u"قد لا يناسب الجميع"_s);
    test::saveScreenshot(host.window.get(), u"media_video_sensitive"_s);
    // Nothing of the player is drawn over the veil.
    const QImage veil = player->grab().toImage();
    // Takes a point 20 px from the left and 18 px above the bottom edge, where anything bright
    // drawn over the dark veil would raise the lightness past 60 of 255.
    const QColor corner = veil.pixelColor(20, veil.height() - 18);
    QVERIFY2(corner.lightness() < 60, qPrintable(corner.name()));
    // The press lands on the veil; neither the controls nor playback may react to it, and the 800
    // ms afterwards catch a start that comes late.
    QTest::mouseClick(cover, Qt::LeftButton, {}, {20, 20});
    QVERIFY(!player->controlsVisible());
    QVERIFY(test::staysTrue([&] { return !player->controller()->isPlaying(); },
                            std::chrono::milliseconds(800)));
    test::click(cover->revealButton());
    // Revealing takes the veil away and cover() turns null, so the local pointer must not be used
    // after this line.
    QTRY_VERIFY(!player->cover());
    QTRY_VERIFY_WITH_TIMEOUT(player->controller()->isPlaying(), 10000);
}

// Without an offline flag of its own the player follows the device's connection.
void MediaPlayersTest::offlineMarkFollowsTheConnection() {
    const QString name = uniqueName(u"offline"_s) + u".mp4"_s;
    m_server->serve(name, m_clip, "video/mp4");
    auto* player = new FeedVideoPlayer(m_server->url(name), options());
    PlayersHost host({player});
    QTRY_VERIFY_WITH_TIMEOUT(player->isReady(), 20000);
    auto* overlay = player->findChild<VideoBufferOverlay*>();
    QVERIFY(overlay);
    // The flag belongs to a service shared by the whole process, hence the guard on the next line.
    Notifier<bool>& offline = OfflineService::instance().isOffline;
    // A failing check returns from the test at once; the guard still puts the connection back
    // online, so later tests do not run as if offline.
    auto online = qScopeGuard([&] { offline.set(false); });
    offline.set(true);
    QTRY_VERIFY(overlay->shown() && overlay->showsOffline());
    offline.set(false);
    QTRY_VERIFY(!overlay->showsOffline());
}

// A right click on a playing video offers "سرعة التشغيل" and "إلغاء"; a speed chosen there is
// the player's, and marked the next time.
void MediaPlayersTest::playbackSpeedFromTheOptions() {
    const QString name = uniqueName(u"speed"_s) + u".mp4"_s;
    m_server->serve(name, m_clip, "video/mp4");
    auto* player = new FeedVideoPlayer(m_server->url(name), options());
    PlayersHost host({player});
    QTRY_VERIFY_WITH_TIMEOUT(player->isReady(), 20000);
    const QPoint at = player->rect().center();
    // The event carries the point both in the player's and in screen coordinates. It is sent
    // directly, so the player has dealt with it when sendEvent returns, and the menu can be looked
    // up straight away.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, player->mapToGlobal(at));
    QApplication::sendEvent(player, &click);
    auto* menu = player->findChild<media::PlaybackOptionsMenu*>();
    QVERIFY(menu);
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << action->text();
    QCOMPARE(entries, (QStringList{u"سرعة التشغيل"_s, u"إلغاء"_s}));
    QStringList speeds;
    QString marked;
    for (QAction* action : menu->speedMenu()->actions()) {
        speeds << action->text();
        // With several entries marked the last would win, so comparing with 1x also catches a
        // wrong mark further down the list.
        if (action->isChecked())
            marked = action->text();
    }
    QCOMPARE(speeds, (QStringList{u"0.5x"_s, u"1x"_s, u"1.5x"_s, u"2x"_s}));
    QCOMPARE(marked, u"1x"_s);
    // Index 2 is 1.5x in the list just checked; triggering the action does what choosing it would
    // do.
    menu->speedMenu()->actions().at(2)->trigger();
    QCOMPARE(player->controller()->playbackRate(), 1.5);
    menu->close();

    // Opened anew by a direct call: the mark must now come from the player's current speed.
    media::PlaybackOptionsMenu* again = player->openOptions(player->mapToGlobal(at));
    QVERIFY(again);
    QVERIFY(again->speedMenu()->actions().at(2)->isChecked());
    again->actions().at(1)->trigger(); // إلغاء
    QTRY_VERIFY(!again->isVisible());
    // Leaving through the cancel entry keeps the speed chosen before.
    QCOMPARE(player->controller()->playbackRate(), 1.5);
}

void MediaPlayersTest::barSamples_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("peak");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("barHeight");
    // A signed 16-bit peak is divided by 65535, so even the loudest sample gives only about 0.5
    // and a bar of about 12 px.
    QTest::newRow("16-bit full scale") << 0 << 32767 << 32767.0 / 65535 << 32767.0 / 65535 * 16 + 4;
    // Flag 1 means 8-bit data, divided by 255: 255 / 255 = 1, and 1 * 16 + 4 = 20 px.
    QTest::newRow("8-bit full scale") << 1 << 255 << 1.0 << 20.0;
    // The sample stays 0, but the height is worked out from at least 0.05: 0.05 * 16 + 4 = 4.8 px,
    // so silence still shows a short bar.
    QTest::newRow("silence") << 0 << 0 << 0.0 << 4.8;
}

void MediaPlayersTest::barSamples() {
    QFETCH(int, flags);
    QFETCH(int, peak);
    QFETCH(double, value);
    QFETCH(double, barHeight);
    const QList<double> bars = FeedAudioPlayer::computeBarSamples(flatWaveform(flags, peak, 300));
    // 300 pixels shared among 20 bars are 15 pixels each, and as the waveform is flat every bar
    // must have the same value.
    QCOMPARE(bars.size(), 20);
    for (double bar : bars)
        QVERIFY(qAbs(bar - value) < 1e-9);
    QVERIFY(qAbs(qMax(0.05, value) * 16 + 4 - barHeight) < 1e-9);
}

void MediaPlayersTest::audioTimeAndSpeed() {
    QCOMPARE(FeedAudioPlayer::_format(0), u"00:00"_s);
    // One hour, two minutes and three seconds show as 02:03: the minutes start again at each hour
    // and the hour is not shown.
    QCOMPARE(FeedAudioPlayer::_format((3600 + 2 * 60 + 3) * 1000), u"02:03"_s);
    // 75.999 s is cut to 75 and not rounded up, giving 01:15.
    QCOMPARE(FeedAudioPlayer::_format(75999), u"01:15"_s);

    // Nothing is served under this name, so the length stays unknown and the starting texts can be
    // checked without a race.
    auto* audio = new FeedAudioPlayer(m_server->url(uniqueName(u"none"_s) + u".wav"_s), false);
    PlayersHost host({audio}, {480, 200});
    // Before the length is known.
    QCOMPARE(audio->timeText(), u"00:00 / 00:00"_s);
    // The slider's maximum is 1 and not 0, which leaves it a usable range while the length is
    // unknown.
    QCOMPARE(test::findByName<QSlider>(audio, u"audio_seek"_s)->maximum(), 1);
    QCOMPARE(audio->speedLabel(), u"1.0x"_s);
    auto* speed = test::findByName(audio, u"audio_speed"_s);
    // Starts from 1.0x, so three presses go once round the cycle and end where they began.
    const QStringList labels{u"1.5x"_s, u"2x"_s, u"1.0x"_s};
    for (const QString& label : labels) {
        test::click(speed);
        QTRY_COMPARE(audio->speedLabel(), label);
    }
}

void MediaPlayersTest::audioWaveformFollowsTheTone() {
    // A tone rising linearly from silence to full scale over 4 s.
    const QString name = uniqueName(u"tone"_s) + u".wav"_s;
    // The function gives the loudness at time t, from 0 at the start to 1 at 4 s, so every stretch
    // of the file has its own known peak.
    m_server->serve(name, test::makeWav(4.0, 16000, [](double t) { return t / 4.0; }), "audio/wav");
    // The voice form and the file form must yield the same bars, times and play button behaviour
    // from one file.
    for (const bool voice : {false, true}) {
        auto* audio = new FeedAudioPlayer(m_server->url(name), voice);
        PlayersHost host({audio}, {480, 200});
        QTRY_VERIFY_WITH_TIMEOUT(audio->waveformDone(), 20000);
        QVERIFY(audio->barSamples().has_value());
        const QList<double> bars = *audio->barSamples();
        QCOMPARE(bars.size(), 20);
        // Each bar holds the peak of its twentieth: (i + 1) / 20 of full scale, at most 0.5.
        for (int i = 0; i < 20; ++i) {
            // For example, bar 0 expects 0.5 * 1 / 20 = 0.025 and bar 19 expects 0.5. The top is a
            // half and not 1, in line with the 16-bit row of barSamples_data.
            const double expected = 0.5 * (i + 1) / 20.0;
            QVERIFY2(qAbs(bars.at(i) - expected) < 0.03,
                     qPrintable(u"bar %1: %2, expected %3"_s.arg(i).arg(bars.at(i)).arg(expected)));
        }
        QTRY_VERIFY_WITH_TIMEOUT(audio->duration() > 3900, 10000);
        QTRY_COMPARE(audio->timeText(), u"00:00 / 00:04"_s);
        test::click(test::findByName(audio, u"audio_play"_s));
        QVERIFY(audio->isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(audio->position() > 300, 10000);
        test::saveScreenshot(host.window.get(),
                             voice ? u"media_audio_voice"_s : u"media_audio_file"_s);
        // The same button pauses; as the next check does not poll, the state must change within
        // the click.
        test::click(test::findByName(audio, u"audio_play"_s));
        QVERIFY(!audio->isPlaying());
    }
}

void MediaPlayersTest::audioWithoutFileKeepsPlaceholders() {
    auto* audio = new FeedAudioPlayer(m_server->url(uniqueName(u"gone"_s) + u".m4a"_s), true);
    PlayersHost host({audio}, {480, 200});
    // The waveform step also has to finish when there is no file, or the player would wait for
    // ever; the missing result shows as an empty optional.
    QTRY_VERIFY_WITH_TIMEOUT(audio->waveformDone(), 20000);
    QVERIFY(!audio->barSamples().has_value());
    // Without samples every bar uses the fixed value 0.2, which makes 0.2 * 16 + 4 = 7.2 px.
    for (double h : audio->barHeights())
        QCOMPARE(h, 0.2 * 16 + 4);
}

void MediaPlayersTest::heartBurst() {
    auto* heart = new QLabel(u"♥"_s);
    auto* burst = new HeartBurstEffect(heart, true);
    PlayersHost host({burst}, {300, 300});
    // Already on when shown: no burst.
    QVERIFY(!burst->isBursting());
    // Setting on while it is already on is no change, so nothing starts; a burst needs the step
    // from off to on that follows.
    burst->setTrigger(true);
    QVERIFY(!burst->isBursting());

    burst->setTrigger(false);
    burst->setTrigger(true);
    QVERIFY(burst->isBursting());
    // No star is seen farther than 50 px from the centre.
    double farthestSeen = 0;
    // Looks at the stars 20 times, 25 ms apart, so the limit is tested over at least half a second
    // of movement and not at one moment.
    for (int step = 0; step < 20; ++step) {
        QTest::qWait(25);
        for (int i = 0; i < HeartBurstEffect::kStars; ++i)
            if (burst->starOpacity(i) > 0.001) {
                const QPointF o = burst->starOffset(i);
                farthestSeen = qMax(farthestSeen, std::hypot(o.x(), o.y()));
            }
    }
    // Makes sure that some star was seen away from the centre; otherwise the limit of 50 px would
    // hold without having tested anything.
    QVERIFY(farthestSeen > 0);
    QVERIFY2(farthestSeen <= 50.0, qPrintable(QString::number(farthestSeen)));
    // Star 1 (60 degrees) goes down and to the right.
    QVERIFY(burst->starOffset(1).x() > 0 && burst->starOffset(1).y() > 0);

    // On again mid-burst: each star goes on forwards from where it is.
    const double before = burst->controllerValue(5);
    // Off and on again while the stars still move: a star thrown back to its start would fall
    // below the value just read by more than the 0.05 allowed.
    burst->setTrigger(false);
    burst->setTrigger(true);
    QVERIFY(burst->controllerValue(5) >= before - 0.05);
    QTRY_VERIFY_WITH_TIMEOUT(!burst->isBursting(), 5000);
    // After the burst all stars are back at 0, ready for the next one.
    for (int i = 0; i < HeartBurstEffect::kStars; ++i)
        QCOMPARE(burst->controllerValue(i), 0.0);
}

void MediaPlayersTest::controlsTimes_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << qint64(0) << u"0:00"_s;
    // Parts of a second are dropped, so 999 ms is still 0:00.
    QTest::newRow("under a second") << qint64(999) << u"0:00"_s;
    QTest::newRow("75 s") << qint64(75000) << u"1:15"_s;
    // 3725 s is 62 * 60 + 5. Here the minutes go on past 59, unlike in the audio player's format,
    // which starts again at each hour.
    QTest::newRow("minutes not wrapped at the hour") << qint64(3725000) << u"62:05"_s;
    // A position below zero is shown as zero and not with a minus sign.
    QTest::newRow("negative") << qint64(-5000) << u"0:00"_s;
}

void MediaPlayersTest::controlsTimes() {
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(SmallVideoControls::_formatDuration(ms), text);
}

// The layer over a real clip of 4 s: jumps stay inside the video and say where they went, a tap
// on the bar seeks by its share, the mute button follows a silent start, the pointer over the
// bar shows the bubble with its time, and without a player nothing reacts.
void MediaPlayersTest::controlsSeekMuteAndPreview() {
    const QString name = uniqueName(u"controls"_s) + u".mp4"_s;
    m_server->serve(name, m_clip, "video/mp4");
    // The controls are tested on a bare player without the feed around it, so any reaction comes
    // from the layer itself.
    auto* video = new media::VideoPlayer;
    auto* stage = new QWidget;
    stage->setFixedSize(640, 360);
    PlayersHost host({stage}, {900, 700});
    // The stage owns both the player and the controls, and the host's window owns the stage.
    video->setParent(stage);
    auto* controls = new SmallVideoControls(video, {}, stage);
    controls->setGeometry(stage->rect());
    controls->show();
    // Silenced before the layer is attached, so that it meets a player that is already at volume
    // 0.
    video->setVolume(0.0f);
    controls->setController(video);
    video->setSource(QUrl(m_server->url(name)));
    QTRY_VERIFY_WITH_TIMEOUT(video->isLoaded() && video->duration() > 3000, 20000);
    // The length comes from the player and not from the nominal 4 s, so the positions derived from
    // it fit the clip as it was really loaded.
    const qint64 length = video->duration();

    // A silent start shows the crossed-out speaker; the first press sets full volume.
    QVERIFY(controls->isMuted());
    QVERIFY(!controls->controlsShown());
    // The layer starts hidden, as just checked, and is brought up before its mute button is
    // pressed.
    controls->_showControls();
    QTest::mouseClick(controls, Qt::LeftButton, {}, controls->muteRect().center());
    QVERIFY(!controls->isMuted());
    QCOMPARE(video->volume(), 1.0f);
    // Unset full screen: no button to press.
    QVERIFY(controls->fullScreenRect().isEmpty());

    // A seek of the served clip can take seconds while the whole suite runs beside it.
    constexpr int kSeekWaitMs = 20000;
    // Back 10 s near the start lands on 0; forward lands on the end; each says which way (the
    // bar between both).
    video->seek(1500);
    // The jump back has to start from about 1.5 s; without this wait it could begin at 0 and prove
    // nothing.
    QTRY_VERIFY_WITH_TIMEOUT(video->position() >= 1400, kSeekWaitMs);
    QTest::mouseClick(controls, Qt::LeftButton, {}, controls->leftZone().center());
    // The label gives the size of the jump that was asked for, although only 1.5 s were left to go
    // back.
    QCOMPARE(controls->seekLabel(), std::optional<QString>(u"-10s"_s));
    QTRY_VERIFY_WITH_TIMEOUT(video->position() < 300, kSeekWaitMs);
    // A quarter along the bar seeks to a quarter of the length; it does not toggle playing.
    const bool playing = video->isPlaying();
    const QRect bar = controls->barRect();
    QCOMPARE(bar.width(), SmallVideoControls::kBarMaxWidth);
    QTest::mouseClick(controls, Qt::LeftButton, {},
                      QPoint(bar.x() + bar.width() / 4, bar.center().y()));
    // A quarter of 4000 ms is 1000 ms, so about 700 to 1300 is accepted; a seek that ended
    // elsewhere on the bar would miss this.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(video->position() - length / 4) < 300, kSeekWaitMs);
    QCOMPARE(video->isPlaying(), playing);

    // From about 1 s, ten seconds forward would lie far past the end of a 4 s clip, so the target
    // has to be held at the length.
    QTest::mouseClick(controls, Qt::LeftButton, {}, controls->rightZone().center());
    QCOMPARE(controls->seekLabel(), std::optional<QString>(u"+10s"_s));
    QTRY_VERIFY_WITH_TIMEOUT(video->position() >= length - 300, kSeekWaitMs);
    QVERIFY(controls->controlsShown());
    QTRY_VERIFY_WITH_TIMEOUT(!controls->seekLabel(), 3000);

    // The pointer over the bar: the bubble with the time under it, gone soon after it leaves.
    controls->_trackPointer(bar.width() / 2.0);
    // The pointer was placed at half the bar's width, so the bubble must stand there and, on a 4 s
    // clip, name a time near 2000 ms.
    QVERIFY(controls->previewShown());
    QCOMPARE(controls->previewPosition(), std::optional<qreal>(bar.width() / 2.0));
    QVERIFY2(qAbs(controls->previewTime() - length / 2) < 50,
             qPrintable(u"%1 of %2"_s.arg(controls->previewTime()).arg(length)));
    test::saveScreenshot(host.window.get(), u"media_small_controls_preview"_s);
    // The preview goes after a short delay and not at once, so its end is polled for.
    controls->_hidePreviewSoon();
    QTRY_VERIFY_WITH_TIMEOUT(!controls->previewShown(), 2000);

    // A tap on the picture plays; the centre icon shows and goes.
    video->pause();
    // Waits until the video has really stopped: the tap toggles, and only from a paused state does
    // it mean play.
    QTRY_VERIFY(!video->isPlaying());
    QTest::mouseClick(controls, Qt::LeftButton, {}, controls->rect().center());
    QVERIFY(controls->centreIconShown());
    QTRY_VERIFY_WITH_TIMEOUT(video->isPlaying(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!controls->centreIconShown(), 3000);
    // Takes the part after the slash, the total length, since the part before it changes while the
    // video plays.
    QCOMPARE(controls->timeText().section(u" / "_s, 1),
             SmallVideoControls::_formatDuration(length));

    // The player gone: the layer draws nothing and lets every press through.
    delete video;
    // Nobody told the layer that its player was deleted; it has to notice by itself and drop its
    // pointer.
    QVERIFY(!controls->isAttached());
    QVERIFY(controls->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Both calls would normally reach the player. With none attached they must return quietly, and
    // no seek label may appear for a jump that did not happen.
    controls->_seekRelative(10);
    controls->_togglePlay();
    QVERIFY(!controls->seekLabel());
}

// Entry point for a runner that calls the suite from its own main. The QApplication must exist by
// then, as initTestCase uses it through qApp. The result is QtTest's own, 0 when every test
// passed.
int runMediaPlayersTests(int argc, char** argv) {
    MediaPlayersTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "media_players_test.moc"
