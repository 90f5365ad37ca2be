/*
 * Holds the key and player of the one active video. claim pauses and releases a different earlier
 * player before taking the slot; release ignores any other key, so a displaced player leaving late
 * does not clear its successor.
 */
#include "app/media/video_play_coordinator.h"

#include "platform/media/video_player.h"

namespace halvio {

VideoPlayCoordinator& VideoPlayCoordinator::instance() {
    static VideoPlayCoordinator coordinator;
    return coordinator;
}

void VideoPlayCoordinator::claim(const QString& key, media::VideoPlayer* controller) {
    if (m_controller && m_controller != controller) {
        m_controller->pause();
        m_controller->release();
    }
    m_activeKey = key;
    m_controller = controller;
}

void VideoPlayCoordinator::release(const QString& key) {
    if (key != m_activeKey)
        return;
    m_activeKey.clear();
    m_controller = nullptr;
}

} // namespace halvio
