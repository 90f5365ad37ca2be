/*
 * Plays one video inside a feed. Nothing is opened until the visibility detector first reports a
 * part of the widget on screen; then one coroutine fetches the clip, creates the player and loads
 * a thumbnail, and becomeReady swaps the painted waiting face for the video view, its overlay and
 * controls. From then on updatePlayback decides about automatic playing from visibility, the
 * preference, the sensitive cover and the user's own pause, and a coordinator shared between
 * players is told who plays. Full-screen pages borrow the same player object, and while one is
 * open updatePlayback stands still. Every coroutine that touches the widget after a wait first
 * checks that it still exists.
 */
#include "app/media/feed_video_player.h"

#include "app/media/sensitive_content_cover.h"
#include "app/offline/offline_service.h"

#include "app/core/app_notifiers.h"
#include "app/core/app_theme.h"
#include "app/media/media_save_service.h"
#include "app/media/normal_full_screen_video.h"
#include "app/media/sensitive_content_cover.h"
#include "app/media/small_video_controls.h"
#include "app/media/tv_full_screen_video.h"
#include "app/media/video_buffer_overlay.h"
#include "app/media/video_play_coordinator.h"
#include "app/media/video_preload_manager.h"
#include "app/offline/offline_service.h"
#include "platform/async/one_shot.h"
#include "platform/media/media_file_cache.h"
#include "platform/media/media_tools.h"
#include "platform/media/playback_options_menu.h"
#include "platform/media/video_player.h"
#include "platform/media/video_view.h"
#include "platform/media/visibility_detector.h"
#include "platform/store/preference_store.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <exception>

namespace halvio {

namespace {
Q_LOGGING_CATEGORY(lcFeedVideo, "halvio.media.video")

constexpr int kVideoSpinnerBox = 76;

// The mute / full-screen pill: black at 45 %, fully rounded.
class FeedVideoPill : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 115));
        p.drawRoundedRect(QRectF(rect()), 28, 28);
    }
};

void showRedBar(QWidget* context, const QString& text) {
    SnackBarOptions options;
    options.background = QColor(0xF4, 0x43, 0x36);
    options.textColor = Qt::white;
    options.durationMs = 4000;
    showSnackBar(context, text, options);
}
} // namespace

FeedVideoPlayer::FeedVideoPlayer(const QString& mediaUrl, QWidget* parent)
    : FeedVideoPlayer(mediaUrl, Options{}, parent) {}

FeedVideoPlayer::FeedVideoPlayer(const QString& mediaUrl, Options options, QWidget* parent)
    : QWidget(parent)
    , m_mediaUrl(mediaUrl)
    , m_options(std::move(options))
    , m_preferences(m_options.preferences ? *m_options.preferences : PreferenceStore::instance())
    , m_coordinator(m_options.coordinator ? *m_options.coordinator
                                          : VideoPlayCoordinator::instance())
    , m_autoPlay(m_options.autoPlay ? *m_options.autoPlay : autoPlayVideosNotifier())
    , m_hideTimer(new QTimer(this))
    , m_visibility(new media::VisibilityDetector(this))
    , m_retry(new QPushButton(this))
    , m_errorText(new QLabel(this))
    , m_spinnerFade(new QVariantAnimation(this))
    , m_spin(new QTimer(this)) {
    setObjectName(QStringLiteral("feed_video_player"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (!m_options.offline)
        m_options.offline = &OfflineService::instance().isOffline;
    setCursor(Qt::PointingHandCursor);

    // A preference that was never stored counts as true, so by default clips start by themselves
    // and with sound. Sound is stored as "enabled", the opposite of m_isMuted.
    m_autoPlayEnabled = m_preferences.getBool(QStringLiteral("auto_play_videos")).value_or(true);
    m_isMuted = !m_preferences.getBool(QStringLiteral("autoplay_sound_enabled")).value_or(true);
    // A change of the setting goes through the same decision as scrolling does; before the player
    // is ready, updatePlayback returns at once and only the flag is kept.
    m_autoPlay.listen(this, [this](bool enabled) {
        m_autoPlayEnabled = enabled;
        updatePlayback();
    });
    // The stamp never repeats in a process: two players of one clip made in the same
    // millisecond would share a key, and one leaving would free the other's slot.
    static qint64 lastStamp = 0;
    // With a last stamp of 1000 and a clock that still reads 1000, the next key gets 1001; a clock
    // set back cannot repeat a stamp either.
    lastStamp = qMax(lastStamp + 1, QDateTime::currentMSecsSinceEpoch());
    m_playerKey = QStringLiteral("video_") +
                  (m_options.postId.isEmpty() ? m_mediaUrl : m_options.postId) + u'_' +
                  QString::number(lastStamp);

    m_hideTimer->setSingleShot(true);
    m_hideTimer->setInterval(3000);
    connect(m_hideTimer, &QTimer::timeout, this, &FeedVideoPlayer::_hideControls);
    connect(m_visibility, &media::VisibilityDetector::visibilityChanged, this,
            &FeedVideoPlayer::_onVisibilityChanged);

    m_retry->setObjectName(QStringLiteral("video_retry"));
    m_retry->setText(QStringLiteral("إعادة المحاولة"));
    m_retry->setIcon(Icons::icon(QStringLiteral("refresh"), Qt::white, 18));
    m_retry->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                          " border-radius: 18px; padding: 8px 16px; }")
                               .arg(AppTheme::css(this, QStringLiteral("scrim")),
                                    AppTheme::css(this, QStringLiteral("onScrim"))));
    m_retry->hide();
    connect(m_retry, &QPushButton::clicked, this, &FeedVideoPlayer::retry);
    m_errorText->setObjectName(QStringLiteral("video_error_text"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    // Plain text, since the label can show a message that comes from the player and must not be
    // read as markup.
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2;"
                                              " border-radius: 10px; padding: 6px 12px; }")
                                   .arg(AppTheme::css(this, QStringLiteral("scrim")),
                                        AppTheme::css(this, QStringLiteral("onScrim"))));
    m_errorText->hide();

    m_spinnerFade->setDuration(260);
    connect(m_spinnerFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_spinnerOpacity = v.toReal();
        update();
    });
    m_spin->setInterval(33);
    connect(m_spin, &QTimer::timeout, this, [this] {
        // 12 degrees every 33 ms is 30 steps for a full turn, or about one second.
        m_angle = (m_angle + 12) % 360;
        update();
    });
    m_spin->start();

    // Prepared on first sight, not here: a list of twenty videos would otherwise open twenty
    // decoders at once while loading.
    updateHeight();
}

FeedVideoPlayer::~FeedVideoPlayer() {
    m_coordinator.release(m_playerKey.isEmpty() ? m_mediaUrl : m_playerKey);
}

// The height used until the video is ready: 16:9 of the window's width, at most 0.92 of its
// height, but never under 300. A window of 800 × 600 gives 450; one 400 wide gives 225, raised to
// 300.
qreal FeedVideoPlayer::preparingHeight(const QSize& window) {
    const qreal height = window.width() * 9.0 / 16.0;
    return qMax(300.0, qMin(height, 0.92 * window.height()));
}

qreal FeedVideoPlayer::playingHeight(const QSize& window, const QSize& video) {
    if (video.width() <= 0 || video.height() <= 0)
        return 250;
    // A portrait clip ignores its exact proportions and takes 0.92 of the window's height, 736 in
    // a window 800 high; layoutChildren then centres the picture in that space.
    if (video.height() > video.width())
        return qMax(300.0, qMin(0.92 * window.height(), qreal(window.height())));
    // Landscape and square clips follow their proportions between 250 and 600. A 1920 × 1080 clip
    // gives 450 in a window 800 wide, and 900, cut to 600, in one 1600 wide.
    const qreal height = window.width() / (qreal(video.width()) / video.height());
    return qBound(250.0, height, 600.0);
}

QSize FeedVideoPlayer::windowSize() const {
    const QWidget* win = window();
    return win && win != this ? win->size() : QSize(width(), int(width() * 9 / 16.0));
}

QSize FeedVideoPlayer::sizeHint() const {
    return {width() > 0 ? width() : 400, height()};
}

void FeedVideoPlayer::updateHeight() {
    qreal height = preparingHeight(windowSize());
    if (m_ready)
        height = playingHeight(windowSize(), m_video ? m_video->naturalSize() : QSize());
    setFixedHeight(int(std::lround(height)));
    // Called directly as well, because setFixedHeight brings no resize event when the height stays
    // the same, though the video's proportions may have changed.
    layoutChildren();
}

// Runs the whole preparation, for the first sight and for each retry. The thumbnail is started
// first so that it loads alongside the video, but its result is used last. The widget can be
// destroyed during any of the waits, so self is tested after each one before a member is touched.
QCoro::Task<> FeedVideoPlayer::_prepareThumbnailAndController() {
    QPointer self{this};
    const QString url = m_mediaUrl;
    // Not awaited until the controller step is over.
    OneShot<QByteArray> thumbnail;
    QCoro::connect(_generateThumbnail(), this,
                   [thumbnail](const QByteArray& bytes) { thumbnail.resolve(bytes); });
    // Ends the wait further down with empty bytes if the widget goes before the thumbnail arrives.
    thumbnail.resolveOnDestroy(this, {});

    const QString file = co_await VideoPreloadManager::prefetch(url);
    if (!self)
        co_return;
    // Named before the co_await: GCC 12 destroys both arms of a conditional whose temporaries
    // live across a suspension point, freeing a QUrl that was never built (heap corruption).
    QUrl source = QUrl::fromLocalFile(file);
    if (file.isEmpty())
        source = QUrl(url);
    media::VideoPlayer* controller = co_await createController(source);
    if (!self)
        co_return;
    if (!controller) {
        // Stays true even when the second attempt succeeds; the retry button is not shown in that
        // case because its condition also asks for !m_ready.
        m_hasError = true;
        // Once more from the network address, never the cached file.
        const QUrl network(url);
        controller = co_await createController(network);
        if (!self)
            co_return;
    }
    if (controller) {
        m_video = controller;
        // The video is shown before the thumbnail is waited for, so a slow or failed thumbnail
        // does not hold up playback. The poster is set afterwards if the bytes arrive.
        becomeReady();
    }

    const QByteArray bytes = co_await thumbnail;
    if (!self)
        co_return;
    if (!bytes.isEmpty()) {
        m_thumbnail = bytes;
        m_thumbnailImage = QImage::fromData(bytes, "JPEG");
        if (m_view)
            m_view->setPoster(m_thumbnailImage);
    }
    m_isLoading = false;
    m_retry->setVisible(m_hasError && !m_ready);
    m_errorText->setText(m_lastError.isEmpty() ? QStringLiteral("تعذر تشغيل الفيديو")
                                               : m_lastError);
    m_errorText->setVisible(m_retry->isVisible());
    // Placed again here because the height of the error label depends on the text it was just
    // given.
    layoutChildren();
    m_spinnerFade->stop();
    m_spinnerFade->setStartValue(m_spinnerOpacity);
    m_spinnerFade->setEndValue(0.0);
    m_spinnerFade->start();
    // Matches the 260 ms of the fade, so the ring keeps turning until it has gone. A retry within
    // that time sets m_isLoading again, and the timer must then go on. With m_spin as the context,
    // the call is dropped when the widget is destroyed.
    QTimer::singleShot(260, m_spin, [spin = m_spin, this] {
        if (!m_isLoading)
            spin->stop();
    });
    update();
}

// Turns the player's signals into one awaited answer: loaded or a known picture size means
// success, an error means failure. Returns a player owned by this widget, or null after a failure,
// with the reason in m_lastError.
QCoro::Task<media::VideoPlayer*> FeedVideoPlayer::createController(QUrl source) {
    QPointer self{this};
    // Owned by this widget: if the widget goes first, the wait below ends with false.
    auto* controller = new media::VideoPlayer(this);
    QPointer guard{controller};
    OneShot<bool> ready;
    connect(controller, &media::VideoPlayer::loaded, controller, [ready] { ready.resolve(true); });
    connect(controller, &media::VideoPlayer::naturalSizeChanged, controller,
            [ready](QSize) { ready.resolve(true); });
    connect(controller, &media::VideoPlayer::errorOccurred, controller,
            [ready](const QString&) { ready.resolve(false); });
    ready.resolveOnDestroy(controller, false);
    controller->setLooping(true);
    controller->setVolume(m_isMuted ? 0.0f : 1.0f);
    // The signals are connected before this call so that none sent during it is lost. The checks
    // after it cover a source that has already failed or loaded by the time the call returns.
    controller->setSource(source);
    if (!controller->errorMessage().isEmpty())
        ready.resolve(false);
    else if (controller->isLoaded())
        ready.resolve(true);
    const bool ok = co_await ready;
    if (!self || !guard)
        co_return nullptr;
    if (!ok) {
        // The query part of the address is left out of the log.
        qCDebug(lcFeedVideo) << "cannot play" << source.adjusted(QUrl::RemoveQuery)
                             << controller->errorMessage();
        m_lastError = controller->errorMessage();
        // Deleted later and not at once, because the coroutine may have been resumed from inside
        // one of this object's own signals.
        controller->deleteLater();
        co_return nullptr;
    }
    co_return controller;
}

// Gives the JPEG bytes of a frame, from the cached file if there is one and otherwise after
// fetching it. A failure ends as empty bytes, never as an exception, so it cannot stop the video
// from being shown. The member address is read before the first wait and the widget is not touched
// after it, so no QPointer is needed.
QCoro::Task<QByteArray> FeedVideoPlayer::_generateThumbnail() {
    try {
        const QUrl url(m_mediaUrl);
        QString path = media::MediaFileCache::instance().cachedFile(url);
        if (path.isEmpty())
            path = co_await media::MediaFileCache::instance().getSingleFile(url);
        co_return co_await media::MediaTools::thumbnail(path, 0, 75, 720);
    } catch (const std::exception& error) {
        qCDebug(lcFeedVideo) << "no thumbnail" << error.what();
    }
    co_return QByteArray();
}

// Builds everything that needs a player, so m_video must be set first. m_ready is set at the start
// because updateHeight chooses its rule by it, and updatePlayback comes last because it may start
// the clip, which needs the cover and the controls in place.
void FeedVideoPlayer::becomeReady() {
    m_ready = true;
    m_view = new media::VideoView(this);
    m_view->setObjectName(QStringLiteral("feed_video_view"));
    m_view->setPlayer(m_video);
    m_view->setPoster(m_thumbnailImage);
    m_view->installEventFilter(this);
    m_view->show();
    m_overlay = new VideoBufferOverlay(m_video, kVideoSpinnerBox, m_options.offline, this);
    m_overlay->show();
    m_controls = new SmallVideoControls(
        m_video, [this] { _openFull(); }, this);
    m_controls->setIdleHideMs(SmallVideoControls::kPlayerIdleHideMs);
    // Playing by hand ends an earlier pause made through pause(), and claims the coordinator's
    // slot just as play() does.
    connect(m_controls, &SmallVideoControls::playRequested, this, [this] {
        m_userPaused = false;
        m_coordinator.claim(m_playerKey, m_video);
    });
    // A tap on the picture also brings the mute and full-screen pill.
    connect(m_controls, &SmallVideoControls::surfaceTapped, this,
            &FeedVideoPlayer::_showControlsTemporarily);
    m_controls->show();

    m_pill = new FeedVideoPill(this);
    m_pill->setObjectName(QStringLiteral("feed_video_pill"));
    auto* row = new QHBoxLayout(m_pill);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    m_muteButton = new QToolButton(m_pill);
    m_muteButton->setObjectName(QStringLiteral("feed_video_mute"));
    m_muteButton->setAutoRaise(true);
    m_muteButton->setIconSize({28, 28});
    connect(m_muteButton, &QToolButton::clicked, this, [this] {
        _toggleMute();
        _showControlsTemporarily();
    });
    auto* full = new QToolButton(m_pill);
    full->setObjectName(QStringLiteral("feed_video_full_screen"));
    full->setAutoRaise(true);
    full->setIcon(Icons::icon(QStringLiteral("fullscreen"), Qt::white, 28));
    full->setIconSize({28, 28});
    connect(full, &QToolButton::clicked, this, &FeedVideoPlayer::_openFull);
    row->addWidget(m_muteButton);
    row->addWidget(full);
    m_pill->hide();
    m_muteButton->setIcon(Icons::icon(
        m_isMuted ? QStringLiteral("volume_off") : QStringLiteral("volume_up"), Qt::white, 28));

    // The player may report that it is loaded before its picture size is known; the height is then
    // 250 until this signal corrects it.
    connect(m_video, &media::VideoPlayer::naturalSizeChanged, this,
            [this](QSize) { updateHeight(); });
    m_retry->hide();
    m_errorText->hide();
    if (m_options.isSensitive && !m_revealed) {
        // Only the playing face is covered; a press on the veil reaches no control below it.
        m_cover = new SensitiveContentCover(
            nullptr, m_options.sensitivityTitle, m_options.sensitivityDescription,
            [this] { reveal(); }, this);
        // Without this, a press the cover does not take would travel up to this widget and bring
        // the pill.
        m_cover->setAttribute(Qt::WA_NoMousePropagation);
        m_controls->hide(); // shown again when the video plays
        m_cover->setMinimumHeight(0);
        m_cover->show();
        m_cover->raise();
    }
    updateHeight();
    layoutChildren();
    updatePlayback();
}

// The one place that starts or stops the clip automatically, called after each change to what it
// reads. With a full-screen page open it does nothing, since that page uses the same player and
// must not lose it when this widget is out of sight.
void FeedVideoPlayer::updatePlayback() {
    if (!m_ready || !m_video || m_fullPages > 0)
        return;
    const bool want =
        m_autoPlayEnabled && m_isVisible && (!m_options.isSensitive || m_revealed) && !m_userPaused;
    if (want) {
        if (!m_video->isPlaying())
            play();
        return;
    }
    if (!m_isVisible) {
        // Off screen: no decoder is kept for it.
        m_video->pause();
        m_video->release();
        m_coordinator.release(m_playerKey);
    } else if (m_coordinator.activeController() != m_video && !m_video->isPlaying()) {
        m_video->release();
    }
}

void FeedVideoPlayer::play() {
    if (!m_video)
        return;
    m_userPaused = false;
    // Claimed before playing, so the coordinator knows of this player by the time it starts.
    m_coordinator.claim(m_playerKey, m_video);
    m_video->play();
}

void FeedVideoPlayer::pause() {
    // Kept even without a player, so a clip paused during preparation does not start once it is
    // ready.
    m_userPaused = true;
    if (m_video)
        m_video->pause();
}

void FeedVideoPlayer::reveal() {
    // Recorded even when there is no cover yet: becomeReady then makes none.
    m_revealed = true;
    if (m_cover) {
        m_cover->hide();
        // This runs from the cover's own callback, so the cover must outlive the call. The pointer
        // is cleared at once because layoutChildren and openOptions test it.
        m_cover->deleteLater();
        m_cover = nullptr;
    }
    if (m_controls)
        m_controls->show();
    updatePlayback();
}

// Puts the waiting face back, with the spinner fully opaque and its timer running, and prepares
// again. m_prepareStarted stays set, so the visibility detector does not start a second
// preparation beside this one.
void FeedVideoPlayer::retry() {
    m_isLoading = true;
    m_hasError = false;
    m_lastError.clear();
    m_retry->hide();
    m_errorText->hide();
    m_spinnerOpacity = 1;
    m_spin->start();
    update();
    spawn(_prepareThumbnailAndController(), QStringLiteral("prepare video"));
}

// Two thresholds are used. A fraction of 0.3 prepares the clip but does not play it, 0.6 counts as
// visible, and a fall to 0.5 counts as hidden again, which stops the clip and frees its decoder.
void FeedVideoPlayer::_onVisibilityChanged(qreal fraction) {
    if (fraction > 0 && !m_prepareStarted) {
        m_prepareStarted = true;
        spawn(_prepareThumbnailAndController(), QStringLiteral("prepare video"));
    }
    const bool visible = fraction > 0.5;
    // The detector can report many fractions while scrolling; only a crossing of the half mark
    // goes on to updatePlayback.
    if (visible == m_isVisible)
        return;
    m_isVisible = visible;
    updatePlayback();
}

void FeedVideoPlayer::_toggleMute() {
    m_isMuted = !m_isMuted;
    if (m_video)
        m_video->setVolume(m_isMuted ? 0.0f : 1.0f);
    if (m_muteButton)
        m_muteButton->setIcon(Icons::icon(
            m_isMuted ? QStringLiteral("volume_off") : QStringLiteral("volume_up"), Qt::white, 28));
}

void FeedVideoPlayer::_showControlsTemporarily() {
    // Each call starts the three seconds afresh, so the pill stays while it is being used.
    m_hideTimer->stop();
    m_controlsVisible = true;
    if (m_pill) {
        m_pill->show();
        m_pill->raise();
    }
    m_hideTimer->start();
}

void FeedVideoPlayer::_hideControls() {
    m_hideTimer->stop();
    m_controlsVisible = false;
    if (m_pill)
        m_pill->hide();
}

// Does nothing until the clip is ready, which lets the mouse handlers call it without a check. The
// page works on this widget's own player, so the picture goes on from the same place.
void FeedVideoPlayer::_openFull() {
    if (!m_ready || !m_video)
        return;
    QPointer self{this};
    auto* page = new NormalFullScreenVideo(
        m_video,
        [self] {
            if (self)
                spawn(self->_downloadVideo(), QStringLiteral("download video"));
        },
        [self] {
            if (self)
                spawn(self->_shareVideo(), QStringLiteral("share video"));
        },
        [self] {
            if (self)
                self->_enterTVMode();
        },
        m_options.actionBarBuilder, m_options.statsBarBuilder);
    // A count and not a flag, since TV mode can be opened from the full-screen page: it goes 1, 2,
    // 1, 0, and playback in the feed is decided again only at 0.
    ++m_fullPages;
    Navigator::of(this).push(page).then(this, [this](const QVariant&) {
        --m_fullPages;
        updatePlayback();
    });
}

void FeedVideoPlayer::_enterTVMode() {
    // m_isTvMode keeps a second request from pushing another TV page over the first.
    if (!m_ready || !m_video || m_isTvMode)
        return;
    m_isTvMode = true;
    QPointer self{this};
    auto* page = new TVFullScreenVideo(m_video, [self] {
        if (self)
            self->_exitTVMode();
    });
    ++m_fullPages;
    Navigator::of(this).push(page).then(this, [this](const QVariant&) {
        --m_fullPages;
        // The page's callback may have done this already; clearing the flag twice is harmless, and
        // a page closed in another way still clears it.
        _exitTVMode();
        updatePlayback();
    });
}

void FeedVideoPlayer::_exitTVMode() {
    // The window keeps its size and state on a desktop; only the flag is ours.
    m_isTvMode = false;
}

QCoro::Task<> FeedVideoPlayer::_downloadVideo() {
    // One save at a time: a tap while it runs does nothing.
    if (m_download.isRunning())
        co_return;
    QPointer self{this};
    const QString url = m_mediaUrl;
    // The address is captured by value, so the save does not depend on the widget, which may be
    // gone before it ends.
    const auto save = [url] { return MediaSaveService::saveVideoFromUrl(url); };
    try {
        QCoro::Task<bool> saving = m_download.run(save);
        const bool ok = co_await std::move(saving);
        if (!self)
            co_return;
        MediaSaveService::showSaveResult(this, ok, QStringLiteral("الفيديو"));
    } catch (const std::exception&) {
        // Checked here too, as the exception can arrive after a wait in which the widget was
        // destroyed.
        if (!self)
            co_return;
        showRedBar(this, QStringLiteral("حدث خطأ أثناء تنزيل الفيديو"));
    }
}

QCoro::Task<> FeedVideoPlayer::_shareVideo() {
    QPointer self{this};
    try {
        // A result of false and an exception take different ways: the first is passed to
        // showShareResult, the second brings the red bar.
        const bool ok = co_await MediaSaveService::shareVideoFromUrl(m_mediaUrl);
        if (!self)
            co_return;
        MediaSaveService::showShareResult(this, ok, QStringLiteral("الفيديو"));
    } catch (const std::exception&) {
        if (self)
            showRedBar(self, QStringLiteral("حدث خطأ أثناء مشاركة الفيديو"));
    }
}

// Places the children by hand and settles their stacking: controls over the video, then the cover,
// then the pill on top. The test of m_view also stands for m_overlay and m_controls, because
// becomeReady creates all three before it first calls this.
void FeedVideoPlayer::layoutChildren() {
    if (m_view) {
        QRect box = rect();
        const QSize natural = m_video ? m_video->naturalSize() : QSize();
        if (natural.isValid() && !natural.isEmpty()) {
            // The largest size with the clip's proportions that fits: 1920 × 1080 in 400 × 300
            // gives 400 × 225, placed 37 px from the top. The overlay and controls get the same
            // box, so they lie on the picture and not on the space beside it.
            const QSize fitted = natural.scaled(size(), Qt::KeepAspectRatio);
            box = QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                        fitted);
        }
        m_view->setGeometry(box);
        m_overlay->setGeometry(box);
        m_controls->setGeometry(box);
        m_controls->raise();
    }
    if (m_cover) {
        m_cover->setGeometry(rect());
        m_cover->raise();
    }
    if (m_pill) {
        const QSize pill = m_pill->sizeHint();
        m_pill->setGeometry((width() - pill.width()) / 2, (height() - pill.height()) / 2,
                            pill.width(), pill.height());
        m_pill->raise();
    }
    const QSize retry = m_retry->sizeHint();
    // Just below the spinner's box: at a height of 300 this is 150 + 38 + 12 = 200. The error text
    // is set above the button with a gap of 12, but no closer than 8 px to the top.
    const int retryTop = height() / 2 + kVideoSpinnerBox / 2 + 12;
    m_retry->setGeometry((width() - retry.width()) / 2, retryTop, retry.width(), retry.height());
    const int textWidth = qMin(width() - 32, 360);
    const int textHeight = m_errorText->heightForWidth(textWidth);
    m_errorText->setGeometry((width() - textWidth) / 2, qMax(8, retryTop - textHeight - 12),
                             textWidth, textHeight);
}

void FeedVideoPlayer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void FeedVideoPlayer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* win = window();
    // The heights depend on the window, which is settled only when the widget is shown, so the
    // resize filter is put on the current window and moved if that has changed.
    if (win != this && m_watchedWindow != win) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        win->installEventFilter(this);
        m_watchedWindow = win;
    }
    updateHeight();
}

// Returns null without a player or while the sensitive cover is up, and contextMenuEvent then
// leaves the event to the base class. The menu deletes itself on closing, so the returned pointer
// must not be kept beyond that.
media::PlaybackOptionsMenu* FeedVideoPlayer::openOptions(const QPoint& globalPos) {
    if (!m_video || m_cover)
        return nullptr;
    auto* menu = new media::PlaybackOptionsMenu(m_video, {}, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
    return menu;
}

void FeedVideoPlayer::contextMenuEvent(QContextMenuEvent* event) {
    if (openOptions(event->globalPos()))
        event->accept();
    else
        QWidget::contextMenuEvent(event);
}

bool FeedVideoPlayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        updateHeight();
    return QWidget::eventFilter(watched, event);
}

// Paints the waiting face only. The thumbnail is stored after the player step, so a first
// preparation shows the dark fill, and the picture appears here when the video could not be opened
// and stays during a retry.
void FeedVideoPlayer::paintEvent(QPaintEvent*) {
    if (m_ready)
        return; // the video view covers the face
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_thumbnailImage.isNull()) {
        // Scaled to fill the face and cropped evenly: a 1280 × 720 thumbnail on 400 × 300 becomes
        // 533 × 300, with about 66 px cut off at each side.
        const QSize cover = m_thumbnailImage.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        p.setClipRect(rect());
        p.drawImage(
            QRect(QPoint((width() - cover.width()) / 2, (height() - cover.height()) / 2), cover),
            m_thumbnailImage);
    } else {
        p.fillRect(rect(), QColor(0, 0, 0, 222));
    }
    if (m_spinnerOpacity > 0) {
        p.save();
        p.setOpacity(m_spinnerOpacity);
        const QRectF box((width() - kVideoSpinnerBox) / 2.0, (height() - kVideoSpinnerBox) / 2.0,
                         kVideoSpinnerBox, kVideoSpinnerBox);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 107));
        p.drawRoundedRect(box, 12, 12);
        // 76 less 18 on both sides leaves a ring 40 px across.
        const QRectF ring = box.adjusted(18, 18, -18, -18);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 61), 3.8));
        p.drawEllipse(ring);
        p.setPen(QPen(Qt::white, 3.8, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the minus sign makes the
        // 100-degree arc turn clockwise.
        p.drawArc(ring, -m_angle * 16, 100 * 16);
        p.restore();
    }
    // The play badge, 12 px from the bottom-right corner.
    const QRectF badge(width() - 12 - 34, height() - 12 - 34, 34, 34);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 115));
    p.drawRoundedRect(badge, 8, 8);
    // The offset of 6 centres the 22 px icon in the 34 px badge.
    p.drawPixmap(badge.topLeft() + QPointF(6, 6),
                 Icons::pixmap(QStringLiteral("play_arrow"), Qt::white, 22, devicePixelRatioF()));
}

void FeedVideoPlayer::mouseReleaseEvent(QMouseEvent* event) {
    // Another button, or a release after dragging off the widget, is left to the base class, which
    // passes it on to the parent.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return QWidget::mouseReleaseEvent(event);
    if (!m_ready)
        _openFull(); // nothing while preparing
    else
        _showControlsTemporarily();
}

void FeedVideoPlayer::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        _openFull();
    else
        QWidget::mouseDoubleClickEvent(event);
}

} // namespace halvio
