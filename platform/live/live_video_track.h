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
    QImage currentFrame() const { return m_frame; }
    int framesShown() const { return m_frames; }
    void pushFrame(const QImage& frame);

Q_SIGNALS:
    void frameChanged();

private:
    bool m_local;
    QImage m_frame;
    int m_frames = 0;
};

} // namespace halvio::live
