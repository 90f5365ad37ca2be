/*
 * Plays short interface sounds, taking each from a shipped WAV or from tones synthesized on first
 * need and kept in the cache folder. The public play methods hand an asset name to play(), which
 * announces it, tries the sound and then gives the haptic tap if one is wanted. _playSound() gets
 * a file from fileFor(), keeps one effect per file in m_effects and remembers the last one started
 * in m_playing, so that the next can cut it off. The asset name also picks the tones, so renaming
 * an asset can change how it sounds.
 */
#include "app/sound/sound_service.h"

#include "platform/device/haptic_feedback.h"
#include "platform/media/media_system.h"
#include "platform/media/sound_effect_engine.h"
#include "platform/store/preference_store.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QtMath>

#include <algorithm>
#include <initializer_list>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcSound, "halvio.sound")

const QString SoundService::enabledKey = u"sound_enabled"_s;
const QString SoundService::volumeKey = u"sound_volume"_s;

namespace {

struct ToneStep {
    double hertz;
    int ms;
};

// A short 16-bit mono WAV of the given tones, each with a soft start and end.
QByteArray soundToneWave(std::initializer_list<ToneStep> steps) {
    constexpr int rate = 22050;
    QByteArray samples;
    QDataStream out(&samples, QIODevice::WriteOnly);
    // QDataStream writes big-endian unless told otherwise, while WAV samples and sizes are
    // little-endian.
    out.setByteOrder(QDataStream::LittleEndian);
    for (const ToneStep& step : steps) {
        // Rounded down to whole samples: 90 ms gives 22050 * 90 / 1000 = 1984.
        const int n = rate * step.ms / 1000;
        for (int i = 0; i < n; ++i) {
            // Ramps over 200 samples, about 9 ms, at both ends of a tone: 0 at i = 0, 0.5 at i =
            // 100, full from i = 200. A sudden start or stop would be heard as a click, also
            // between two tones.
            const double fade = std::min({1.0, i / 200.0, (n - i) / 200.0});
            const double v = std::sin(2 * M_PI * step.hertz * i / rate) * 0.35 * fade;
            // With the 0.35 gain the peak is about 11468, so the value fits in 16 bits.
            out << qint16(v * 32767);
        }
    }
    // The header gets its own buffer because it holds the sample size, which is known only now.
    // The success sound has 1984 + 3087 samples, so 10142 data bytes and a RIFF size of 10178.
    QByteArray wav;
    QDataStream w(&wav, QIODevice::WriteOnly);
    w.setByteOrder(QDataStream::LittleEndian);
    // Tags go out raw: operator<< on a C string would put a length before the text and break the
    // header.
    w.writeRawData("RIFF", 4);
    w << quint32(36 + samples.size());
    w.writeRawData("WAVEfmt ", 8);
    // These fields must agree with the samples written above: PCM, one channel, 22050 * 2 = 44100
    // bytes a second, 2 bytes and 16 bits per sample.
    w << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2)
      << quint16(16);
    w.writeRawData("data", 4);
    w << quint32(samples.size());
    wav.append(samples);
    return wav;
}

// The first matching word wins. Names that match none, such as like, upload and follow, share the
// rising pair at the end; unfollow plays the same two pitches the other way round.
QByteArray soundWaveFor(const QString& asset) {
    if (asset.contains(u"success"_s))
        return soundToneWave({{880, 90}, {1320, 140}});
    if (asset.contains(u"error"_s))
        return soundToneWave({{330, 120}, {220, 180}});
    if (asset.contains(u"refresh"_s))
        return soundToneWave({{740, 60}, {880, 70}});
    if (asset.contains(u"message_sent"_s))
        return soundToneWave({{1046, 50}, {1318, 70}});
    if (asset.contains(u"message_received"_s))
        return soundToneWave({{784, 70}, {1046, 90}});
    if (asset.contains(u"notification"_s))
        return soundToneWave({{988, 60}, {1318, 60}, {1568, 110}});
    if (asset.contains(u"unfollow"_s))
        return soundToneWave({{990, 80}, {660, 120}});
    return soundToneWave({{660, 80}, {990, 120}});
}

} // namespace

// Created on the first call and never deleted, so its destructor does not run among the other
// statics at process exit.
SoundService& SoundService::instance() {
    static SoundService* service = new SoundService(PreferenceStore::instance());
    return *service;
}

SoundService::SoundService(PreferenceStore& preferences, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences) {
    m_enabled = m_preferences.getBool(enabledKey).value_or(true);
    // A stored value outside the range is pulled in as well: 1.5 is used as 1.0.
    m_volume = std::clamp(m_preferences.getDouble(volumeKey).value_or(defaultVolume), 0.0, 1.0);
}

SoundService::~SoundService() = default;

bool SoundService::setVolume(double volume) {
    m_volume = std::clamp(volume, 0.0, 1.0);
    return m_preferences.setDouble(volumeKey, m_volume);
}

bool SoundService::setSoundEnabled(bool enabled) {
    m_enabled = enabled;
    return m_preferences.setBool(enabledKey, enabled);
}

void SoundService::playSuccessSound() {
    play(u"sounds/success.mp3"_s);
}
void SoundService::playErrorSound() {
    play(u"sounds/error.wav"_s);
}
void SoundService::playRefreshSound() {
    play(u"sounds/refresh.mp3"_s, false);
}
void SoundService::playUploadSound() {
    play(u"sounds/upload.mp3"_s);
}
void SoundService::playMessageSentSound() {
    play(u"sounds/message_sent.mp3"_s);
}
void SoundService::playMessageReceivedSound() {
    play(u"sounds/message_received.mp3"_s);
}
void SoundService::playNotificationSound() {
    play(u"sounds/notification.mp3"_s);
}
void SoundService::playPollVoteSound() {
    play(u"sounds/poll_vote.wav"_s);
}
void SoundService::playLikeSound() {
    play(u"sounds/like.mp3"_s);
}
void SoundService::playReactionSound() {
    play(u"sounds/reaction.mp3"_s);
}
void SoundService::playDislikeSound() {
    play(u"sounds/dislike.mp3"_s);
}
void SoundService::playFollowSound() {
    play(u"sounds/follow.mp3"_s);
}
void SoundService::playUnfollowSound() {
    play(u"sounds/unfollow.wav"_s);
}
void SoundService::playCommentSound() {
    play(u"sounds/comment.mp3"_s);
}
void SoundService::playShareSound() {
    play(u"sounds/share.mp3"_s);
}

void SoundService::play(const QString& asset, bool haptic) {
    Q_EMIT requested(asset);
    _playSound(asset);
    if (haptic)
        _playHapticFeedback();
}

// The tone written for an asset name; a WAV shipped under assets/ wins over it.
QString SoundService::fileFor(const QString& asset) {
    const QString shipped = QDir::currentPath() + u"/assets/"_s + asset;
    // Only names ending in .wav are looked up among the shipped files; an .mp3 name goes straight
    // to the cached tone.
    if (asset.endsWith(u".wav"_s) && QFileInfo::exists(shipped))
        return shipped;
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/sounds"_s;
    // The ending is replaced, so "sounds/like.mp3" becomes like.wav in the cache folder.
    const QString path = folder + u"/"_s + QFileInfo(asset).completeBaseName() + u".wav"_s;
    // A file that exists is used as it is, so a change to the tones is not heard where the old
    // file is still cached.
    if (QFileInfo::exists(path))
        return path;
    if (!QDir().mkpath(folder))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(soundWaveFor(asset)) < 0)
        return {};
    return path;
}

void SoundService::_playSound(const QString& asset) {
    if (!m_enabled) {
        qCDebug(lcSound) << "الصوت معطل";
        return;
    }
    qCDebug(lcSound).noquote() << u"محاولة تشغيل الصوت: "_s + asset;
    const QString path = fileFor(asset);
    if (path.isEmpty()) {
        qCDebug(lcSound).noquote() << u"خطأ في تشغيل الصوت "_s + asset + u": no file"_s;
        return;
    }
    // One that failed is made again: its file may have been written since.
    std::shared_ptr<media::SoundEffectEngine>& effect = m_effects[path];
    // The lookup above adds a null entry for a new path, and assigning through the reference fills
    // that entry in the map.
    if (!effect || !effect->isUsable())
        effect = media::MediaSystem::instance().createSoundEffect(path);
    if (!effect) {
        qCDebug(lcSound).noquote() << u"خطأ في تشغيل الصوت "_s + asset + u": no sound device"_s;
        return;
    }
    // The newest call wins: whatever still plays ends here.
    if (m_playing && m_playing != effect)
        m_playing->stop();
    // Ownership is shared with m_effects, so an effect replaced in the map stays alive here until
    // the next start has stopped it.
    m_playing = effect;
    // The volume is read at each start; a later setVolume() does not reach a sound that is already
    // playing.
    effect->play(float(m_volume));
    qCDebug(lcSound).noquote() << u"تم تشغيل الصوت بنجاح: "_s + asset;
    Q_EMIT started(asset);
}

void SoundService::_playHapticFeedback() {
    HapticFeedback::instance().lightImpact();
}

} // namespace halvio
