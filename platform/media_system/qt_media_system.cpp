#include "platform/media_system/qt_media_system.h"

#include "platform/media_system/qt_camera_feed.h"
#include "platform/media_system/qt_camera_session.h"
#include "platform/media_system/qt_microphone_feed.h"
#include "platform/media_system/qt_player_engine.h"
#include "platform/media_system/qt_recorder_engine.h"
#include "platform/media_system/qt_sound_effect_engine.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QCameraDevice>
#include <QMediaDevices>

#include <dlfcn.h>

namespace halvio::media {

bool QtMediaSystem::hasAudioOutput() const {
    return !QMediaDevices::audioOutputs().isEmpty();
}

bool QtMediaSystem::hasAudioInput() const {
    return !QMediaDevices::audioInputs().isEmpty();
}

QList<MediaSystem::Camera> QtMediaSystem::cameras() const {
    QList<Camera> cameras;
    for (const QCameraDevice& device : QMediaDevices::videoInputs())
        cameras.append(
            {QString::fromUtf8(device.id()), device.position() == QCameraDevice::FrontFace});
    return cameras;
}

std::unique_ptr<PlayerEngine> QtMediaSystem::createPlayer(PlayerEngine::Events events) {
    return std::make_unique<QtPlayerEngine>(std::move(events));
}

std::unique_ptr<RecorderEngine> QtMediaSystem::createRecorder(RecorderEngine::Events events) {
    return std::make_unique<QtRecorderEngine>(std::move(events));
}

std::unique_ptr<SoundEffectEngine> QtMediaSystem::createSoundEffect(const QString& wavPath) {
    // Without a device the effect would warn on every play.
    if (QMediaDevices::audioOutputs().isEmpty())
        return nullptr;
    return std::make_unique<QtSoundEffectEngine>(wavPath);
}

CameraSession* QtMediaSystem::createCameraSession(QWidget* owner, CameraSession::Events events) {
    if (QMediaDevices::videoInputs().isEmpty())
        return nullptr;
    return new QtCameraSession(owner, std::move(events));
}

std::unique_ptr<DeviceFeed>
QtMediaSystem::openCamera(const QString& id, std::function<void(const QImage& frame)> frameTaken) {
    for (const QCameraDevice& device : QMediaDevices::videoInputs())
        if (QString::fromUtf8(device.id()) == id)
            return std::make_unique<QtCameraFeed>(device, std::move(frameTaken));
    return nullptr;
}

std::unique_ptr<DeviceFeed>
QtMediaSystem::openMicrophone(int sampleRate,
                              std::function<void(const QByteArray& pcm)> soundTaken) {
    const QAudioDevice input = QMediaDevices::defaultAudioInput();
    if (input.isNull())
        return nullptr;
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!input.isFormatSupported(format))
        return nullptr;
    auto feed =
        std::make_unique<QtMicrophoneFeed>(new QAudioSource(input, format), std::move(soundTaken));
    if (!feed->started())
        return nullptr;
    return feed;
}

} // namespace halvio::media

// The entry the program looks up when it loads this module.
extern "C" Q_DECL_EXPORT halvio::media::MediaSystem* halvio_media_system() {
    // GStreamer's HTTP source uses the libsoup already in the process, else the newer one. With
    // libsoup 3 (3.2 here) its own thread can crash when a stream playing over HTTP is stopped;
    // with libsoup 2 it did not. Without libsoup 2 installed, nothing changes.
    dlopen("libsoup-2.4.so.1", RTLD_NOW | RTLD_GLOBAL);
    return new halvio::media::QtMediaSystem;
}
