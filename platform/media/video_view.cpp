/*
 * Paints a player's current picture, scaled and centred, over black. Each new frame schedules a
 * repaint, and the picture is fetched from the player at paint time.
 */
#include "platform/media/video_view.h"

#include "platform/media/video_player.h"

#include <QPainter>

namespace halvio::media {

VideoView::VideoView(QWidget* parent)
    : QWidget(parent) {
    // Qt no longer clears the background, so paintEvent() has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoView::setPlayer(VideoPlayer* player) {
    // Otherwise the previous player's frames would go on triggering repaints.
    disconnect(m_connection);
    m_player = player;
    if (player)
        m_connection =
            connect(player, &VideoPlayer::frameChanged, this, qOverload<>(&QWidget::update));
    update();
}

void VideoView::setCover(bool cover) {
    m_cover = cover;
    update();
}

void VideoView::setPoster(const QImage& poster) {
    m_poster = poster;
    update();
}

void VideoView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    QImage frame = m_player ? m_player->currentFrame() : QImage();
    // Once the decoder is released, a poster takes precedence over the last frame.
    if (frame.isNull() || (m_player && !m_player->hasDecoder() && !m_poster.isNull()))
        frame = m_poster;
    if (frame.isNull())
        return;
    const QSize fitted =
        frame.size().scaled(size(), m_cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    // A 1920 × 1080 frame in a 400 × 400 widget is fitted to 400 × 225 at y 87; covering gives 711
    // × 400 at x -155, cropped on both sides.
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                       fitted);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, frame);
}

} // namespace halvio::media
