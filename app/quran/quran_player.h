#pragma once

#include <QObject>
#include <QUrl>

namespace halvio {

// The recitation player the reader drives: one source at a time, its position and length, and
// the end of an ayah. The screen uses the audio player of the platform; tests script one.
class QuranPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void stop() = 0;
    virtual void setSource(const QUrl& url) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(qint64 ms) = 0;
    virtual bool isPlaying() const = 0;

Q_SIGNALS:
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void playingChanged(bool playing);
    // The ayah played to its end.
    void completed();
    void failed(const QString& message);
};

} // namespace halvio
