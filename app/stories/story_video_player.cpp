/*
 * Plays one story's video and lays its own controls over the picture. The constructor builds the
 * labels and controls, and _initializeVideo then makes the player, whose loaded signal leads to
 * onLoaded. There the length goes to the host, the view is created and playback begins. After that
 * the player's position, duration and playing signals all end in refresh, which sets the buttons,
 * slider and times from the player's state and the flags. Without a playable address m_controller
 * stays null, so the methods test it before use.
 */
#include "app/stories/story_video_player.h"

#include "app/stories/stories_logging.h"
#include "app/stories/story_look.h"
#include "platform/media/video_player.h"
#include "platform/media/video_view.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QToolButton* iconButton(const QString& name, const QString& icon, QWidget* parent, int size = 24) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setIcon(Icons::icon(icon, Qt::white, size));
    b->setIconSize(QSize(size, size));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

StoryVideoPlayer::StoryVideoPlayer(const QString& videoUrl, int maxDuration,
                                   std::function<void(int)> onDurationLoaded, QWidget* parent)
    : QWidget(parent)
    , m_videoUrl(videoUrl)
    , m_maxDuration(maxDuration)
    , m_onDurationLoaded(std::move(onDurationLoaded)) {
    setObjectName(u"storyVideoPlayer"_s);
    m_loading = new QLabel(u"…"_s, this);
    m_loading->setObjectName(u"storyVideoLoading"_s);
    m_loading->setAlignment(Qt::AlignCenter);
    m_loading->setStyleSheet(StoryLook::whiteText());
    m_error = new QLabel(u"⚠\nخطأ في تحميل الفيديو"_s, this);
    m_error->setObjectName(u"storyVideoError"_s);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setStyleSheet(StoryLook::whiteText());
    m_error->hide();

    m_controls = new QWidget(this);
    m_controls->setObjectName(u"storyVideoControls"_s);
    m_centrePlay = iconButton(u"storyVideoCentrePlay"_s, u"play_circle_filled"_s, m_controls, 64);
    // Not a cross: the viewer's own close button stands above it, and this one only hides
    // the controls.
    m_hide = iconButton(u"storyVideoHideControls"_s, u"visibility_off"_s, m_controls);
    m_hide->setToolTip(u"إخفاء عناصر التحكم"_s);
    m_hide->setAccessibleName(m_hide->toolTip());
    auto* bar = new QWidget(m_controls);
    bar->setObjectName(u"storyVideoBar"_s);
    bar->setStyleSheet(StoryLook::videoBar());
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    m_mute = iconButton(u"storyVideoMute"_s, u"volume_up"_s, bar);
    m_play = iconButton(u"storyVideoPlay"_s, u"pause"_s, bar);
    auto* middle = new QVBoxLayout;
    m_slider = new QSlider(Qt::Horizontal, bar);
    m_slider->setObjectName(u"storyVideoSlider"_s);
    // The slider starts with a non-empty range; refresh replaces it with the length in
    // milliseconds.
    m_slider->setRange(0, 1);
    auto* times = new QHBoxLayout;
    m_position = new QLabel(u"00:00"_s, bar);
    m_position->setObjectName(u"storyVideoPosition"_s);
    m_length = new QLabel(u"00:00"_s, bar);
    m_length->setObjectName(u"storyVideoLength"_s);
    times->addWidget(m_position);
    times->addStretch();
    times->addWidget(m_length);
    middle->addWidget(m_slider);
    middle->addLayout(times);
    row->addWidget(m_mute);
    row->addLayout(middle, 1);
    row->addWidget(m_play);
    auto* column = new QVBoxLayout(m_controls);
    auto* topRow = new QHBoxLayout;
    topRow->addStretch();
    topRow->addWidget(m_hide);
    column->addLayout(topRow);
    column->addStretch();
    column->addWidget(m_centrePlay, 0, Qt::AlignCenter);
    column->addStretch();
    column->addWidget(bar);
    // The controls stay hidden until onLoaded sets m_isInitialized and refresh shows them.
    m_controls->hide();

    // Hiding goes through the flag because refresh sets the visibility again on every position
    // change and would undo a direct hide().
    connect(m_hide, &QToolButton::clicked, this, [this] {
        m_showControls = false;
        refresh();
    });
    connect(m_mute, &QToolButton::clicked, this, &StoryVideoPlayer::toggleMute);
    // Both play buttons share this handler. It asks the player for its state instead of keeping a
    // copy, and the icons follow through playingChanged.
    auto playPause = [this] {
        if (!m_controller)
            return;
        if (m_controller->isPlaying())
            m_controller->pause();
        else
            m_controller->play();
    };
    connect(m_play, &QToolButton::clicked, this, playPause);
    connect(m_centrePlay, &QToolButton::clicked, this, playPause);
    // sliderMoved comes only from the user's dragging, so the setValue in refresh does not cause a
    // seek.
    connect(m_slider, &QSlider::sliderMoved, this, [this](int ms) {
        if (m_controller)
            m_controller->seek(ms);
    });
    // This has to come last: a source that is loaded at once runs onLoaded from here, and that
    // uses the labels and controls built above.
    _initializeVideo();
}

// The view and the player are child objects, deleted only after this body, so both still exist
// here. The view lets go of the player before the player is released.
StoryVideoPlayer::~StoryVideoPlayer() {
    if (m_view)
        m_view->setPlayer(nullptr);
    if (m_controller)
        m_controller->release();
}

// Gives minutes and seconds with two digits each: 75400 ms is 75 whole seconds and becomes
// "01:15". Negative input gives "00:00".
QString StoryVideoPlayer::_formatTime(qint64 ms) {
    const qint64 seconds = std::max<qint64>(0, ms / 1000);
    return u"%1:%2"_s.arg((seconds / 60) % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

void StoryVideoPlayer::_initializeVideo() {
    const QUrl url(m_videoUrl);
    if (m_videoUrl.isEmpty() ||
        (url.scheme() != u"http"_s && url.scheme() != u"https"_s && url.scheme() != u"file"_s)) {
        // With no player the loading text stays and the host's callback is not called.
        qCDebug(lcStories) << "story video has no playable address";
        return;
    }
    m_controller = new media::VideoPlayer(this);
    // The signals are connected before setSource, so that one sent while the source is being set
    // is not missed.
    connect(m_controller, &media::VideoPlayer::loaded, this, &StoryVideoPlayer::onLoaded);
    connect(m_controller, &media::VideoPlayer::errorOccurred, this, [this](const QString& e) {
        qCDebug(lcStories) << "story video failed:" << e;
        if (m_isInitialized)
            m_error->show();
    });
    connect(m_controller, &media::VideoPlayer::positionChanged, this, [this] { refresh(); });
    connect(m_controller, &media::VideoPlayer::durationChanged, this, [this] { refresh(); });
    connect(m_controller, &media::VideoPlayer::playingChanged, this, [this] { refresh(); });
    m_controller->setLooping(false);
    m_controller->setVolume(1.0f);
    m_controller->setSource(url);
    // If the source is already loaded, onLoaded is called directly; should the signal come as
    // well, m_reported turns the second call into a no-op.
    if (m_controller->isLoaded())
        onLoaded();
}

void StoryVideoPlayer::onLoaded() {
    if (m_reported || !m_controller)
        return;
    m_reported = true;
    const qint64 lengthMs = m_controller->duration();
    // Whole seconds only. With m_maxDuration 30, 12400 ms gives 12, 45000 ms is cut to 30, and 800
    // ms rounds down to 0 and so runs for 30.
    const int seconds = int(lengthMs / 1000);
    // An unknown length runs the story for the longest time rather than ending it at once.
    const int used = seconds <= 0 ? m_maxDuration : std::min(seconds, m_maxDuration);
    qCDebug(lcStories) << "story video length" << seconds << "s, story runs" << used << "s";
    // This may run while the constructor is still at work, so the host's callback cannot count on
    // having the pointer to this object yet.
    if (m_onDurationLoaded)
        m_onDurationLoaded(used);
    m_view = new media::VideoView(this);
    m_view->setObjectName(u"storyVideoView"_s);
    m_view->setPlayer(m_controller);
    // Clicks pass through the picture, and as this class handles no mouse events they travel on to
    // the host, which decides about a tap.
    m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_view->show();
    // A new child is stacked on top of its siblings, so the controls must be raised above the view
    // again.
    m_controls->raise();
    m_isMuted = false;
    m_isInitialized = true;
    m_loading->hide();
    m_controller->play();
    // The view was created after the last resize and would otherwise have no proper geometry until
    // the next one.
    place();
    refresh();
}

void StoryVideoPlayer::refresh() {
    const bool playing = m_controller && m_controller->isPlaying();
    m_controls->setVisible(m_isInitialized && m_showControls);
    m_centrePlay->setVisible(!playing);
    m_play->setIcon(Icons::icon(playing ? u"pause"_s : u"play_arrow"_s, Qt::white, 24));
    m_mute->setIcon(Icons::icon(m_isMuted ? u"volume_off"_s : u"volume_up"_s, Qt::white, 24));
    if (m_controller) {
        // A length of 0 becomes 1 to keep the range non-empty, and the upper end is capped because
        // the slider counts in int.
        const qint64 length = std::max<qint64>(1, m_controller->duration());
        m_slider->setRange(0, int(std::min<qint64>(length, INT_MAX)));
        // While the handle is held down its value is left alone, or playback would pull it away
        // from the user's hand.
        if (!m_slider->isSliderDown())
            m_slider->setValue(int(std::clamp<qint64>(m_controller->position(), 0, length)));
        m_position->setText(_formatTime(m_controller->position()));
        m_length->setText(_formatTime(m_controller->duration()));
    }
}

void StoryVideoPlayer::toggleMute() {
    if (!m_controller)
        return;
    // The volume is chosen from the old flag, so this line must stay before the flip: muted gives
    // 1.0, audible gives 0.0.
    m_controller->setVolume(m_isMuted ? 1.0f : 0.0f);
    m_isMuted = !m_isMuted;
    refresh();
}

void StoryVideoPlayer::toggleControls() {
    // The choice is kept even before loading, when refresh still holds the controls hidden.
    m_showControls = !m_showControls;
    refresh();
}

void StoryVideoPlayer::pause() {
    if (m_controller)
        m_controller->pause();
}

void StoryVideoPlayer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void StoryVideoPlayer::place() {
    m_loading->setGeometry(rect());
    m_error->setGeometry(rect());
    m_controls->setGeometry(rect());
    if (m_view)
        m_view->setGeometry(rect());
}

} // namespace halvio
