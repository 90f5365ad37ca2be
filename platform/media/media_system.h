#pragma once

#include "platform/media/camera_session.h"
#include "platform/media/device_feed.h"
#include "platform/media/player_engine.h"
#include "platform/media/recorder_engine.h"
#include "platform/media/sound_effect_engine.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QWidget;

namespace halvio::media {

// The machine's sound, video and camera devices. The part that speaks to them is a module of
// its own, loaded on the first call of instance(): the program starts without the media
// libraries and their sound-server client, which most sessions need late or never. Without the
// module every device is missing and playback fails with a message.
class MediaSystem {
public:
    struct Camera {
        QString id;
        bool facesUser = false;
    };

    virtual ~MediaSystem() = default;
    virtual bool hasAudioOutput() const = 0;
    virtual bool hasAudioInput() const = 0;
    virtual QList<Camera> cameras() const = 0;
    virtual std::unique_ptr<PlayerEngine> createPlayer(PlayerEngine::Events events) = 0;
    virtual std::unique_ptr<RecorderEngine> createRecorder(RecorderEngine::Events events) = 0;
    // A WAV file to play again and again; null without a sound device.
    virtual std::unique_ptr<SoundEffectEngine> createSoundEffect(const QString& wavPath) = 0;
    // Owned by `owner`; null without a camera.
    virtual CameraSession* createCameraSession(QWidget* owner, CameraSession::Events events) = 0;
    // Null when the camera cannot be opened.
    virtual std::unique_ptr<DeviceFeed>
    openCamera(const QString& id, std::function<void(const QImage& frame)> frameTaken) = 0;
    // 16-bit mono sound at `sampleRate`; null without a microphone that records that.
    virtual std::unique_ptr<DeviceFeed>
    openMicrophone(int sampleRate, std::function<void(const QByteArray& pcm)> soundTaken) = 0;

    static MediaSystem& instance();
    // The name of the module's entry, a C function returning a new MediaSystem* (null when the
    // media libraries cannot start).
    static constexpr const char* kModuleEntry = "halvio_media_system";
    // Whether instance() found the module (false before the first call).
    static bool moduleLoaded();
};

} // namespace halvio::media
