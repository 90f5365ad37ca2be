// The interface sounds on a machine with a sound device: a sound server started for this test
// alone (its output discards what it gets). Every sound reaches the device, and a long burst of
// sounds, each stopping the one before, leaves the UI thread free: the decoding pipeline the
// sounds once went through could lock it when given a new file while the last was starting.
#include "app/sound/sound_service.h"
#include "platform/store/preference_store.h"
#include "tests/app/sound/all_sounds.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace halvio;

class SoundDeviceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void everySoundReachesTheDevice();
    void aBurstLeavesTheUiThreadFree();

private:
    QTemporaryDir m_serverDir;
    QProcess m_server;
};

void SoundDeviceTest::initTestCase() {
    const QString program = QStandardPaths::findExecutable(u"pulseaudio"_s);
    if (program.isEmpty())
        QSKIP("no sound server on this machine (scripts/setup installs one)");
    const QString socket = m_serverDir.filePath(u"native"_s);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, m_serverDir.path());
    env.insert(u"XDG_RUNTIME_DIR"_s, m_serverDir.path());
    m_server.setProcessEnvironment(env);
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start(program,
                   {u"-n"_s, u"--daemonize=no"_s, u"--exit-idle-time=-1"_s, u"--use-pid-file=no"_s,
                    u"--disallow-module-loading"_s, u"-L"_s, u"module-null-sink"_s, u"-L"_s,
                    u"module-native-protocol-unix auth-anonymous=1 socket="_s + socket});
    QVERIFY(m_server.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket) || m_server.state() == QProcess::NotRunning,
                             20000);
    // A machine whose server cannot run here (its messages are above) has no device to test.
    if (m_server.state() == QProcess::NotRunning)
        QSKIP("the sound server stopped at its start");
    // Read by the sound server's client when the media system first loads, which is after this.
    qputenv("PULSE_SERVER", (u"unix:"_s + socket).toUtf8());
}

void SoundDeviceTest::cleanupTestCase() {
    m_server.terminate();
    if (!m_server.waitForFinished(5000))
        m_server.kill();
}

void SoundDeviceTest::everySoundReachesTheDevice() {
    QTemporaryDir dir;
    PreferenceStore store(dir.filePath(u"prefs.json"_s));
    SoundService sounds(store);
    QSignalSpy asked(&sounds, &SoundService::requested);
    QSignalSpy started(&sounds, &SoundService::started);
    const auto all = test::allSounds();
    for (auto play : all) {
        (sounds.*play)();
        QTest::qWait(30);
    }
    QCOMPARE(started.size(), 15);
    for (int i = 0; i < asked.size(); ++i)
        QCOMPARE(started.at(i).first(), asked.at(i).first());
}

void SoundDeviceTest::aBurstLeavesTheUiThreadFree() {
    QTemporaryDir dir;
    PreferenceStore store(dir.filePath(u"prefs.json"_s));
    SoundService sounds(store);
    QSignalSpy started(&sounds, &SoundService::started);
    // A notification over the sound of a tap, and so on, at random short gaps: the longest
    // the event loop went without turning is what the user would feel.
    constexpr int rounds = 400;
    int played = 0;
    qint64 longestGapMs = 0;
    QElapsedTimer sinceLast;
    QTimer tick;
    tick.setSingleShot(true);
    connect(&tick, &QTimer::timeout, this, [&] {
        longestGapMs = std::max(longestGapMs, sinceLast.restart());
        if (played % 3 == 0)
            sounds.playNotificationSound();
        else
            sounds.playLikeSound();
        ++played;
        if (played < rounds)
            tick.start(int(QRandomGenerator::global()->bounded(25)));
    });
    sinceLast.start();
    tick.start(0);
    QTRY_COMPARE_WITH_TIMEOUT(played, rounds, 60000);
    QCOMPARE(started.size(), rounds);
    QVERIFY2(longestGapMs < 2000,
             qPrintable(u"the UI thread stood still %1 ms"_s.arg(longestGapMs)));
}

QTEST_MAIN(SoundDeviceTest)
#include "sound_device_test.moc"
