/*
 * Shows a recorded broadcast as a card whose video is loaded on first show and started by the
 * viewer. The constructor builds the frame and its stacked children; showEvent then creates the
 * player, and its loaded signal replaces the spinner with the view. Clicks on the frame toggle the
 * overlay, while clicks on the button toggle playback. Both change a flag and call refreshFrame,
 * which derives visibility, position and icon from the flags.
 */
#include "app/post_card/body/live_recorded_video_widget.h"

#include "app/core/app_theme.h"
#include "app/core/loading_spinner.h"
#include "app/post_card/body/live_post_text.h"
#include "app/post_card/body/live_stats_box.h"
#include "app/posts/post.h"
#include "platform/media/video_player.h"
#include "platform/media/video_view.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcLiveRecorded, "halvio.post_card.live_recorded")

namespace halvio {

namespace {

const QColor kRecordedRed(0xE53935);

} // namespace

// A post without a media address leaves m_mediaUrl empty, and _initializeVideo then creates no
// player.
LiveRecordedVideoWidget::LiveRecordedVideoWidget(const Post& post, QWidget* parent)
    : QFrame(parent)
    , m_mediaUrl(post.mediaUrl.value_or(QString()).trimmed()) {
    setObjectName(u"liveRecordedBody"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(LiveStatsBox::outlineStyle(objectName()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);

    auto* strip = new QHBoxLayout;
    strip->addWidget(LiveStatsBox::badge(u"بث مسجل"_s, this));
    strip->addStretch(1);
    auto* ended = LiveStatsBox::text(u"انتهى البث"_s, 12, false, this);
    ended->setWordWrap(false);
    strip->addWidget(ended);
    column->addLayout(strip);

    const auto heading =
        LiveStatsBox::addHeading(column, post.content, u"بث مباشر مسجل"_s, Qt::AlignCenter, this);
    QLabel* title = heading.title;
    QLabel* description = heading.description;

    m_frame = new QWidget(this);
    m_frame->setObjectName(u"liveRecordedFrame"_s);
    m_frame->setAttribute(Qt::WA_StyledBackground);
    m_frame->setStyleSheet(
        u"#liveRecordedFrame { background: %1; }"_s.arg(AppTheme::css(this, u"mediaBackdrop"_s)));
    m_frame->setFixedHeight(200);
    // The frame is a plain QWidget, so its resizes and clicks are handled in eventFilter instead
    // of a subclass.
    m_frame->installEventFilter(this);
    m_view = new media::VideoView(m_frame);
    // The view covers the whole frame; letting the mouse through makes clicks land on the frame,
    // where the filter sees them. The shade does the same.
    m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_view->hide();
    m_shade = new QWidget(m_frame);
    m_shade->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The gradient is painted from eventFilter when the shade receives its paint event.
    m_shade->installEventFilter(this);
    m_shade->hide();
    m_spinner = new LoadingSpinner(32, kRecordedRed, 3, m_frame);
    m_button = new QToolButton(m_frame);
    m_button->setObjectName(u"liveRecordedPlay"_s);
    m_button->setAutoRaise(true);
    m_button->setFixedSize(64, 64);
    m_button->setIconSize({64, 64});
    m_button->setStyleSheet(u"QToolButton { border: none; background: transparent; }"_s);
    m_button->hide();
    connect(m_button, &QToolButton::clicked, this, &LiveRecordedVideoWidget::_togglePlayPause);
    column->addWidget(m_frame);

    auto* stats = new LiveStatsBox(this);
    stats->addColumn(u"visibility"_s, QString::number(LivePostText::viewerCount(post.content)),
                     u"مشاهد"_s);
    stats->addColumn(u"schedule"_s, LivePostText::duration(post.content), u"المدة"_s);
    column->addWidget(stats);

    AppTheme::onThemeChange(this, [this, title, description, ended] {
        const QString secondary = AppTheme::getTextSecondaryColor(this).name();
        title->setStyleSheet(u"color: %1;"_s.arg(AppTheme::getTextPrimaryColor(this).name()));
        ended->setStyleSheet(u"color: %1;"_s.arg(secondary));
        if (description)
            description->setStyleSheet(u"color: %1;"_s.arg(secondary));
    });
    // Places the children and shows the spinner before any resize or player signal has come.
    refreshFrame();
}

// The player is a child and is deleted later by the QObject destructor; release runs first, while
// this widget's members still exist.
LiveRecordedVideoWidget::~LiveRecordedVideoWidget() {
    if (m_player)
        m_player->release();
}

void LiveRecordedVideoWidget::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // Showing the card again after it was hidden must not create a second player.
    if (!m_started) {
        m_started = true;
        _initializeVideo();
    }
}

void LiveRecordedVideoWidget::_initializeVideo() {
    if (m_mediaUrl.isEmpty())
        return;
    m_player = new media::VideoPlayer(this);
    // Both signals are connected before setSource, so a result that comes at once is not missed.
    connect(m_player, &media::MediaPlayback::loaded, this, [this] {
        // Only the first loaded signal attaches the view; a repeated one changes nothing.
        if (m_initialized)
            return;
        m_initialized = true;
        m_view->setPlayer(m_player);
        refreshFrame();
    });
    connect(m_player, &media::MediaPlayback::errorOccurred, this, [](const QString& message) {
        qCDebug(lcLiveRecorded).noquote() << u"خطأ في تحميل الفيديو: "_s + message;
    });
    m_player->setSource(QUrl(m_mediaUrl));
}

void LiveRecordedVideoWidget::_togglePlayPause() {
    // Does nothing until the video has loaded, as there may be no player at all.
    if (!m_player || !m_initialized)
        return;
    // m_playing records the last command given here, and refreshFrame picks the pause or play icon
    // from it.
    if (m_playing) {
        m_player->pause();
        m_playing = false;
    } else {
        m_player->play();
        m_playing = true;
    }
    refreshFrame();
}

void LiveRecordedVideoWidget::_toggleControls() {
    m_overlay = !m_overlay;
    refreshFrame();
}

// Can be called at any time and repeatedly, since it sets the whole picture from the flags. The
// spinner and the view exclude each other, and the shade and button need both a loaded video and
// m_overlay.
void LiveRecordedVideoWidget::refreshFrame() {
    const QRect area = m_frame->rect();
    m_spinner->setVisible(!m_initialized);
    // Half of the 32 px spinner, as 32 below is half of the 64 px button. In a 320 by 200 frame
    // the centre is (159, 99), so the spinner goes to (143, 83) and the button to (127, 67).
    m_spinner->move(area.center() - QPoint(16, 16));
    m_view->setVisible(m_initialized);
    m_view->setGeometry(area);
    const bool overlay = m_initialized && m_overlay;
    m_shade->setVisible(overlay);
    m_shade->setGeometry(area);
    // The order of the two raise calls matters: the shade goes above the view, then the button
    // above the shade.
    m_shade->raise();
    m_button->setVisible(overlay);
    m_button->setIcon(
        Icons::icon(m_playing ? u"pause_circle_filled"_s : u"play_circle_filled"_s, Qt::white, 64));
    m_button->move(area.center() - QPoint(32, 32));
    m_button->raise();
}

// A resize is only observed and still goes to the base class. Presses and left releases on the
// frame are consumed, so widgets around the card do not also react to them. The button handles its
// own clicks, so playing or pausing leaves the overlay as it is.
bool LiveRecordedVideoWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_frame) {
        if (event->type() == QEvent::Resize)
            refreshFrame();
        else if (event->type() == QEvent::MouseButtonRelease &&
                 static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            _toggleControls();
            return true;
        } else if (event->type() == QEvent::MouseButtonPress) {
            return true;
        }
    } else if (watched == m_shade && event->type() == QEvent::Paint) {
        QPainter painter(m_shade);
        // Dark at both edges and clear in the middle: at a height of 200 the top shade has faded
        // out by 70 px and the bottom one begins at 130 px.
        QLinearGradient shade(0, 0, 0, m_shade->height());
        shade.setColorAt(0, QColor(0, 0, 0, 150));
        shade.setColorAt(0.35, QColor(0, 0, 0, 0));
        shade.setColorAt(0.65, QColor(0, 0, 0, 0));
        shade.setColorAt(1, QColor(0, 0, 0, 150));
        painter.fillRect(m_shade->rect(), shade);
        // Returning true replaces the shade's own painting with the gradient.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace halvio
