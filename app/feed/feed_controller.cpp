/*
 * Drives the home feed as a list of slots, each holding a post or standing as a skeleton. Every
 * step copies the published list, changes the copy and publishes it, so upserts and removals made
 * while a coroutine sleeps are picked up by its next step. The first load shows cached posts,
 * reads two pages in one request, places the first and leaves the second for the next page load.
 * Coroutines hold a guarded pointer and stop touching members once the controller is gone.
 */
#include "app/feed/feed_controller.h"

#include "platform/ui/spawn.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace halvio {

FeedController::FeedController(FeedService& service, FeedCache cache, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_cache(std::move(cache)) {
    m_cacheWrite.setSingleShot(true);
    m_cacheWrite.setInterval(kCacheWriteDelay);
    connect(&m_cacheWrite, &QTimer::timeout, this, &FeedController::writeCache);
    bootstrapMock();
}

// Runs before the members are destroyed, so the slots can still be read for the write the timer
// had pending.
FeedController::~FeedController() {
    if (m_cacheWrite.isActive())
        writeCache();
}

void FeedController::writeCache() {
    // This write stores the current list, so a delayed one still waiting has nothing to add.
    m_cacheWrite.stop();
    m_cache.write(posts());
}

void FeedController::bootstrapMock() {
    QList<FeedSlot> list;
    for (int i = 0; i < kInitialSkeletonCount; ++i)
        list.append(FeedSlot{_nextSlotId(u"mock"_s), nullptr});
    publish(std::move(list));
}

// The sequence number keeps ids apart when several slots are made within the same millisecond, as
// in the loops that add skeletons.
QString FeedController::_nextSlotId(const QString& prefix) {
    return prefix + u"_"_s + QString::number(QDateTime::currentMSecsSinceEpoch()) + u"_"_s +
           QString::number(m_slotSequence++);
}

void FeedController::publish(QList<FeedSlot> list) {
    slots.set(std::move(list));
}

void FeedController::_appendSkeletons(int count) {
    if (count <= 0)
        return;
    QList<FeedSlot> list = slots.value();
    for (int i = 0; i < count; ++i)
        list.append(FeedSlot{_nextSlotId(u"more"_s), nullptr});
    publish(std::move(list));
}

void FeedController::_removeTrailingSkeletons() {
    QList<FeedSlot> list = slots.value();
    // Stops at the first post from the end; a skeleton between two posts stays.
    while (!list.isEmpty() && list.last().isSkeleton())
        list.removeLast();
    publish(std::move(list));
}

QCoro::Task<> FeedController::_progressivelyReplaceFromStart(QList<Post> posts) {
    if (posts.isEmpty())
        co_return;
    QPointer<FeedController> self{this};
    // The posts take the first slots of the list, whatever those hold (skeletons of a new list,
    // or the cached and earlier posts of a reload), one after the other; slots are found by id
    // so that an upsert or removal in between is kept.
    QList<FeedSlot> start = slots.value();
    // Makes sure each post has a slot to aim at: five posts over eight skeletons add none, five
    // posts over three slots add two.
    for (qsizetype i = start.size(); i < posts.size(); ++i)
        start.append(FeedSlot{_nextSlotId(u"ins"_s), nullptr});
    publish(start);
    QStringList targets;
    for (qsizetype i = 0; i < posts.size(); ++i)
        targets.append(start.at(i).id);
    QSet<QString> placed;
    for (qsizetype n = 0; n < posts.size(); ++n) {
        const Post& post = posts.at(n);
        QList<FeedSlot> copy = slots.value();
        auto held = std::make_shared<const Post>(post);
        qsizetype at = -1;
        for (qsizetype i = 0; i < copy.size(); ++i)
            if (copy.at(i).id == targets.at(n))
                at = i;
        if (at < 0) {
            copy.append(FeedSlot{_nextSlotId(u"ins"_s), held});
            at = copy.size() - 1;
        } else {
            copy[at] = FeedSlot{copy.at(at).id, held};
        }
        placed.insert(copy.at(at).id);
        // Each post is listed once: an earlier slot of the same post goes.
        const QString keep = copy.at(at).id;
        copy.removeIf(
            [&](const FeedSlot& s) { return s.id != keep && s.post && s.post->id == post.id; });
        publish(std::move(copy));
        if (n + 1 < posts.size() && (n == 0 || perItemDelay.count() > 0)) {
            // Without a pause the first card still paints on its own, before the others are
            // built and measured.
            co_await QCoro::sleepFor(perItemDelay);
            // The controller may have been destroyed during the sleep, so no member may be read
            // before this check.
            if (!self)
                co_return;
        }
    }
    // Posts of an earlier list below the fresh ones are stale: their slots wait for the next
    // page as skeletons.
    QList<FeedSlot> copy = slots.value();
    bool changed = false;
    // Set at the first slot filled in this run; slots above it, such as a post prepended
    // meanwhile, are left alone. With eight cached posts and five fresh ones that share none, the
    // last three slots turn into skeletons and keep their ids.
    bool past = false;
    for (FeedSlot& s : copy) {
        if (placed.contains(s.id)) {
            past = true;
            continue;
        }
        if (past && s.post && !m_upserted.contains(s.post->id)) {
            s = FeedSlot{s.id, nullptr};
            changed = true;
        }
    }
    if (changed)
        publish(std::move(copy));
}

QCoro::Task<> FeedController::_progressivelyFillTrailingSkeletons(QList<Post> posts) {
    QPointer<FeedController> self{this};
    int index = 0;
    for (const Post& post : posts) {
        QList<FeedSlot> copy = slots.value();
        // A post that arrived meanwhile (upsert) is not listed twice.
        bool listed = false;
        for (const FeedSlot& s : copy)
            if (s.post && s.post->id == post.id)
                listed = true;
        if (!listed) {
            qsizetype at = -1;
            // The first skeleton from the top is taken, so posts fill the gaps in the order they
            // were read.
            for (qsizetype i = 0; i < copy.size(); ++i)
                if (copy.at(i).isSkeleton()) {
                    at = i;
                    break;
                }
            auto held = std::make_shared<const Post>(post);
            if (at < 0)
                copy.append(FeedSlot{_nextSlotId(u"add"_s), held});
            else
                copy[at] = FeedSlot{copy.at(at).id, held};
            publish(std::move(copy));
        }
        if (++index < posts.size() && perItemDelay.count() > 0) {
            co_await QCoro::sleepFor(perItemDelay);
            if (!self)
                co_return;
        }
    }
}

void FeedController::announceRead(const QList<Post>& read) {
    if (onPostsRead && !read.isEmpty())
        onPostsRead(read);
}

QCoro::Task<> FeedController::loadInitial() {
    if (m_isLoadingInitial)
        co_return;
    m_isLoadingInitial = true;
    QPointer<FeedController> self{this};
    try {
        const QList<Post> cached = m_cache.read();
        // Cached posts only go into a list that shows none; a reload keeps what is on screen until
        // fresh posts replace it.
        if (!cached.isEmpty() && posts().isEmpty()) {
            announceRead(cached);
            co_await _progressivelyReplaceFromStart(cached);
            if (!self)
                co_return;
        }
        // The first two pages in one request: eight skeletons need more than one page, and the
        // second is laid out by the loadMore this starts, without a round trip of its own.
        QList<FeedPageResult> pages = co_await m_service.fetchPages(std::nullopt, kPageSize, 2);
        if (!self)
            co_return;
        QList<Post> read;
        for (const FeedPageResult& each : pages)
            read.append(each.posts);
        // Announces both pages now, which is why loadMore does not announce a prefetched page
        // again.
        announceRead(read);
        const FeedPageResult page = pages.isEmpty() ? FeedPageResult{} : pages.takeFirst();
        m_cursor = page.nextCursor;
        m_prefetched.reset();
        // The first page has been taken out, so what remains is the second. It is stored under the
        // same cursor just put in m_cursor, which is how loadMore recognises it.
        if (!pages.isEmpty())
            m_prefetched = Prefetched{page.nextCursor, pages.takeFirst()};
        // Full by the rows read: a row left out on the device does not end paging.
        m_hasMore = page.rowsRead == kPageSize;
        // Emptied before the placing starts, so a post upserted between two cards is still spared
        // when stale slots are cleared.
        m_upserted.clear();
        co_await _progressivelyReplaceFromStart(page.posts);
        if (!self)
            co_return;
        if (!m_hasMore)
            _removeTrailingSkeletons();
        writeCache();
        m_isLoadingInitial = false;
        if (m_hasMore)
            spawn(loadMore(), u"feed next page"_s);
    } catch (...) {
        // The exception may arrive after the controller is gone; the flag is then left alone, but
        // the caller still gets the error.
        if (self)
            m_isLoadingInitial = false;
        throw;
    }
}

QCoro::Task<> FeedController::loadMore() {
    if (m_isLoadingMore || !m_hasMore)
        co_return;
    m_isLoadingMore = true;
    QPointer<FeedController> self{this};
    try {
        // Skeletons go in before the read so the list has room to show. After a full first page
        // three of the eight are left; five more make eight, and a full second page leaves three
        // again.
        _appendSkeletons(kPageSize);
        FeedPageResult page;
        // A prefetched page only fits the cursor it was read after; with any other cursor it is
        // dropped and the page is requested.
        if (m_prefetched && m_prefetched->after == m_cursor) {
            page = std::move(m_prefetched->page);
            m_prefetched.reset();
        } else {
            m_prefetched.reset();
            page = co_await m_service.fetchPage(m_cursor, kPageSize);
            if (!self)
                co_return;
            announceRead(page.posts);
        }
        // Reached when the previous page was full but also the last: with exactly five posts in
        // all, the prefetched second page has no rows and paging ends here.
        if (page.rowsRead == 0) {
            _removeTrailingSkeletons();
            m_hasMore = false;
            m_isLoadingMore = false;
            co_return;
        }
        m_cursor = page.nextCursor;
        m_hasMore = page.rowsRead == kPageSize;
        co_await _progressivelyFillTrailingSkeletons(page.posts);
        if (!self)
            co_return;
        if (!m_hasMore)
            _removeTrailingSkeletons();
        // Starting a running timer restarts it: pages finished at 0 and 1000 ms lead to one write
        // at 2500 ms.
        m_cacheWrite.start();
        m_isLoadingMore = false;
    } catch (...) {
        if (self)
            m_isLoadingMore = false;
        throw;
    }
}

// Skeletons are left out, so the cache only ever receives real posts.
QList<Post> FeedController::posts() const {
    QList<Post> out;
    for (const FeedSlot& s : slots.value())
        if (s.post)
            out.append(*s.post);
    return out;
}

void FeedController::upsertPost(const Post& post) {
    // Noted even when the post is already listed, so a first page being placed does not take it
    // for stale.
    m_upserted.insert(post.id);
    QList<FeedSlot> copy = slots.value();
    auto held = std::make_shared<const Post>(post);
    for (FeedSlot& s : copy) {
        if (s.post && s.post->id == post.id) {
            // Replaced in place under the same slot id, so the post keeps its position; only an
            // unlisted post goes to the top.
            s = FeedSlot{s.id, held};
            publish(std::move(copy));
            return;
        }
    }
    copy.prepend(FeedSlot{_nextSlotId(u"new"_s), held});
    publish(std::move(copy));
}

void FeedController::removePostById(const QString& postId) {
    QList<FeedSlot> copy = slots.value();
    const auto removed =
        copy.removeIf([&](const FeedSlot& s) { return s.post && s.post->id == postId; });
    // Nothing is published when no slot matched, so listeners see no needless new list.
    if (removed > 0)
        publish(std::move(copy));
}

void FeedController::removePostsByUserIds(const QSet<QString>& userIds) {
    if (userIds.isEmpty())
        return;
    QList<FeedSlot> copy = slots.value();
    const auto removed = copy.removeIf(
        [&](const FeedSlot& s) { return s.post && userIds.contains(s.post->userId); });
    if (removed > 0)
        publish(std::move(copy));
}

} // namespace halvio
