#pragma once

#include "app/feed/feed_cache.h"
#include "app/feed/feed_service.h"
#include "app/feed/feed_slot.h"
#include "platform/ui/notifier.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <functional>

namespace halvio {

// The list the home feed shows: slots that are posts or skeletons. Eight skeletons at once,
// cached posts in their place before the network answers, then fresh posts one at a time, and
// further pages appended as the reader scrolls. Every change publishes a whole new list.
class FeedController : public QObject {
    Q_OBJECT

public:
    static constexpr int kPageSize = 5;
    static constexpr int kInitialSkeletonCount = 8;

    // `cache` belongs to the signed-in user (see FeedCache).
    FeedController(FeedService& service, FeedCache cache, QObject* parent = nullptr);
    // Writes a cache write still waiting.
    ~FeedController() override;

    // How long the cache write after a further page waits for the next one.
    static constexpr std::chrono::milliseconds kCacheWriteDelay{1500};

    Notifier<QList<FeedSlot>> slots;
    bool isLoadingInitial() const { return m_isLoadingInitial; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    bool hasMore() const { return m_hasMore; }
    std::optional<FeedCursor> cursor() const { return m_cursor; }
    std::chrono::milliseconds perItemDelay{24};
    // The posts of pages just read (cached ones too), before they are shown one at a time: the
    // host starts what their cards will read, for the whole page at once.
    std::function<void(const QList<Post>&)> onPostsRead;

    // Cached posts, then the first page; starts the next page when this one was full. A failed
    // read is thrown after the loading mark is cleared.
    QCoro::Task<> loadInitial();
    // The page after the cursor.
    QCoro::Task<> loadMore();

    QList<Post> posts() const;
    void upsertPost(const Post& post);
    void removePostById(const QString& postId);
    void removePostsByUserIds(const QSet<QString>& userIds);

    void bootstrapMock();

private:
    void announceRead(const QList<Post>& read);
    QString _nextSlotId(const QString& prefix);
    void _appendSkeletons(int count);
    void _removeTrailingSkeletons();
    QCoro::Task<> _progressivelyReplaceFromStart(QList<Post> posts);
    QCoro::Task<> _progressivelyFillTrailingSkeletons(QList<Post> posts);
    void publish(QList<FeedSlot> list);
    void writeCache();

    FeedService& m_service;
    FeedCache m_cache;
    // Pages read while scrolling are stored together once the reader pauses, not on each one:
    // the whole list is written each time and that write would land in the scroll's frames.
    QTimer m_cacheWrite;
    bool m_isLoadingInitial = false;
    bool m_isLoadingMore = false;
    bool m_hasMore = true;
    std::optional<FeedCursor> m_cursor;
    quint64 m_slotSequence = 0;
    // The page after the first one, read with it; the next loadMore from that cursor uses it.
    struct Prefetched {
        std::optional<FeedCursor> after;
        FeedPageResult page;
    };
    std::optional<Prefetched> m_prefetched;
    // Posts put in by upsertPost since the last first page: never taken for stale.
    QSet<QString> m_upserted;
};

} // namespace halvio
