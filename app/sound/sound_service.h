#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

namespace halvio {

class PreferenceStore;
namespace media {
class SoundEffectEngine;
}

// The short interface sounds of the whole application, each a WAV read once and played straight
// to the sound device: a sound that starts stops the one before. Fourteen of the fifteen also give
// a light haptic tap, which stays when sounds are off. The on/off flag and the volume are kept in
// the preference store. No play call fails: a sound that cannot play is a debug line and silence.
class SoundService : public QObject {
    Q_OBJECT

public:
    // Preference keys.
    static const QString enabledKey; // "sound_enabled": bool, absent = on
    static const QString volumeKey;  // "sound_volume": real 0..1, absent = 0.7
    static constexpr double defaultVolume = 0.7;

    // The process's service on the process's preference store; process-wide: the sounds and
    // their volume are the device's.
    static SoundService& instance();
    // A service on its own store (tests); reads both settings from it now.
    explicit SoundService(PreferenceStore& preferences, QObject* parent = nullptr);
    ~SoundService() override;

    void playSuccessSound();
    void playErrorSound();
    void playRefreshSound(); // no haptic tap
    void playUploadSound();
    void playMessageSentSound();
    void playMessageReceivedSound();
    void playNotificationSound();
    void playPollVoteSound();
    void playLikeSound();
    void playReactionSound();
    void playDislikeSound();
    void playFollowSound();
    void playUnfollowSound();
    void playCommentSound();
    void playShareSound();

    bool isEnabled() const { return m_enabled; }
    double volume() const { return m_volume; }
    // Clamped to 0..1, kept, then stored; false when the store refused (the value stays).
    bool setVolume(double volume);
    // Kept, then stored; false when the store refused (the value stays).
    bool setSoundEnabled(bool enabled);

Q_SIGNALS:
    // A sound was asked for ("sounds/follow.mp3", ...), whether or not sounds are on.
    void requested(const QString& asset);
    // A sound was started on the sound device.
    void started(const QString& asset);

private:
    void _playSound(const QString& asset);
    void _playHapticFeedback();
    void play(const QString& asset, bool haptic = true);
    QString fileFor(const QString& asset);

    PreferenceStore& m_preferences;
    // By file; without a sound device a file gets none, and is tried again on its next play.
    QHash<QString, std::shared_ptr<media::SoundEffectEngine>> m_effects;
    std::shared_ptr<media::SoundEffectEngine> m_playing;
    bool m_enabled = true;
    double m_volume = defaultVolume;
};

} // namespace halvio
