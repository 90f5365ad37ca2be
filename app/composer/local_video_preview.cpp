/*
 * Plays one local file in a box of fixed height, with the picture, a play badge and a slider
 * placed by hand instead of by a layout. setPath() stores the path and open() replaces the player
 * and wires its signals to the badge, the slider and m_ready.
 */
#include "app/composer/local_video_preview.h"

#include "app/core/app_theme.h"
#include "platform/media/video_player.h"
#include "platform/media/video_view.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QMouseEvent>
#include <QSlider>
#include <QToolButton>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace halvio {

LocalVideoPreview::LocalVideoPreview(const QString& path, QWidget* parent)
    : QWidget(parent)
    , m_view(new media::VideoView(this))
    , m_play(new QToolButton(this))
    , m_progress(new QSlider(Qt::Horizontal, this)) {
    setObjectName(u"localVideoPreview"_s);
    setFixedHeight(200);
    // A QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"background:%1;"_s.arg(AppTheme::css(this, u"mediaBackdrop"_s)));
    m_play->setIcon(Icons::icon(u"play_arrow"_s, Qt::white, 32));
    m_play->setIconSize(QSize(32, 32));
    // The badge is only a picture: clicks pass to what lies beneath it, and mouseReleaseEvent()
    // does the toggling.
    m_play->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_play->setStyleSheet(
        u"QToolButton{background:%1;border-radius:24px;}"_s.arg(AppTheme::css(this, u"scrim"_s)));
    m_play->setFixedSize(48, 48);
    m_progress->setObjectName(u"localVideoProgress"_s);
    m_progress->setLayoutDirection(Qt::LeftToRight);
    setPath(path);
}

void LocalVideoPreview::setPath(const QString& path) {
    // The constructor's call finds no player yet, so it opens even an empty path, which equals the
    // initial m_path.
    if (path == m_path && m_player)
        return;
    m_path = path;
    open();
}

void LocalVideoPreview::open() {
    if (m_player) {
        m_player->release();
        m_player->deleteLater();
    }
    m_ready = false;
    m_player = new media::VideoPlayer(this);
    m_player->setLooping(false);
    m_view->setPlayer(m_player);
    m_view->setCover(true);
    connect(m_player, &media::MediaPlayback::loaded, this, [this] { m_ready = true; });
    connect(m_player, &media::MediaPlayback::durationChanged, this,
            [this](qint64 ms) { m_progress->setRange(0, int(ms)); });
    // The handle is left alone while the user holds it. setValue() here does not emit sliderMoved,
    // so playback never triggers a seek.
    connect(m_player, &media::MediaPlayback::positionChanged, this, [this](qint64 ms) {
        if (!m_progress->isSliderDown())
            m_progress->setValue(int(ms));
    });
    connect(m_player, &media::MediaPlayback::playingChanged, this,
            [this](bool playing) { m_play->setVisible(!playing); });
    // The player is the context object, so this connection ends with it and old players do not
    // pile up seeks.
    connect(m_progress, &QSlider::sliderMoved, m_player, [this](int ms) { m_player->seek(ms); });
    // Set last, so that the signals of loading find their handlers connected.
    m_player->setSource(QUrl::fromLocalFile(m_path));
}

void LocalVideoPreview::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_player || !rect().contains(event->position().toPoint()))
        return;
    if (m_player->isPlaying())
        m_player->pause();
    else
        m_player->play();
}

void LocalVideoPreview::resizeEvent(QResizeEvent*) {
    m_view->setGeometry(rect());
    // In a 320 by 200 box the badge lands at (136, 76) and the slider at y 172, 304 wide.
    m_play->move((width() - m_play->width()) / 2, (height() - m_play->height()) / 2);
    m_progress->setGeometry(8, height() - 28, width() - 16, 20);
}

} // namespace halvio
