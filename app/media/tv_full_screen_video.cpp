/*
 * Shows a player's video over a whole black page, with a close and a light button placed by hand
 * rather than by a layout. Escape, the close button and a window taller than wide all lead to
 * _exit(), which takes effect once: it pops the page if it is the current one, then calls the
 * handler. While dimmed, toggleDim() and layoutOverlays() both keep the dark sheet topmost.
 */
#include "app/media/tv_full_screen_video.h"

#include "app/media/media_page_chrome.h"
#include "platform/media/video_player.h"
#include "platform/media/video_view.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

namespace halvio {

TVFullScreenVideo::TVFullScreenVideo(media::VideoPlayer* videoController,
                                     std::function<void()> onExit, QWidget* parent)
    : QWidget(parent)
    , m_onExit(std::move(onExit))
    , m_view(new media::VideoView(this))
    , m_dim(new QWidget(this)) {
    setObjectName(QStringLiteral("tv_full_screen_video"));
    MediaPageChrome::makeBlack(this);
    // Escape reaches keyPressEvent only while this widget or a child that passes the key on has
    // focus, so the page must accept it.
    setFocusPolicy(Qt::StrongFocus);
    m_view->setObjectName(QStringLiteral("tv_video_view"));
    m_view->setCover(true);
    m_view->setPlayer(videoController);
    m_close = MediaPageChrome::roundButton(QStringLiteral("close"), 26,
                                           QStringLiteral("tv_video_close"), this);
    connect(m_close, &QToolButton::clicked, this, &TVFullScreenVideo::_exit);
    m_light = MediaPageChrome::roundButton(QStringLiteral("lightbulb_outline"), 24,
                                           QStringLiteral("tv_video_light"), this);
    connect(m_light, &QToolButton::clicked, this, &TVFullScreenVideo::toggleDim);
    // Over everything, letting touches through to the buttons under it.
    m_dim->setObjectName(QStringLiteral("tv_video_dim"));
    m_dim->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dim->setAutoFillBackground(true);
    QPalette dimPalette = m_dim->palette();
    // Alpha 153 of 255 is 60 % black, so the picture stays visible underneath.
    dimPalette.setColor(QPalette::Window, QColor(0, 0, 0, 153));
    m_dim->setPalette(dimPalette);
    m_dim->hide();
    // Runs last because it moves and raises the buttons, and m_close and m_light hold no widget
    // until the lines above set them.
    layoutOverlays();
}

void TVFullScreenVideo::toggleDim() {
    m_isDim = !m_isDim;
    m_light->setIcon(
        Icons::icon(m_isDim ? QStringLiteral("lightbulb") : QStringLiteral("lightbulb_outline"),
                    Qt::white, 24));
    m_dim->setVisible(m_isDim);
    m_dim->raise();
}

void TVFullScreenVideo::_exit() {
    if (m_isExiting)
        return;
    // Set before the pop and the handler, so that a call coming back in from either of them
    // returns at once.
    m_isExiting = true;
    if (Navigator* navigator = Navigator::maybeOf(this);
        navigator && navigator->currentPage() == this)
        navigator->pop();
    if (m_onExit)
        m_onExit();
}

void TVFullScreenVideo::layoutOverlays() {
    m_view->setGeometry(rect());
    m_dim->setGeometry(rect());
    m_close->move(width() - 12 - m_close->width(), 12);
    m_light->move(12, 12);
    // Raising the buttons lifts them above the sheet too, hence the sheet is raised again
    // afterwards when it is on.
    m_close->raise();
    m_light->raise();
    if (m_isDim)
        m_dim->raise();
}

void TVFullScreenVideo::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutOverlays();
    // A portrait window leaves the TV view, after this frame.
    if (height() > width() && !m_isExiting)
        QTimer::singleShot(0, this, [self = QPointer(this)] {
            // Measured again because the window may have turned back by now; a square one, say 800
            // by 800, stays open.
            if (self && self->height() > self->width())
                self->_exit();
        });
}

void TVFullScreenVideo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        _exit();
    else
        QWidget::keyPressEvent(event);
}

} // namespace halvio
