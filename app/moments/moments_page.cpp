/*
 * Keeps the loaded posts in memory and shows them through a lazily built list, with separate views
 * for loading, failure and emptiness. Loads, further pages, pulls, order changes, blocks and hides
 * alter _posts, after which rebuild() turns it into rows and tells the list just what differs.
 * Reads are coroutines, so after a wait members are touched only once the page is known to exist,
 * and full loads also give way to a newer one. Markers, author affinity and a copy of the posts go
 * through the store, and the copy stands in when the network fails.
 */
#include "app/moments/moments_page.h"

#include "app/composer/drafts/expandable_fab.h"
#include "app/core/app_theme.h"
#include "app/core/screen_opener.h"
#include "app/moments/lazy_load_post.h"
#include "app/moments/moments_service.h"
#include "app/moments/moments_store.h"
#include "app/post_card/body/post_skeleton.h"
#include "app/post_card/post_card_context.h"
#include "app/social_graph/social_graph_events.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcMomentsPage, "halvio.moments.page")

namespace {

// Gives an empty id when nobody is signed in. The constructor reads it once for the store, so a
// later change of user does not reach an existing page.
QString readerId(supabase::SupabaseClient& client) {
    const auto user = client.auth().currentUser();
    return user ? user->id : QString();
}

// Collects the single url first, then the list. An empty result is normal for a post without media
// and makes showAtTop skip the prefetch.
QStringList mediaOf(const Post& post) {
    QStringList urls;
    if (post.mediaUrl && !post.mediaUrl->isEmpty())
        urls.append(*post.mediaUrl);
    if (post.mediaUrls)
        urls.append(*post.mediaUrls);
    return urls;
}

void setPixelSize(QWidget* w, int px, bool bold = false) {
    QFont f = w->font();
    f.setPixelSize(px);
    f.setBold(bold);
    w->setFont(f);
}

// The column must already be set on a widget: parentWidget() supplies the label's parent, and the
// returned label lets callers add a style.
QLabel* addCentredLabel(QVBoxLayout* column, const QString& text, int px, bool bold = false) {
    auto* label = new QLabel(text, column->parentWidget());
    label->setAlignment(Qt::AlignCenter);
    setPixelSize(label, px, bold);
    column->addWidget(label);
    return label;
}

QToolButton* smallFab(const QString& objectName, const QString& glyph, const QString& tip) {
    auto* b = new QToolButton;
    b->setObjectName(objectName);
    b->setText(glyph);
    b->setToolTip(tip);
    // The 20-pixel radius in the style sheet is half of this side, which makes the button round;
    // change both together.
    b->setFixedSize(40, 40);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(u"QToolButton{background:palette(highlight);color:palette(highlighted-text);"
                     "border-radius:20px;}"_s);
    QFont f = b->font();
    f.setPixelSize(18);
    b->setFont(f);
    return b;
}

} // namespace

MomentsPage::MomentsPage(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    setObjectName(u"moments_page"_s);
    // Checked in debug builds only, yet both pointers are dereferenced later without a test, so
    // the caller has to supply them.
    Q_ASSERT(m_services.client && m_services.cards);
    if (m_services.moments) {
        m_service = m_services.moments;
    } else {
        // An injected service stays owned by its giver; this one belongs to the page. Either way
        // the reads below go through m_service.
        m_ownService = std::make_unique<MomentsService>(
            *m_services.client, this,
            MomentsService::Hooks{.blockedUsers = m_services.blockedUserIds,
                                  .posts = m_services.postsApi});
        m_service = m_ownService.get();
    }
    m_store = std::make_unique<MomentsStore>(readerId(*m_services.client), m_services.preferences);

    // The order in which views are added fixes their indexes: 0 the list, 1 the skeletons, 2 the
    // error, 3 the empty view. showView() selects by these numbers.
    m_stack = new QStackedLayout(this);
    m_list = new LazyList(LazyList::Mode::Vertical, this);
    m_list->setObjectName(u"moments_list"_s);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setEstimatedExtent(420);
    m_list->setCacheExtent(1000);
    m_stack->addWidget(m_list);

    m_skeletons = new LazyList(LazyList::Mode::Vertical, this);
    m_skeletons->setObjectName(u"moments_skeletons"_s);
    m_skeletons->setFrameShape(QFrame::NoFrame);
    m_skeletons->setDelegate([] { return kSkeletons; },
                             [](int) -> QWidget* { return new PostSkeleton; });
    m_stack->addWidget(m_skeletons);
    m_stack->addWidget(buildErrorView());
    m_stack->addWidget(buildEmptyView());

    // The list asks m_items for its row count and contents whenever it needs them, so m_items has
    // to agree with the row changes that rebuild() reports.
    m_list->setDelegate([this] { return int(m_items.size()); },
                        [this](int index) { return buildRow(index); });
    connect(m_list, &LazyList::scrolled, this, &MomentsPage::_onScroll);
    // A pull counts only when the list is at its very top; elsewhere the gesture is ordinary
    // scrolling.
    new PullToRefresh(
        m_list, [this] { return m_list->scrollOffset() <= 0; },
        [this] { spawn(_onPullRefresh(), u"moments pull"_s); });
    auto* reload = new QShortcut(QKeySequence::Refresh, this);
    // Limits the refresh key to times when the focus is on the page or inside it, so other screens
    // can use the same key.
    reload->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reload, &QShortcut::activated, this,
            [this] { spawn(_onPullRefresh(), u"moments F5"_s); });

    // The floating menu: back to the top (while scrolled), the quick posts and the composer.
    auto* top = smallFab(u"moments_scroll_top"_s, u"↑"_s, u"إلى الأعلى"_s);
    top->setVisible(false);
    connect(top, &QToolButton::clicked, this, [this] { scrollToTop(400); });
    auto* pen = smallFab(u"composer_pen_moments"_s, u"✎"_s, u"منشور جديد"_s);
    connect(pen, &QToolButton::clicked, this, [this] { openComposer(true); });
    QList<QWidget*> children{pen};
    // The final order is top, quick buttons, pen: the quick ones go before the pen and the top
    // button before them all.
    if (m_services.quickButtons)
        children = m_services.quickButtons(this) + children;
    children.prepend(top);
    m_fab = new ExpandableFab(children, 250, this);
    m_fab->setObjectName(u"moments_fab"_s);
    m_fab->raise();
    m_scrollTop = top;

    // The same post may also arrive through a composer callback. _insertPostLocally drops
    // whichever comes second.
    if (m_services.lastCreatedPost)
        m_services.lastCreatedPost->listen(this, [this](const std::optional<Post>& post) {
            if (post)
                _insertPostLocally(*post);
        });
    if (m_services.blockedCommunities)
        m_services.blockedCommunities->listen(this, [this] { _onBlockedCommunitiesChanged(); });
    // A block can be reported here and by the graph events below. The filter only removes posts,
    // so running it twice for one user does no harm.
    if (m_services.blockedUsers)
        m_services.blockedUsers->listen(
            this, [this](const QSet<QString>& blocked) { _onBlockedUsersChanged(blocked); });
    if (SocialGraphEvents* graph = m_services.socialGraph) {
        // A block can be applied to the posts in memory, but an unblock needs a reload because the
        // removed posts are gone from _posts. Before the first show there is nothing to reload, as
        // the first load is still to come.
        connect(graph, &SocialGraphEvents::blockChanged, this,
                [this](const QString& userId, bool blocked) {
                    if (blocked)
                        _onBlockedUsersChanged({userId});
                    else if (m_started)
                        spawn(_loadMoments(), u"moments after an unblock"_s);
                });
        connect(graph, &SocialGraphEvents::muteChanged, this,
                [this](const QString&, const QString& kind, bool) {
                    if (m_started && SocialGraphEvents::hides(kind, u"posts"_s))
                        spawn(_loadMoments(), u"moments after a mute"_s);
                });
    }
    // _isLoading starts out true, so the skeletons are in front from the beginning, before any
    // load has been started.
    showView();
}

// Defined here because the unique_ptr members hold types that the header only declares; deleting
// them needs the full definitions included above.
MomentsPage::~MomentsPage() = default;

void MomentsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeFab();
    // A page is shown again on each return to it, but reading the store and the first load happen
    // once.
    if (m_started)
        return;
    m_started = true;
    // These have to be read before the load starts: ranking uses the affinity, and placing the
    // suggestion cards uses the interval and the earlier markers.
    _authorAffinity = m_store->readAffinity();
    _suggestionInterval = m_store->suggestionInterval();
    _suggestionAfterIds = m_store->readMarkers();
    spawn(_loadMoments(), u"moments first load"_s);
    if (m_services.loadBlockedCommunities)
        spawn(m_services.loadBlockedCommunities(), u"moments blocked communities"_s);
}

void MomentsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFab();
}

// Repeated on show, on resize and after each view change, because the menu floats outside the
// layout. With a page 400 wide and a menu 56 wide, x is 400 - 56 - 16 = 328 right to left, and 16
// otherwise.
void MomentsPage::placeFab() {
    if (!m_fab)
        return;
    const QSize hint = m_fab->sizeHint();
    m_fab->resize(hint);
    // The start side of the bottom edge: the right in a right-to-left layout.
    const int x = isRightToLeft() ? width() - hint.width() - 16 : 16;
    m_fab->move(x, height() - hint.height() - 16);
    m_fab->raise();
}

// ---- loading ----------------------------------------------------------------------------------

QCoro::Task<QList<Post>> MomentsPage::spacePosts(int limit, int offset) {
    // Space posts are an extra: a missing source or a failed read gives an empty list, so that the
    // moments themselves are still shown.
    if (!m_services.followedSpacesPosts)
        co_return QList<Post>{};
    try {
        QCoro::Task<QList<Post>> reading = m_services.followedSpacesPosts(limit, offset);
        co_return co_await std::move(reading);
    } catch (const std::exception& e) {
        qCDebug(lcMomentsPage) << "followed spaces' posts not read:" << e.what();
    }
    co_return QList<Post>{};
}

QCoro::Task<> MomentsPage::_loadMoments() {
    QPointer self{this};
    // Taking a ticket makes earlier loads stale. A stale load leaves posts, flags and signal to
    // the newer one, whether it succeeded or failed.
    const Generation::Ticket ticket = m_loads.next();
    _isLoading = true;
    _hasError = false;
    showView();

    const bool offline = m_services.offline && m_services.offline->value();
    // Offline with a stored copy, no network read is tried and _hasMore is cleared so that
    // scrolling asks for no pages. Without a copy the normal read runs and its failure leads to
    // the error view. Nothing is awaited on this path, so the ticket needs no check.
    if (offline) {
        const std::optional<QList<Post>> cached = m_store->readPosts();
        if (cached && !cached->isEmpty()) {
            _posts = *cached;
            _isLoading = false;
            _hasMore = false;
            showSnackBar(this, u"أنت في وضع عدم الاتصال — عرض المحتوى المخزّن مؤقتاً"_s);
            rebuild();
            // The stored copy may hold posts of communities blocked since it was written, so the
            // filter runs over it as well.
            _onBlockedCommunitiesChanged();
            Q_EMIT loadFinished();
            co_return;
        }
    }
    try {
        // QCoro tasks start running when called, not when awaited. Creating both before the first
        // co_await is what lets the two reads overlap.
        QCoro::Task<QList<Post>> reading = m_service->fetchImagePosts(kPageSize);
        // The followed spaces' posts are read beside the moments, not after them.
        QCoro::Task<QList<Post>> spacesReading = spacePosts(kPageSize, 0);
        QList<Post> moments = co_await std::move(reading);
        // The page may be deleted during any wait. From here on no member may be used before this
        // check, and the same holds after each co_await below.
        if (!self)
            co_return;
        QList<Post> spaces = co_await std::move(spacesReading);
        if (!self)
            co_return;
        // A full page from either source suggests that more exists: 10 moments and 3 space posts
        // give true, 9 and 4 give false. When a source ends on exactly 10, one further read finds
        // that out.
        const bool more = moments.size() == kPageSize || spaces.size() == kPageSize;
        // The next page continues the moments' own order: a space post, ranked or older, never
        // moves the cursor past moments not yet read.
        const std::optional<QDateTime> cursor =
            moments.isEmpty() ? std::nullopt : std::optional(moments.last().createdAt);
        QList<Post> candidates = moments + spaces;
        QList<Post> ranked = co_await _applyPersonalizedRanking(std::move(candidates));
        if (!self || !ticket.isCurrent())
            co_return;
        // State is replaced only after the last wait, in one uninterrupted stretch, so nobody sees
        // new posts together with an old cursor or flag.
        _posts = std::move(ranked);
        _isLoading = false;
        _hasMore = more;
        _cursor = cursor;
        // Has to follow the assignment of _posts and precede rebuild(), which places the cards by
        // these markers.
        _computeAndPersistMarkersIfNeeded();
        _cacheMoments();
    } catch (const std::exception& e) {
        if (!self || !ticket.isCurrent())
            co_return;
        qCDebug(lcMomentsPage) << "خطأ في تحميل اللحظات: " << e.what();
        // A failed read falls back to the stored copy and counts as no error. The error view
        // appears only when there is no copy or an empty one.
        const std::optional<QList<Post>> cached = m_store->readPosts();
        if (cached && !cached->isEmpty()) {
            _posts = *cached;
            _isLoading = false;
            _hasError = false;
            _hasMore = false;
            showSnackBar(this, u"عرض المحتوى المخزّن مؤقتاً بسبب خطأ في الشبكة"_s);
        } else {
            _hasError = true;
            _isLoading = false;
        }
    }
    rebuild();
    _onBlockedCommunitiesChanged();
    // Emitted last, so a listener sees the filtered rows. A load that was superseded, or whose
    // page is gone, emits nothing.
    Q_EMIT loadFinished();
}

// Newest first needs no further read; the other mode first fetches the followed users. Without
// that source, or when the read throws, the result is newest first, so callers get a usable order
// instead of an exception.
QCoro::Task<QList<Post>> MomentsPage::_applyPersonalizedRanking(QList<Post> posts) {
    QPointer self{this};
    if (posts.isEmpty())
        co_return posts;
    if (_sortMode == MomentsRanking::Mode::Recent)
        co_return MomentsRanking::newestFirst(std::move(posts));
    if (!m_services.followedUsers) {
        qCDebug(lcMomentsPage) << "خطأ في ترتيب التوصية: "
                               << "no followed users";
        co_return MomentsRanking::newestFirst(std::move(posts));
    }
    try {
        QCoro::Task<QSet<QString>> reading = m_services.followedUsers();
        // posts is moved from only after this wait, so a failed read still leaves the whole list
        // for the fallback at the end.
        const QSet<QString> followed = co_await std::move(reading);
        // _sortMode and _authorAffinity are members and are read below. With the page gone the
        // posts go back unranked, and the callers make their own check.
        if (!self)
            co_return posts;
        QRandomGenerator rng(QRandomGenerator::global()->generate());
        const std::function<double()> draw = [&rng] { return rng.generateDouble(); };
        co_return MomentsRanking::rank(std::move(posts), _sortMode, QDateTime::currentDateTimeUtc(),
                                       followed, _authorAffinity, draw);
    } catch (const std::exception& e) {
        qCDebug(lcMomentsPage) << "خطأ في ترتيب التوصية: " << e.what();
    }
    co_return MomentsRanking::newestFirst(std::move(posts));
}

// _onScroll calls this for each scroll step near the end, so most calls find a read already
// running and share it. While a full load runs nothing is fetched, as that load will replace the
// list and the cursor.
QCoro::Task<> MomentsPage::_fetchMore() {
    if (!_hasMore || _isLoading)
        co_return;
    QCoro::Task<> running = m_more.run([this] { return fetchMoreNow(); });
    co_await std::move(running);
}

QCoro::Task<> MomentsPage::fetchMoreNow() {
    QPointer self{this};
    const qsizetype n = _posts.size();
    try {
        const std::optional<QDateTime> cursor = _cursor;
        QCoro::Task<QList<Post>> reading = m_service->fetchImagePosts(kPageSize, cursor);
        // Space posts have no cursor and are paged by offset, set to half the listed posts: with
        // 20 listed, reading starts at 10. Posts that are already in the list are dropped by id
        // below.
        QCoro::Task<QList<Post>> spacesReading = spacePosts(kPageSize, int(n / 2));
        QList<Post> moments = co_await std::move(reading);
        if (!self)
            co_return;
        QList<Post> spaces = co_await std::move(spacesReading);
        if (!self)
            co_return;
        // Collected after both waits, because posts may have been inserted or removed while the
        // reads ran.
        QSet<QString> listed;
        for (const Post& p : std::as_const(_posts))
            listed.insert(p.id);
        // New posts are appended in the order read, without ranking, so the rows already on screen
        // keep their places.
        for (const Post& p : moments + spaces)
            if (!listed.contains(p.id))
                _posts.append(p);
        _hasMore = moments.size() == kPageSize || spaces.size() == kPageSize;
        // The moments' own cursor: a space post's time never moves it past unread moments.
        if (!moments.isEmpty())
            _cursor = moments.last().createdAt;
        _computeAndPersistMarkersIfNeeded();
        _cacheMoments();
        rebuild();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // A failed read leaves _hasMore and _cursor as they were, so the next scroll near the end
        // tries the same page again.
        qCDebug(lcMomentsPage) << "خطأ في جلب المزيد من اللحظات: " << e.what();
    }
}

// Serves waiting posts before asking the network. If a refresh finds three new posts, that pull
// shows one, the next two pulls show the others without a read, and the fourth reads again.
QCoro::Task<> MomentsPage::_onPullRefresh() {
    if (!_pendingNewPosts.isEmpty()) {
        const Post next = _pendingNewPosts.takeFirst();
        showAtTop(next, 4000);
        co_return;
    }
    co_await _deltaRefresh();
}

QCoro::Task<> MomentsPage::_deltaRefresh() {
    QCoro::Task<> running = m_delta.run([this] { return deltaRefreshNow(); });
    co_await std::move(running);
}

QCoro::Task<> MomentsPage::deltaRefreshNow() {
    QPointer self{this};
    try {
        QCoro::Task<QList<Post>> reading = m_service->fetchImagePosts(kDeltaSize);
        QList<Post> newest = co_await std::move(reading);
        if (!self)
            co_return;
        // Built after the wait, so a post added locally in the meantime counts as known and is not
        // offered a second time.
        QSet<QString> known;
        for (const Post& p : std::as_const(_posts))
            known.insert(p.id);
        newest.removeIf([&known](const Post& p) { return known.contains(p.id); });
        if (newest.isEmpty()) {
            showSnackBar(this, u"لا توجد منشورات جديدة"_s);
        } else {
            // One fixed time for the whole sort: scores taken at different moments could make the
            // comparison contradict itself. Equal scores keep the order in which the service gave
            // them.
            const QDateTime now = QDateTime::currentDateTimeUtc();
            std::stable_sort(newest.begin(), newest.end(), [&now](const Post& a, const Post& b) {
                return MomentsRanking::deltaPostScore(a, now) >
                       MomentsRanking::deltaPostScore(b, now);
            });
            for (const Post& p : std::as_const(newest)) {
                // _deltaRefresh can also be called directly, while posts from an earlier refresh
                // still wait; those must not be queued twice.
                const bool queued = std::any_of(_pendingNewPosts.cbegin(), _pendingNewPosts.cend(),
                                                [&p](const Post& q) { return q.id == p.id; });
                if (!queued)
                    _pendingNewPosts.append(p);
            }
            // The post shown is the first in the queue, which may be one left from an earlier
            // refresh rather than the best of this one.
            if (!_pendingNewPosts.isEmpty()) {
                const Post next = _pendingNewPosts.takeFirst();
                showAtTop(next, 4000);
            }
        }
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // The list and the queue stay usable after a failure; it is logged, and the reader can
        // pull again.
        qCDebug(lcMomentsPage) << "خطأ في delta refresh: " << e.what();
    }
}

QCoro::Task<> MomentsPage::setSortMode(MomentsRanking::Mode mode) {
    if (mode == _sortMode)
        co_return;
    QPointer self{this};
    // Set before the wait, so a second request for the same mode returns at once and a load
    // running meanwhile already ranks by the new mode.
    _sortMode = mode;
    // The chips exist only while the list holds a toggle row. When there is none, the next row
    // built takes its state from _sortMode.
    if (m_recentChip) {
        m_recentChip->setChecked(mode == MomentsRanking::Mode::Recent);
        m_forYouChip->setChecked(mode == MomentsRanking::Mode::ForYou);
    }
    // A copy is ranked, so the page goes on showing and changing _posts during the wait.
    QList<Post> current = _posts;
    QList<Post> ranked = co_await _applyPersonalizedRanking(std::move(current));
    if (!self)
        co_return;
    // Only the posts still listed, in the new order.
    QSet<QString> listed;
    for (const Post& p : std::as_const(_posts))
        listed.insert(p.id);
    ranked.removeIf([&listed](const Post& p) { return !listed.contains(p.id); });
    _posts = std::move(ranked);
    rebuild();
}

// ---- local changes ----------------------------------------------------------------------------

qsizetype MomentsPage::indexOfPost(const QString& id) const {
    for (qsizetype i = 0; i < _posts.size(); ++i)
        if (_posts.at(i).id == id)
            return i;
    return -1;
}

// Callers pass a post that is meant to appear as new. The row is inserted before scrolling starts
// so that the movement ends on it, and the media prefetch is started without waiting for it.
void MomentsPage::showAtTop(const Post& post, int snackMs) {
    _posts.prepend(post);
    rebuild();
    scrollToTop(320);
    if (m_services.prefetchMedia) {
        const QStringList urls = mediaOf(post);
        if (!urls.isEmpty())
            spawn(m_services.prefetchMedia(urls), u"moments media prefetch"_s);
    }
    // Rewrites the stored copy with the new post in front, so that it is there if the next load
    // has to fall back.
    _cacheMoments();
    if (m_services.playRefreshSound)
        m_services.playRefreshSound();
    showSnackBar(this, u"تم إضافة منشور جديد"_s, {.durationMs = snackMs});
}

void MomentsPage::_insertPostLocally(const Post& post) {
    if (indexOfPost(post.id) >= 0) {
        qCDebug(lcMomentsPage) << "MomentsPage: منع إضافة منشور مكرر: " << post.id;
        return;
    }
    // A refresh may already have queued this post; left there, a later pull would show it a second
    // time.
    _pendingNewPosts.removeIf([&post](const Post& p) { return p.id == post.id; });
    showAtTop(post, 2000);
    qCDebug(lcMomentsPage) << "MomentsPage: تم إضافة منشور جديد محلياً: " << post.id;
}

void MomentsPage::_removePostLocally(const QString& postId) {
    const qsizetype at = indexOfPost(postId);
    if (at < 0)
        return;
    _posts.removeAt(at);
    rebuild();
    // Without this the removed post would return whenever a load falls back on the stored copy.
    _cacheMoments();
}

void MomentsPage::_onPostUpdated(const Post& post) {
    const qsizetype at = indexOfPost(post.id);
    if (at < 0)
        return;
    // The gain comes from comparing the listed copy with the updated one, so it has to be computed
    // before the replacement below. It adds to the author's earlier total and takes effect at the
    // next ranking; the current order stays.
    const double gain = MomentsRanking::affinityGain(_posts.at(at), post);
    if (gain > 0 && !post.userId.isEmpty()) {
        _authorAffinity[post.userId] += gain;
        if (!m_store->writeAffinity(_authorAffinity))
            qCDebug(lcMomentsPage) << "خطأ في حفظ كاش التفضيلات المحلية: write refused";
    }
    // The card keeps its own copy: the list's is replaced without rebuilding it.
    _posts[at] = post;
}

// Works on the posts in memory and leaves the stored copy alone, which is one reason why
// _loadMoments calls it after each load. Unblocking brings nothing back here.
void MomentsPage::_onBlockedCommunitiesChanged() {
    if (!m_services.blockedCommunities)
        return;
    const QSet<QString> blocked = m_services.blockedCommunities->value();
    if (blocked.isEmpty())
        return;
    const qsizetype removed = _posts.removeIf([&blocked](const Post& p) {
        // A post goes only if it is marked as a community post and names a blocked community. An
        // id without the mark does not remove it.
        return p.isCommunityPost && p.communityId && !p.communityId->isEmpty() &&
               blocked.contains(*p.communityId);
    });
    if (removed > 0)
        rebuild();
}

// Takes either the full set of blocked users or just the newly blocked one, and only ever removes.
// A re-share goes too when the author of its original is blocked, even if the sharer is not.
void MomentsPage::_onBlockedUsersChanged(const QSet<QString>& blocked) {
    if (blocked.isEmpty())
        return;
    const qsizetype removed = _posts.removeIf([&blocked](const Post& p) {
        return (!p.userId.isEmpty() && blocked.contains(p.userId)) ||
               (p.originalPost && blocked.contains(p.originalPost->userId));
    });
    if (removed > 0)
        rebuild();
}

// Closing one suggestion card removes them all. They can come back when the next load or page
// computes markers again, starting from the emptied set.
void MomentsPage::clearSuggestionMarkers() {
    _suggestionAfterIds.clear();
    if (!m_store->writeMarkers({}))
        qCDebug(lcMomentsPage) << "خطأ في حفظ علامات الإدراج: write refused";
    rebuild();
}

void MomentsPage::_computeAndPersistMarkersIfNeeded() {
    // With no posts the earlier markers are kept, both in memory and in the store, for the next
    // list that has posts.
    if (_posts.isEmpty())
        return;
    _suggestionAfterIds =
        MomentsRanking::suggestionMarkers(_posts, _suggestionAfterIds, _suggestionInterval);
    if (!m_store->writeMarkers(_suggestionAfterIds))
        qCDebug(lcMomentsPage) << "خطأ في حفظ علامات الإدراج: write refused";
}

void MomentsPage::_cacheMoments() {
    if (!m_store->writePosts(_posts))
        qCDebug(lcMomentsPage) << "خطأ في تخزين كاش اللحظات: write refused";
}

// ---- the screen -------------------------------------------------------------------------------

void MomentsPage::_onScroll(int offset) {
    // The furthest possible offset. With 5000 pixels of content and a viewport of 800 it is 4200,
    // so further posts are requested from offset 3900 on. If the content fits the viewport,
    // scrolling requests nothing.
    const int extent = m_list->contentExtent() - m_list->viewport()->height();
    if (extent > 0 && offset >= extent - kLoadMoreDistance)
        spawn(_fetchMore(), u"moments more"_s);
    // The button changes only when the offset crosses 150. The request for further posts has to
    // stay above this early return, or it would be skipped during most scrolling.
    const bool show = offset > kScrollTopAfter;
    if (show == _showScrollTop)
        return;
    _showScrollTop = show;
    if (m_scrollTop)
        m_scrollTop->setVisible(show);
}

void MomentsPage::scrollToTop(int ms) {
    const int from = m_list->scrollOffset();
    if (from <= 0)
        return;
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(ms);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(from);
    animation->setEndValue(0);
    // The animation and the list are both children of the page, so the list may be destroyed while
    // the animation still exists.
    QPointer<LazyList> list = m_list;
    connect(animation, &QVariantAnimation::valueChanged, this, [list](const QVariant& v) {
        if (list)
            list->setScrollOffset(v.toInt());
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Compares entries by kind and post id, not by content, so a post that keeps its place keeps its
// widget and an edited post causes no change. Inserting N into header, toggle, A, B, loader gives
// head 2 and tail 3: nothing is removed and one row is inserted at 2.
void MomentsPage::rebuild() {
    QList<MomentsFeedItem> next = MomentsFeedItem::flatten(_posts, _suggestionAfterIds, _hasMore,
                                                           bool(m_services.storiesBar));
    // Only the entries between the common start and end are rebuilt.
    const qsizetype oldSize = m_items.size();
    const qsizetype newSize = next.size();
    qsizetype head = 0;
    while (head < oldSize && head < newSize && m_items.at(head) == next.at(head))
        ++head;
    qsizetype tail = 0;
    // Stopping the tail where the head ended keeps an entry from being counted on both sides,
    // which could make the counts below negative.
    while (tail < oldSize - head && tail < newSize - head &&
           m_items.at(oldSize - 1 - tail) == next.at(newSize - 1 - tail))
        ++tail;
    const int removed = int(oldSize - head - tail);
    const int inserted = int(newSize - head - tail);
    if (removed > 0) {
        // m_items is changed before each call, because the list may ask for its count and rows
        // during that call. Between removal and insertion it holds just the common head and tail.
        m_items.remove(head, removed);
        m_list->removeRows(int(head), removed);
    }
    if (inserted > 0) {
        m_items = std::move(next);
        m_list->insertRows(int(head), inserted);
    } else {
        // With nothing inserted, m_items already equals next after the removal; this only takes
        // over the new list.
        m_items = std::move(next);
    }
    showView();
}

// Loading wins over an error and an error over emptiness, so a reload hides the current posts
// behind the skeletons. The floating menu shows only together with the list.
void MomentsPage::showView() {
    if (_isLoading)
        m_stack->setCurrentIndex(1);
    else if (_hasError)
        m_stack->setCurrentIndex(2);
    else if (_posts.isEmpty())
        m_stack->setCurrentIndex(3);
    else
        m_stack->setCurrentIndex(0);
    if (m_fab)
        m_fab->setVisible(!_isLoading && !_hasError && !_posts.isEmpty());
    placeFab();
}

// Without the callback, the created post reaches the page only if a last-created-post notifier was
// supplied.
void MomentsPage::openComposer(bool withCallback) {
    if (!m_services.openComposer) {
        ScreenOpener::showNotAvailable(this, u"منشور جديد"_s);
        return;
    }
    PostCallback onCreated;
    if (withCallback) {
        QPointer self{this};
        // The composer may still hold this callback after the page is gone, so it keeps a guarded
        // pointer instead of this.
        onCreated = [self](const Post& post) {
            if (self)
                self->_insertPostLocally(post);
        };
    }
    m_services.openComposer(this, std::move(onCreated));
}

QWidget* MomentsPage::buildToggle() {
    auto* row = new QWidget;
    row->setObjectName(u"moments_sort_toggle"_s);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(12, 8, 12, 8);
    l->setSpacing(12);
    l->addStretch();
    // The initial checked state comes from _sortMode, because the list may build this row anew
    // long after the mode was chosen.
    const auto chip = [row](const QString& name, const QString& text, bool on) {
        auto* b = new QPushButton(text, row);
        b->setObjectName(name);
        b->setCheckable(true);
        b->setChecked(on);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(u"QPushButton{background:transparent;color:palette(text);"
                         "border:1px solid palette(mid);border-radius:14px;"
                         "padding:4px 14px;}QPushButton:checked{background:palette(highlight);"
                         "color:palette(highlighted-text);border-color:palette(highlight);}"_s);
        return b;
    };
    m_recentChip =
        chip(u"moments_sort_recent"_s, u"الأحدث"_s, _sortMode == MomentsRanking::Mode::Recent);
    m_forYouChip =
        chip(u"moments_sort_for_you"_s, u"من أجلك"_s, _sortMode == MomentsRanking::Mode::ForYou);
    l->addWidget(m_recentChip);
    l->addWidget(m_forYouChip);
    l->addStretch();
    // Clicking a checkable button that is already on switches it off. Since setSortMode returns
    // early for the current mode, the chip has to be switched on again here.
    connect(m_recentChip, &QPushButton::clicked, this, [this] {
        m_recentChip->setChecked(true);
        spawn(setSortMode(MomentsRanking::Mode::Recent), u"moments order"_s);
    });
    connect(m_forYouChip, &QPushButton::clicked, this, [this] {
        m_forYouChip->setChecked(true);
        spawn(setSortMode(MomentsRanking::Mode::ForYou), u"moments order"_s);
    });
    QPointer<QPushButton> recent = m_recentChip;
    // Clears the members so that setSortMode does not touch deleted buttons. If the list has
    // already built another toggle row, the members point to its chips and must stay, hence the
    // comparison with this row's own chip.
    connect(row, &QObject::destroyed, this, [this, recent] {
        if (m_recentChip == recent) {
            m_recentChip = nullptr;
            m_forYouChip = nullptr;
        }
    });
    return row;
}

QWidget* MomentsPage::buildRow(int index) {
    const MomentsFeedItem item = m_items.at(index);
    switch (item.kind) {
    case MomentsFeedItem::Kind::Header: {
        // Each entry in m_items needs a row, so a missing bar becomes a widget of no height and
        // the row indexes stay in step.
        if (!m_services.createBar) {
            auto* empty = new QWidget;
            empty->setFixedHeight(0);
            return empty;
        }
        QPointer self{this};
        return m_services.createBar(this, [self](const Post& post) {
            if (self)
                self->_insertPostLocally(post);
        });
    }
    // Called without a test because flatten() adds this entry only when rebuild() finds storiesBar
    // set.
    case MomentsFeedItem::Kind::Stories:
        return m_services.storiesBar();
    case MomentsFeedItem::Kind::SortToggle:
        return buildToggle();
    case MomentsFeedItem::Kind::Suggestions: {
        if (!m_services.suggestionsCard) {
            auto* empty = new QWidget;
            empty->setFixedHeight(0);
            return empty;
        }
        QPointer self{this};
        QWidget* card = m_services.suggestionsCard([self] {
            // Later: the card is still inside its close handler.
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->clearSuggestionMarkers();
            });
        });
        card->setObjectName(u"moments_suggestions_"_s + item.postId);
        return card;
    }
    case MomentsFeedItem::Kind::Loader: {
        auto* row = new QWidget;
        row->setObjectName(u"moments_loader"_s);
        auto* l = new QVBoxLayout(row);
        l->setContentsMargins(0, 0, 0, 8);
        l->addWidget(new PostSkeleton(row));
        return row;
    }
    case MomentsFeedItem::Kind::Post:
        break;
    }
    // _posts is changed before rebuild() brings m_items into line, so an entry can for a moment
    // name a post that is no longer listed.
    const qsizetype at = indexOfPost(item.postId);
    if (at < 0) {
        auto* empty = new QWidget;
        empty->setFixedHeight(0);
        return empty;
    }
    PostCardOptions options;
    options.onChanged = [this] { spawn(_loadMoments(), u"moments card reload"_s); };
    options.onPostUpdated = [this](const Post& post) { _onPostUpdated(post); };
    // The row disappears at once and saving the choice follows on its own. If saving fails, that
    // is logged and the post stays out of the current list.
    options.onHide = [this](const QString& id) {
        _removePostLocally(id);
        if (m_services.hidePostPermanently) {
            QPointer self{this};
            // The captures live in the lambda object, not in the coroutine, and that object is
            // gone once onHide returns. hide and id are therefore used only before the first wait;
            // code after the co_await must not read them.
            auto hiding = [hide = m_services.hidePostPermanently, id]() -> QCoro::Task<> {
                try {
                    QCoro::Task<> task = hide(id);
                    co_await std::move(task);
                } catch (const std::exception& e) {
                    qCDebug(lcMomentsPage) << "Failed to persist hidden post: " << e.what();
                }
            };
            spawn(hiding(), u"moments hide"_s);
        }
    };
    options.onUserBlocked = [this](const QString& userId) { _onBlockedUsersChanged({userId}); };
    // The item keeps its own copy of the post. When the list builds the row again later, it starts
    // from _posts, which _onPostUpdated keeps current.
    return new LazyLoadPost(_posts.at(at), options, *m_services.cards);
}

QWidget* MomentsPage::buildEmptyView() {
    auto* view = new QWidget(this);
    view->setObjectName(u"moments_empty"_s);
    auto* column = new QVBoxLayout(view);
    column->addStretch();
    addCentredLabel(column, u"📷"_s, 64);
    addCentredLabel(column, u"لا توجد لحظات بعد"_s, 20, true);
    addCentredLabel(column, u"كن أول من يشارك لحظة جميلة!"_s, 16)
        ->setStyleSheet(u"color:palette(placeholder-text);"_s);
    column->addSpacing(16);
    auto* share = new QPushButton(u"📷  شارك لحظة"_s, view);
    share->setObjectName(u"moments_share"_s);
    share->setCursor(Qt::PointingHandCursor);
    share->setStyleSheet(u"QPushButton{background:%1;color:palette(highlighted-text);"
                         "border-radius:18px;padding:8px 22px;font-weight:bold;}"_s.arg(
                             AppTheme::css(view, u"badgeRed"_s)));
    // The created post reaches the list through the last-created-post notifier.
    connect(share, &QPushButton::clicked, this, [this] { openComposer(false); });
    column->addWidget(share, 0, Qt::AlignCenter);
    column->addStretch();
    return view;
}

QWidget* MomentsPage::buildErrorView() {
    auto* view = new QWidget(this);
    view->setObjectName(u"moments_error"_s);
    auto* column = new QVBoxLayout(view);
    column->addStretch();
    const QString muted = u"color:%1;"_s.arg(AppTheme::css(view, u"mutedText"_s));
    addCentredLabel(column, u"⚠"_s, 56)->setStyleSheet(muted);
    addCentredLabel(column, u"حدث خطأ في تحميل اللحظات"_s, 18)->setStyleSheet(muted);
    column->addSpacing(12);
    auto* retry = new QPushButton(u"إعادة المحاولة"_s, view);
    retry->setObjectName(u"moments_retry"_s);
    // _loadMoments clears the error flag and shows the skeletons straight away, so this view
    // leaves the screen as soon as the retry begins.
    connect(retry, &QPushButton::clicked, this,
            [this] { spawn(_loadMoments(), u"moments retry"_s); });
    column->addWidget(retry, 0, Qt::AlignCenter);
    column->addStretch();
    return view;
}

} // namespace halvio
