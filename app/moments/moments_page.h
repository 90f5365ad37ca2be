#pragma once

#include "app/moments/moments_feed_item.h"
#include "app/moments/moments_ranking.h"
#include "app/posts/post.h"
#include "platform/async/generation.h"
#include "platform/async/single_flight.h"
#include "platform/ui/notifier.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QStackedLayout;
class QPushButton;

namespace halvio {

class ExpandableFab;
class LazyList;
class MomentsService;
class MomentsStore;
class PostReadsApi;
class PreferenceStore;
class SocialGraphEvents;
struct PostCardContext;
namespace supabase {
class SupabaseClient;
}

// The moments tab: posts with something to look at, newest first or "for you", with the create
// bar, the stories bar and the order toggle on top, a people-you-may-know card every so many
// posts, further pages while scrolling, new posts one per pull, a copy kept for offline use and
// the posts of blocked communities left out.
class MomentsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 10;
    static constexpr int kDeltaSize = 12;
    static constexpr int kSkeletons = 8;
    static constexpr int kLoadMoreDistance = 300;
    static constexpr int kScrollTopAfter = 150;

    using PostCallback = std::function<void(const Post&)>;

    // What the page reaches outside itself; the composition root fills it.
    struct Services {
        supabase::SupabaseClient* client = nullptr; // required
        PostCardContext* cards = nullptr;           // required
        // The moments reads; null: the page's own on the client.
        MomentsService* moments = nullptr;
        // What the page's own reads use (blocked authors, re-share originals).
        std::function<QSet<QString>()> blockedUserIds;
        PostReadsApi* postsApi = nullptr;
        PreferenceStore* preferences = nullptr; // null: the process's
        // The posts the session creates, from whichever screen; heard in front or not.
        Notifier<std::optional<Post>>* lastCreatedPost = nullptr;
        Notifier<QSet<QString>>* blockedCommunities = nullptr;
        Notifier<QSet<QString>>* blockedUsers = nullptr;
        // The reader's blocks and mutes as they are made; null: the page reads them on reload.
        SocialGraphEvents* socialGraph = nullptr;
        Notifier<bool>* offline = nullptr;
        std::function<QCoro::Task<>()> loadBlockedCommunities;
        // Ids of the users the reader follows; throws when unreadable.
        std::function<QCoro::Task<QSet<QString>>()> followedUsers;
        // Posts of the spaces the reader follows, as posts (each keeping the space apart from
        // its author); unset until the spaces' posts exist: none.
        std::function<QCoro::Task<QList<Post>>(int limit, int offset)> followedSpacesPosts;
        // The stories bar; unset: no row.
        std::function<QWidget*()> storiesBar;
        // The create bar of the header; `onCreated` gets the post it publishes. Unset: no bar.
        std::function<QWidget*(QWidget* page, PostCallback onCreated)> createBar;
        // Opens the composer; `onCreated` (may be unset) gets the post it publishes. Unset: the
        // page says the composer is not there yet.
        std::function<void(QWidget* page, PostCallback onCreated)> openComposer;
        // The quick voice and camera buttons of the floating menu; unset: none.
        std::function<QList<QWidget*>(QWidget* page)> quickButtons;
        std::function<QWidget*(std::function<void()> onClose)> suggestionsCard;
        std::function<QCoro::Task<>(QString postId)> hidePostPermanently;
        std::function<QCoro::Task<>(QStringList urls)> prefetchMedia;
        std::function<void()> playRefreshSound;
    };

    explicit MomentsPage(Services services, QWidget* parent = nullptr);
    ~MomentsPage() override;

    // The state, as the screen shows it.
    const QList<Post>& posts() const { return _posts; }
    bool isLoading() const { return _isLoading; }
    bool hasError() const { return _hasError; }
    bool hasMore() const { return _hasMore; }
    MomentsRanking::Mode sortMode() const { return _sortMode; }
    const QSet<QString>& suggestionAfterIds() const { return _suggestionAfterIds; }
    const QList<Post>& pendingNewPosts() const { return _pendingNewPosts; }
    const QHash<QString, double>& authorAffinity() const { return _authorAffinity; }
    bool showScrollTop() const { return _showScrollTop; }
    const QList<MomentsFeedItem>& items() const { return m_items; }
    LazyList* list() const { return m_list; }
    ExpandableFab* fab() const { return m_fab; }

    QCoro::Task<> _loadMoments();
    QCoro::Task<> _fetchMore();
    QCoro::Task<> _onPullRefresh();
    QCoro::Task<> _deltaRefresh();
    QCoro::Task<> setSortMode(MomentsRanking::Mode mode);
    void _insertPostLocally(const Post& post);
    void _removePostLocally(const QString& postId);
    void _onPostUpdated(const Post& post);
    void _onBlockedCommunitiesChanged();
    void _onBlockedUsersChanged(const QSet<QString>& blocked);
    void clearSuggestionMarkers();
    void _onScroll(int offset);

Q_SIGNALS:
    // A first load ended (with or without an error).
    void loadFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<QList<Post>> _applyPersonalizedRanking(QList<Post> posts);
    QCoro::Task<QList<Post>> spacePosts(int limit, int offset);
    QCoro::Task<> fetchMoreNow();
    QCoro::Task<> deltaRefreshNow();
    void _computeAndPersistMarkersIfNeeded();
    void _cacheMoments();
    void showAtTop(const Post& post, int snackMs);
    void scrollToTop(int ms);
    void rebuild();
    void showView();
    void placeFab();
    void openComposer(bool withCallback);
    QWidget* buildRow(int index);
    QWidget* buildToggle();
    QWidget* buildEmptyView();
    QWidget* buildErrorView();
    qsizetype indexOfPost(const QString& id) const;

    Services m_services;
    std::unique_ptr<MomentsService> m_ownService;
    MomentsService* m_service = nullptr;
    std::unique_ptr<MomentsStore> m_store;

    QList<Post> _posts;
    bool _isLoading = true;
    bool _hasError = false;
    bool _hasMore = true;
    std::optional<QDateTime> _cursor;
    MomentsRanking::Mode _sortMode = MomentsRanking::Mode::Recent;
    QHash<QString, double> _authorAffinity;
    QList<Post> _pendingNewPosts;
    int _suggestionInterval = 18;
    QSet<QString> _suggestionAfterIds;
    bool _showScrollTop = false;
    bool m_started = false;
    // Only the first load started last sets the list.
    Generation m_loads;
    // One fetch-more and one refresh at a time: a second start shares the running one.
    SingleFlight<> m_more;
    SingleFlight<> m_delta;

    QList<MomentsFeedItem> m_items;
    QStackedLayout* m_stack = nullptr;
    LazyList* m_list = nullptr;
    LazyList* m_skeletons = nullptr;
    ExpandableFab* m_fab = nullptr;
    QPointer<QWidget> m_scrollTop;
    QPushButton* m_recentChip = nullptr;
    QPushButton* m_forYouChip = nullptr;
};

} // namespace halvio
