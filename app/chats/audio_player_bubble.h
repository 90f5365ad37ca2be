#pragma once

#include "app/chats/audio_playback_keeper.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;

namespace halvio {

namespace media {
class AudioPlayer;
}

// One audio message inside a bubble: play and pause, a thin progress bar, a microphone mark
// and the length (the position until the length is known). Serves both conversation screens.
// The address may come later (a signed one): until then the button waits.
class AudioPlayerBubble : public QWidget {
    Q_OBJECT
public:
    AudioPlayerBubble(const QUrl& url, bool isMe, QWidget* parent = nullptr);
    ~AudioPlayerBubble() override;

    // In a list that recycles its rows: a note started here is handed to `keeper` under `key`
    // when the bubble goes, and a bubble of the same key takes it back, playing or paused where
    // it was.
    void keepWith(AudioPlaybackKeeper* keeper, const QString& key);

    void setUrl(const QUrl& url);
    QUrl url() const { return m_url; }
    bool isPlaying() const { return m_playing; }
    qint64 position() const { return m_position; }
    qint64 duration() const { return m_duration; }
    QString timeText() const;
    // The bar's value in thousandths.
    int barValue() const;
    // "m:ss" of a length.
    static QString _fmt(qint64 ms);

    void _toggle();

private:
    void redraw();
    void onError(const QString& message);
    void follow(media::AudioPlayer* player);
    void adopt(const AudioPlaybackKeeper::Parked& parked);
    // Gives up a started note (to a newer bubble of the same message); nothing when none.
    std::optional<AudioPlaybackKeeper::Parked> handOver();

    QUrl m_url;
    const bool m_isMe;
    media::AudioPlayer* m_player = nullptr;
    QPointer<AudioPlaybackKeeper> m_keeper;
    QString m_key;
    bool m_handedOver = false;
    bool m_playing = false;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    QToolButton* m_button;
    QProgressBar* m_bar;
    QLabel* m_mic;
    QLabel* m_time;
    QLabel* m_error;
};

} // namespace halvio
