#pragma once

#include "platform/media/media_playback.h"

#include <QImage>
#include <QSize>

class QVideoSink;
class QVideoFrame;

namespace halvio::media {

// A video player on Qt Multimedia: the frames arrive in a video sink (so it works offscreen and
// paints in any widget), the latest one kept as an image for VideoView and thumbnails.
class VideoPlayer : public MediaPlayback {
    Q_OBJECT
public:
    explicit VideoPlayer(QObject* parent = nullptr);

    QVideoSink* videoSink() const { return m_sink; }
    // The decoded size, empty before the first frame.
    QSize naturalSize() const { return m_size; }
    QImage currentFrame() const { return m_frame; }
    int framesShown() const { return m_frames; }

Q_SIGNALS:
    void frameChanged();
    void naturalSizeChanged(QSize size);

private:
    void onFrame(const QVideoFrame& frame);

    QVideoSink* m_sink;
    QImage m_frame;
    QSize m_size;
    int m_frames = 0;
};

} // namespace halvio::media
