#include "app/media/small_video_controls.h"

#include "platform/media/video_player.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

namespace halvio {

SmallVideoControls::SmallVideoControls(media::VideoPlayer* controller,
                                       std::function<void()> onFullScreen, QWidget* parent)
    : QWidget(parent)
    , m_onFullScreen(std::move(onFullScreen))
    , m_playPause(new QToolButton(this))
    , m_seek(new QSlider(Qt::Horizontal, this))
    , m_time(new QLabel(this))
    , m_fullScreen(new QToolButton(this))
    , m_hide(new QTimer(this)) {
    setObjectName(QStringLiteral("small_video_controls"));
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 0, 115));
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
    // Media controls keep their usual left-to-right order in an Arabic interface.
    setLayoutDirection(Qt::LeftToRight);

    m_playPause->setObjectName(QStringLiteral("video_play_pause"));
    m_playPause->setAutoRaise(true);
    m_playPause->setIconSize({24, 24});
    m_seek->setObjectName(QStringLiteral("video_seek"));
    m_seek->setRange(0, 1);
    m_time->setObjectName(QStringLiteral("video_time"));
    QFont font = m_time->font();
    font.setPixelSize(12);
    m_time->setFont(font);
    m_fullScreen->setObjectName(QStringLiteral("video_controls_full_screen"));
    m_fullScreen->setAutoRaise(true);
    m_fullScreen->setIcon(Icons::icon(QStringLiteral("fullscreen"), Qt::white, 22));
    m_fullScreen->setIconSize({22, 22});
    row->addWidget(m_playPause);
    row->addWidget(m_seek, 1);
    row->addWidget(m_time);
    row->addWidget(m_fullScreen);

    m_hide->setSingleShot(true);
    m_hide->setInterval(4000);
    connect(m_hide, &QTimer::timeout, this, [this] {
        if (m_controller && m_controller->isPlaying() && !m_dragging)
            hide();
    });
    connect(m_playPause, &QToolButton::clicked, this, [this] {
        poke();
        if (!m_controller)
            return;
        if (m_controller->isPlaying()) {
            m_controller->pause();
        } else {
            Q_EMIT playRequested();
            m_controller->play();
        }
    });
    connect(m_seek, &QSlider::sliderPressed, this, [this] { m_dragging = true; });
    connect(m_seek, &QSlider::sliderReleased, this, [this] {
        m_dragging = false;
        poke();
    });
    connect(m_seek, &QSlider::valueChanged, this, [this](int value) {
        if (m_controller && (m_dragging || m_seek->isSliderDown()))
            m_controller->seek(value);
    });
    connect(m_fullScreen, &QToolButton::clicked, this, [this] {
        if (m_onFullScreen)
            m_onFullScreen();
    });
    setController(controller);
}

void SmallVideoControls::setController(media::VideoPlayer* controller) {
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_controller = controller;
    if (controller) {
        m_connections << connect(controller, &media::VideoPlayer::positionChanged, this,
                                 &SmallVideoControls::refresh)
                      << connect(controller, &media::VideoPlayer::durationChanged, this,
                                 &SmallVideoControls::refresh)
                      << connect(controller, &media::VideoPlayer::playingChanged, this,
                                 [this](bool) {
                                     refresh();
                                     poke();
                                 });
    }
    refresh();
}

void SmallVideoControls::poke() {
    show();
    raise();
    m_hide->start();
}

QString SmallVideoControls::formatTime(qint64 ms) {
    const qint64 seconds = qMax<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString SmallVideoControls::timeText() const {
    return m_time->text();
}

void SmallVideoControls::refresh() {
    const qint64 position = m_controller ? m_controller->position() : 0;
    const qint64 duration = m_controller ? m_controller->duration() : 0;
    const bool playing = m_controller && m_controller->isPlaying();
    m_playPause->setIcon(Icons::icon(
        playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"), Qt::white, 24));
    m_playPause->setAccessibleName(playing ? QStringLiteral("إيقاف مؤقت")
                                           : QStringLiteral("تشغيل"));
    if (!m_dragging) {
        m_seek->setRange(0, int(qMax<qint64>(1, duration)));
        m_seek->setValue(int(qBound<qint64>(0, position, qMax<qint64>(1, duration))));
    }
    m_time->setText(formatTime(position) + QStringLiteral(" / ") + formatTime(duration));
}

} // namespace halvio
