/*
 * Reports which audio and camera devices are present and builds players, recorders, sound effects,
 * camera sessions and device feeds on them.
 */
#pragma once

#include "platform/media/media_system.h"

namespace halvio::media {

// MediaSystem on Qt Multimedia.
class QtMediaSystem : public MediaSystem {
public:
    bool hasAudioOutput() const override;
    bool hasAudioInput() const override;
    QList<Camera> cameras() const override;
    std::unique_ptr<PlayerEngine> createPlayer(PlayerEngine::Events events) override;
    std::unique_ptr<RecorderEngine> createRecorder(RecorderEngine::Events events) override;
    // Null without an audio output.
    std::unique_ptr<SoundEffectEngine> createSoundEffect(const QString& wavPath) override;
    // Null without a camera. The session belongs to `owner`, not to the caller.
    CameraSession* createCameraSession(QWidget* owner, CameraSession::Events events) override;
    // `id` is one reported by cameras(); null if no present device matches.
    std::unique_ptr<DeviceFeed>
    openCamera(const QString& id, std::function<void(const QImage& frame)> frameTaken) override;
    // Null if there is no default input, it lacks 16-bit mono at this rate, or it does not start.
    std::unique_ptr<DeviceFeed>
    openMicrophone(int sampleRate, std::function<void(const QByteArray& pcm)> soundTaken) override;
};

} // namespace halvio::media
