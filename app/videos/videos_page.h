#pragma once

#include "app/posts/post.h"
#include "app/videos/video_item.h"
#include "platform/async/single_flight.h"
#include "platform/ui/notifier.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QStackedLayout;

namespace halvio {

class FeedLivePosts;
class FeedService;
class LazyList;
class SocialGraphEvents;
class VideosService;
namespace supabase {
class SupabaseClient;
}

// The videos tab: video posts one per page, newest first, further pages near the end. It shows
// the last kept list at once, reads the videos the reader may see (12 s at most), follows new
// and changed videos live, reloads when videos change elsewhere and opens at a post when the
// reels card asks. Only the current page and its neighbours are built, so at most three
// players hold a decoder.
class VideosPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLoadMoreBefore = 3;
    static constexpr int kLoadLimitMs = 12000;
    static constexpr int kPrefetchCount = 6;
    // Videos after the current one brought into the file cache on every move.
    static constexpr int kPrefetchAhead = 2;
    static constexpr int kPlaceholders = 6;

    struct Services {
        supabase::SupabaseClient* client = nullptr; // required
        // The reads; null: the page's own on the client.
        VideosService* videos = nullptr;
        // The reader's video mutes, for the page's own reads; unset: none.
        std::function<QCoro::Task<QSet<QString>>()> mutedUserIds;
        // The reader's blocks and mutes as they are made: the list reads again. Null: none.
        SocialGraphEvents* socialGraph = nullptr;
        // The kept list of the signed-in reader ("videos_feed_cache"); unset: none is kept.
        std::function<std::optional<QJsonValue>()> loadCache;
        std::function<void(const QJsonValue&)> saveCache;
        // Whether the device is offline now; unset: online.
        std::function<bool()> isOffline;
        // Fetches the first videos into the file cache; unset: nothing is fetched ahead.
        std::function<QCoro::Task<>(QStringList urls)> prefetchMedia;
        // Follows new and changed videos (the posts channels); off for pages without a socket.
        bool live = true;
        // What each video item is handed (its reads and actions).
        VideoItem::Hooks item;
    };

    // What a page opened at a post is asked (the reels card, outside the home shell).
    struct Open {
        std::optional<QString> postId;
        std::optional<bool> startUnmuted;
    };

    explicit VideosPage(Services services, QWidget* parent = nullptr);
    VideosPage(Services services, Open open, QWidget* parent = nullptr);
    ~VideosPage() override;

    const QList<Post>& videos() const { return m_videos; }
    bool isLoading() const { return m_loading; }
    bool hasError() const { return m_error; }
    LazyList* pager() const { return m_pager; }
    FeedLivePosts* livePosts() const { return m_live; }
    int currentIndex() const { return m_current; }
    std::optional<QString> pendingPostId() const { return m_pendingPostId; }
    std::optional<bool> pendingUnmute() const { return m_pendingUnmute; }
    // The ids the reader was counted as viewing in this page.
    const QSet<QString>& viewedIds() const { return m_viewed; }
    // The built item of a post, or null.
    VideoItem* itemFor(const QString& postId) const;

    QCoro::Task<> _loadVideos();
    QCoro::Task<> loadMore();
    void _videoIntentListener();
    void _onVideosRefresh();
    // Moves to the listed post; false when it is not listed.
    bool jumpTo(const QString& postId);

    // The shell's start: the pool read once, at most 12 s, and kept for the tab when it came.
    static QCoro::Task<> warmUp(Services services, QObject* owner);

    // The kept list's form, and back (a malformed or unplayable entry is skipped).
    static QJsonValue cacheValue(const QList<Post>& videos);
    static QList<Post> fromCacheValue(const std::optional<QJsonValue>& value);

Q_SIGNALS:
    // A load ended (with the list, the kept list or the error view).
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onPageChanged(int page);
    QCoro::Task<bool> _recordVideoView(QString postId);
    QCoro::Task<> loadMoreNow();
    QWidget* buildItem(int index);
    void setList(QList<Post> videos);
    void showView();
    void updateActiveItems();
    void prefetchAhead(int page);
    void _subscribeRealtime();
    std::optional<int> indexOf(const QString& postId) const;

    Services m_services;
    Open m_open;
    std::unique_ptr<VideosService> m_own;
    VideosService* m_service = nullptr;
    std::unique_ptr<FeedService> m_feed;
    FeedLivePosts* m_live = nullptr;
    QList<Post> m_videos;
    QSet<QString> m_viewed;
    bool m_loading = true;
    SingleFlight<> m_more;
    bool m_hasMore = true;
    bool m_error = false;
    bool m_started = false;
    int m_current = -1;
    std::optional<QString> m_pendingPostId;
    std::optional<bool> m_pendingUnmute;
    QStackedLayout* m_stack = nullptr;
    LazyList* m_pager = nullptr;
};

} // namespace halvio
