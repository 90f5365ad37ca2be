#include "platform/media/video_player.h"

namespace halvio::media {

VideoPlayer::VideoPlayer(QObject* parent)
    : MediaPlayback(parent, true) {
    m_changeLimit.setSingleShot(true);
    m_changeLimit.setInterval(kFrameChangeLimitMs);
    connect(&m_changeLimit, &QTimer::timeout, this, &VideoPlayer::applyPending);
}

void VideoPlayer::pauseBetweenFrames() {
    if (!isPlaying() || m_frames == 0) {
        pause();
        return;
    }
    // A release already waiting covers the pause.
    if (m_pending == Pending::None)
        putOff(Pending::Pause);
}

void VideoPlayer::discard() {
    setParent(nullptr);
    if (!hasDecoder()) {
        deleteLater();
        return;
    }
    connect(this, &MediaPlayback::decoderFreed, this, &QObject::deleteLater);
    if (isPlaying() && m_frames > 0)
        putOff(Pending::Release);
    else
        QTimer::singleShot(0, this, [this] { release(); });
}

void VideoPlayer::putOff(Pending change) {
    m_pending = change;
    if (!m_changeLimit.isActive())
        m_changeLimit.start();
}

void VideoPlayer::applyPending() {
    const Pending change = m_pending;
    // pause() and release() clear what was waiting.
    if (change == Pending::Pause)
        pause();
    else if (change == Pending::Release)
        release();
}

void VideoPlayer::stateRequested() {
    m_pending = Pending::None;
    m_changeLimit.stop();
}

void VideoPlayer::frameDecoded(const QImage& frame) {
    m_frame = frame;
    ++m_frames;
    if (m_frame.size() != m_size) {
        m_size = m_frame.size();
        Q_EMIT naturalSizeChanged(m_size);
    }
    Q_EMIT frameChanged();
    if (m_pending != Pending::None) {
        // Not from here: the renderer waits for this handler to return before it lets go of
        // the sink. Right after, it waits for the next frame's time, which the change ends.
        QTimer::singleShot(0, this, &VideoPlayer::applyPending);
    }
}

} // namespace halvio::media
