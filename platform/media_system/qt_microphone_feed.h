#pragma once

#include "platform/media/device_feed.h"

#include <QByteArray>
#include <QObject>

#include <functional>

class QAudioSource;
class QIODevice;

namespace halvio::media {

// The default microphone read as 16-bit mono sound.
class QtMicrophoneFeed : public QObject, public DeviceFeed {
public:
    QtMicrophoneFeed(QAudioSource* source, std::function<void(const QByteArray&)> soundTaken);
    ~QtMicrophoneFeed() override;

    // False when the device would not start.
    bool started() const { return m_device != nullptr; }

private:
    std::function<void(const QByteArray&)> m_soundTaken;
    QAudioSource* m_source;
    QIODevice* m_device;
};

} // namespace halvio::media
