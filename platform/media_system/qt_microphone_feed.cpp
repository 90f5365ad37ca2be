/*
 * Starts an audio source and passes whatever bytes are ready to the callback.
 */
#include "platform/media_system/qt_microphone_feed.h"

#include <QAudioSource>

namespace halvio::media {

QtMicrophoneFeed::QtMicrophoneFeed(QAudioSource* source,
                                   std::function<void(const QByteArray&)> soundTaken)
    : m_soundTaken(std::move(soundTaken))
    , m_source(source)
    , m_device(source->start()) {
    // Takes ownership, so the source is deleted with the feed even when it did not start.
    m_source->setParent(this);
    if (m_device)
        connect(m_device, &QIODevice::readyRead, this,
                [this] { m_soundTaken(m_device->readAll()); });
}

QtMicrophoneFeed::~QtMicrophoneFeed() {
    // Disconnected before the stop, so no late sound reaches the callback.
    if (m_device)
        disconnect(m_device, nullptr, this, nullptr);
    m_source->stop();
}

} // namespace halvio::media
