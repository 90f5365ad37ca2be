// The live TV page: wrap-around, the counter, the drawer's search and marks, the mute kept
// across channels, the name shown for a while after each load; a local HLS channel served by
// the run's media server plays and a dead one shows the no-signal card within 10 s; the HLS
// player page takes only web addresses. Screenshots of the page, its drawer and the card.
#include "app/core/app_theme.h"
#include "app/live/halvio_live_tv_page.h"
#include "app/live/hls_player_page.h"
#include "platform/media/video_player.h"
#include "tests/support/backend_harness.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QUuid>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace halvio;
using test::waitFor;

namespace {

// Drives the live TV page and the HLS player page through their own methods and named child
// widgets, then checks the state they report. Before the tests, ffmpeg writes a short HLS channel
// into the media server's directory, and its web address is kept for the playback tests. The other
// TV page tests build their channels from an empty address map, so they need no stream. A page
// handed to this helper becomes the window's central widget and is deleted with the window, which
// is why tests create it with new and never delete it.
std::unique_ptr<QMainWindow> tvWindow(QWidget* content, int width) {
    auto window = std::make_unique<QMainWindow>();
    window->setCentralWidget(content);
    window->resize(width, 820);
    window->show();
    return window;
}

// The drawer's rows: names and which are bold.
QList<QPair<QString, bool>> drawerRows(HalvioLiveTvPage* page) {
    QList<QPair<QString, bool>> out;
    auto* list = test::findByName<QListWidget>(page, u"tvChannelList"_s);
    for (int i = 0; i < list->count(); ++i)
        out.append({list->item(i)->text(), list->item(i)->font().bold()});
    return out;
}

} // namespace

class LiveTvTest : public QObject {
    Q_OBJECT
    test::BackendHarness harness;
    // The http address of the playlist, not its path on disk. It is set once in initTestCase,
    // which Qt Test runs first; if that fails, the test slots do not run, so they can rely on it.
    QString m_stream; // a local HLS channel of this test

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(harness.valid(), "the backend fixture did not start");
        const QString liveDir = harness.backend().liveDir;
        QVERIFY2(!liveDir.isEmpty(), "the run has no live media server");
        const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString dir = liveDir + u"/tv/"_s + name;
        QVERIFY(QDir().mkpath(dir));
        // Six seconds of a labelled pattern and a tone, in two-second pieces.
        const int rc =
            QProcess::execute(u"ffmpeg"_s, {u"-hide_banner"_s,
                                            u"-loglevel"_s,
                                            u"error"_s,
                                            u"-f"_s,
                                            u"lavfi"_s,
                                            u"-i"_s,
                                            u"testsrc2=size=320x180:rate=25:duration=6"_s,
                                            u"-f"_s,
                                            u"lavfi"_s,
                                            u"-i"_s,
                                            u"sine=frequency=440:duration=6"_s,
                                            u"-c:v"_s,
                                            u"libx264"_s,
                                            u"-preset"_s,
                                            u"ultrafast"_s,
                                            u"-pix_fmt"_s,
                                            u"yuv420p"_s,
                                            u"-g"_s,
                                            u"50"_s,
                                            u"-c:a"_s,
                                            u"aac"_s,
                                            u"-f"_s,
                                            u"hls"_s,
                                            u"-hls_time"_s,
                                            u"2"_s,
                                            u"-hls_playlist_type"_s,
                                            u"vod"_s,
                                            dir + u"/index.m3u8"_s});
        // execute() blocks until ffmpeg ends, so the playlist is complete before a test plays it,
        // and a missing ffmpeg gives a negative code. At 25 frames a second, -g 50 puts a keyframe
        // every two seconds, where -hls_time 2 can cut: three pieces for six seconds.
        QCOMPARE(rc, 0);
        m_stream = harness.backend().liveHttp + u"/tv/"_s + name + u"/index.m3u8"_s;
    }

    void channelsWrapAndCount() {
        HalvioLiveTvPage page(TvChannel::channels({}));
        QCOMPARE(page.channels().size(), TvChannel::kCount);
        QCOMPARE(page.currentIndex(), 0);
        auto* counter = test::findByName<QLabel>(&page, u"tvChannelCounter"_s);
        // The index counts from 0 and the label from 1, so index 0 reads 1/199 and index 198 reads
        // 199/199.
        QCOMPARE(counter->text(), u"1/199"_s);
        QVERIFY(page.showsName());
        // Stepping back from 0 has to land on 198. In C++ -1 % 199 is -1, so a plain remainder
        // would not wrap here.
        page._prevChannel();
        QCOMPARE(page.currentIndex(), 198);
        QCOMPARE(counter->text(), u"199/199"_s);
        page._nextChannel();
        QCOMPARE(page.currentIndex(), 0);
        // Out of range: nothing happens.
        page._loadChannel(199);
        // Unlike the two step methods, a direct jump does not wrap: 199 is one past the last index
        // and is ignored, as is -1.
        page._loadChannel(-1);
        QCOMPARE(page.currentIndex(), 0);
        // The name goes after its two seconds; a reload shows it again.
        QVERIFY(waitFor([&] { return !page.showsName(); }, 6000));
        page._reloadChannel();
        QVERIFY(page.showsName());
        // Muted stays muted on the next channel.
        page._toggleMute();
        page._nextChannel();
        QVERIFY(page.isMuted());
        // The player is asked as well, because the page's own flag would not show that the sound
        // is really off after the change of channel.
        QCOMPARE(page.player()->volume(), 0.0f);
    }

    void drawerSearchesAndMarks_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("contains"); // every row holds this (any case)
        QTest::addColumn<int>("rows");
        // The row counts depend on the built-in channel names, so adding or renaming a channel can
        // change the 14, the 5 and the 199 in this table.
        QTest::newRow("lower-case mbc") << u"mbc"_s << u"mbc"_s << 14;
        QTest::newRow("spaces only list all") << u"   "_s << QString() << 199;
        // The spaces around the text and its lower case must not matter: it is trimmed and
        // compared without regard to case.
        QTest::newRow("five of beIN Sports 1") << u" bein sports 1 "_s << u"bein sports 1"_s << 5;
        QTest::newRow("nothing matches") << u"zzz"_s << QString() << 0;
    }
    void drawerSearchesAndMarks() {
        QFETCH(QString, search);
        QFETCH(QString, contains);
        QFETCH(int, rows);
        auto* page = new HalvioLiveTvPage(TvChannel::channels({}));
        auto window = tvWindow(page, 900);
        page->openDrawer();
        QVERIFY(page->isDrawerOpen());
        page->setSearchText(search);
        const auto shown = drawerRows(page);
        QCOMPARE(shown.size(), rows);
        // Strictly rising positions mean that the filtered rows keep the channel order and that no
        // channel is listed twice.
        const QList<int> positions = page->_filteredChannels();
        for (int i = 1; i < positions.size(); ++i)
            QVERIFY(positions[i - 1] < positions[i]);
        // Lower case is applied to the row alone, so the contains column has to be written in
        // lower case. An empty value matches every row.
        for (const auto& row : shown)
            QVERIFY(row.first.toLower().contains(contains));
    }

    void onlyThePlayingEntryIsMarked() {
        auto* page = new HalvioLiveTvPage(TvChannel::channels({}));
        auto window = tvWindow(page, 900);
        const QStringList& names = TvChannel::names();
        const int first = int(names.indexOf(u"beIN Sports 1"_s));
        // The test relies on result row i standing for channel first + i, so loading first + 2
        // must make row 2 the bold one.
        page->_loadChannel(first + 2);
        page->openDrawer();
        page->setSearchText(u"beIN Sports 1"_s);
        const auto shown = drawerRows(page);
        QCOMPARE(shown.size(), 5);
        for (int i = 0; i < shown.size(); ++i)
            QCOMPARE(shown[i].second, i == 2);
        // A tap loads that entry and closes the drawer.
        auto* list = test::findByName<QListWidget>(page, u"tvChannelList"_s);
        // Item 4 is a row of the filtered list, not a channel index. The page has to map it back
        // to first + 4; taking the row as the index would load channel 4.
        Q_EMIT list->itemClicked(list->item(4));
        QCOMPARE(page->currentIndex(), first + 4);
        QVERIFY(!page->isDrawerOpen());
    }

    void localStreamPlaysDeadOneShowsNoSignal() {
        QList<TvChannel> channels = TvChannel::channels({});
        channels[0].url = m_stream;
        // The random name has no playlist behind it, so the server is running but this channel
        // cannot play.
        channels[1].url = harness.backend().liveHttp + u"/tv/none-"_s +
                          QUuid::createUuid().toString(QUuid::WithoutBraces) + u"/index.m3u8"_s;
        auto* page = new HalvioLiveTvPage(channels);
        auto window = tvWindow(page, 900);
        // Playing alone does not prove that a picture arrived, so the wait also asks for more than
        // three frames shown.
        QVERIFY2(waitFor(
                     [&] {
                         return page->player() && page->player()->isPlaying() &&
                                page->player()->framesShown() > 3;
                     },
                     30000),
                 qPrintable(page->player()->errorMessage()));
        QVERIFY(!page->hasNoSignal());
        QVERIFY(!page->isBuffering());
        page->_togglePlay();
        QVERIFY(waitFor([&] { return !page->player()->isPlaying(); }));
        page->_togglePlay();

        page->_nextChannel();
        QVERIFY(waitFor([&] { return page->hasNoSignal(); }, HalvioLiveTvPage::kWatchdogMs + 2000));
        QVERIFY(test::findByName(page, u"tvNoSignal"_s)->isVisible());
        // A channel without an address on this machine is without signal at once.
        page->_nextChannel();
        QVERIFY(page->hasNoSignal());

        // The page is still on the channel without an address, so the card is in view. Three
        // widths, two themes and two drawer states give twelve pictures. The last pass leaves the
        // window 1400 wide and dark, as the name of the playing screenshot below says.
        for (int w : {500, 900, 1400}) {
            for (bool dark : {false, true}) {
                AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                            : AppTheme::getLightTheme(u"default"_s));
                window->resize(w, 820);
                page->closeDrawer();
                // Waiting runs the event loop, so the new theme, size and layout are painted
                // before the picture is taken.
                QTest::qWait(100);
                const QString theme = dark ? u"dark"_s : u"light"_s;
                test::saveScreenshot(window.get(), u"live_tv_no_signal_%1_%2"_s.arg(w).arg(theme));
                page->openDrawer();
                QTest::qWait(100);
                test::saveScreenshot(window.get(), u"live_tv_drawer_%1_%2"_s.arg(w).arg(theme));
            }
        }
        page->closeDrawer();
        page->_loadChannel(0);
        QVERIFY(waitFor([&] { return page->player()->framesShown() > 3; }, 30000));
        QTest::qWait(300);
        test::saveScreenshot(window.get(), u"live_tv_playing_1400_dark"_s);
        // The theme belongs to the whole application, so without this the tests that follow would
        // run in the dark one.
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
    }

    void hlsPlayerTakesOnlyWebAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("taken");
        QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
        QTest::newRow("a local file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("no host") << u"https://"_s << false;
        // An empty address tells the test body to use the generated stream.
        QTest::newRow("the local stream") << QString() << true;
    }
    void hlsPlayerTakesOnlyWebAddresses() {
        QFETCH(QString, address);
        QFETCH(bool, taken);
        auto* page = new HlsPlayerPage;
        auto window = tvWindow(page, 900);
        QCOMPARE(page->playAddress(address.isEmpty() ? m_stream : address), taken);
        if (taken) {
            QVERIFY(waitFor([&] { return page->player()->framesShown() > 3; }, 30000));
            test::saveScreenshot(window.get(), u"live_hls_player_900"_s);
            // Closing the page while it plays lets the player go, and it is freed.
            const QPointer<media::VideoPlayer> player = page->player();
            window.reset();
            QVERIFY(waitFor([&] { return player.isNull(); }, 10000));
        } else {
            QVERIFY(!test::findByName<QLabel>(page, u"hlsMessage"_s)->text().isEmpty());
        }
    }
};

HALVIO_REGISTER_TEST(LiveTvTest)
#include "live_tv_test.moc"
