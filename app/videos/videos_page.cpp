/*
 * Runs a vertical pager of videos that loads its list from a kept copy first and the server after,
 * then keeps it in step with live posts, blocks, mutes and requests to open a given post. The list
 * m_videos is the single source for the pager: code changes it first, then tells the pager which
 * rows moved, and corrects m_current where rows before it shift. Page moves, from a swipe or from
 * jumpTo, meet in onPageChanged, which activates one item, pauses the other built ones, fetches
 * ahead and asks for older videos near the end. Loading starts with the first show, not with
 * construction. Coroutines hold a QPointer to the page and test it after a wait before they touch
 * members.
 */
#include "app/videos/videos_page.h"

#include "app/core/app_theme.h"
#include "app/feed/feed_service.h"
#include "app/feed/page/feed_live_posts.h"
#include "app/post_card/body/smart_skeleton.h"
#include "app/social_graph/social_graph_events.h"
#include "app/videos/mini_player_service.h"
#include "app/videos/video_intent_service.h"
#include "app/videos/videos_service.h"
#include "platform/async/with_timeout.h"
#include "platform/media/media_file_cache.h"
#include "platform/media/video_player.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/spawn.h"

#include <QHideEvent>
#include <QJsonArray>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcVideosPage, "halvio.videos.page")

namespace {

// Pass `button` only when the view needs a retry: it receives the new button, which the view owns,
// and the caller connects it. Without it the view is text alone. The button's object name is the
// view's name plus "_retry".
QWidget* centredMessage(QWidget* parent, const QString& name, const QString& text,
                        QPushButton** button = nullptr) {
    auto* view = new QWidget(parent);
    view->setObjectName(name);
    auto* column = new QVBoxLayout(view);
    column->addStretch();
    auto* label = new QLabel(text, view);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(17);
    label->setFont(f);
    label->setStyleSheet(u"color:%1;"_s.arg(AppTheme::css(view, u"mutedText"_s)));
    column->addWidget(label);
    if (button) {
        *button = new QPushButton(u"إعادة المحاولة"_s, view);
        (*button)->setObjectName(name + u"_retry"_s);
        column->addWidget(*button, 0, Qt::AlignCenter);
    }
    column->addStretch();
    return view;
}

QWidget* placeholders(QWidget* parent, int count) {
    // A column that never scrolls: what does not fit is cut off at the bottom.
    auto* view = new QWidget(parent);
    view->setObjectName(u"videos_loading"_s);
    // Ignored in both directions lets the stack shrink this view below what its skeletons ask for,
    // so the column is cut off instead of pushing the page's size.
    view->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* column = new QVBoxLayout(view);
    // The placeholders never make the page taller than its window.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    for (int i = 0; i < count; ++i)
        column->addWidget(SmartSkeleton::forPostType(u"video"_s, view));
    column->addStretch(1);
    return view;
}

// The address is optional, so its presence is tested before it is read. List building, paging,
// live inserts and the cache go through this same test, which keeps rows that cannot play out of
// the pager.
bool playable(const Post& p) {
    return p.mediaUrl && VideosService::isPlayableVideoAddress(*p.mediaUrl);
}

// A row without a type, or with one that is not a string, reads as an empty string and is refused.
bool rowIsVideo(const QJsonObject& row) {
    return row.value(u"type"_s).toString() == u"video"_s;
}

} // namespace

VideosPage::VideosPage(Services services, QWidget* parent)
    : VideosPage(std::move(services), Open{}, parent) {}

VideosPage::VideosPage(Services services, Open open, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_open(std::move(open)) {
    setObjectName(u"videos_page"_s);
    // The client is dereferenced below for the feed service, and for the videos service when none
    // is handed in, so it has to be set.
    Q_ASSERT(m_services.client);
    if (m_services.videos) {
        m_service = m_services.videos;
    } else {
        // Without a service handed in, the page owns one through m_own. The rest of the code uses
        // m_service alone and need not know which case it is in.
        m_own = std::make_unique<VideosService>(
            *m_services.client, this,
            VideosService::Hooks{.mutedUserIds = m_services.mutedUserIds});
        m_service = m_own.get();
    }
    m_feed = std::make_unique<FeedService>(*m_services.client, this);
    m_stack = new QStackedLayout(this);
    m_pager = new LazyList(LazyList::Mode::Pages, this);
    m_pager->setObjectName(u"videos_pager"_s);
    m_pager->setFrameShape(QFrame::NoFrame);
    // Only the neighbours are kept built: at most three players hold a decoder.
    m_pager->setCacheExtent(1);
    // The pager asks for the count and the rows through these at the time it needs them, so
    // m_videos must already hold the new state when insertRows, removeRows or reset is called.
    m_pager->setDelegate([this] { return int(m_videos.size()); },
                         [this](int index) { return buildItem(index); });
    connect(m_pager, &LazyList::scrolled, this, [this] { onPageChanged(m_pager->currentPage()); });
    // A pull counts only at the very top of the first page; elsewhere the same gesture is a swipe
    // back to the previous video.
    new PullToRefresh(
        m_pager, [this] { return m_pager->currentPage() <= 0 && m_pager->scrollOffset() <= 0; },
        [this] { spawn(_loadVideos(), u"videos pull"_s); });
    // The order of these additions fixes the indexes showView uses: 0 the pager, 1 the
    // placeholders, 2 the empty message, 3 the error with its retry. A view added between them
    // shifts those numbers.
    m_stack->addWidget(m_pager);
    m_stack->addWidget(placeholders(this, kPlaceholders));
    m_stack->addWidget(centredMessage(this, u"videos_empty"_s, u"لا توجد فيديوهات بعد"_s));
    QPushButton* retry = nullptr;
    m_stack->addWidget(centredMessage(this, u"videos_error"_s, u"تعذّر تحميل الفيديوهات"_s, &retry));
    connect(retry, &QPushButton::clicked, this,
            [this] { spawn(_loadVideos(), u"videos retry"_s); });
    if (SocialGraphEvents* graph = m_services.socialGraph) {
        connect(graph, &SocialGraphEvents::blockChanged, this, [this] { _onVideosRefresh(); });
        connect(graph, &SocialGraphEvents::muteChanged, this,
                [this](const QString&, const QString& kind, bool) {
                    // A mute can cover other content than videos; the list is read again only for
                    // the kinds that hide videos.
                    if (SocialGraphEvents::hides(kind, u"videos"_s))
                        _onVideosRefresh();
                });
    }
    VideoIntentService::openPostId().listen(this, [this] { _videoIntentListener(); });
    if (m_services.live) {
        FeedLivePosts::Hooks live;
        live.isListed = [this](const QString& id) { return indexOf(id).has_value(); };
        live.listed = [this](const QString& id) -> std::optional<Post> {
            const auto at = indexOf(id);
            return at ? std::optional<Post>(m_videos.at(*at)) : std::nullopt;
        };
        // Only a new video row is read, and only it reaches the list.
        live.wants = rowIsVideo;
        live.insert = [this](const Post& fresh) {
            Post post = fresh;
            post.type = PostType::Video;
            // An id already listed is refused, so a post that arrives both by a load and live does
            // not show twice.
            if (!playable(post) || indexOf(post.id))
                return;
            m_videos.prepend(post);
            m_pager->insertRows(0, 1);
            // The row went in at the front, so the video the reader is on moved down by one: with
            // m_current 2 it is now row 3. The value -1 means no current video and stays.
            if (m_current >= 0)
                ++m_current;
            showView();
        };
        live.update = [this](const Post& fresh) {
            const auto at = indexOf(fresh.id);
            if (!at)
                return;
            // The incoming row is merged over the listed post, not put in its place, and the type
            // is set again because this list holds videos only.
            Post merged = FeedLivePosts::mergeFeedFields(m_videos.at(*at), fresh);
            merged.type = PostType::Video;
            m_videos[*at] = merged;
            // Only built rows have a widget to tell. A row built later takes the merged post from
            // m_videos.
            if (auto* item = qobject_cast<VideoItem*>(m_pager->rowWidget(*at)))
                item->setPost(merged);
            qCDebug(lcVideosPage) << "✅ VideosPage: updated post synced: " << fresh.id;
        };
        live.remove = [this](const QString& id) {
            const auto at = indexOf(id);
            if (!at)
                return;
            m_videos.removeAt(*at);
            m_pager->removeRows(*at, 1);
            // Removing row 2 while the reader is on row 5 leaves that video at row 4. A removal
            // after the current row changes nothing here.
            if (m_current > *at)
                --m_current;
            showView();
        };
        live.reload = [this] { spawn(_loadVideos(), u"videos live reload"_s); };
        m_live = new FeedLivePosts(*m_services.client, *m_feed, std::move(live), this);
    }
    // A request made before this page existed is kept as pending, not lost.
    _videoIntentListener();
    showView();
}

// Defined here, where the service classes held by unique_ptr are complete types, which their
// deletion needs.
VideosPage::~VideosPage() = default;

// The first show starts the load and the live subscription; m_started keeps later shows, such as a
// return to the tab, from repeating them. It also tells _onVideosRefresh that there is a load to
// repeat.
void VideosPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    spawn(_loadVideos(), u"videos first load"_s);
    _subscribeRealtime();
}

void VideosPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The tab left while a video plays: it goes on in the mini player (never in a page no one
    // sees); the window itself going away takes nothing along.
    if (event->spontaneous() || !window() || !window()->isVisible() || m_current < 0)
        return;
    if (auto* item = qobject_cast<VideoItem*>(m_pager->rowWidget(m_current)))
        if (item->player() && item->player()->isPlaying())
            item->importMiniPlayerAndShow();
}

void VideosPage::_subscribeRealtime() {
    if (!m_live)
        return;
    // A failed subscription is only logged: the page still works from loads and pulls, without
    // live changes.
    try {
        m_live->subscribe();
    } catch (const std::exception& e) {
        qCDebug(lcVideosPage) << "VideosPage: realtime updates subscription failed: " << e.what();
    }
}

// Any listed video wins over loading and error, so a refresh or a failed reload never covers a
// list already showing. Call it after a change to m_videos, m_loading or m_error that can change
// the view.
void VideosPage::showView() {
    if (m_loading && m_videos.isEmpty())
        m_stack->setCurrentIndex(1);
    else if (m_error && m_videos.isEmpty())
        m_stack->setCurrentIndex(3);
    else if (m_videos.isEmpty())
        m_stack->setCurrentIndex(2);
    else
        m_stack->setCurrentIndex(0);
}

std::optional<int> VideosPage::indexOf(const QString& postId) const {
    for (int i = 0; i < m_videos.size(); ++i)
        if (m_videos.at(i).id == postId)
            return i;
    return std::nullopt;
}

VideoItem* VideosPage::itemFor(const QString& postId) const {
    const auto at = indexOf(postId);
    return at ? qobject_cast<VideoItem*>(m_pager->rowWidget(*at)) : nullptr;
}

QJsonValue VideosPage::cacheValue(const QList<Post>& videos) {
    QJsonArray rows;
    for (const Post& p : videos)
        rows.append(p.toMap());
    return rows;
}

// Reads back what cacheValue wrote. A value that is absent or not an array gives an empty list,
// and a row that is malformed, has no id or cannot play is dropped alone, so one bad row does not
// cost the others.
QList<Post> VideosPage::fromCacheValue(const std::optional<QJsonValue>& value) {
    QList<Post> out;
    if (!value || !value->isArray())
        return out;
    for (const QJsonValue& v : value->toArray()) {
        if (!v.isObject())
            continue;
        try {
            Post p = Post::fromMap(v.toObject());
            p.type = PostType::Video;
            if (!p.id.isEmpty() && playable(p))
                out.append(std::move(p));
        } catch (const std::exception& e) {
            qCDebug(lcVideosPage) << "kept video skipped:" << e.what();
        }
    }
    return out;
}

void VideosPage::setList(QList<Post> videos) {
    // Taken by id before the list is replaced, since the same index may hold another video
    // afterwards: a reader on row 2 whose video is now row 0 is brought to row 0.
    const std::optional<QString> shown = (m_current >= 0 && m_current < m_videos.size())
                                             ? std::optional<QString>(m_videos.at(m_current).id)
                                             : std::nullopt;
    m_videos = std::move(videos);
    m_hasMore = !m_videos.isEmpty();
    // Forgetting the current page makes onPageChanged act even when the reader lands on the same
    // number. Otherwise its check for an unchanged page would return early and the rebuilt item
    // would not be made active.
    m_current = -1;
    m_pager->reset();
    showView();
    if (m_videos.isEmpty())
        return;
    // A request that came while the list was empty wins, then the post the page was opened
    // at, then the video the reader was on.
    for (const std::optional<QString>& target : {m_pendingPostId, m_open.postId, shown}) {
        // A target missing from the new list is passed over and the next one tried. A pending
        // request is cleared only once reached, so one for a video not in this list waits for a
        // later one.
        if (target && jumpTo(*target)) {
            if (target == m_pendingPostId) {
                m_pendingPostId.reset();
                m_pendingUnmute.reset();
            }
            return;
        }
    }
    // No target was found, so the page the pager stands on after its reset becomes the current
    // one.
    onPageChanged(m_pager->currentPage());
}

// Answers false, with nothing changed, when the post is not listed; callers use that to keep the
// request pending or to insert the post first.
bool VideosPage::jumpTo(const QString& postId) {
    const auto at = indexOf(postId);
    if (!at)
        return false;
    m_pager->setCurrentPage(*at);
    // Called directly so that the state follows at once, without waiting for the pager's signal.
    // If the signal comes too, onPageChanged sees the same page and returns.
    onPageChanged(*at);
    // A pager not laid out yet takes the page once it is.
    QPointer self{this};
    const int page = *at;
    // The check on m_current drops the retry when the reader or another jump has moved on in the
    // meantime, so it cannot pull them back.
    QTimer::singleShot(0, this, [self, page] {
        if (self && self->m_current == page && self->m_pager->currentPage() != page)
            self->m_pager->setCurrentPage(page);
    });
    return true;
}

// Shows the kept videos at once when the list is empty, then replaces them with the server's
// answer. Offline, or when the read fails or brings nothing playable, the kept videos stand in for
// the answer; the error view is reached only by a failure with nothing kept and nothing listed.
QCoro::Task<> VideosPage::_loadVideos() {
    QPointer self{this};
    const QList<Post> cached =
        fromCacheValue(m_services.loadCache ? m_services.loadCache() : std::nullopt);
    m_error = false;
    if (!cached.isEmpty() && m_videos.isEmpty()) {
        m_loading = false;
        setList(cached);
    } else if (m_videos.isEmpty()) {
        m_loading = true;
    }
    showView();
    QList<Post> answer;
    bool failed = false;
    if (m_services.isOffline && m_services.isOffline()) {
        answer = cached;
    } else {
        try {
            QCoro::Task<QList<Post>> reading =
                withTimeout(m_service->fetchAllVideos(), std::chrono::milliseconds(kLoadLimitMs));
            answer = co_await std::move(reading);
        } catch (const std::exception& e) {
            if (!self)
                co_return;
            qCDebug(lcVideosPage) << "VideosPage._loadVideos error: " << e.what();
            failed = true;
        }
    }
    // The page may have been destroyed during the wait. Members are touched only past this point.
    if (!self)
        co_return;
    // Filtering comes before the save and the emptiness tests, so the cache receives playable
    // videos only, and an answer with none of them counts as empty and does not overwrite the kept
    // list.
    answer.removeIf([](const Post& p) { return !playable(p); });
    for (Post& p : answer)
        p.type = PostType::Video;
    if (!answer.isEmpty() && m_services.saveCache)
        m_services.saveCache(cacheValue(answer));
    if (answer.isEmpty() && !cached.isEmpty())
        answer = cached;
    m_loading = false;
    if (failed && answer.isEmpty()) {
        // Nothing kept to show: the error view with its retry, unless a list already shows.
        m_error = true;
        showView();
        Q_EMIT loaded();
        co_return;
    }
    setList(std::move(answer));
    // Emitted before the files are fetched ahead, so listeners do not wait for those downloads.
    Q_EMIT loaded();
    if (failed || !m_services.prefetchMedia)
        co_return;
    QStringList urls;
    for (int i = 0; i < m_videos.size() && urls.size() < kPrefetchCount; ++i)
        if (m_videos.at(i).mediaUrl)
            urls.append(*m_videos.at(i).mediaUrl);
    if (urls.isEmpty())
        co_return;
    try {
        QCoro::Task<> fetching = m_services.prefetchMedia(urls);
        // Nothing after this wait touches the page, so it needs no further check that the page
        // still exists.
        co_await std::move(fetching);
    } catch (const std::exception& e) {
        qCDebug(lcVideosPage) << "videos not fetched ahead:" << e.what();
    }
}

// Fills the cache before a page exists, so that the page's first load has something to show at
// once. It changes no page, and needs a saveCache hook for the result to be kept.
QCoro::Task<> VideosPage::warmUp(Services services, QObject* owner) {
    if (!services.client || !owner)
        co_return;
    // The read belongs to a guard that goes after 12 s: a slower read is aborted, not kept.
    QPointer<QObject> guard = new QObject(owner);
    QTimer::singleShot(kLoadLimitMs, guard, [guard] { guard->deleteLater(); });
    // Held by the coroutine itself, so the service lives until the read is over, while its
    // requests hang on the guard. The guard also goes with `owner`, which ends the read early when
    // the owner is destroyed.
    auto service = std::make_shared<VideosService>(
        *services.client, guard, VideosService::Hooks{.mutedUserIds = services.mutedUserIds});
    try {
        QCoro::Task<QList<Post>> reading = service->fetchAllVideos();
        QList<Post> pool = co_await std::move(reading);
        pool.removeIf([](const Post& p) { return !playable(p); });
        if (!pool.isEmpty() && services.saveCache)
            services.saveCache(cacheValue(pool));
        qCDebug(lcVideosPage) << "videos warmed up:" << pool.size();
    } catch (const std::exception& e) {
        qCDebug(lcVideosPage) << "videos warm-up ended:" << e.what();
    }
    // The timer or the owner may already have deleted the guard; the QPointer is then null.
    if (guard)
        guard->deleteLater();
}

void VideosPage::_onVideosRefresh() {
    // Before the first show there is nothing to refresh: that show loads the list anyway, with the
    // changed blocks and mutes.
    if (m_started)
        spawn(_loadVideos(), u"videos refresh"_s);
}

void VideosPage::_videoIntentListener() {
    const std::optional<QString> id = VideoIntentService::openPostId().value();
    // Clearing the request below changes the value this listener watches; an empty value ends
    // here, so the clearing does not start another jump.
    if (!id)
        return;
    // Stored before the jump is tried: if the list does not hold the post yet, setList finds the
    // request here after the next load.
    m_pendingPostId = id;
    m_pendingUnmute = VideoIntentService::openPostUnmute().value();
    if (jumpTo(*id)) {
        m_pendingPostId.reset();
        m_pendingUnmute.reset();
    }
    VideoIntentService::openPostUnmute().set(std::nullopt);
    VideoIntentService::openPostId().set(std::nullopt);
}

QCoro::Task<> VideosPage::loadMore() {
    // loadMoreNow reads the last video's date, so an empty list must stop here. m_hasMore turns
    // false after a read that brings no rows and is set again when setList installs a list that is
    // not empty.
    if (!m_hasMore || m_videos.isEmpty())
        co_return;
    QCoro::Task<> running = m_more.run([this] { return loadMoreNow(); });
    co_await std::move(running);
}

QCoro::Task<> VideosPage::loadMoreNow() {
    QPointer self{this};
    try {
        // The date of the last listed video is the cursor: the service is asked for videos before
        // it.
        const std::optional<QDateTime> before = m_videos.last().createdAt;
        QCoro::Task<QList<Post>> reading = m_service->fetchAllVideos(before);
        QList<Post> page = co_await std::move(reading);
        if (!self)
            co_return;
        m_hasMore = !page.isEmpty();
        // Collected after the wait, because live inserts, removals or a reload may have changed
        // the list while the page was being read.
        QSet<QString> listed;
        for (const Post& p : std::as_const(m_videos))
            listed.insert(p.id);
        const int at = int(m_videos.size());
        for (Post& p : page)
            if (!listed.contains(p.id) && playable(p)) {
                p.type = PostType::Video;
                m_videos.append(p);
            }
        // Only the rows really added are announced. With 10 listed and a page of 5 holding one
        // duplicate and one unplayable video, the list grows to 13 and the pager is told of 3 rows
        // from index 10.
        if (m_videos.size() > at)
            m_pager->insertRows(at, int(m_videos.size()) - at);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // m_hasMore is left as it was, so a later page change near the end tries again.
        qCDebug(lcVideosPage) << "more videos not loaded:" << e.what();
    }
}

void VideosPage::onPageChanged(int page) {
    // Scroll signals can repeat the same page; returning here keeps the activation, the fetches
    // and the paging to once per move.
    if (page < 0 || page >= m_videos.size() || page == m_current)
        return;
    // Set before updateActiveItems, which compares the built rows with it.
    m_current = page;
    updateActiveItems();
    prefetchAhead(page);
    // Older videos are asked for before the reader reaches the end: if kLoadMoreBefore were 3, a
    // list of 10 would start at page 7. A list no longer than that asks on its first page.
    if (page >= m_videos.size() - kLoadMoreBefore)
        spawn(loadMore(), u"videos more"_s);
}

void VideosPage::prefetchAhead(int page) {
    // The next videos into the file cache, so that the swipes to them start from the disk.
    if (!m_services.prefetchMedia)
        return;
    QStringList urls;
    // The upper bound is the smaller of the list's end and the window: from page 4 with a window
    // of 2 these are rows 5 and 6. Videos whose file is already in the cache are left out.
    for (int i = page + 1; i < std::min<qsizetype>(m_videos.size(), page + 1 + kPrefetchAhead); ++i)
        if (m_videos.at(i).mediaUrl &&
            media::MediaFileCache::instance().cachedFile(QUrl(*m_videos.at(i).mediaUrl)).isEmpty())
            urls.append(*m_videos.at(i).mediaUrl);
    if (urls.isEmpty())
        return;
    QCoro::Task<> fetching = m_services.prefetchMedia(urls);
    spawn(std::move(fetching), u"videos ahead"_s);
}

// Only built rows have an item to switch. One built later gets its state from buildItem, which
// compares its index with m_current.
void VideosPage::updateActiveItems() {
    for (int row : m_pager->builtRows())
        if (auto* item = qobject_cast<VideoItem*>(m_pager->rowWidget(row)))
            item->setActive(row == m_current);
}

QCoro::Task<bool> VideosPage::_recordVideoView(QString postId) {
    QPointer self{this};
    if (m_viewed.contains(postId))
        co_return false;
    // Marked before the request goes out, so a second call for the same video during the wait
    // answers false and sends nothing. The set outlives reloads of the list.
    m_viewed.insert(postId);
    QCoro::Task<bool> counting = m_service->addVideoView(postId);
    const bool fresh = co_await std::move(counting);
    if (!self || !fresh)
        co_return fresh;
    // Looked up by id after the wait, since rows may have moved. This raises the count in the
    // page's list; an item already built holds its own copy of the post.
    for (Post& p : m_videos)
        if (p.id == postId)
            ++p.viewsCount;
    co_return fresh;
}

QWidget* VideosPage::buildItem(int index) {
    // The pager lets the far page go once this one is built, and its player frees the decoder
    // after that, off the swipe's path: the new page opens its video once it has, so that at
    // most three are alive.
    const int current = m_pager->currentPage();
    QList<QPointer<media::VideoPlayer>> leaving;
    // Rows more than one page from the current one are on their way out: with the reader on page 5
    // and row 6 being built, row 3 is listed and row 4 is not. A player shown by the mini player
    // is left out because it keeps its decoder, and the new item would wait for it in vain until
    // its time limit.
    for (int row : m_pager->builtRows())
        if (row != index && std::abs(row - current) > 1)
            if (auto* far = qobject_cast<VideoItem*>(m_pager->rowWidget(row)))
                if (far->player() && far->player()->hasDecoder() &&
                    !MiniPlayerService::isShowing(far->player()))
                    leaving.append(far->player());
    // Starts from the hooks the page was given. The service, the view count, the pool and the
    // leaving decoders are the page's own and replace what was there; the two navigation hooks
    // below are filled in only when unset.
    VideoItem::Hooks hooks = m_services.item;
    hooks.decodersLeaving = leaving;
    hooks.videos = m_service;
    // An item's hooks can be called when the page is already gone, so they hold a QPointer and
    // answer with false, an empty list or nothing in that case.
    QPointer self{this};
    hooks.recordView = [self](QString id) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        QCoro::Task<bool> counting = self->_recordVideoView(std::move(id));
        co_return co_await std::move(counting);
    };
    hooks.pool = [self] { return self ? self->m_videos : QList<Post>{}; };
    if (!hooks.openRecommendation)
        hooks.openRecommendation = [self](const Post& p) {
            if (!self || self->jumpTo(p.id))
                return;
            // Not listed yet: it comes right after the current video.
            Post post = p;
            post.type = PostType::Video;
            if (!playable(post))
                return;
            // With the reader on row 2 the video goes in at row 3, and m_current stays right
            // because the rows up to it do not move. Without a current video, -1 + 1 puts it at
            // row 0.
            const int at = std::max(0, self->m_current + 1);
            self->m_videos.insert(at, post);
            self->m_pager->insertRows(at, 1);
            self->jumpTo(post.id);
        };
    if (!hooks.openVideosPage) {
        // Copied by value so that the new page can be opened after this one is destroyed.
        const Services services = m_services;
        hooks.openVideosPage = [services](QWidget* from) {
            Services again = services;
            // The page's own reads: the one handed here may belong to a page that is gone.
            again.videos = nullptr;
            Navigator::of(from).push(new VideosPage(again));
        };
    }
    const int count = int(m_videos.size());
    auto next = [self, index, count] {
        if (self && index < count - 1 && index < self->m_videos.size() - 1)
            self->m_pager->setCurrentPage(index + 1, true, 300);
    };
    // An item built for the current page starts active; the others wait for updateActiveItems.
    return new VideoItem(m_videos.at(index), index == m_current, std::move(next), std::move(hooks));
}

} // namespace halvio
