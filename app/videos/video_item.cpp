/*
 * Shows one video of a swiped feed: the picture with its controls and side buttons, the author,
 * text and counts beneath, and a second face that stands in while the post is hidden. Construction
 * builds the widgets, starts the player and spawns the reads; the source opens once the decoders
 * being let go are free or a time limit has passed. setActive then drives play and pause, while
 * read results and player signals land in members that refreshView and refreshInfo turn into
 * widgets. The coroutines hold a QPointer to the item and test it after a wait before touching a
 * member again.
 */
#include "app/videos/video_item.h"

#include "app/core/app_notifiers.h"
#include "app/core/app_theme.h"
#include "app/core/loading_spinner.h"
#include "app/core/number_format_util.h"
#include "app/media/small_video_controls.h"
#include "app/post_actions/hidden_post_card.h"
#include "app/videos/mini_player_service.h"
#include "app/videos/videos_service.h"
#include "platform/media/media_file_cache.h"
#include "platform/media/video_player.h"
#include "platform/media/video_view.h"
#include "platform/store/preference_store.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcVideoItem, "halvio.videos.item")

namespace {

const QString kShowRecommendations = u"show_recommendations"_s;

void paintBlack(QWidget* w) {
    // The picture's surround is black in both themes, with white text.
    w->setAutoFillBackground(true);
    QPalette dark = w->palette();
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::ButtonText, Qt::white);
    w->setPalette(dark);
}

QString errorTextOf(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

} // namespace

// Order matters here: the widgets are made before the player starts and the reads are spawned,
// because a refused address or a read that finishes at once calls refreshView or refreshInfo
// straight away.
VideoItem::VideoItem(Post post, bool active, std::function<void()> onNext, Hooks hooks,
                     QWidget* parent)
    : QWidget(parent)
    , _post(std::move(post))
    , m_active(active)
    , m_onNext(std::move(onNext))
    , m_hooks(std::move(hooks))
    , m_preferences(m_hooks.preferences ? *m_hooks.preferences : PreferenceStore::instance())
    , m_viewTimer(new QTimer(this)) {
    // This pointer must be set: the saved count and the recommendations are read through it
    // without a null test, while the callbacks are tested before they are called.
    Q_ASSERT(m_hooks.videos);
    setObjectName(u"video_item_"_s + _post.id);
    paintBlack(this);
    m_faces = new QStackedLayout(this);

    // The playing face: the stage with the picture and its controls, the author and the text.
    auto* face = new QWidget(this);
    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_stage = new QWidget(face);
    m_stage->setObjectName(u"video_item_stage"_s);
    // The stage has no layout, so layoutStage places its children by hand. It can change height
    // while the item keeps its size, for instance when the text below grows, so its own resizes
    // are watched.
    m_stage->installEventFilter(this);
    column->addWidget(m_stage, 1);
    m_view = new media::VideoView(m_stage);
    m_view->setObjectName(u"video_item_view"_s);
    m_spinner = new LoadingSpinner(24, QColor(0x9E, 0x9E, 0x9E), 2, m_stage);
    m_errorLabel = new QLabel(m_stage);
    m_errorLabel->setObjectName(u"video_item_error"_s);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(u"color:%1;"_s.arg(AppTheme::css(QColor(255, 255, 255, 178))));
    m_errorLabel->hide();

    m_side = new QWidget(m_stage);
    auto* side = new QVBoxLayout(m_side);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(10);
    QToolButton* next =
        sideButton(u"keyboard_arrow_down"_s, u"video_item_next"_s, u"الفيديو التالي"_s);
    connect(next, &QToolButton::clicked, this, [this] {
        if (m_onNext)
            m_onNext();
    });
    m_loopButton = sideButton(u"repeat"_s, u"video_item_loop"_s, u"تكرار الفيديو"_s);
    m_loopButton->setCheckable(true);
    connect(m_loopButton, &QToolButton::clicked, this, &VideoItem::toggleLooping);
    QToolButton* mini =
        sideButton(u"picture_in_picture_alt"_s, u"video_item_mini"_s, u"تشغيل في نافذة صغيرة"_s);
    connect(mini, &QToolButton::clicked, this, &VideoItem::importMiniPlayerAndShow);
    QToolButton* hide = sideButton(u"visibility_off"_s, u"video_item_hide"_s, u"إخفاء الفيديو"_s);
    connect(hide, &QToolButton::clicked, this, [this] { spawn(hideVideo(), u"hide video"_s); });
    for (QToolButton* b : {m_loopButton, mini, hide, next})
        side->addWidget(b);

    auto* info = new QWidget(face);
    info->setObjectName(u"video_item_info"_s);
    auto* lines = new QVBoxLayout(info);
    lines->setContentsMargins(14, 8, 14, 10);
    lines->setSpacing(4);
    auto* authorRow = new QHBoxLayout;
    authorRow->setSpacing(8);
    m_author = new QLabel(info);
    m_author->setObjectName(u"video_item_author"_s);
    QFont bold = m_author->font();
    bold.setBold(true);
    m_author->setFont(bold);
    authorRow->addWidget(m_author);
    m_bell = new QLabel(info);
    m_bell->setObjectName(u"video_item_bell"_s);
    m_bell->setPixmap(Icons::pixmap(u"notifications_active"_s, Qt::white, 16, devicePixelRatioF()));
    m_bell->setToolTip(u"الإشعارات مفعّلة لهذا المنشئ"_s);
    m_bell->hide();
    authorRow->addWidget(m_bell);
    if (m_hooks.followControl) {
        m_follow = m_hooks.followControl(_post, info);
        if (m_follow)
            authorRow->addWidget(m_follow);
    }
    authorRow->addStretch(1);
    lines->addLayout(authorRow);
    m_caption = new QLabel(info);
    m_caption->setObjectName(u"video_caption"_s);
    m_caption->setWordWrap(true);
    // The text is a user's own, so markup in it is shown as typed instead of being read as rich
    // text.
    m_caption->setTextFormat(Qt::PlainText);
    lines->addWidget(m_caption);
    m_stats = new QLabel(info);
    m_stats->setObjectName(u"video_item_stats"_s);
    m_stats->setStyleSheet(u"color:%1;"_s.arg(AppTheme::css(QColor(255, 255, 255, 178))));
    lines->addWidget(m_stats);
    m_recommendationsRow = new QWidget(info);
    m_recommendationsRow->setObjectName(u"video_item_recommendations"_s);
    m_recommendationsLayout = new QHBoxLayout(m_recommendationsRow);
    m_recommendationsLayout->setContentsMargins(0, 4, 0, 0);
    m_recommendationsLayout->setSpacing(6);
    m_recommendationsRow->hide();
    lines->addWidget(m_recommendationsRow);
    column->addWidget(info);
    m_faces->addWidget(face);

    m_hiddenFace = new QWidget(this);
    m_hiddenFace->setObjectName(u"video_item_hidden"_s);
    paintBlack(m_hiddenFace);
    auto* hiddenColumn = new QVBoxLayout(m_hiddenFace);
    hiddenColumn->setContentsMargins(20, 20, 20, 20);
    // The two stretches keep the card centred: refreshView inserts it at index 1, between them.
    hiddenColumn->addStretch(1);
    hiddenColumn->addStretch(1);
    m_faces->addWidget(m_hiddenFace);

    // The reader's view counts once it stays on the video, or once the video plays.
    m_viewTimer->setSingleShot(true);
    m_viewTimer->setInterval(m_hooks.viewDelayMs);
    connect(m_viewTimer, &QTimer::timeout, this, [this] {
        if (m_active && !m_viewRecorded) {
            m_viewRecorded = true;
            spawn(_recordVideoView(), u"video view"_s);
        }
    });

    spawn(_loadSavedCount(), u"saved count"_s);
    startPlayer();
    // Without a currentUserId hook the video counts as someone else's. For the reader's own, the
    // follow state is not read and refreshInfo hides the bell and the follow control.
    m_ownVideo = m_hooks.currentUserId && m_hooks.currentUserId() == _post.userId;
    if (!m_ownVideo)
        spawn(loadFollowState(), u"follow state"_s);
    QTimer::singleShot(0, this, [this] {
        spawn(_loadRecommendations(), u"recommendations"_s);
        m_showRecommendations = m_preferences.getBool(kShowRecommendations).value_or(true);
        refreshInfo();
    });
    if (m_active)
        m_viewTimer->start();
    refreshView();
    refreshInfo();
}

VideoItem::~VideoItem() {
    m_viewTimer->stop();
    if (m_player) {
        // Cut before anything else touches the player, so that the calls below cannot signal into
        // an item being destroyed.
        QObject::disconnect(m_player, nullptr, this, nullptr);
        // A player floating in the mini player goes on there; any other is let go after us
        // (tearing a pipeline down waits for its threads: not on the swipe's path).
        if (!MiniPlayerService::adopt(m_player)) {
            m_player->setLooping(false);
            m_player->discard();
        }
    }
}

media::VideoPlayer* VideoItem::player() const {
    return m_player;
}

QToolButton* VideoItem::sideButton(const QString& icon, const QString& name, const QString& label) {
    auto* b = new QToolButton(m_side);
    b->setObjectName(name);
    b->setAccessibleName(label);
    b->setToolTip(label);
    b->setAutoRaise(true);
    b->setIcon(Icons::icon(icon, Qt::white, 26));
    b->setIconSize({26, 26});
    b->setFixedSize(44, 44);
    b->setStyleSheet(u"QToolButton { background: %1; border: none; border-radius: 22px; }"
                     " QToolButton:checked { background: %2; }"_s.arg(
                         AppTheme::css(QColor(0, 0, 0, 110)),
                         AppTheme::css(ThemeData::of(this).colors.primary)));
    return b;
}

// A refused address ends here with neither player nor controls, so the other methods test both
// pointers. Otherwise the signals are wired first and the address is only noted in m_source;
// openSource hands it to the player when a decoder may be taken.
void VideoItem::startPlayer() {
    const QString url = _post.mediaUrl.value_or(QString());
    if (!VideosService::isPlayableVideoAddress(url)) {
        fail(u"لا يمكن تشغيل هذا الفيديو"_s);
        return;
    }
    m_player = new media::VideoPlayer(this);
    m_player->setLooping(false);
    m_view->setPlayer(m_player);
    connect(m_player, &media::VideoPlayer::loaded, this, [this] {
        if (!m_player)
            return;
        m_player->setVolume(1.0f);
        m_ready = true;
        refreshView();
    });
    // A video already in the file cache plays from there; should that copy not play, the
    // network address is tried once.
    const QUrl network(url.trimmed());
    const QString cached = media::MediaFileCache::instance().cachedFile(network);
    // The loaded address tells the two tries apart. A cached copy that fails is a local file, so
    // the network address is set in its place; if that fails too, the source is no longer local
    // and the error reaches fail.
    connect(m_player, &media::VideoPlayer::errorOccurred, this,
            [this, network](const QString& message) {
                if (m_player && m_player->source().isLocalFile()) {
                    qCDebug(lcVideoItem) << "cached copy did not play:" << message;
                    m_player->setSource(network);
                    if (m_active)
                        m_player->play();
                    return;
                }
                fail(message);
            });
    connect(m_player, &media::VideoPlayer::playingChanged, this, &VideoItem::_onVideoStateChanged);
    connect(m_player, &media::VideoPlayer::naturalSizeChanged, this, [this] { layoutStage(); });
    // The item already fills its page: its layer has no full-screen button.
    m_controls = new SmallVideoControls(m_player, {}, m_stage);
    m_controls->setIdleHideMs(SmallVideoControls::kPlayerIdleHideMs);
    m_controls->setObjectName(u"small_video_controls"_s);
    m_source = cached.isEmpty() ? network : QUrl::fromLocalFile(cached);
    // The decoders being let go first; the page allows only so many at once.
    for (const QPointer<media::VideoPlayer>& leaving : std::as_const(m_hooks.decodersLeaving))
        if (leaving && leaving->hasDecoder()) {
            // Queued, so openSource runs after the leaving player has finished its own signal or
            // destructor, and not inside this loop over the very list it clears.
            connect(leaving, &media::MediaPlayback::decoderFreed, this, &VideoItem::openSource,
                    Qt::QueuedConnection);
            connect(leaving, &QObject::destroyed, this, &VideoItem::openSource,
                    Qt::QueuedConnection);
        }
    // Whatever the leaving players do, the wait ends here: the emptied list lets openSource
    // through. If the source was opened earlier, m_opened makes this call do nothing.
    if (!m_hooks.decodersLeaving.isEmpty())
        QTimer::singleShot(kDecoderWaitLimitMs, this, [this] {
            m_hooks.decodersLeaving.clear();
            openSource();
        });
    // Tried at once too: with nobody leaving, or only players that hold no decoder, no signal
    // would come to start it.
    openSource();
}

// Called from the leaving players' signals, the time limit and startPlayer, it opens the source
// once at most. With two players leaving, the call after the first is freed finds the second still
// holding a decoder and returns; the call after the second opens. A failed item does not open at
// all.
void VideoItem::openSource() {
    if (m_opened || !m_player || m_source.isEmpty() || !m_error.isEmpty())
        return;
    for (const QPointer<media::VideoPlayer>& leaving : std::as_const(m_hooks.decodersLeaving))
        if (leaving && leaving->hasDecoder())
            return;
    m_hooks.decodersLeaving.clear();
    m_opened = true;
    m_player->setSource(m_source);
    // An item made active while it was waiting starts here, as m_active is read only now.
    if (m_active && !_post.isHidden)
        m_player->play();
}

// A non-empty m_error is what marks the item as failed elsewhere, so an empty message must be
// given a text or the failure would look like loading.
void VideoItem::fail(const QString& text) {
    m_error = text.isEmpty() ? u"تعذّر تشغيل الفيديو"_s : text;
    m_ready = false;
    m_viewTimer->stop();
    // A player made before the failure frees its decoder, once out of its own signal.
    QPointer<media::VideoPlayer> player = m_player;
    QTimer::singleShot(0, this, [player] {
        if (player)
            player->release();
    });
    refreshView();
}

// Playback and the view timer race to count the view, and the first wins: m_viewRecorded goes up
// before the recording is spawned, so the other finds it set. Playing in an inactive item, as when
// the video floats, does not count.
void VideoItem::_onVideoStateChanged() {
    if (!m_player)
        return;
    if (!m_viewRecorded && m_active && m_player->isPlaying()) {
        m_viewRecorded = true;
        m_viewTimer->stop();
        spawn(_recordVideoView(), u"video view"_s);
    }
}

// Reads in steps that fail on their own. followStatus is asked first, and only "accepted" counts
// as following; if it is unset, throws or answers "error", isFollowing is asked instead. If that
// fails too, m_following keeps its value. The notification setting is read whatever came of this,
// from its hook or else from the videos service.
QCoro::Task<> VideoItem::loadFollowState() {
    QPointer self{this};
    // Copied, because setPost may put another post in place during a wait.
    const QString author = _post.userId;
    if (author.isEmpty())
        co_return;
    bool read = false;
    if (m_hooks.followStatus) {
        try {
            QCoro::Task<QString> asking = m_hooks.followStatus(author);
            const QString status = co_await std::move(asking);
            if (!self)
                co_return;
            if (status != u"error"_s) {
                m_following = status == u"accepted"_s;
                read = true;
            }
        } catch (const std::exception& e) {
            if (!self)
                co_return;
            qCDebug(lcVideoItem) << "follow status not read:" << e.what();
        }
    }
    if (!read && m_hooks.isFollowing) {
        try {
            QCoro::Task<bool> asking = m_hooks.isFollowing(author);
            const bool follows = co_await std::move(asking);
            if (!self)
                co_return;
            m_following = follows;
        } catch (const std::exception& e) {
            if (!self)
                co_return;
            qCDebug(lcVideoItem) << "following not read:" << e.what();
        }
    }
    refreshInfo();
    try {
        QCoro::Task<bool> asking = m_hooks.notifyEnabledForCreator
                                       ? m_hooks.notifyEnabledForCreator(author)
                                       : m_hooks.videos->isNotifyEnabledForCreator(author);
        const bool on = co_await std::move(asking);
        if (!self)
            co_return;
        m_creatorNotifications = on;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcVideoItem) << "creator notifications not read:" << e.what();
    }
    refreshInfo();
}

QCoro::Task<> VideoItem::_loadSavedCount() {
    QPointer self{this};
    QCoro::Task<std::optional<int>> counting = m_hooks.videos->savedCount(_post.id);
    const std::optional<int> count = co_await std::move(counting);
    if (!self)
        co_return;
    if (count)
        m_savedCount = count;
    refreshInfo();
}

QCoro::Task<> VideoItem::_loadRecommendations() {
    QPointer self{this};
    QList<Post> pool = m_hooks.pool ? m_hooks.pool() : QList<Post>{};
    QCoro::Task<QList<Post>> reading =
        m_hooks.videos->fetchRecommendedVideos(_post.id, std::move(pool));
    QList<Post> picked = co_await std::move(reading);
    if (!self)
        co_return;
    m_recommendations = std::move(picked);
    refreshInfo();
}

// The hook answers true when this view is new. Only then is the local count raised, so that the
// number moves without another read, and only if the item still holds the post that was counted:
// setPost may have changed it during the wait.
QCoro::Task<> VideoItem::_recordVideoView() {
    QPointer self{this};
    const QString id = _post.id;
    qCDebug(lcVideoItem) << "recording a view of" << id;
    if (!m_hooks.recordView)
        co_return;
    try {
        QCoro::Task<bool> counting = m_hooks.recordView(id);
        const bool fresh = co_await std::move(counting);
        if (!self)
            co_return;
        if (fresh && _post.id == id) {
            ++_post.viewsCount;
            refreshInfo();
            qCDebug(lcVideoItem) << "views now" << _post.viewsCount;
        } else if (!fresh) {
            qCDebug(lcVideoItem) << "the reader watched this video before";
        }
    } catch (const std::exception& e) {
        qCDebug(lcVideoItem) << "❌ خطأ في تسجيل مشاهدة الفيديو: " << e.what();
    }
}

// The card appears before the hiding is stored, so the reader does not wait for it. If storing
// fails, that is only logged and the video stays hidden in this item.
QCoro::Task<> VideoItem::hideVideo() {
    QPointer self{this};
    if (m_player)
        m_player->pause();
    _post.isHidden = true;
    refreshView();
    if (!m_hooks.hidePost)
        co_return;
    try {
        QCoro::Task<> hiding = m_hooks.hidePost(_post.id);
        co_await std::move(hiding);
    } catch (const std::exception& e) {
        qCDebug(lcVideoItem) << "Failed to persist hidden post: " << e.what();
    }
}

// Goes the other way round from hideVideo: the stored state changes first, and the video returns
// only if that worked. On failure the card stays, with the error in a snack bar, so the reader can
// try again.
QCoro::Task<> VideoItem::_undoHideVideo() {
    QPointer self{this};
    try {
        if (m_hooks.unhidePost) {
            QCoro::Task<> showing = m_hooks.unhidePost(_post.id);
            co_await std::move(showing);
        }
        if (!self)
            co_return;
        _post.isHidden = false;
        refreshView();
        if (m_active && m_player)
            m_player->play();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        showSnackBar(this, u"خطأ في إظهار الفيديو: "_s + errorTextOf(e));
    }
}

void VideoItem::importMiniPlayerAndShow() {
    if (!m_player || !m_error.isEmpty())
        return;
    // The mini player can outlive this item, so its callback does not capture the item: it takes a
    // copy of the hook and a guarded navigator, falling back on the app's own navigator when that
    // one is gone.
    QPointer<QWidget> anchor = Navigator::maybeOf(this);
    const auto open = m_hooks.openVideosPage;
    MiniPlayerService::showMiniPlayer(
        m_player,
        [anchor, open] {
            QWidget* from = anchor ? anchor.data() : appNavigatorKey();
            if (from && open)
                open(from);
        },
        Navigator::maybeOf(this));
}

void VideoItem::toggleLooping() {
    m_looping = !m_looping;
    if (m_player)
        m_player->setLooping(m_looping);
    m_loopButton->setChecked(m_looping);
}

void VideoItem::setActive(bool active) {
    // Only the change from inactive to active rewinds the video and restarts the timer; a repeated
    // setActive(true) leaves the position alone.
    const bool became = active && !m_active;
    m_active = active;
    if (!m_player)
        return;
    if (became) {
        m_player->seek(0);
        if (!m_viewRecorded)
            m_viewTimer->start();
    }
    if (!active)
        m_viewTimer->stop();
    // A floating player goes on playing after the swipe, so it is left out of the pause below.
    const bool floating = MiniPlayerService::isShowing(m_player);
    if (active && !m_player->isPlaying() && !_post.isHidden && m_error.isEmpty()) {
        m_player->setVolume(1.0f);
        m_player->play();
    } else if (!active && m_player->isPlaying() && !floating) {
        // Off the swipe's path: a pause while a frame is on its way stalls the interface.
        m_player->pauseBetweenFrames();
    }
    // Looping lasts for one visit: swiping away turns it off in the flag, the button and the
    // player together.
    if (!active && m_looping) {
        m_looping = false;
        m_loopButton->setChecked(false);
        m_player->setLooping(false);
    }
}

void VideoItem::setPost(const Post& post) {
    if (post.id != _post.id) {
        _post = post;
        spawn(_loadSavedCount(), u"saved count"_s);
    } else {
        // The page's copy of the same post: keep what only this item knows.
        const int views = std::max(_post.viewsCount, post.viewsCount);
        const bool hidden = _post.isHidden;
        _post = post;
        _post.viewsCount = views;
        _post.isHidden = hidden;
    }
    refreshView();
    refreshInfo();
}

// Must run after a change of _post.isHidden, m_error or m_ready, from which it works out what to
// show. While loading, the spinner is up; once ready, the controls join the picture; after a
// failure, the error text takes the place of both.
void VideoItem::refreshView() {
    if (_post.isHidden) {
        // The card is made again for each hiding: it carries the post it stands for.
        auto* column = static_cast<QVBoxLayout*>(m_hiddenFace->layout());
        if (auto* old = m_hiddenFace->findChild<HiddenPostCard*>())
            old->deleteLater();
        QPointer self{this};
        auto* card = new HiddenPostCard(
            _post,
            [self] {
                if (self)
                    spawn(self->_undoHideVideo(), u"undo hide"_s);
            },
            {}, m_hiddenFace);
        column->insertWidget(1, card);
        m_faces->setCurrentWidget(m_hiddenFace);
        return;
    }
    m_faces->setCurrentIndex(0);
    const bool failed = !m_error.isEmpty();
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(failed);
    m_spinner->setVisible(!failed && !m_ready);
    m_view->setVisible(!failed);
    if (m_controls)
        m_controls->setVisible(!failed && m_ready);
    layoutStage();
}

void VideoItem::refreshInfo() {
    m_author->setText(_post.userName.isEmpty() ? u"مستخدم"_s : _post.userName);
    m_caption->setText(_post.content.left(300));
    m_caption->setVisible(!_post.content.isEmpty());
    m_bell->setVisible(!m_ownVideo && m_creatorNotifications);
    if (m_follow)
        m_follow->setVisible(!m_ownVideo);
    QString stats = NumberFormatUtil::prettyCount(_post.viewsCount) + u" مشاهدة"_s;
    if (m_savedCount)
        stats += u" · "_s + NumberFormatUtil::prettyCount(*m_savedCount) + u" حفظ"_s;
    if (!m_ownVideo && m_following)
        stats += u" · تتابعه"_s;
    m_stats->setText(stats);

    // The row is built anew on each call. Deleting a layout item does not delete its widget, so
    // both are let go; the closing stretch has no widget. deleteLater matters because a click on a
    // recommendation can lead back here while that button is still sending its signal.
    while (QLayoutItem* item = m_recommendationsLayout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    const bool show = m_showRecommendations && !m_recommendations.isEmpty();
    m_recommendationsRow->setVisible(show);
    if (!show)
        return;
    auto* title = new QLabel(u"مقترحة لك"_s, m_recommendationsRow);
    m_recommendationsLayout->addWidget(title);
    int index = 0;
    for (const Post& p : std::as_const(m_recommendations)) {
        auto* b = new QToolButton(m_recommendationsRow);
        b->setObjectName(u"video_recommendation_%1"_s.arg(index++));
        const QString name = p.userName.isEmpty() ? u"مستخدم"_s : p.userName;
        const QString text = p.content.isEmpty() ? name : name + u" · "_s + p.content.left(24);
        b->setText(text);
        b->setToolTip(p.content.left(200));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setIcon(Icons::icon(u"play_circle"_s, Qt::white, 16));
        b->setStyleSheet(
            u"QToolButton { color: %1; background: %2; border: none;"
            " border-radius: 10px; padding: 4px 8px; }"_s.arg(
                AppTheme::css(QColor(Qt::white)), AppTheme::css(QColor(255, 255, 255, 30))));
        // Holds its own copy of the post, as m_recommendations may be replaced before the click.
        connect(b, &QToolButton::clicked, this, [this, p] {
            if (m_hooks.openRecommendation)
                m_hooks.openRecommendation(p);
        });
        m_recommendationsLayout->addWidget(b);
    }
    m_recommendationsLayout->addStretch(1);
}

// The controls cover only the picture, not the black around it. A 1920×1080 video on a 400×800
// stage is scaled to 400×225 and placed at x 0, y 287. Until the size is known they cover the
// whole stage.
void VideoItem::layoutStage() {
    const QRect box = m_stage->rect();
    QRect picture = box;
    const QSize natural = m_player ? m_player->naturalSize() : QSize();
    if (natural.isValid() && !natural.isEmpty()) {
        const QSize fitted = natural.scaled(box.size(), Qt::KeepAspectRatio);
        picture =
            QRect(QPoint((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2),
                  fitted);
    }
    m_view->setGeometry(box);
    if (m_controls) {
        m_controls->setGeometry(picture);
        m_controls->raise();
    }
    m_spinner->move(box.center() - QPoint(12, 12));
    m_errorLabel->setGeometry(box.adjusted(16, 16, -16, -16));
    const QSize side = m_side->sizeHint();
    // The buttons stand at the physical right, clear of the seek zone.
    m_side->setGeometry(box.width() - side.width() - 12,
                        std::max(12, (box.height() - side.height()) / 2), side.width(),
                        side.height());
    // Raised last: the controls have just been raised above the picture, and the buttons must stay
    // above the controls to get their clicks.
    m_side->raise();
}

bool VideoItem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_stage && event->type() == QEvent::Resize)
        layoutStage();
    return QWidget::eventFilter(watched, event);
}

void VideoItem::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutStage();
}

} // namespace halvio
