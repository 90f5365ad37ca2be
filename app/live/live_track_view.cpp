/*
 * Draws the current frame of a live track. setTrack ties the track's frameChanged to update(), and
 * paintEvent fetches the newest frame on each repaint, so no frame is stored here.
 */
#include "app/live/live_track_view.h"

#include "app/core/loading_spinner.h"
#include "platform/live/live_video_track.h"

#include <QPainter>
#include <QResizeEvent>

using namespace Qt::StringLiterals;

namespace halvio {

LiveTrackView::LiveTrackView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"liveTrackView"_s);
    m_spinner = new LoadingSpinner(40, Qt::white, 3, this);
    m_spinner->setObjectName(u"liveTrackSpinner"_s);
}

void LiveTrackView::setTrack(live::LiveVideoTrack* track) {
    if (track == m_track)
        return;
    // Without this the old track would go on repainting the view. On the first call there is no
    // connection yet and the call does nothing.
    disconnect(m_connection);
    m_track = track;
    if (track)
        m_connection = connect(track, &live::LiveVideoTrack::frameChanged, this,
                               qOverload<>(&QWidget::update));
    update();
}

void LiveTrackView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const bool hasTrack = m_track != nullptr;
    m_spinner->setVisible(!hasTrack);
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    if (!hasTrack)
        return;
    QImage frame = m_track->currentFrame();
    if (frame.isNull())
        return;
    if (m_track->isMirrored())
        frame = frame.mirrored(true, false);
    // A 1280x720 frame in an 800x800 view becomes 800x450 and is drawn from y = 175.
    const QSize fitted = frame.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                       fitted);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, frame);
}

} // namespace halvio
