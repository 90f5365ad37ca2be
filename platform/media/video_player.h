#pragma once

#include "platform/media/media_playback.h"

#include <QImage>
#include <QSize>
#include <QTimer>

namespace halvio::media {

// A video player: the media system hands each decoded picture over as an image (so it works
// offscreen and paints in any widget), the latest one kept for VideoView and thumbnails.
class VideoPlayer : public MediaPlayback {
    Q_OBJECT
public:
    explicit VideoPlayer(QObject* parent = nullptr);

    // The decoded size, empty before the first frame.
    QSize naturalSize() const { return m_size; }
    QImage currentFrame() const { return m_frame; }
    int framesShown() const { return m_frames; }

    // Pauses a playing video just after its next frame is shown rather than at once.
    // The renderer hands each frame to the interface thread and waits for it there (up to
    // 300 ms a frame) while it holds the sink; a state change from the interface thread in that
    // moment waits as long for the sink. Between two frames it is immediate. Any other call that
    // sets the state first (play, pause, release, a new source) replaces it; without a frame in
    // kFrameChangeLimitMs it is done anyway.
    void pauseBetweenFrames();
    // Lets the player go off the caller's path: out of its parent, its decoder freed after its
    // next frame (a playing video) or on the next turn of the event loop, then deleted.
    void discard();
    // A pause or a release is waiting for the next frame.
    bool changePending() const { return m_pending != Pending::None; }
    static constexpr int kFrameChangeLimitMs = 150;

Q_SIGNALS:
    void frameChanged();
    void naturalSizeChanged(QSize size);

private:
    void frameDecoded(const QImage& frame) override;
    void stateRequested() override;

    QImage m_frame;
    QSize m_size;
    int m_frames = 0;
    enum class Pending { None, Pause, Release };
    void putOff(Pending change);
    void applyPending();
    Pending m_pending = Pending::None;
    QTimer m_changeLimit;
};

} // namespace halvio::media
