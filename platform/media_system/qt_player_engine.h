#pragma once

#include "platform/media/player_engine.h"

#include <QObject>

#include <optional>

class QMediaPlayer;
class QVideoFrame;
class QVideoSink;

namespace halvio::media {

// PlayerEngine on QMediaPlayer, always with an audio output, and a video sink when pictures are
// asked for.
//
// Qt's GStreamer player can deadlock when its pipeline is flushed or torn down (a new source, a
// stop, a seek, its destruction) while the streaming thread of the source still loading is
// exposing its streams: each side waits for a lock the other holds, and the UI thread hangs. So
// nothing of that kind reaches a player while it loads: a new source goes to a new player (the
// loading one is let go once it has loaded), and a stop, a seek or a new rate waits for the end
// of the loading.
class QtPlayerEngine : public QObject, public PlayerEngine {
public:
    explicit QtPlayerEngine(Events events);
    ~QtPlayerEngine() override;

    void setSource(const QUrl& url) override;
    void play() override;
    void pause() override;
    void stop() override;
    void setPosition(qint64 ms) override;
    void setLooping(bool looping) override;
    void setMuted(bool muted) override;
    void setVolume(float volume) override;
    void setPlaybackRate(qreal rate) override;
    qreal playbackRate() const override;
    bool isPlaying() const override;
    Status status() const override;
    qint64 position() const override;
    qint64 duration() const override;

    // A player let go while loading lives at most this long.
    static constexpr int kRetiredLimitMs = 30000;

private:
    void makePlayer();
    void retirePlayer();
    bool loading() const;
    void applyHeld();
    void onFrame(const QVideoFrame& frame);

    Events m_events;
    QMediaPlayer* m_player = nullptr;
    QVideoSink* m_sink = nullptr;
    bool m_muted = false;
    float m_volume = 1.0f;
    bool m_looping = false;
    qreal m_rate = 1.0;
    // What waits for the end of the loading.
    bool m_heldStop = false;
    std::optional<qint64> m_heldPosition;
    bool m_heldRate = false;
};

} // namespace halvio::media
