/*
 * Stores the picture and raises the count before signalling, so a slot that calls currentFrame()
 * already gets the new one.
 */
#include "platform/live/live_video_track.h"

namespace halvio::live {

LiveVideoTrack::LiveVideoTrack(bool local, QObject* parent)
    : QObject(parent)
    , m_local(local) {}

void LiveVideoTrack::pushFrame(const QImage& frame) {
    m_frame = frame;
    ++m_frames;
    Q_EMIT frameChanged();
}

} // namespace halvio::live
