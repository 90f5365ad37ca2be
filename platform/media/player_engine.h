#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

#include <functional>

namespace halvio::media {

// One decoding pipeline of the machine's media system (with an audio output, and for video a
// picture sink). Its owner hears of changes through the callbacks it passed in; none are called
// once the engine is being destroyed.
class PlayerEngine {
public:
    enum class Status {
        NoMedia,
        Loading,
        Loaded,
        Stalled,
        Buffering,
        Buffered,
        EndOfMedia,
        Invalid
    };
    enum class Failure { Network, Format, Resource, Other };
    struct Events {
        std::function<void(qint64 ms)> positionChanged;
        std::function<void(qint64 ms)> durationChanged;
        std::function<void(bool playing)> playingChanged;
        std::function<void()> statusChanged;
        std::function<void(Failure failure, const QString& text)> failed;
        // Set for video only: each decoded picture.
        std::function<void(const QImage& frame)> frameDecoded;
    };

    virtual ~PlayerEngine() = default;
    virtual void setSource(const QUrl& url) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void setPosition(qint64 ms) = 0;
    virtual void setLooping(bool looping) = 0;
    virtual void setMuted(bool muted) = 0;
    virtual void setVolume(float volume) = 0;
    virtual void setPlaybackRate(qreal rate) = 0;
    virtual qreal playbackRate() const = 0;
    virtual bool isPlaying() const = 0;
    virtual Status status() const = 0;
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
};

} // namespace halvio::media
