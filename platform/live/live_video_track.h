#pragma once

#include <QImage>
#include <QObject>

namespace halvio::live {

// One video track of a room: the latest picture and a signal per new one. A local track is the
// broadcaster's own capture.
class LiveVideoTrack : public QObject {
    Q_OBJECT
public:
    explicit LiveVideoTrack(bool local, QObject* parent = nullptr);

    bool isLocal() const { return m_local; }
    // Shown mirrored: the broadcaster's own camera, as in a mirror (never a test pattern).
    bool isMirrored() const { return m_mirrored; }
    void setMirrored(bool mirrored) { m_mirrored = mirrored; }
    QImage currentFrame() const { return m_frame; }
    int framesShown() const { return m_frames; }
    void pushFrame(const QImage& frame);

Q_SIGNALS:
    void frameChanged();

private:
    bool m_local;
    bool m_mirrored = false;
    QImage m_frame;
    int m_frames = 0;
};

} // namespace halvio::live
