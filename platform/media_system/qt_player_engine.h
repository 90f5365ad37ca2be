#pragma once

#include "platform/media/player_engine.h"

#include <QObject>

class QAudioOutput;
class QMediaPlayer;
class QVideoFrame;
class QVideoSink;

namespace halvio::media {

// PlayerEngine on QMediaPlayer, always with an audio output, and a video sink when pictures are
// asked for.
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

private:
    void onFrame(const QVideoFrame& frame);

    Events m_events;
    QMediaPlayer* m_player;
    QAudioOutput* m_audio;
    QVideoSink* m_sink = nullptr;
};

} // namespace halvio::media
