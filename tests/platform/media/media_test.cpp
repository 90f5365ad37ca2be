/*
 * Runs the media classes against real files, decoders, dialogs and local HTTP servers instead of
 * mocks. initTestCase makes one short clip that many tests read, and other inputs are written into
 * a temporary folder when a test needs them. Coroutines are driven by the await helpers:
 * test::await where a failure may be expected, test::start where the test must act while the task
 * is pending. Players work through the event loop, so their state is mostly polled with waitFor.
 * Several tests use process-wide instances such as TempFiles and MediaFileCache, and remove from
 * them what they made.
 */
#include "platform/media/audio_player.h"
#include "platform/media/device_audio_recorder.h"
#include "platform/media/device_camera_capture.h"
#include "platform/media/folder_download.h"
#include "platform/media/image_compressor.h"
#include "platform/media/media_error.h"
#include "platform/media/media_file_cache.h"
#include "platform/media/media_picker.h"
#include "platform/media/media_save_targets.h"
#include "platform/media/media_system.h"
#include "platform/media/media_tools.h"
#include "platform/media/mime_table.h"
#include "platform/media/temp_files.h"
#include "platform/media/video_compressor.h"
#include "platform/media/video_player.h"
#include "platform/media/video_view.h"
#include "platform/media/waveform.h"
#include "tests/app/screens/look_checks.h"
#include "tests/platform/media/media_fixtures.h"
#include "tests/support/await_outcome.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeView>
#include <QtEndian>
#include <QtTest/QTest>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace halvio;
using namespace halvio::media;
using halvio::test::waitFor;

// Qt Test calls initTestCase first and then the slots in the order declared here; a slot ending in
// _data supplies the rows for the one of the same name.
class MediaTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void mimeFromExtension_data();
    void mimeFromExtension();
    void extensionFilterTakesEitherCase();
    void storedTypeAndKinds_data();
    void storedTypeAndKinds();

    void probeAndThumbnail();
    void badInputIsRefused_data();
    void badInputIsRefused();

    void waveformFollowsEnvelope();
    void waveformLayout();

    void imageCompression();
    void videoCompressionShrinksAndStaysPlayable();
    void videoCompressorRunsOneJob();

    void videoPlayerPlaysPausesSeeksMutes();
    void videoPlayerReleasesItsDecoder();
    void videoPlayerLetsGoBetweenFrames_data();
    void videoPlayerLetsGoBetweenFrames();
    void videoPlayerReportsBrokenFiles();
    void audioPlayerPlaysWav();
    void audioPlayerTakesCallsWhileLoading_data();
    void audioPlayerTakesCallsWhileLoading();

    void missingDevicesSayWhy();
    void tempFilesAreRemoved();
    void saveTargetsAndShare();
    void fileCacheDownloadsOnce();
    void folderDownloadKeepsWhatIsThere();

    void pickerReturnsWhatTheDialogChose_data();
    void pickerReturnsWhatTheDialogChose();
    void fileDialogDetailsInArabic_data();
    void fileDialogDetailsInArabic();

private:
    // Deleted with its contents when the test object goes, so files made through path() need no
    // clean-up of their own.
    QTemporaryDir m_dir;
    QString m_clip; // 320x240, 3 s, with sound
    QString path(const QString& name) const { return m_dir.filePath(name); }
};

void MediaTest::initTestCase() {
    // Comes first, so that the config, data and cache locations QStandardPaths hands out later are
    // test ones and not the user's.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    QVERIFY2(MediaTools::available(), "ffmpeg and ffprobe are installed by scripts/setup");
    // Made once, as encoding is slow. Later checks rest on these numbers, and the tests only read
    // the clip.
    m_clip = test::makeClip(m_dir.path(), u"clip.mp4"_s, 320, 240, 3.0);
    QVERIFY(!m_clip.isEmpty());
}

void MediaTest::mimeFromExtension_data() {
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("type"); // empty: not in the table
    QTest::newRow("upper case, no dot") << u"JPG"_s << u"image/jpeg"_s;
    QTest::newRow("with dot") << u".jpeg"_s << u"image/jpeg"_s;
    QTest::newRow("video") << u"mov"_s << u"video/quicktime"_s;
    QTest::newRow("office")
        << u".docx"_s
        << u"application/vnd.openxmlformats-officedocument.wordprocessingml.document"_s;
    QTest::newRow("unknown") << u".heic"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void MediaTest::mimeFromExtension() {
    QFETCH(QString, extension);
    QFETCH(QString, type);
    // value_or turns a type that is not in the table into the empty string the rows use for it.
    QCOMPARE(MimeTable::fromExtension(extension).value_or(QString()), type);
}

void MediaTest::extensionFilterTakesEitherCase() {
    // Each extension is listed in lower and upper case, as a file dialog may match patterns by
    // case. "42" reads the same in both, so it is listed once.
    QCOMPARE(MediaPicker::extensionFilter(u"ملفات"_s, {u"pdf"_s, u"7z"_s}),
             u"ملفات (*.pdf *.PDF *.7z *.7Z)"_s);
    QCOMPARE(MediaPicker::extensionFilter(u"ملفات"_s, {u"42"_s}), u"ملفات (*.42)"_s);
}

void MediaTest::storedTypeAndKinds_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("executable");
    QTest::newRow("picture") << u"/home/a.b/photo.PNG"_s << u"image/png"_s << false;
    // These four count as executable, and their stored type is the plain octet-stream; that
    // includes the HTML page, which is not stored as text/html.
    QTest::newRow("installer") << u"setup.exe"_s << u"application/octet-stream"_s << true;
    QTest::newRow("package") << u"app.apk"_s << u"application/octet-stream"_s << true;
    QTest::newRow("script") << u"run.sh"_s << u"application/octet-stream"_s << true;
    QTest::newRow("page") << u"index.html"_s << u"application/octet-stream"_s << true;
    // The only dot belongs to the folder, so the file has no extension: "dir/README" must not be
    // taken for one.
    QTest::newRow("folder dot only")
        << u"/tmp/a.dir/README"_s << u"application/octet-stream"_s << false;
    QTest::newRow("pdf") << u"doc.pdf"_s << u"application/pdf"_s << false;
}

void MediaTest::storedTypeAndKinds() {
    QFETCH(QString, file);
    QFETCH(QString, stored);
    QFETCH(bool, executable);
    // One extension feeds both lookups, so a wrong cut at the last dot would show in either. The
    // picture row also has a dot in its folder and an upper-case ending.
    const QString ext = MimeTable::extensionOf(file);
    QCOMPARE(MimeTable::storedContentType(ext), stored);
    QCOMPARE(MimeTable::isExecutable(ext), executable);
}

void MediaTest::probeAndThumbnail() {
    HALVIO_AWAIT_OK(probed, MediaTools::probe(m_clip));
    const MediaInfo info = *probed.value;
    HALVIO_AWAIT_OK(thumbnail, MediaTools::thumbnail(m_clip, 0, 75, 160));
    const QByteArray jpeg = *thumbnail.value;
    QVERIFY(info.hasVideo && info.hasAudio);
    QCOMPARE(info.videoSize, QSize(320, 240));
    // Audio and video come in whole frames, so the length can miss the 3000 ms asked for by a
    // little.
    QVERIFY(std::abs(info.durationMs - 3000) < 150);
    QImage thumb;
    QVERIFY(thumb.loadFromData(jpeg, "JPEG"));
    // The 320x240 picture is halved to the requested 160, and the height follows: 240 * 160 / 320
    // = 120.
    QCOMPARE(thumb.size(), QSize(160, 120));

    // The contents, not the name: a sound labelled as a picture is still a sound.
    const QByteArray wav = test::makeWav(0.2, 8000, [](double) { return 0.5; });
    QCOMPARE(MimeTable::kindOfContent(wav), u"audio"_s);
    QCOMPARE(MimeTable::kindOfExtension(u".jpg"_s), u"image"_s);
}

void MediaTest::badInputIsRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // 24 characters repeated 200 times, 4800 bytes: enough that the file is refused for what it
    // holds and not for being tiny.
    const QByteArray text = QByteArray("plain text, not a video\n").repeated(200);
    QTest::newRow("zero bytes") << u"empty.jpg"_s << QByteArray();
    QTest::newRow("text named mp4") << u"lie.mp4"_s << text;
}

void MediaTest::badInputIsRefused() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString file = path(name);
    QVERIFY(test::writeFile(file, bytes));
    // Awaited without demanding success. failureText is empty for a value and for no answer in
    // time, so each check below passes only when the call really ended with an error.
    const auto probed = test::await(MediaTools::probe(file));
    QVERIFY2(!test::failureText(probed).isEmpty(), "a clear message");
    const auto thumbnail = test::await(MediaTools::thumbnail(file, 0, 75, 100));
    QVERIFY2(!test::failureText(thumbnail).isEmpty(), qPrintable(thumbnail.describe()));
    const auto waveform = test::await(WaveformReader::read(file));
    QVERIFY2(!test::failureText(waveform).isEmpty(), qPrintable(waveform.describe()));
}

void MediaTest::waveformFollowsEnvelope() {
    // A tone rising linearly from silence to full scale over two seconds.
    const QString wav = path(u"ramp.wav"_s);
    QVERIFY(test::writeWav(wav, 2.0));
    HALVIO_AWAIT_OK(read, WaveformReader::read(wav));
    const Waveform w = *read.value;
    QCOMPARE(w.flags, 0);
    QVERIFY(std::abs(w.durationUs() - 2000000) < 20000);
    // The peak of each tenth of the clip follows the ramp's end value in that tenth.
    for (int part = 0; part < 10; ++part) {
        const qint64 from = w.pixelAt(part * 200000);
        const qint64 to = w.pixelAt((part + 1) * 200000) - 1;
        int peak = 0;
        // Every pixel holds two numbers, the minimum and then the maximum, so 2 * p + 1 reads the
        // maximum.
        for (qint64 p = from; p <= to; ++p)
            peak = std::max(peak, std::abs(w.at(2 * p + 1)));
        // Part 3 ends at 0.8 s of 2 s, where the ramp has reached 0.4. Neighbouring parts differ
        // by 0.1, so a tolerance of 0.04 can't take one for another.
        const double expected = (part + 1) / 10.0;
        QVERIFY2(std::abs(peak / 32767.0 - expected) < 0.04,
                 qPrintable(u"part %1: %2"_s.arg(part).arg(peak / 32767.0)));
    }
}

void MediaTest::waveformLayout() {
    // Ten silent samples of two bytes; only samples 1 and 8 are then given a value.
    QByteArray pcm(2 * 10, 0);
    qToLittleEndian<qint16>(-300, pcm.data() + 2 * 1);
    qToLittleEndian<qint16>(1200, pcm.data() + 2 * 8);
    // At 1000 samples a second, a pixel of 4 samples lasts 4 ms.
    const Waveform w = Waveform::fromPcm16(pcm, 1000, 4);
    QCOMPARE(w.length, 3); // 10 samples in pixels of 4: the last one is partial
    // Sample 1 falls in pixel 0 and sets its minimum; sample 8 falls in pixel 2 and sets its
    // maximum. The other side of each pair stays 0.
    QCOMPARE(w.data, (QList<int>{-300, 0, 0, 0, 0, 1200}));
    // Counted in whole pixels: 3 * 4000 µs, although the ten samples themselves last only 10000.
    QCOMPARE(w.durationUs(), qint64(12000));
    // Rounded down: pixel 1 covers 4000 to 7999 µs.
    QCOMPARE(w.pixelAt(7999), qint64(1));
    // An index past the six stored numbers reads as 0.
    QCOMPARE(w.at(99), 0);
}

void MediaTest::imageCompression() {
    // A noisy photo-like picture saved at full quality shrinks and stays a JPEG of that size.
    QImage big(2600, 1300, QImage::Format_RGB32);
    auto* rng = QRandomGenerator::global();
    // Slow gradients in red and green with random blue from 0 to 39. The noise is hard to
    // compress, which keeps the full-quality original large and leaves room to shrink it.
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            big.setPixel(x, y, qRgb((x / 7) % 256, (y / 5) % 256, int(rng->bounded(40))));
    const QByteArray original = test::encodedImage(big, "JPEG", 100);
    QVERIFY(!original.isEmpty());
    const QString file = path(u"big.jpg"_s);
    QVERIFY(test::writeFile(file, original));
    HALVIO_AWAIT_OK(compressed, ImageCompressor::compress(file));
    const std::optional<QByteArray> out = *compressed.value;
    QVERIFY(out && out->size() < original.size());
    QImage back;
    QVERIFY(back.loadFromData(*out, "JPEG"));
    // The longer side comes down to 2048 and the other keeps the ratio: 1300 * 2048 / 2600 = 1024.
    QCOMPARE(back.size(), QSize(2048, 1024));

    // Not a picture, or missing: nothing, so the caller sends the file as it is.
    QVERIFY(test::writeFile(path(u"empty.png"_s), QByteArray()));
    HALVIO_AWAIT_OK(notAPicture, ImageCompressor::compress(path(u"empty.png"_s)));
    // Two layers: the await succeeded, and the optional it gave is empty. A file that can't be
    // compressed is an answer here, not an error.
    QVERIFY(!*notAPicture.value);
    QVERIFY(!ImageCompressor::compressBytes("not a picture", 80));
}

void MediaTest::videoCompressionShrinksAndStaysPlayable() {
    // A low crf makes x264 spend many bits, so the source is big enough for the compressed copy to
    // be clearly smaller.
    const QString source =
        test::makeClip(m_dir.path(), u"hd.mp4"_s, 1920, 1080, 2.0, {u"-crf"_s, u"8"_s});
    QVERIFY(!source.isEmpty());
    const VideoCompressor::Options options{VideoCompressor::Quality::Medium, 30, true};
    // Encoding takes real time, so this await gets a limit of two minutes.
    const auto compressed =
        test::await(VideoCompressor::instance().compress(source, options), std::chrono::minutes(2));
    QVERIFY2(compressed.ok(), qPrintable(compressed.describe()));
    const std::optional<QString> out = *compressed.value;
    QVERIFY(out);
    QVERIFY(QFileInfo(*out).size() < QFileInfo(source).size());
    // The compressor writes a new file and has to leave the one it was given.
    QVERIFY(QFileInfo::exists(source));
    HALVIO_AWAIT_OK(probed, MediaTools::probe(*out));
    const MediaInfo info = *probed.value;
    // Medium brings 1920x1080 down to 1280x720, the same 16:9 shape.
    QCOMPARE(info.videoSize, QSize(1280, 720));
    QVERIFY(info.hasAudio);
    QVERIFY(std::abs(info.durationMs - 2000) < 200);
    // The output is not in m_dir, so it is removed by hand through TempFiles.
    TempFiles::instance().remove(*out);
}

void MediaTest::videoCompressorRunsOneJob() {
    const VideoCompressor::Options options{VideoCompressor::Quality::Low, 30, false};
    // Started but not awaited, so that it is still running when the second call comes. isBusy()
    // has to be true as soon as this returns.
    const auto first = test::start(VideoCompressor::instance().compress(m_clip, options));
    QVERIFY(VideoCompressor::instance().isBusy());
    // The refusal is a successful answer with an empty optional, not an error.
    HALVIO_AWAIT_OK(second, VideoCompressor::instance().compress(m_clip, options));
    QVERIFY2(!*second.value, "a second job while one runs gets nothing");
    // The compressor is a shared instance, so the job must end here before its busy state is
    // checked or another test uses it.
    QVERIFY(first->wait(std::chrono::minutes(1)));
    QVERIFY2(first->ok(), qPrintable(first->describe()));
    QVERIFY(!VideoCompressor::instance().isBusy());
    // The task's value is itself an optional, so there may be no file to remove even after
    // success.
    if (*first->value)
        TempFiles::instance().remove(**first->value);
}

void MediaTest::videoPlayerPlaysPausesSeeksMutes() {
    VideoPlayer player;
    // The devices come from the module the build put beside the program; without it every
    // device would be missing and the device tests would skip instead of failing.
    QVERIFY(MediaSystem::moduleLoaded());
    VideoView view;
    view.resize(320, 240);
    view.setPlayer(&player);
    player.setMuted(true);
    player.setSource(QUrl::fromLocalFile(m_clip));
    player.play();
    // Waits for the position to move past 500 ms, which shows that the clip is really advancing
    // and not merely marked as playing.
    QVERIFY(waitFor([&] { return player.position() > 500; }, 15000));
    QVERIFY(player.isPlaying());
    QVERIFY(player.framesShown() > 0);
    QCOMPARE(player.naturalSize(), QSize(320, 240));
    QVERIFY(player.isMuted());
    QVERIFY(std::abs(player.duration() - 3000) < 150);

    player.pause();
    QVERIFY(waitFor([&] { return !player.isPlaying(); }));
    // Read only once the pause has taken hold; a position taken earlier could still move on.
    const qint64 held = player.position();
    // Playing on for 300 ms would move the position by about 300, well past the 60 allowed for a
    // last update.
    QVERIFY(halvio::test::staysTrue([&] { return std::abs(player.position() - held) < 60; },
                                    std::chrono::milliseconds(300)));

    player.seek(2000);
    // The player is still paused here, so this also shows that a seek lands without playback.
    QVERIFY(waitFor([&] { return std::abs(player.position() - 2000) < 150; }));
    player.setMuted(false);
    QVERIFY(!player.isMuted());

    // The painted frame is the clip's picture, not black.
    const QImage shot = view.grab().toImage();
    // The centre of the 320x240 view, where the clip's picture must be whatever the scaling does
    // at the edges.
    QVERIFY(shot.pixelColor(160, 120) != QColor(Qt::black));
    test::saveScreenshot(&view, u"media_video_view"_s);
}

// Put off to the frame after: a player discarded while loading, playing or paused frees its
// decoder and deletes itself soon; a pause waits for a frame, and a play before it wins.
void MediaTest::videoPlayerLetsGoBetweenFrames_data() {
    QTest::addColumn<QString>("state");
    QTest::newRow("loading") << u"loading"_s;
    QTest::newRow("playing") << u"playing"_s;
    QTest::newRow("paused") << u"paused"_s;
}

void MediaTest::videoPlayerLetsGoBetweenFrames() {
    QFETCH(QString, state);
    // Compared as a difference, since the counter covers the whole process and other players may
    // be alive.
    const int before = MediaPlayback::liveDecoders();
    // Given a parent on purpose, so that the check after discard() can see it taken away. The
    // QPointer turns null once the player deletes itself.
    QPointer<VideoPlayer> player = new VideoPlayer(this);
    player->setMuted(true);
    player->setSource(QUrl::fromLocalFile(m_clip));
    if (state != u"loading"_s) {
        player->play();
        // A few frames must have been shown before the states that need a running player are
        // tried.
        QVERIFY(waitFor([&] { return player->framesShown() > 2; }, 15000));
    }
    if (state == u"playing"_s) {
        player->pauseBetweenFrames();
        player->play(); // a play before the pause is done keeps it playing
        QVERIFY(!player->changePending());
        // Asked again without a play after it: this time the pause must take hold, and the play
        // that follows must start the player again.
        player->pauseBetweenFrames();
        QVERIFY(waitFor([&] { return !player->isPlaying(); }, 2000));
        player->play();
        QVERIFY(waitFor([&] { return player->isPlaying(); }, 2000));
    }
    if (state == u"paused"_s)
        player->pause();
    // Whatever the state, one decoder is held; in the loading row it comes from setSource alone.
    QCOMPARE(MediaPlayback::liveDecoders(), before + 1);
    player->discard();
    // Right after discard() the object still exists but is without a parent. Its decoder and the
    // object itself go later, so the two waits below need the event loop to turn.
    QVERIFY(player && player->parent() == nullptr);
    QVERIFY(waitFor([&] { return MediaPlayback::liveDecoders() == before; }, 2000));
    QVERIFY(waitFor([&] { return player.isNull(); }, 2000));
}

void MediaTest::videoPlayerReleasesItsDecoder() {
    // The count is taken at once after each step with no waiting, so creating and freeing a
    // decoder must both happen within the call.
    const int before = MediaPlayback::liveDecoders();
    {
        VideoPlayer a;
        VideoPlayer b;
        a.setSource(QUrl::fromLocalFile(m_clip));
        b.setSource(QUrl::fromLocalFile(m_clip));
        // Setting a source is enough to get a decoder; nothing has been played yet.
        QCOMPARE(MediaPlayback::liveDecoders(), before + 2);
        b.release();
        // Releasing one player must leave the other's decoder alone.
        QCOMPARE(MediaPlayback::liveDecoders(), before + 1);
        QVERIFY(!b.hasDecoder());
        // Playing again loads the source anew.
        b.setMuted(true);
        b.play();
        QCOMPARE(MediaPlayback::liveDecoders(), before + 2);
        QVERIFY(waitFor([&] { return b.position() > 200; }, 15000));
    }
    // Both players left their scope above, and their destructors must have freed what they still
    // held.
    QCOMPARE(MediaPlayback::liveDecoders(), before);
}

void MediaTest::videoPlayerReportsBrokenFiles() {
    QFile clip(m_clip);
    QVERIFY(clip.open(QIODevice::ReadOnly));
    // ffmpeg puts an mp4's index at the end unless told otherwise, so the first third of the file
    // has pictures but no index to find them by.
    const QByteArray head = clip.read(clip.size() / 3);
    const QString truncated = path(u"truncated.mp4"_s);
    QVERIFY(test::writeFile(truncated, head));
    const QString empty = path(u"zero.mp4"_s);
    QVERIFY(test::writeFile(empty, QByteArray()));

    for (const QString& file : {truncated, empty}) {
        VideoPlayer player;
        player.setMuted(true);
        player.setSource(QUrl::fromLocalFile(file));
        player.play();
        // Either it plays what is there and ends, or it says why it cannot: never a silent hang.
        QVERIFY2(waitFor([&] { return !player.errorMessage().isEmpty() || player.position() > 0; },
                         15000),
                 qPrintable(file));
    }
    VideoPlayer missing;
    missing.setSource(QUrl::fromLocalFile(path(u"nothing-here.mp4"_s)));
    // The error must be there straight after setSource, without a play and without waiting.
    QCOMPARE(missing.errorMessage(), u"الملف غير موجود"_s);
}

void MediaTest::audioPlayerPlaysWav() {
    const QString wav = path(u"tone.wav"_s);
    QVERIFY(test::writeWav(wav, 1.5));
    AudioPlayer player;
    player.setSource(QUrl::fromLocalFile(wav));
    player.play();
    QVERIFY(waitFor([&] { return player.position() > 300; }, 15000));
    // Changed in the middle of playback. From 300 ms about 1200 are left of the 1.5 s tone, which
    // take some 800 ms at this rate.
    player.setPlaybackRate(1.5);
    QCOMPARE(player.playbackRate(), 1.5);
    // Nobody stops the player: it has to notice the end by itself.
    QVERIFY(waitFor([&] { return !player.isPlaying(); }, 10000));
}

// Calls that come while a source is still loading (a sound after a sound, a seek or a stop
// right after opening) are not lost: the newest source plays, and a stop or a seek lands once
// it has loaded.
void MediaTest::audioPlayerTakesCallsWhileLoading_data() {
    QTest::addColumn<QString>("calls");
    QTest::newRow("a new source") << u"source"_s;
    QTest::newRow("sound after sound") << u"sounds"_s;
    QTest::newRow("a stop") << u"stop"_s;
    QTest::newRow("a seek") << u"seek"_s;
}

void MediaTest::audioPlayerTakesCallsWhileLoading() {
    QFETCH(QString, calls);
    const QString shortWav = path(u"short-tone.wav"_s);
    const QString longWav = path(u"long-tone.wav"_s);
    // The two lengths differ so that the duration alone tells which source ended up playing.
    QVERIFY(test::writeWav(shortWav, 1.0));
    QVERIFY(test::writeWav(longWav, 3.0));
    const QUrl shortUrl = QUrl::fromLocalFile(shortWav);
    const QUrl longUrl = QUrl::fromLocalFile(longWav);
    AudioPlayer player;
    player.setMuted(true);
    if (calls == u"source"_s) {
        // No event loop runs between these calls, so the second source arrives while the first is
        // still loading.
        player.setSource(shortUrl);
        player.play();
        player.setSource(longUrl);
        player.play();
    } else if (calls == u"sounds"_s) {
        // The last round is i = 19, an odd number, so the short tone is the one that must win.
        for (int i = 0; i < 20; ++i) {
            player.stop();
            player.setSource(i % 2 ? shortUrl : longUrl);
            player.play();
        }
    } else if (calls == u"stop"_s) {
        player.setSource(longUrl);
        player.play();
        player.stop();
        // Loading may finish after the stop, and that is when a forgotten play would start. The
        // position is therefore watched for 500 ms after loading, not just read once.
        QVERIFY(waitFor([&] { return player.isLoaded(); }, 15000));
        QVERIFY(test::staysTrue([&] { return !player.isPlaying() && player.position() == 0; },
                                std::chrono::milliseconds(500)));
        return;
    } else {
        player.setSource(longUrl);
        // Asked for before anything is loaded, so the player has to remember it and apply it
        // later.
        player.seek(2000);
        player.play();
    }
    // All three together: loaded, playing and advancing, so the duration read below belongs to the
    // source that is really heard.
    QVERIFY(waitFor(
        [&] { return player.isLoaded() && player.isPlaying() && player.position() > 100; }, 15000));
    // The last source is the one that plays: the three-second tone, or one second after the
    // sounds, whose last was the short one.
    const qint64 expected = calls == u"sounds"_s ? 1000 : 3000;
    QVERIFY2(std::abs(player.duration() - expected) < 150,
             qPrintable(QString::number(player.duration())));
    // Started from 2000, less a margin of 100; a lost seek would show a position near the start.
    if (calls == u"seek"_s)
        QVERIFY2(player.position() >= 1900, qPrintable(QString::number(player.position())));
    QVERIFY(waitFor([&] { return !player.isPlaying(); }, 10000));
}

void MediaTest::missingDevicesSayWhy() {
    DeviceCameraCapture camera;
    if (camera.hasCamera()) {
        // Ends the whole test, so the recorder part below is skipped too on a machine with a
        // camera.
        QSKIP("this machine has a camera");
    }
    QWidget parent;
    // The camera and the parent are this test's locals: a late task is waited out.
    const auto photo = test::awaitLocal(camera.takePhoto(&parent));
    QCOMPARE(test::failureText(photo), MediaError::noCameraMessage());
    const auto video = test::awaitLocal(camera.recordVideo(&parent, 300));
    QCOMPARE(test::failureText(video), MediaError::noCameraMessage());

    DeviceAudioRecorder recorder;
    if (!recorder.hasDevice()) {
        try {
            // The refusal comes as an exception from the call itself, and the QFAIL after it is
            // reached only if nothing was thrown.
            recorder.start(path(u"voice.m4a"_s));
            QFAIL("recording started without a microphone");
        } catch (const MediaError& e) {
            QCOMPARE(e.kind(), MediaError::Kind::NoDevice);
            QCOMPARE(e.message(), MediaError::noMicrophoneMessage());
        }
        QVERIFY(!recorder.isRecording());
    }
}

void MediaTest::tempFilesAreRemoved() {
    auto& files = TempFiles::instance();
    const QString a = files.create(u"aud_"_s, u".tmp"_s);
    const QString b = files.create(u"aud_"_s, u".tmp"_s);
    // The same prefix and suffix must still give two different names.
    QVERIFY(a != b);
    QVERIFY(test::writeFile(a, "x") && test::writeFile(b, "y"));
    files.remove(a);
    QVERIFY(!QFileInfo::exists(a));
    // Removing one file must not make the store forget the other.
    QVERIFY(files.holds(b));
    // Clears everything the shared instance holds, not only this test's files, so no other test
    // may count on a temporary file staying.
    files.removeAll();
    QVERIFY(!QFileInfo::exists(b));
    QVERIFY(!files.holds(b));
}

void MediaTest::saveTargetsAndShare() {
    const QByteArray png = test::filledPng({40, 30}, Qt::red);
    // The time in the name keeps files left by an earlier run from taking it, so the first save
    // gets the plain name.
    const QString base = u"halvio_image_"_s + QString::number(QDateTime::currentMSecsSinceEpoch());
    const QString first = MediaSaveTargets::saveBytes(png, MediaSaveTargets::Kind::Image, base);
    const QString second = MediaSaveTargets::saveBytes(png, MediaSaveTargets::Kind::Image, base);
    QVERIFY(first.endsWith(u".png"_s));
    QVERIFY2(second != first && QFileInfo::exists(second), "a taken name gets a number");
    QVERIFY(first.startsWith(MediaSaveTargets::galleryFolder(MediaSaveTargets::Kind::Image)));
    // A name with folders in it stays in the gallery folder.
    const QString escaped =
        MediaSaveTargets::saveBytes(png, MediaSaveTargets::Kind::Image, u"../../evil.png"_s);
    QCOMPARE(QFileInfo(escaped).absolutePath(),
             MediaSaveTargets::galleryFolder(MediaSaveTargets::Kind::Image));
    // No bytes means no file, told by an empty path.
    QVERIFY(MediaSaveTargets::saveBytes({}, MediaSaveTargets::Kind::Image, base).isEmpty());

    // Sharing goes through the clipboard, which must carry the text and the file's URL together.
    QVERIFY(MediaSaveTargets::shareFiles({first}, u"شاهد هذه الصورة"_s));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->text(), u"شاهد هذه الصورة"_s);
    QCOMPARE(data->urls().value(0).toLocalFile(), first);
    // A file that does not exist is refused, and the false result says so.
    QVERIFY(!MediaSaveTargets::shareFiles({path(u"gone.jpg"_s)}, {}));
    // The gallery folder is not part of m_dir, so these copies have to be deleted by hand.
    for (const QString& f : {first, second, escaped})
        QFile::remove(f);
}

// Another user's file saved into a folder: a file of the same name stays as it is (two
// downloads of one name at once keep both), and a body past the limit or a failed answer
// leaves nothing.
void MediaTest::folderDownloadKeepsWhatIsThere() {
    QHttpServer server;
    server.route(u"/report.pdf"_s, [](const QHttpServerRequest&) {
        return QHttpServerResponse("application/pdf", QByteArray(1000, 'n'));
    });
    server.route(u"/huge.bin"_s, [](const QHttpServerRequest&) {
        return QHttpServerResponse("application/octet-stream", QByteArray(3 * 1024 * 1024, 'h'));
    });
    server.route(u"/missing.pdf"_s, [](const QHttpServerRequest&) {
        return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
    });
    // Listens on this machine only, on a port the system picks; 0 would mean that listening
    // failed.
    const quint16 port = server.listen(QHostAddress::LocalHost);
    QVERIFY(port != 0);
    const auto at = [port](const QString& path) {
        return QUrl(u"http://127.0.0.1:%1%2"_s.arg(port).arg(path));
    };
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    {
        // In a block of its own, so the file is closed and its text is on disk before a download
        // looks at the name.
        QFile mine(folder.filePath(u"report.pdf"_s));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("the reader's own file");
    }
    QNetworkAccessManager network;
    QList<std::pair<bool, QString>> ends;
    // A null job means the download was not started and gives no end. The signal is connected
    // after start() returns, so the four ends awaited below must come later, from the event loop.
    const auto run = [&](const QString& path, const QString& name, qint64 limit) {
        FolderDownload* job = FolderDownload::start(network, at(path), name, folder.path(), limit);
        if (job)
            connect(job, &FolderDownload::finished, this, [&ends](bool saved, const QString& to) {
                ends.append({saved, to});
            });
        return job != nullptr;
    };
    QVERIFY(run(u"/report.pdf"_s, u"report.pdf"_s, FolderDownload::kDefaultMaxBytes));
    // Overlaps the first download, and its "../" must be dropped, so both compete for one name in
    // the same folder.
    QVERIFY(run(u"/report.pdf"_s, u"../report.pdf"_s, FolderDownload::kDefaultMaxBytes));
    // A 3 MiB body against a limit of 1 MiB, so the job must give up.
    QVERIFY(run(u"/huge.bin"_s, u"huge.bin"_s, 1024 * 1024));
    QVERIFY(run(u"/missing.pdf"_s, u"missing.pdf"_s, FolderDownload::kDefaultMaxBytes));
    QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 4, 30000);

    QSet<QString> saved;
    for (const auto& [ok, to] : std::as_const(ends))
        if (ok)
            saved.insert(QFileInfo(to).fileName());
    // Compared as a set, since the two downloads may end in either order. The plain name is taken
    // by the reader's file, so they get (1) and (2).
    QCOMPARE(saved, (QSet<QString>{u"report (1).pdf"_s, u"report (2).pdf"_s}));
    QFile mine(folder.filePath(u"report.pdf"_s));
    QVERIFY(mine.open(QIODevice::ReadOnly));
    QCOMPARE(mine.readAll(), QByteArray("the reader's own file"));
    QCOMPARE(QFileInfo(folder.filePath(u"report (1).pdf"_s)).size(), qint64(1000));
    // The reader's file and two downloads. Hidden files are counted as well, so a partial file
    // left by the refused or failed job would show.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

void MediaTest::fileCacheDownloadsOnce() {
    QHttpServer server;
    int hits = 0;
    server.route(u"/clip.mp4"_s, [&hits](const QHttpServerRequest&) {
        ++hits;
        return QHttpServerResponse("video/mp4", QByteArray(50000, 'v'));
    });
    server.route(u"/missing.mp4"_s, [](const QHttpServerRequest&) {
        return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
    });
    const quint16 port = server.listen(QHostAddress::LocalHost);
    QVERIFY(port != 0);
    // Makes the URL new on each run, so a copy cached by an earlier run can't answer and leave
    // `hits` at 0.
    const QString unique = QString::number(QDateTime::currentMSecsSinceEpoch());
    const QUrl url(u"http://127.0.0.1:%1/clip.mp4?u=%2"_s.arg(port).arg(unique));
    auto& cache = MediaFileCache::instance();

    // Two at once share one download; a third later is served from the folder.
    const auto firstGet = test::start(cache.getSingleFile(url));
    HALVIO_AWAIT_OK(secondGet, cache.getSingleFile(url));
    QVERIFY(firstGet->wait());
    QVERIFY2(firstGet->ok(), qPrintable(firstGet->describe()));
    const QString a = *firstGet->value;
    QCOMPARE(a, *secondGet.value);
    QCOMPARE(QFileInfo(a).size(), qint64(50000));
    HALVIO_AWAIT_OK(thirdGet, cache.getSingleFile(url));
    QCOMPARE(*thirdGet.value, a);
    // Counted in the server's handler, so it shows real requests: three calls, one download.
    QCOMPARE(hits, 1);
    QCOMPARE(cache.cachedFile(url), a);

    // The server is this test's local: a late download is waited out.
    const auto missing =
        test::awaitLocal(cache.getSingleFile(QUrl(u"http://127.0.0.1:%1/missing.mp4"_s.arg(port))));
    QCOMPARE(test::failureText(missing), u"تعذر تنزيل الملف"_s);
    // The cache answers a scheme it doesn't take with an error, without handing out a path.
    const auto otherScheme =
        test::await(cache.getSingleFile(QUrl(u"ftp://example.invalid/x.mp4"_s)));
    QVERIFY2(!test::failureText(otherScheme).isEmpty(), qPrintable(otherScheme.describe()));
    QFile::remove(a);
}

namespace {

// The picker's dialog once it is on screen.
QFileDialog* shownFileDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Brings both picker calls to one result type; a cancelled single pick becomes an empty list. The
// picker is held by reference and the parent by pointer, so both must live until this task ends.
QCoro::Task<QStringList> pickThrough(MediaPicker& picker, QWidget* parent, bool many) {
    if (many)
        co_return co_await picker.pickFiles(parent, MediaPicker::Kind::Image);
    const std::optional<QString> one = co_await picker.pickFile(parent, MediaPicker::Kind::Image);
    QStringList files;
    if (one)
        files << *one;
    co_return files;
}

} // namespace

void MediaTest::pickerReturnsWhatTheDialogChose_data() {
    QTest::addColumn<QStringList>("names"); // typed into the dialog; empty: cancelled
    QTest::addColumn<bool>("many");
    QTest::newRow("one picture") << QStringList{u"small.jpg"_s} << false;
    // Random bytes under a picture's name still come back: choosing a file does not check its
    // contents.
    QTest::newRow("a broken picture") << QStringList{u"noise.jpg"_s} << false;
    QTest::newRow("many allowed, one chosen") << QStringList{u"second.png"_s} << true;
    QTest::newRow("cancelled") << QStringList{} << false;
}

// Through the real file dialog: what the user chose there comes back, after the dialog (which
// deletes itself on close) is gone.
void MediaTest::pickerReturnsWhatTheDialogChose() {
    QFETCH(QStringList, names);
    QFETCH(bool, many);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(path(u"small.jpg"_s)));
    QVERIFY(picture.save(path(u"second.png"_s)));
    QByteArray noise(4096, Qt::Uninitialized);
    for (char& c : noise)
        c = char(QRandomGenerator::global()->bounded(256));
    QVERIFY(test::writeFile(path(u"noise.jpg"_s), noise));

    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    DesktopMediaPicker picker;
    // Only started: the task can't end until the test has worked the dialog it opens.
    const auto pending = test::start(pickThrough(picker, &parent, many));
    QFileDialog* dialog = nullptr;
    QVERIFY(waitFor([&] { return (dialog = shownFileDialog()) != nullptr; }));
    // Watches for the dialog's deletion, which the last check waits for; the plain pointer must
    // not be used after that.
    QPointer<QFileDialog> guard(dialog);
    // Lets the bare file names typed below be found.
    dialog->setDirectory(m_dir.path());
    if (names.isEmpty()) {
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QVERIFY(buttons && buttons->button(QDialogButtonBox::Cancel));
        QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    } else {
        // This is the object name of the field in Qt's own file dialog, so the test needs that
        // dialog and not the system's.
        auto* field = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
        QVERIFY(field);
        field->setFocus();
        QTest::keyClicks(field, names.join(u' '));
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QVERIFY(buttons && buttons->button(QDialogButtonBox::Open));
        // The button may become enabled only after the typed name has been handled, and a click
        // before that would do nothing.
        QTRY_VERIFY(buttons->button(QDialogButtonBox::Open)->isEnabled());
        QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
    }
    QVERIFY(pending->wait(20000));
    QVERIFY2(pending->ok(), qPrintable(pending->describe()));
    QStringList expected;
    for (const QString& name : names)
        expected << QFileInfo(path(name)).absoluteFilePath();
    // Both lists go through absoluteFilePath, so a difference in how the path is written does not
    // count. After a cancel both are empty.
    QStringList got;
    for (const QString& file : *pending->value)
        got << QFileInfo(file).absoluteFilePath();
    QCOMPARE(got, expected);
    // The dialog does not stay behind.
    QVERIFY(waitFor([&] { return guard.isNull(); }));
}

void MediaTest::fileDialogDetailsInArabic_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("narrow") << 500;
    QTest::newRow("medium") << 900;
    QTest::newRow("wide") << 1400;
}

// The file dialog as the Arabic application shows it (Qt's own Arabic translations, as start-up
// installs them): every detail it writes is Arabic, and no column cuts what it shows.
void MediaTest::fileDialogDetailsInArabic() {
    QFETCH(int, width);
    // A default-made QLocale is a copy of the current default, kept for putting it back.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Arabic));
    QTranslator qtbase;
    QVERIFY(qtbase.load(QLocale(QLocale::Arabic), u"qtbase"_s, u"_"_s,
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&qtbase);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // Runs on every way out, also when a check returns early, so later tests don't inherit the
    // Arabic set-up. Declared after the translator, it is destroyed first and removes one that
    // still exists.
    const auto restore = qScopeGuard([&] {
        QCoreApplication::removeTranslator(&qtbase);
        QApplication::setLayoutDirection(Qt::LeftToRight);
        QLocale::setDefault(before);
    });
    // Names in Arabic, so that Latin letters found in the dialog come from the dialog itself; only
    // the picture's extension is Latin.
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(u"رحلة الصيف"_s));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(folder.filePath(u"صورة.jpg"_s)));

    QWidget parent;
    parent.resize(width, 700);
    parent.show();
    DesktopMediaPicker picker;
    const auto pending = test::start(pickThrough(picker, &parent, false));
    QFileDialog* dialog = nullptr;
    QVERIFY(waitFor([&] { return (dialog = shownFileDialog()) != nullptr; }));
    QPointer<QFileDialog> guard(dialog);
    // A picker's folder the machine lacks is no name to open.
    auto* nameField = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
    QVERIFY(nameField);
    if (!QFileInfo(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).isDir())
        QVERIFY2(nameField->text().isEmpty(), qPrintable(nameField->text()));
    dialog->resize(width, 500);
    dialog->setDirectory(folder.path());
    auto* view = dialog->findChild<QTreeView*>(u"treeView"_s);
    QVERIFY(view);
    QAbstractItemModel* model = view->model();
    // The model reads the folder in the background; the two rows are the folder and the picture.
    QVERIFY(waitFor([&] { return model->rowCount(view->rootIndex()) == 2; }));
    // Column 3 is the date, which may be filled in after the rows appear.
    QVERIFY(waitFor([&] {
        return !model->index(0, 3, view->rootIndex()).data().toString().isEmpty() &&
               !model->index(1, 3, view->rootIndex()).data().toString().isEmpty();
    }));
    static const QRegularExpression latin(u"[A-Za-z]"_s);
    QStringList shown;
    for (int c = 0; c < model->columnCount(view->rootIndex()); ++c)
        shown << model->headerData(c, Qt::Horizontal).toString();
    for (int r = 0; r < 2; ++r)
        for (int c = 1; c < model->columnCount(view->rootIndex()); ++c) {
            const QString text = model->index(r, c, view->rootIndex()).data().toString();
            // The type of a picture is the system's name of its format, "JPEG" included.
            if (c != 2 || !text.contains(u"JPEG"_s))
                shown << text;
        }
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        if (label->isVisible())
            shown << label->text();
    for (const QString& text : std::as_const(shown))
        QVERIFY2(!text.contains(latin), qPrintable(text));
    test::saveScreenshot(dialog, u"file_dialog_ar_%1"_s.arg(width));
    // A shortcut mark splits the joined letters it falls on, and a filter's Latin patterns come
    // out mirrored in a right-to-left box.
    for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->isVisible())
            QVERIFY2(!button->text().contains(u'&'), qPrintable(button->text()));
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        if (label->isVisible())
            QVERIFY2(!label->text().contains(u'&'), qPrintable(label->text()));
    auto* types = dialog->findChild<QComboBox*>(u"fileTypeCombo"_s);
    QVERIFY(types);
    // An opening bracket would mean that the patterns, such as (*.png), are shown beside the
    // filter's name.
    QVERIFY2(!types->currentText().contains(u'('), qPrintable(types->currentText()));
    const QStringList cut = test::LookChecks::findings(dialog);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    // Every detail fits its column whole (Qt elides what does not).
    QTest::qWait(0);
    const QFontMetrics metrics(view->font());
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < model->columnCount(view->rootIndex()); ++c) {
            const QModelIndex cell = model->index(r, c, view->rootIndex());
            const QString text = cell.data().toString();
            // The delegate's text margin on each side, and the icon before a name.
            const int margin =
                view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
            // What is left for text after both margins, and in the name column also 32 for the
            // icon. With a section of 200 and a margin of 3, a name has 162 and another cell 194.
            const int room = view->header()->sectionSize(c) - 2 * margin - (c == 0 ? 32 : 0);
            QVERIFY2(
                metrics.horizontalAdvance(text) <= room,
                qPrintable(
                    u"%1: %2 in %3"_s.arg(text).arg(metrics.horizontalAdvance(text)).arg(room)));
        }

    // Closes the dialog as a cancel would. The task has to end here, as it still refers to the
    // picker and the parent, which are locals of this test.
    dialog->reject();
    QVERIFY(pending->wait(20000));
    QVERIFY(waitFor([&] { return guard.isNull(); }));
}

// Makes the QApplication that the widgets, dialogs and clipboard above need, and then runs the
// slots.
QTEST_MAIN(MediaTest)
#include "media_test.moc"
