#pragma once

#include <QObject>
#include <QString>

namespace halvio {

namespace media {
class AudioPlayer;
}

// The interface sounds the follow actions play, through one audio player, only while sounds
// are on and at the chosen volume. No call fails: a sound that cannot play is logged. The
// sound files are small tones written on first use into the application's cache folder.
class SoundService : public QObject {
    Q_OBJECT

public:
    static SoundService& instance();

    void playSuccessSound();
    void playErrorSound();
    void playFollowSound();
    void playUnfollowSound();
    // Reacting: a like, a dislike, any other kind.
    void playLikeSound();
    void playDislikeSound();
    void playReactionSound();
    void playShareSound();
    // Opening a post's comments.
    void playCommentSound();
    void playRefreshSound();
    // A message of the chats sent, and one received in the open conversation.
    void playMessageSentSound();
    void playMessageReceivedSound();
    // A new unread notification arriving in the home shell.
    void playNotificationSound();

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    float volume() const { return m_volume; }
    void setVolume(float volume);

Q_SIGNALS:
    // A sound was asked for ("sounds/follow.mp3", ...), whether or not sounds are on.
    void requested(const QString& asset);

private:
    SoundService();
    void play(const QString& asset);
    QString fileFor(const QString& asset);

    media::AudioPlayer* m_player = nullptr;
    bool m_enabled = true;
    float m_volume = 1.0f;
};

} // namespace halvio
