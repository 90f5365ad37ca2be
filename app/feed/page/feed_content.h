#pragma once

#include "app/feed/page/feed_list_item.h"
#include "app/feed/page/recent_posters_card.h"
#include "platform/ui/notifier.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace halvio {

class FeedController;
class FeedLivePosts;
class FeedService;
class LazyList;
struct PostCardContext;
class SocialGraphEvents;
namespace supabase {
class SupabaseClient;
}

// The home feed page: the newest posts as cards in a lazily built list with the recent posters
// and follow suggestions among them; eight skeletons at once, then posts one at a time, further
// pages while the reader nears the end, new and changed posts live, and a reload whenever the
// posts change elsewhere or the connection comes back.
class FeedContent : public QWidget {
    Q_OBJECT

public:
    static constexpr int kLoadMoreDistance = 300;
    static constexpr int kHeaderScrollStep = 2;
    static constexpr int kEmptySkeletons = 6;

    // What the page reaches outside itself; the composition root fills it.
    struct Services {
        supabase::SupabaseClient* client = nullptr;
        // The feed's reads; the page reads through a view of its own, so that its requests
        // end with it. Null: the page's own on the client.
        FeedService* feed = nullptr;
        PostCardContext* cards = nullptr;
        Notifier<int>* postsRefresh = nullptr;
        Notifier<QSet<QString>>* blockedUsers = nullptr;
        // The reader's blocks and mutes as they are made; null: the page reads them on reload.
        SocialGraphEvents* socialGraph = nullptr;
        Notifier<bool>* offline = nullptr;
        // Replays the actions queued while offline.
        std::function<QCoro::Task<>()> flushPending;
        // The suggestions card of a group; unset: no card.
        std::function<QWidget*(std::function<void()> onClose)> suggestionsCard;
        // The create bar at the top and the drafts card; unset: no row.
        std::function<QWidget*(QWidget* page)> createBar;
        std::function<QWidget*()> draftsCard;
        // The short-videos block of the reels row; unset: an empty row.
        std::function<QWidget*()> reelsCard;
        std::function<void()> playRefreshSound;
        std::function<void()> playSuccessSound;
        std::function<void()> playErrorSound;
    };

    explicit FeedContent(Services services, QWidget* parent = nullptr);
    ~FeedContent() override;

    FeedController& feed() const { return *_feed; }
    LazyList* list() const { return m_list; }
    FeedLivePosts* livePosts() const { return m_live; }
    const QList<FeedListItem>& items() const { return m_items; }
    bool showHeader() const { return _showHeader; }
    const QSet<QString>& hiddenPostIds() const { return _hiddenPostIds; }
    const QSet<int>& dismissedSuggestionGroups() const { return _dismissedSuggestionGroups; }
    bool isLoading() const { return _loading; }
    const QString& errorText() const { return _error; }
    // The header card (always built: the list keeps its row at the top).
    RecentPostersCard* recentPostersCard() const { return m_recentPosters; }
    // The listed post with that id, if any.
    std::optional<Post> listedPost(const QString& postId) const;

    // The guarded full reload: dropped while this page or its controller loads.
    QCoro::Task<> _loadInitial();
    QCoro::Task<> _onRefresh();
    QCoro::Task<> _loadMore();
    void _hidePostsByUser(const QString& userId);
    QCoro::Task<> _hidePostPermanently(QString postId);
    // The home tab tapped again: back to the top, then a reload. Nothing before the page was
    // first shown.
    void scrollToTopAndReload();
    void _onScroll(int offset);

Q_SIGNALS:
    // A full reload ended (with or without an error).
    void loadFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onSlotsChanged();
    void applyItems(QList<FeedListItem> items);
    void refreshRow(int index, const FeedListItem& before);
    QWidget* buildRow(int index);
    QWidget* buildSlotRow(const FeedListItem& item);
    QWidget* buildHeaderRow(QWidget* content);
    void setHeaderShown(bool shown);
    void showView();
    void onBlockedUsers(const QSet<QString>& blocked);
    void onOffline(bool offline);
    bool acceptsLive(const Post& post) const;

    Services m_services;
    std::unique_ptr<FeedService> m_service;
    std::unique_ptr<FeedController> _feed;
    FeedLivePosts* m_live = nullptr;

    bool _showHeader = true;
    int _lastScrollOffset = 0;
    QSet<QString> _hiddenPostIds;
    // Authors blocked while the page is open: their new posts stay out too.
    QSet<QString> m_blockedSince;
    QSet<int> _dismissedSuggestionGroups;
    bool _loading = false;
    // A refresh asked for during a load runs once that load ends, never dropped.
    bool _reloadPending = false;
    QString _error;
    bool m_started = false;
    // Slots whose skeleton row is built: their post fades in when it comes.
    QSet<QString> m_revealing;
    // Posts whose card reported its own copy: their row is left alone.
    QSet<QString> m_quietPostIds;

    QList<FeedListItem> m_items;
    QStackedLayout* m_stack = nullptr;
    LazyList* m_list = nullptr;
    LazyList* m_skeletons = nullptr;
    QLabel* m_errorLabel = nullptr;
    QWidget* m_headerRow = nullptr;
    QPointer<RecentPostersCard> m_recentPosters;
};

} // namespace halvio
