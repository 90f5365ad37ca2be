#pragma once

#include "app/quran/quran_player.h"

namespace halvio {

namespace media {
class AudioPlayer;
}

// The reader's player on the platform's audio player.
class QuranMediaPlayer : public QuranPlayer {
    Q_OBJECT
public:
    explicit QuranMediaPlayer(QObject* parent = nullptr);

    void stop() override;
    void setSource(const QUrl& url) override;
    void play() override;
    void pause() override;
    void seek(qint64 ms) override;
    bool isPlaying() const override;

private:
    media::AudioPlayer* m_player;
    qint64 m_lastDuration = -1;
};

} // namespace halvio
