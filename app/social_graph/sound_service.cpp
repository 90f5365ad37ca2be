/*
 * Turns each interface sound request into a short synthesised tone and plays it. The play...Sound
 * methods pass an asset name to play(), which emits requested and, when sounds are enabled, has
 * fileFor() find or write a WAV in the cache folder. The asset name only picks the tones and the
 * cached file's base name; no asset file is opened. One player, created at the first sound, serves
 * all later ones.
 */
#include "app/social_graph/sound_service.h"

#include "app/social_graph/follow_request_service.h"
#include "platform/media/audio_player.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QtMath>

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace halvio {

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
    out.setByteOrder(QDataStream::LittleEndian);
    for (const ToneStep& step : steps) {
        // Integer division drops the fraction: 90 ms gives 22050 * 90 / 1000 = 1984 samples.
        const int n = rate * step.ms / 1000;
        for (int i = 0; i < n; ++i) {
            // Ramps over the first and last 200 samples, so tones don't click where they meet: i =
            // 0 gives 0, i = 100 gives 0.5, and the middle stays at 1.
            const double fade = std::min({1.0, i / 200.0, (n - i) / 200.0});
            const double v = std::sin(2 * M_PI * step.hertz * i / rate) * 0.35 * fade;
            out << qint16(v * 32767);
        }
    }
    QByteArray wav;
    QDataStream w(&wav, QIODevice::WriteOnly);
    w.setByteOrder(QDataStream::LittleEndian);
    w.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: of the 44 header bytes 36 remain, plus the
    // samples.
    w << quint32(36 + samples.size());
    w.writeRawData("WAVEfmt ", 8);
    w << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2)
      << quint16(16);
    w.writeRawData("data", 4);
    w << quint32(samples.size());
    // Appended raw, because streaming a QByteArray would put a length in front of it.
    wav.append(samples);
    return wav;
}

// The first matching substring wins. Names that match nothing, such as follow or like, get the
// rising 660 to 990 Hz pair at the end.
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

SoundService& SoundService::instance() {
    static SoundService* service = new SoundService();
    return *service;
}

SoundService::SoundService() = default;

void SoundService::setVolume(float volume) {
    // Kept even before a player exists; play() applies it when it creates one.
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    if (m_player)
        m_player->setVolume(m_volume);
}

void SoundService::playSuccessSound() {
    play(u"sounds/success.mp3"_s);
}

void SoundService::playErrorSound() {
    play(u"sounds/error.wav"_s);
}

void SoundService::playFollowSound() {
    play(u"sounds/follow.mp3"_s);
}

void SoundService::playUnfollowSound() {
    play(u"sounds/unfollow.wav"_s);
}

void SoundService::playLikeSound() {
    play(u"sounds/like.mp3"_s);
}

void SoundService::playDislikeSound() {
    play(u"sounds/dislike.wav"_s);
}

void SoundService::playReactionSound() {
    play(u"sounds/reaction.mp3"_s);
}

void SoundService::playShareSound() {
    play(u"sounds/share.mp3"_s);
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

void SoundService::playCommentSound() {
    play(u"sounds/comment.mp3"_s);
}

void SoundService::playRefreshSound() {
    play(u"sounds/refresh.mp3"_s);
}

QString SoundService::fileFor(const QString& asset) {
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/sounds"_s;
    // "sounds/success.mp3" becomes "success.wav" in the cache folder. An existing file is reused
    // as it is, so changed tones are heard only under a new base name or after the cache is
    // cleared.
    const QString path = folder + u"/"_s + QFileInfo(asset).completeBaseName() + u".wav"_s;
    if (QFileInfo::exists(path))
        return path;
    if (!QDir().mkpath(folder))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(soundWaveFor(asset)) < 0)
        return {};
    return path;
}

void SoundService::play(const QString& asset) {
    // Emitted before the enabled check, so listeners hear of requests while sounds are off too.
    Q_EMIT requested(asset);
    if (!m_enabled)
        return;
    const QString path = fileFor(asset);
    if (path.isEmpty()) {
        qCDebug(lcSocialGraph) << "sound not written:" << asset;
        return;
    }
    if (!m_player) {
        m_player = new media::AudioPlayer(this);
        m_player->setVolume(m_volume);
        connect(m_player, &media::AudioPlayer::errorOccurred, this, [](const QString& message) {
            qCDebug(lcSocialGraph) << "sound failed:" << message;
        });
    }
    // A new sound cuts off the one still playing.
    m_player->stop();
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
}

} // namespace halvio
