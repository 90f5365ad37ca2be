#include "platform/media/video_player.h"

#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>

namespace halvio::media {

VideoPlayer::VideoPlayer(QObject* parent)
    : MediaPlayback(parent)
    , m_sink(new QVideoSink(this)) {
    player()->setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &VideoPlayer::onFrame);
}

void VideoPlayer::onFrame(const QVideoFrame& frame) {
    if (!frame.isValid())
        return;
    m_frame = frame.toImage();
    ++m_frames;
    if (m_frame.size() != m_size) {
        m_size = m_frame.size();
        Q_EMIT naturalSizeChanged(m_size);
    }
    Q_EMIT frameChanged();
}

} // namespace halvio::media
