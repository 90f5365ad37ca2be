// The interface sounds: both settings kept in the preference store across a restart (on and
// 70 % when nothing is stored), the volume clamped, sounds off silencing every sound while the
// haptic tap stays for all but the refresh sound, and the sound page following the service.
#include "app/settings/sound_settings_page.h"
#include "app/settings/switch_tile.h"
#include "app/sound/sound_service.h"
#include "platform/device/haptic_feedback.h"
#include "platform/store/preference_store.h"
#include "tests/app/sound/all_sounds.h"
#include "tests/support/test_registry.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace halvio;

// Each test opens its own PreferenceStore on a file in a new QTemporaryDir, so no setting passes
// from one test or data row to the next. HapticFeedback::instance() is the exception, being shared
// by the whole process. Q_OBJECT in a .cpp file needs the .moc include at the end, or the class
// does not link.
class SoundServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void settingsSurviveARestart();
    void volumeIsClamped_data();
    void volumeIsClamped();
    void soundsOffKeepTheTaps();
    void pageFollowsTheService();
};

void SoundServiceTest::settingsSurviveARestart() {
    QTemporaryDir dir;
    PreferenceStore store(dir.filePath(u"prefs.json"_s));
    {
        SoundService fresh(store);
        QVERIFY(fresh.isEnabled());
        QCOMPARE(fresh.volume(), 0.7);
        QVERIFY(fresh.setSoundEnabled(false));
        QVERIFY(fresh.setVolume(0.3));
    }
    // The first store is still alive here, so its destructor cannot have helped: the second store
    // sees only what has already reached the file.
    PreferenceStore reread(dir.filePath(u"prefs.json"_s));
    SoundService restarted(reread);
    QVERIFY(!restarted.isEnabled());
    QCOMPARE(restarted.volume(), 0.3);
}

void SoundServiceTest::volumeIsClamped_data() {
    QTest::addColumn<double>("asked");
    QTest::addColumn<double>("kept");
    QTest::newRow("above") << 1.5 << 1.0;
    QTest::newRow("below") << -0.2 << 0.0;
    QTest::newRow("inside") << 0.4 << 0.4;
}

void SoundServiceTest::volumeIsClamped() {
    QFETCH(double, asked);
    QFETCH(double, kept);
    QTemporaryDir dir;
    PreferenceStore store(dir.filePath(u"prefs.json"_s));
    SoundService sounds(store);
    sounds.setVolume(asked);
    QCOMPARE(sounds.volume(), kept);
    // The fallback of -1 lies outside 0 to 1, so a missing key fails each row. With 0 as the
    // fallback, the "below" row would pass even if nothing had been stored.
    QCOMPARE(store.getDouble(SoundService::volumeKey).value_or(-1), kept);
}

void SoundServiceTest::soundsOffKeepTheTaps() {
    QTemporaryDir dir;
    PreferenceStore store(dir.filePath(u"prefs.json"_s));
    SoundService sounds(store);
    sounds.setSoundEnabled(false);
    // The spies are made after sounds are switched off, so they count only what the play calls
    // below emit.
    QSignalSpy asked(&sounds, &SoundService::requested);
    QSignalSpy started(&sounds, &SoundService::started);
    QSignalSpy taps(&HapticFeedback::instance(), &HapticFeedback::tapped);
    const auto all = test::allSounds();
    for (auto play : all)
        (sounds.*play)();
    QCOMPARE(asked.size(), 15);
    // A request is emitted for a silenced sound too. With sounds off, 15 requests lead to 0
    // starts, which separates asking for a sound from playing it.
    QCOMPARE(started.size(), 0);
    QCOMPARE(taps.size(), 14);
    // Fifteen different files, three of them WAV.
    QSet<QString> files;
    int wav = 0;
    for (const auto& call : asked) {
        files.insert(call.first().toString());
        wav += call.first().toString().endsWith(u".wav"_s) ? 1 : 0;
    }
    // The set drops duplicates, so two sounds sharing one file would give 14 here although 15
    // requests were made.
    QCOMPARE(files.size(), 15);
    QCOMPARE(wav, 3);
}

void SoundServiceTest::pageFollowsTheService() {
    QTemporaryDir dir;
    PreferenceStore store(dir.filePath(u"prefs.json"_s));
    SoundService sounds(store);
    SoundSettingsPage page(&sounds);
    QCOMPARE(SoundSettingsPage::percent(0.7), u"70%"_s);
    QVERIFY(page.volumeLine()->text().endsWith(u"70%"_s));
    QSignalSpy started(&sounds, &SoundService::started);
    // Clicking the inner check box takes the user's path, from the widget through the page to the
    // service, instead of calling the service directly.
    page.enabledSwitch()->checkBox()->click();
    QVERIFY(!sounds.isEnabled());
    QVERIFY(!page.volumeSlider()->isEnabled());
    for (QPushButton* sample : page.sampleButtons())
        QVERIFY(!sample->isEnabled());
    page.enabledSwitch()->checkBox()->click();
    QVERIFY(sounds.isEnabled());
    QVERIFY(page.volumeSlider()->isEnabled());
    // Each slider step is stored and followed by the like sound.
    QSignalSpy asked(&sounds, &SoundService::requested);
    // Slider positions are tenths, so 3 is stored as 0.3 and shown as 30%. QSlider signals only a
    // changed value, so the position set here must differ from the current one.
    page.volumeSlider()->setValue(3);
    QCOMPARE(store.getDouble(SoundService::volumeKey).value_or(-1), 0.3);
    QVERIFY(page.volumeLine()->text().endsWith(u"30%"_s));
    QCOMPARE(asked.last().first().toString(), u"sounds/like.mp3"_s);
}

HALVIO_REGISTER_TEST(SoundServiceTest)
#include "sound_service_test.moc"
