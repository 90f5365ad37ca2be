#pragma once

#include <QPointer>
#include <QWidget>

namespace halvio {

namespace live {
class LiveVideoTrack;
}

// Paints a live track's latest picture fitted inside the widget, mirrored for the
// broadcaster's own camera, on black; a spinner while there is no track.
class LiveTrackView : public QWidget {
    Q_OBJECT
public:
    explicit LiveTrackView(QWidget* parent = nullptr);

    void setTrack(live::LiveVideoTrack* track);
    live::LiveVideoTrack* track() const { return m_track; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<live::LiveVideoTrack> m_track;
    QMetaObject::Connection m_connection;
    QWidget* m_spinner = nullptr;
};

} // namespace halvio
