#pragma once

#include "platform/media/player_engine.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace halvio::media {

// What the video and audio players share: one pipeline of the media system, an audio output
// when the machine has one, position, length, buffering and errors worded for the user. Setting a
// source builds the decoding pipeline; release() frees it. liveDecoders() counts the pipelines of
// the process.
class MediaPlayback : public QObject {
    Q_OBJECT
public:
    explicit MediaPlayback(QObject* parent = nullptr);
    ~MediaPlayback() override;

    void setSource(const QUrl& url);
    QUrl source() const { return m_source; }
    // Frees the decoder; the next play() loads the source again.
    void release();
    bool hasDecoder() const { return m_decoding; }

    void play();
    void pause();
    void stop();
    void seek(qint64 ms);
    void setLooping(bool looping);
    void setMuted(bool muted);
    bool isMuted() const { return m_muted; }
    void setVolume(float volume);
    float volume() const { return m_volume; }
    void setPlaybackRate(qreal rate);
    qreal playbackRate() const;

    bool isPlaying() const;
    bool isBuffering() const;
    bool isLoaded() const;
    qint64 position() const;
    qint64 duration() const;
    // Empty while there is no error.
    QString errorMessage() const { return m_error; }
    // False on a machine without a sound device: playback still runs, silently.
    bool hasAudioOutput() const { return m_hasAudioDevice; }

    static int liveDecoders();

    static constexpr int kLocalLoadLimitMs = 6000;
    static constexpr int kNetworkLoadLimitMs = 30000;

Q_SIGNALS:
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void playingChanged(bool playing);
    void bufferingChanged(bool buffering);
    void loaded();
    void finished();
    void errorOccurred(const QString& message);
    // The decoding pipeline was let go (release, an empty source, a failure).
    void decoderFreed();

protected:
    // With `video`, decoded pictures reach frameDecoded().
    MediaPlayback(QObject* parent, bool video);
    virtual void frameDecoded(const QImage& frame) { Q_UNUSED(frame); }
    // Before every call that sets the playing state (play, pause, stop, a new source, release):
    // what a subclass put off is now out of date.
    virtual void stateRequested() {}

private:
    void onStatus();
    void setDecoding(bool on);
    void watchLoading();
    void fail(const QString& message);

    std::unique_ptr<PlayerEngine> m_engine;
    QUrl m_source;
    QString m_error;
    bool m_muted = false;
    float m_volume = 1.0f;
    bool m_decoding = false;
    bool m_buffering = false;
    bool m_looping = false;
    bool m_hasAudioDevice = false;
    QTimer m_loadWatch;
};

} // namespace halvio::media
