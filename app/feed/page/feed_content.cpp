/*
 * Runs the home feed page by turning the controller's slots into list rows and sending reloads
 * through one guarded coroutine. A change in the slots reaches onSlotsChanged, where
 * FeedListItem::compose makes the new row list and applyItems tells the lazy list only what
 * differs; the list then asks buildRow for widgets. Live posts, blocks and hidden posts edit the
 * controller, while refreshes, unblocks, mutes and a returning connection go to _loadInitial. The
 * hidden ids and dismissed groups live in the page and filter every compose. Coroutines here can
 * outlast the page, so they check a QPointer before touching it after a wait.
 */
#include "app/feed/page/feed_content.h"

#include "app/feed/feed_cache.h"
#include "app/feed/feed_controller.h"
#include "app/feed/feed_service.h"
#include "app/feed/page/feed_live_posts.h"
#include "app/feed/page/recent_posters_card.h"
#include "app/post_card/body/post_skeleton.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/post_card/post_card_loader.h"
#include "app/posts/post_views_api.h"
#include "app/posts/posts_parts.h"
#include "app/social_graph/social_graph_events.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLoggingCategory>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcFeedContent, "halvio.feed.page")

namespace {

constexpr int kFadeMs = 220;
constexpr int kHeaderAnimationMs = 120;

// Empty when nobody is signed in. The constructor reads it once, to make the controller's
// FeedCache.
QString feedReaderId(supabase::SupabaseClient& client) {
    const auto user = client.auth().currentUser();
    return user ? user->id : QString();
}

// A row that shows nothing (a part of the feed this build does not have).
QWidget* emptyFeedRow() {
    auto* w = new QWidget;
    // The row still exists at zero height, so list indexes keep matching m_items when a service is
    // unset.
    w->setFixedHeight(0);
    return w;
}

} // namespace

FeedContent::FeedContent(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    setObjectName(u"feed_content"_s);
    Q_ASSERT(m_services.client && m_services.cards);
    // Its reads end with the page, whoever holds the service.
    m_service = m_services.feed ? m_services.feed->ownedBy(this)
                                : std::make_unique<FeedService>(*m_services.client, this);
    // m_service is declared before _feed, so the controller is destroyed first and never outlives
    // the service it was given.
    _feed =
        std::make_unique<FeedController>(*m_service, FeedCache(feedReaderId(*m_services.client)));

    // The order of the addWidget calls matters: showView picks pages by number, 0 for the list, 1
    // for the skeletons and 2 for the error.
    m_stack = new QStackedLayout(this);
    m_list = new LazyList(LazyList::Mode::Vertical, this);
    m_list->setObjectName(u"feed_list"_s);
    m_list->setEstimatedExtent(420);
    m_list->setFrameShape(QFrame::NoFrame);
    m_stack->addWidget(m_list);

    // An empty slot list: six placeholders, no header, no pull.
    m_skeletons = new LazyList(LazyList::Mode::Vertical, this);
    m_skeletons->setObjectName(u"feed_empty_skeletons"_s);
    m_skeletons->setFrameShape(QFrame::NoFrame);
    m_skeletons->setDelegate([] { return kEmptySkeletons; },
                             [](int) -> QWidget* { return new PostSkeleton; });
    m_stack->addWidget(m_skeletons);

    auto* errorView = new QWidget(this);
    auto* errorColumn = new QVBoxLayout(errorView);
    errorColumn->addStretch();
    m_errorLabel = new QLabel(errorView);
    m_errorLabel->setObjectName(u"feed_error"_s);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    errorColumn->addWidget(m_errorLabel);
    errorColumn->addSpacing(16);
    auto* retry = new QPushButton(u"إعادة المحاولة"_s, errorView);
    retry->setObjectName(u"feed_retry"_s);
    connect(retry, &QPushButton::clicked, this, [this] { spawn(_loadInitial(), u"feed retry"_s); });
    errorColumn->addWidget(retry, 0, Qt::AlignCenter);
    errorColumn->addStretch();
    m_stack->addWidget(errorView);

    // Both callbacks read m_items at the moment of the call, so applyItems must store the new
    // items before it tells the list about them.
    m_list->setDelegate([this] { return int(m_items.size()); },
                        [this](int index) { return buildRow(index); });
    connect(m_list, &LazyList::scrolled, this, &FeedContent::_onScroll);
    new PullToRefresh(
        m_list, [this] { return m_list->scrollOffset() <= 0; },
        [this] { spawn(_onRefresh(), u"feed pull"_s); });
    auto* reload = new QShortcut(QKeySequence::Refresh, this);
    // F5 works only while the focus is inside this page, so another page in the same window does
    // not reload the feed.
    reload->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reload, &QShortcut::activated, this, [this] { spawn(_onRefresh(), u"feed F5"_s); });

    _feed->slots.listen(this, [this] { onSlotsChanged(); });
    // A page's cards read their mentions, files and feelings together, before they are built.
    _feed->onPostsRead = [this](const QList<Post>& posts) {
        if (!m_services.cards->loader)
            return;
        QStringList ids;
        for (const Post& post : posts)
            ids.append(post.id);
        m_services.cards->loader->preload(ids);
    };
    // Live rows go into the controller like loaded ones and reach the list through the slots. Only
    // inserts are screened by acceptsLive; updates and removals pass straight on.
    m_live = new FeedLivePosts(
        *m_services.client, *m_service,
        FeedLivePosts::Hooks{
            .isListed = [this](const QString& id) { return listedPost(id).has_value(); },
            .listed = [this](const QString& id) { return listedPost(id); },
            .insert =
                [this](const Post& post) {
                    if (acceptsLive(post))
                        _feed->upsertPost(post);
                },
            .update = [this](const Post& post) { _feed->upsertPost(post); },
            .remove = [this](const QString& id) { _feed->removePostById(id); },
            .reload = [this] { spawn(_loadInitial(), u"feed reload after live row"_s); },
            .wants = {},
        },
        this);

    if (m_services.postsRefresh)
        m_services.postsRefresh->listen(this, [this] { spawn(_loadInitial(), u"feed refresh"_s); });
    if (m_services.offline)
        m_services.offline->listen(this, [this](bool offline) { onOffline(offline); });
    if (m_services.blockedUsers)
        m_services.blockedUsers->listen(
            this, [this](const QSet<QString>& blocked) { onBlockedUsers(blocked); });
    if (SocialGraphEvents* graph = m_services.socialGraph) {
        connect(graph, &SocialGraphEvents::blockChanged, this,
                [this](const QString& userId, bool blocked) {
                    if (blocked) {
                        // Remembered apart from blockedUsers, which may be null, so that
                        // acceptsLive turns away later live posts by this author.
                        m_blockedSince.insert(userId);
                        onBlockedUsers({userId});
                        return;
                    }
                    // Live posts by this author may come in again, unless blockedUsers still lists
                    // them. Before the first show no reload is needed, since showEvent starts one
                    // itself.
                    m_blockedSince.remove(userId);
                    if (m_started)
                        spawn(_loadInitial(), u"feed after an unblock"_s);
                });
        connect(graph, &SocialGraphEvents::muteChanged, this,
                [this](const QString&, const QString& kind, bool) {
                    // Muting and unmuting both reload, but only for a kind that hides posts.
                    if (m_started && SocialGraphEvents::hides(kind, u"posts"_s))
                        spawn(_loadInitial(), u"feed after a mute"_s);
                });
    }

    onSlotsChanged();
}

FeedContent::~FeedContent() {
    // The channels close now; the rows and their cards go before the controller they call.
    delete m_live;
    m_live = nullptr;
    // ~QWidget would delete the children only after the members are gone, yet the destroyed
    // handlers of skeleton and header rows still use m_revealing and m_headerRow. Direct children
    // are enough: deeper widgets go with their parents.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

// Searches the controller's slots, not m_items, so a post that is hidden but still in a slot
// counts as listed. Skeletons are passed over, and the caller gets a copy that later slot changes
// do not touch.
std::optional<Post> FeedContent::listedPost(const QString& postId) const {
    for (const FeedSlot& slot : _feed->slots.value())
        if (slot.post && slot.post->id == postId)
            return *slot.post;
    return std::nullopt;
}

bool FeedContent::acceptsLive(const Post& post) const {
    if (_hiddenPostIds.contains(post.id))
        return false;
    if (m_services.blockedUsers && m_services.blockedUsers->value().contains(post.userId))
        return false;
    return !m_blockedSince.contains(post.userId);
}

void FeedContent::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event each time the page appears again; only the first one subscribes and
    // loads.
    if (m_started)
        return;
    m_started = true;
    m_live->subscribe();
    // After the first frame, so the skeletons show at once.
    QTimer::singleShot(0, this, [this] { spawn(_loadInitial(), u"feed first load"_s); });
}

// A call made during a load returns at once and leaves _reloadPending set. The flag holds no
// count: three calls during one load of the page lead to a single further load when it ends.
QCoro::Task<> FeedContent::_loadInitial() {
    if (_loading || _feed->isLoadingInitial()) {
        _reloadPending = true;
        co_return;
    }
    // The page may be destroyed while the load is awaited. From then on no member may be used
    // until self has been checked, in the catch block too.
    QPointer self{this};
    _loading = true;
    // Clearing the error before showView takes the reader off the error view as soon as a retry
    // starts.
    _error.clear();
    showView();
    try {
        co_await _feed->loadInitial();
    } catch (const std::exception& e) {
        qCDebug(lcFeedContent) << "feed load failed:" << e.what();
        if (self)
            _error = u"تعذر تحميل المنشورات حالياً"_s;
    }
    if (!self)
        co_return;
    _loading = false;
    showView();
    Q_EMIT loadFinished();
    // A loadFinished handler may have deleted the page, so self is checked again before the flag
    // is read.
    if (self && _reloadPending) {
        // Left set, the flag would make every load start another one without end.
        _reloadPending = false;
        spawn(_loadInitial(), u"feed refresh after load"_s);
    }
}

QCoro::Task<> FeedContent::_onRefresh() {
    QPointer self{this};
    if (m_services.playRefreshSound)
        m_services.playRefreshSound();
    co_await _loadInitial();
    // _loadInitial catches a failed load and leaves its text in _error, so the failure is found
    // here by that text and not by an exception.
    if (!self || !_error.isEmpty())
        co_return;
    if (m_services.playSuccessSound)
        m_services.playSuccessSound();
    showSnackBar(this, u"تم تحديث المحتوى"_s, {.durationMs = 4000});
}

QCoro::Task<> FeedContent::_loadMore() {
    try {
        co_await _feed->loadMore();
    } catch (const std::exception& e) {
        // The failure is only logged. Putting it in _error would replace the posts already on
        // screen with the error view; scrolling near the end asks again.
        qCDebug(lcFeedContent) << "feed page failed:" << e.what();
    }
}

void FeedContent::_hidePostsByUser(const QString& userId) {
    QSet<QString> ids;
    // The ids are gathered before the controller drops the posts, because posts() could not give
    // them afterwards. Kept in _hiddenPostIds, they stay out of the list even if a later load
    // brings them back.
    for (const Post& post : _feed->posts())
        if (post.userId == userId)
            ids.insert(post.id);
    _hiddenPostIds.unite(ids);
    _feed->removePostsByUserIds({userId});
    // The hidden set has no listener of its own, so the rows are composed again by hand. If the
    // slots already notified, applyItems finds no difference and returns.
    onSlotsChanged();
}

// The id is taken by value because the coroutine goes on after its caller's string may be gone.
// The request comes first: the post leaves the list only once the backend call has succeeded, and
// a failure leaves the rows as they were.
QCoro::Task<> FeedContent::_hidePostPermanently(QString postId) {
    QPointer self{this};
    PostViewsApi* api = &m_services.cards->posts->views;
    QString failure;
    try {
        co_await api->hidePostPermanently(postId);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        if (m_services.playErrorSound)
            m_services.playErrorSound();
        showSnackBar(this, u"فشل في إخفاء المنشور: "_s + failure,
                     {.durationMs = 3000, .background = QColor(0xD32F2F), .textColor = Qt::white});
        co_return;
    }
    _hiddenPostIds.insert(postId);
    _feed->removePostById(postId);
    onSlotsChanged();
    if (m_services.playSuccessSound)
        m_services.playSuccessSound();
    showSnackBar(this, u"تم إخفاء المنشور بنجاح"_s,
                 {.durationMs = 2000, .background = QColor(0x2E7D32), .textColor = Qt::white});
}

void FeedContent::scrollToTopAndReload() {
    if (!m_started)
        return;
    // No start value is set, so the animation runs from wherever the scroll bar stands now.
    auto* animation = new QPropertyAnimation(m_list->verticalScrollBar(), "value", this);
    animation->setDuration(400);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    spawn(_loadInitial(), u"feed home tap"_s);
}

void FeedContent::_onScroll(int offset) {
    // Moving from 100 to 103 hides the header, and moving back to 100 shows it; a step of exactly
    // 2 does neither. The last offset is stored on every call, so small steps do not add up.
    const int change = offset - _lastScrollOffset;
    if (change > kHeaderScrollStep && _showHeader)
        setHeaderShown(false);
    else if (change < -kHeaderScrollStep && !_showHeader)
        setHeaderShown(true);
    _lastScrollOffset = offset;
    // With 5000 of content in a viewport of 800 the last offset is 4200, and the next page is
    // asked for from 3900 on. Content shorter than the viewport gives a negative limit, so any
    // offset from 0 up asks.
    const int maxExtent = m_list->contentExtent() - m_list->viewport()->height();
    if (offset >= maxExtent - kLoadMoreDistance)
        spawn(_loadMore(), u"feed next page"_s);
}

void FeedContent::setHeaderShown(bool shown) {
    _showHeader = shown;
    // Without a built row only the flag changes, and buildHeaderRow applies it when the list
    // builds the row.
    if (m_headerRow) {
        QWidget* row = m_headerRow;
        // Taken from the layout, which still reports the content's full height while the row
        // itself is capped at 0.
        const int full = row->layout()->sizeHint().height();
        auto* animation = new QPropertyAnimation(row, "maximumHeight", row);
        animation->setDuration(kHeaderAnimationMs);
        animation->setEasingCurve(QEasingCurve::InOutCubic);
        // An uncapped row has QWIDGETSIZE_MAX as its maximum, and animating down from there would
        // show no movement for most of the time. With a full height of 96 it starts at 96; a row
        // caught halfway at 40 starts at 40.
        animation->setStartValue(std::min(row->maximumHeight(), full));
        animation->setEndValue(shown ? full : 0);
        connect(animation, &QPropertyAnimation::valueChanged, row,
                [row] { row->updateGeometry(); });
        // Shown again: the card may grow later (more authors), so no cap stays.
        if (shown)
            connect(animation, &QPropertyAnimation::finished, row, [row] {
                row->setMaximumHeight(QWIDGETSIZE_MAX);
                row->updateGeometry();
            });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void FeedContent::onBlockedUsers(const QSet<QString>& blocked) {
    // An empty set has nothing to take out. Unblocking is handled by the blockChanged handler, not
    // here.
    if (blocked.isEmpty())
        return;
    QSet<QString> ids;
    for (const Post& post : _feed->posts())
        if (blocked.contains(post.userId))
            ids.insert(post.id);
    _hiddenPostIds.unite(ids);
    _feed->removePostsByUserIds(blocked);
    onSlotsChanged();
}

void FeedContent::onOffline(bool offline) {
    if (offline)
        return;
    // Checked here because _loadInitial would note a call during a load as pending and run a
    // second load after it.
    if (!_loading && !_feed->isLoadingInitial())
        spawn(_loadInitial(), u"feed back online"_s);
    // The replay is started whether or not a reload was, and neither waits for the other.
    if (m_services.flushPending)
        spawn(m_services.flushPending(), u"replay queued actions"_s);
}

void FeedContent::onSlotsChanged() {
    applyItems(
        FeedListItem::compose(_feed->slots.value(), _hiddenPostIds, _dismissedSuggestionGroups));
    // Null until the list builds the header row, and again once that card is destroyed; buildRow
    // hands a new card the current posts.
    if (m_recentPosters)
        m_recentPosters->setPosts(_feed->posts());
    showView();
}

void FeedContent::applyItems(QList<FeedListItem> items) {
    // Only the rows between the common start and end change: a slot filled is one row, a post
    // put at the top or a page appended are inserts, and the rows on screen stay put.
    const qsizetype oldCount = m_items.size();
    const qsizetype newCount = items.size();
    // Say the old rows are the three markers, a, b and a suggestions card, and post x arrives
    // before a. Then head is 3 and tail is 3, which leaves oldMid 0 and newMid 1: one row inserted
    // at index 3.
    qsizetype head = 0;
    while (head < oldCount && head < newCount && m_items.at(head) == items.at(head))
        ++head;
    // Bounded by what head left over, so no row is counted at both ends and the middle counts
    // cannot go negative.
    qsizetype tail = 0;
    while (tail < oldCount - head && tail < newCount - head &&
           m_items.at(oldCount - 1 - tail) == items.at(newCount - 1 - tail))
        ++tail;
    const qsizetype oldMid = oldCount - head - tail;
    const qsizetype newMid = newCount - head - tail;
    if (oldMid == 0 && newMid == 0)
        return;
    // Same keys in the middle: a change in place.
    bool sameKeys = oldMid == newMid;
    // A slot keeps its id, and so its key, when a post replaces its skeleton; filling one slot
    // therefore refreshes one row.
    for (qsizetype i = 0; sameKeys && i < oldMid; ++i)
        sameKeys = m_items.at(head + i).key() == items.at(head + i).key();
    const QList<FeedListItem> before = std::exchange(m_items, std::move(items));
    if (sameKeys) {
        // Covers the whole middle, so an unchanged row lying between two changed ones is refreshed
        // as well.
        for (qsizetype i = head; i < head + newMid; ++i)
            refreshRow(int(i), before.at(i));
        return;
    }
    // When the seventh post shown fills its skeleton, the reels row appears right after it: the
    // middle is one old row against two new ones, so one is removed and two are inserted.
    if (oldMid > 0)
        m_list->removeRows(int(head), int(oldMid));
    if (newMid > 0)
        m_list->insertRows(int(head), int(newMid));
}

void FeedContent::refreshRow(int index, const FeedListItem& before) {
    const FeedListItem& item = m_items.at(index);
    const bool postToPost = item.kind == FeedListItem::Kind::Slot && !before.slot.isSkeleton() &&
                            !item.slot.isSkeleton();
    if (postToPost) {
        // The card's own copy coming back: it shows it already.
        if (m_quietPostIds.contains(item.slot.post->id))
            return;
        // Fresher data for a built card: handed over, not rebuilt.
        if (QWidget* row = m_list->rowWidget(index)) {
            if (auto* card = row->findChild<PostCard*>()) {
                card->setPost(*item.slot.post);
                return;
            }
        }
    }
    // Reached when a skeleton gives way to a post or the reverse, when the row has no built card
    // to hand the post to, and for marker rows.
    m_list->rowsChanged(index);
}

QWidget* FeedContent::buildRow(int index) {
    const FeedListItem& item = m_items.at(index);
    switch (item.kind) {
    case FeedListItem::Kind::Stories:
        return m_services.createBar ? m_services.createBar(this) : emptyFeedRow();
    case FeedListItem::Kind::Drafts:
        return m_services.draftsCard ? m_services.draftsCard() : emptyFeedRow();
    case FeedListItem::Kind::Reels:
        return m_services.reelsCard ? m_services.reelsCard() : emptyFeedRow();
    case FeedListItem::Kind::RecentPosters: {
        auto* card = new RecentPostersCard(*m_services.cards);
        m_recentPosters = card;
        // The posts may have come before this row was built, so the card is filled now and not at
        // the next slot change.
        card->setPosts(_feed->posts());
        return buildHeaderRow(card);
    }
    case FeedListItem::Kind::Suggestions: {
        if (!m_services.suggestionsCard)
            return emptyFeedRow();
        // Copied out because item refers into m_items, which may be replaced before the reader
        // closes the card.
        const int group = item.group;
        QPointer self{this};
        QWidget* card = m_services.suggestionsCard([self, group] {
            if (!self)
                return;
            // Later: the card is still inside its close handler.
            QTimer::singleShot(0, self, [self, group] {
                if (!self)
                    return;
                // From here on compose leaves this group's marker out, for as long as the page
                // lives.
                self->_dismissedSuggestionGroups.insert(group);
                self->onSlotsChanged();
            });
        });
        card->setObjectName(u"feed_suggestions_"_s + QString::number(group));
        return card;
    }
    case FeedListItem::Kind::Slot:
        break;
    }
    return buildSlotRow(item);
}

QWidget* FeedContent::buildHeaderRow(QWidget* content) {
    auto* row = new QWidget;
    row->setObjectName(u"feed_header_row"_s);
    auto* l = new QVBoxLayout(row);
    l->addWidget(content);
    l->setContentsMargins(0, 0, 0, 0);
    // The header may have been hidden by scrolling while no row was built; the new row then starts
    // collapsed.
    row->setMaximumHeight(_showHeader ? QWIDGETSIZE_MAX : 0);
    m_headerRow = row;
    connect(row, &QObject::destroyed, this, [this, row] {
        // A newer header row may already have taken the pointer when an old one is destroyed, so
        // only the row's own entry is cleared.
        if (m_headerRow == row)
            m_headerRow = nullptr;
    });
    return row;
}

QWidget* FeedContent::buildSlotRow(const FeedListItem& item) {
    const FeedSlot& slot = item.slot;
    auto* row = new QWidget;
    row->setObjectName(u"slot_"_s + slot.id);
    auto* l = new QVBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 8);
    if (slot.isSkeleton()) {
        auto* skeleton = new PostSkeleton(row);
        skeleton->setObjectName(u"skel_"_s + slot.id);
        // Only a skeleton still built when its post comes fades into it: a slot filled out of
        // sight comes in as it is, without painting through an effect while scrolled to.
        m_revealing.insert(slot.id);
        // The handler runs when the row is destroyed, by which time the slot in m_items may be
        // gone, so it keeps its own copy of the id.
        const QString id = slot.id;
        connect(row, &QObject::destroyed, this, [this, id] { m_revealing.remove(id); });
        l->addWidget(skeleton);
        return row;
    }
    PostCardOptions options;
    options.onChanged = [this] { spawn(_loadInitial(), u"feed card refresh"_s); };
    options.onPostUpdated = [this](const Post& post) {
        // The card's own copy: put into the slot without touching that card.
        m_quietPostIds.insert(post.id);
        // The id is quiet only during this call: the slots must notify, and refreshRow must run,
        // before it returns, or the card would be handed its own copy again.
        _feed->upsertPost(post);
        m_quietPostIds.remove(post.id);
    };
    options.onHide = [this](const QString& id) {
        spawn(_hidePostPermanently(id), u"feed hide post"_s);
    };
    options.onUserBlocked = [this](const QString& userId) { _hidePostsByUser(userId); };
    auto* card = new PostCard(*slot.post, options, *m_services.cards, row);
    card->setObjectName(u"post_"_s + slot.post->id);
    l->addWidget(card);
    // remove() is true only if the id was still there, so one skeleton gives one fade, and the old
    // row's destroyed handler then finds nothing left to remove.
    if (m_revealing.remove(slot.id)) {
        auto* effect = new QGraphicsOpacityEffect(card);
        // Set before the card is first painted, so it does not flash at full opacity; the fade
        // then starts from this value.
        effect->setOpacity(0);
        card->setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", card);
        fade->setDuration(kFadeMs);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        fade->setEndValue(1.0);
        // The effect goes once done: painting through it costs on every frame.
        connect(fade, &QPropertyAnimation::finished, card,
                [card] { card->setGraphicsEffect(nullptr); });
        // The animation deletes itself when it ends. As a child of the card it also goes if the
        // row is dropped midway.
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    return row;
}

void FeedContent::showView() {
    // An error wins even when posts are loaded. They stay in the slots and show again once
    // _loadInitial clears the text.
    if (!_error.isEmpty()) {
        m_errorLabel->setText(_error);
        m_stack->setCurrentIndex(2);
        return;
    }
    m_stack->setCurrentIndex(_feed->slots.value().isEmpty() ? 1 : 0);
}

} // namespace halvio
