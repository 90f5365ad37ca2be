#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace halvio::live {

class LiveVideoTrack;

// A video track publication of a participant: its track (absent while none is attached) and
// whether it is muted.
struct LiveTrackPublication {
    LiveVideoTrack* track = nullptr;
    bool muted = false;
};

// A live room as the broadcast pages use it, so that a client of a hosted room service can stand
// behind it: connect with an address and a token, publish the camera and microphone, mute them,
// count the others, switch cameras, record what is published, disconnect. Failures throw
// LiveRoomError. changed() fires on every change (participants, publications, mutes, the end of
// the connection).
class LiveRoom : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<void> connect(QString url, QString token) = 0;
    virtual bool isConnected() const = 0;
    virtual std::optional<QString> name() const = 0;
    // Whether this client may publish (a watch token joins without a local participant).
    virtual bool hasLocalParticipant() const = 0;
    virtual QList<LiveTrackPublication> localVideoPublications() const = 0;
    // The broadcaster's picture as a watcher receives it; null for the broadcaster.
    virtual LiveVideoTrack* remoteVideoTrack() const = 0;
    virtual int remoteParticipantCount() const = 0;

    // Each completes when the change is published; disabling stops that media.
    virtual QCoro::Task<void> setCameraEnabled(bool enabled) = 0;
    virtual QCoro::Task<void> setMicrophoneEnabled(bool enabled) = 0;
    virtual bool isCameraEnabled() const = 0;
    virtual bool isMicrophoneEnabled() const = 0;
    // An empty id takes the next camera; the room chooses.
    virtual QCoro::Task<void> switchCamera(QString deviceId) = 0;

    // The recording of what this client publishes (the same capture, never a second camera
    // open). start gives false when nothing is published; stop gives the finished file.
    virtual bool startRecording(QString path) = 0;
    virtual QCoro::Task<std::optional<QString>> stopRecording() = 0;
    virtual bool isRecording() const = 0;

    virtual QCoro::Task<void> disconnect() = 0;

Q_SIGNALS:
    void changed();
};

} // namespace halvio::live
