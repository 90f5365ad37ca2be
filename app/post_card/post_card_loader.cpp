/*
 * Reads what post cards show about their posts, authors, spaces and communities, and keeps the
 * answers per id. ensureLoaded() and preload() collect post ids in waiting lists, a timer flushes
 * these in slices, and coroutines store the answers and emit changed() with a prefixed key, after
 * which a card asks the getters again. An id enters its started set before the request goes out,
 * so a second call for it starts nothing. The loader may be destroyed while an answer is on its
 * way, so coroutines test a QPointer to it before they touch members after a co_await.
 */
#include "app/post_card/post_card_loader.h"

#include <algorithm>

#include "app/posts/post_lists_api.h"
#include "app/posts/post_reads_api.h"
#include "app/posts/post_views_api.h"
#include "app/posts/posts_parts.h"
#include "app/social_graph/follow_request_service.h"
#include "platform/ui/spawn.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <utility>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcPostCardLoader, "halvio.post_card.loader")

namespace halvio {

// Counts a read as running from its start to its end, also when the loader is gone by then.
class PostCardReadCount {
public:
    explicit PostCardReadCount(PostCardLoader* loader)
        : m_loader(loader) {
        ++m_loader->m_inFlight;
    }
    ~PostCardReadCount() {
        // The pointer turns null when the loader is destroyed, so a coroutine that ends later does
        // not write into freed memory.
        if (m_loader)
            --m_loader->m_inFlight;
    }

private:
    QPointer<PostCardLoader> m_loader;
};

PostCardLoader::PostCardLoader(Sources sources, QObject* parent)
    : QObject(parent)
    , m_sources(sources) {}

void PostCardLoader::ensureLoaded(const QString& postId, const QString& authorId,
                                  bool loadAuthorFollow, const QString& spaceId,
                                  const QString& communityId) {
    if (!postId.isEmpty()) {
        queuePost(postId);
        // The id is entered when the view is queued, not when the answer comes, so a card built
        // again in the meantime adds no second view.
        if (m_sources.posts && !m_viewsSent.contains(postId)) {
            m_viewsSent.insert(postId);
            m_viewsWaiting.append(postId);
            // One timer serves the whole window: later ids join the list without restarting it, so
            // the wait runs from the first one.
            if (!m_viewsFlushPending) {
                m_viewsFlushPending = true;
                QTimer::singleShot(kViewWindowMs, this, &PostCardLoader::flushViews);
            }
        }
    }
    // The mark stays when the read fails, so later cards do not repeat it and the status remains
    // "unknown" until setAuthorFollowStatus() supplies one.
    if (loadAuthorFollow && !authorId.isEmpty() && m_sources.follows &&
        !m_usersStarted.contains(authorId)) {
        m_usersStarted.insert(authorId);
        spawn(loadFollow(authorId), u"post card read"_s);
    }
    if (!spaceId.isEmpty() && m_sources.cardApi && !m_spacesStarted.contains(spaceId)) {
        m_spacesStarted.insert(spaceId);
        spawn(loadSpace(spaceId), u"post card read"_s);
    }
    if (!communityId.isEmpty() && m_sources.cardApi &&
        !m_communitiesStarted.contains(communityId)) {
        m_communitiesStarted.insert(communityId);
        spawn(loadCommunity(communityId), u"post card read"_s);
    }
}

// Unlike ensureLoaded() this queues no view, since a listed post has not been shown yet.
void PostCardLoader::preload(const QStringList& postIds) {
    for (const QString& id : postIds)
        if (!id.isEmpty())
            queuePost(id);
}

// Queues an id at most once in the loader's life. It counts as loading files from here on, so
// isLoadingFiles() is already true while the id waits for its flush.
void PostCardLoader::queuePost(const QString& postId) {
    if (m_postsStarted.contains(postId) || !m_sources.cardApi)
        return;
    m_postsStarted.insert(postId);
    m_postsWaiting.append(postId);
    m_filesLoading.insert(postId);
    if (m_postsFlushPending)
        return;
    // The cards built in this pass of the event loop (a list laying out a screen) go together.
    m_postsFlushPending = true;
    QTimer::singleShot(0, this, &PostCardLoader::flushPosts);
}

void PostCardLoader::flushPosts() {
    m_postsFlushPending = false;
    // The flag is cleared and the list emptied before any read starts, so an id queued while the
    // reads are being spawned gets a flush of its own.
    const QStringList waiting = std::exchange(m_postsWaiting, {});
    // With a limit of 40, 95 waiting ids go out as slices of 40, 40 and 15, each with its own
    // reads for mentions, files and feelings.
    for (qsizetype at = 0; at < waiting.size(); at += kBatchLimit) {
        const QStringList batch = waiting.mid(at, kBatchLimit);
        spawn(loadMentionsOf(batch), u"post card read"_s);
        spawn(loadFilesOf(batch), u"post card read"_s);
        spawn(loadFeelingsOf(batch), u"post card read"_s);
    }
}

void PostCardLoader::flushViews() {
    m_viewsFlushPending = false;
    const QStringList waiting = std::exchange(m_viewsWaiting, {});
    for (qsizetype at = 0; at < waiting.size(); at += kBatchLimit)
        spawn(recordViewsOf(waiting.mid(at, kBatchLimit)), u"post card read"_s);
}

// A waiting list adds one however many ids it holds: 3 running reads and 50 waiting posts give 4.
// The result is 0 only when nothing runs and nothing waits.
int PostCardLoader::pendingReads() const {
    return m_inFlight + (m_postsWaiting.isEmpty() ? 0 : 1) + (m_viewsWaiting.isEmpty() ? 0 : 1);
}

// nullopt means no answer yet; an empty list means there are none or the read failed.
std::optional<QList<PostPerson>> PostCardLoader::mentions(const QString& postId) const {
    if (!m_mentions.contains(postId))
        return std::nullopt;
    return m_mentions.value(postId);
}

// Here a failed first read leaves nullopt, unlike mentions(); isLoadingFiles() tells that case
// from a read still under way.
std::optional<QList<PostFile>> PostCardLoader::files(const QString& postId) const {
    if (!m_files.contains(postId))
        return std::nullopt;
    return m_files.value(postId);
}

// A missing key gives an empty optional, so a post not read yet and a post without a feeling look
// the same to the caller.
std::optional<PostCardApi::Feeling> PostCardLoader::feeling(const QString& postId) const {
    return m_feelings.value(postId);
}

QString PostCardLoader::authorFollowStatus(const QString& userId) const {
    return m_follow.value(userId, u"unknown"_s);
}

std::optional<bool> PostCardLoader::isFollowingSpace(const QString& spaceId) const {
    if (!m_spaces.contains(spaceId))
        return std::nullopt;
    return m_spaces.value(spaceId);
}

std::optional<QString> PostCardLoader::communityStatus(const QString& communityId) const {
    if (!m_communities.contains(communityId))
        return std::nullopt;
    return m_communities.value(communityId);
}

// Skips the started set and the batching, so each call reads again.
void PostCardLoader::reloadFiles(const QString& postId) {
    if (m_sources.posts)
        spawn(loadFiles(postId), u"post card read"_s);
}

void PostCardLoader::setSpaceFollowing(const QString& spaceId, bool following) {
    m_spaces.insert(spaceId, following);
    Q_EMIT changed(u"space:"_s + spaceId);
}

void PostCardLoader::setAuthorFollowStatus(const QString& userId, const QString& status) {
    m_follow.insert(userId, status);
    // Keeps a later ensureLoaded() from starting a read whose answer would replace this status.
    m_usersStarted.insert(userId);
    Q_EMIT changed(u"user:"_s + userId);
}

// The id is taken by value, as in the other coroutines: the frame keeps its own copy, while a
// reference could dangle after the first suspension. The cache is tested with contains(), so an
// empty answer is kept as well and not asked for again.
QCoro::Task<std::optional<BodyAuthor>> PostCardLoader::bodyAuthor(QString userId) {
    if (m_bodyAuthors.contains(userId))
        co_return m_bodyAuthors.value(userId);
    if (!m_sources.cardApi)
        co_return std::nullopt;
    QPointer self{this};
    PostCardReadCount counting(this);
    ++m_reads;
    const auto author = co_await m_sources.cardApi->fetchBodyAuthor(userId);
    if (self)
        m_bodyAuthors.insert(userId, author);
    co_return author;
}

// Nothing is cached and no member is used after the wait, so no QPointer is needed; the read count
// guards itself.
QCoro::Task<std::optional<Post>> PostCardLoader::post(QString postId) {
    if (!m_sources.posts)
        co_return std::nullopt;
    PostCardReadCount counting(this);
    ++m_reads;
    co_return co_await m_sources.posts->reads.getPostById(postId);
}

QCoro::Task<std::optional<QString>> PostCardLoader::reloadCommunityStatus(QString communityId) {
    QPointer self{this};
    PostCardReadCount counting(this);
    // Dropping the old status before the first signal makes communityStatus() return nullopt while
    // the read runs.
    m_communities.remove(communityId);
    Q_EMIT changed(u"community:"_s + communityId);
    ++m_reads;
    const auto status = co_await m_sources.cardApi->communityMembershipStatus(communityId);
    // The caller still gets its answer when the loader is gone; only the cache and the signal are
    // skipped.
    if (!self)
        co_return status;
    if (status)
        m_communities.insert(communityId, *status);
    Q_EMIT changed(u"community:"_s + communityId);
    co_return status;
}

QCoro::Task<> PostCardLoader::loadMentionsOf(QStringList postIds) {
    QPointer self{this};
    PostCardReadCount counting(this);
    PostCardApi* api = m_sources.cardApi;
    ++m_reads;
    const auto people = co_await api->fetchMentionsOf(postIds);
    if (!self)
        co_return;
    // The profiles of the people found were a second request.
    if (people && !people->isEmpty())
        ++m_reads;
    // Unreadable mentions show as none, as for one post.
    for (const QString& id : postIds) {
        // An id missing from the answer gets an empty list, so each post of the batch ends up with
        // an entry. Only posts with mentions are announced, as the others have nothing new to
        // draw.
        const QList<PostPerson> list = people ? people->value(id) : QList<PostPerson>();
        m_mentions.insert(id, list);
        if (!list.isEmpty())
            Q_EMIT changed(u"post:"_s + id);
    }
}

QCoro::Task<> PostCardLoader::loadFilesOf(QStringList postIds) {
    QPointer self{this};
    PostCardReadCount counting(this);
    PostCardApi* api = m_sources.cardApi;
    ++m_reads;
    const auto files = co_await api->fetchFilesOf(postIds);
    if (!self)
        co_return;
    for (const QString& id : postIds) {
        // The mark goes before the signal, so a card that asks isLoadingFiles() in its handler
        // sees false. The signal is sent on failure too, because the loading state has changed
        // either way.
        m_filesLoading.remove(id);
        // A failed read leaves the earlier list.
        if (files)
            m_files.insert(id, files->value(id));
        Q_EMIT changed(u"post:"_s + id);
    }
}

QCoro::Task<> PostCardLoader::loadFeelingsOf(QStringList postIds) {
    QPointer self{this};
    PostCardReadCount counting(this);
    PostCardApi* api = m_sources.cardApi;
    ++m_reads;
    const auto feelings = co_await api->fetchFeelingsOf(postIds);
    if (!self)
        co_return;
    // The catalogue is needed only to turn an id or text into a shown feeling, so a batch without
    // feelings does not read it. An empty catalogue still counts as read, since the optional then
    // holds a value.
    const bool anyFeeling = feelings && std::any_of(feelings->begin(), feelings->end(),
                                                    [](const PostCardApi::Feeling& f) {
                                                        return f.reactionId || f.reactionText;
                                                    });
    if (anyFeeling && !m_catalogue) {
        auto reading = api->fetchFeelingCatalog();
        QList<ReactionModel> catalogue = co_await std::move(reading);
        if (!self)
            co_return;
        m_catalogue = std::move(catalogue);
    }
    for (const QString& id : postIds) {
        std::optional<PostCardApi::Feeling> feeling;
        if (feelings && feelings->contains(id))
            feeling = feelings->value(id);
        m_feelings.insert(id, feeling);
        if (feeling && (feeling->reactionId || feeling->reactionText)) {
            // Both hashes are filled before the signal, so feeling() and shownFeeling() agree when
            // the card asks.
            m_shownFeelings.insert(
                id, ReactionService::feelingOf(m_catalogue.value_or(QList<ReactionModel>()),
                                               feeling->reactionId, feeling->reactionText));
            Q_EMIT changed(u"post:"_s + id);
        }
    }
}

QCoro::Task<> PostCardLoader::recordViewsOf(QStringList postIds) {
    QPointer self{this};
    PostCardReadCount counting(this);
    PostCardApi* api = m_sources.cardApi;
    // Stays empty without a cardApi as well as when the batch call yields no set; both cases take
    // the path of single views below. That path uses m_sources.posts, which ensureLoaded() tested
    // before it queued the view.
    std::optional<QSet<QString>> counted;
    if (api) {
        ++m_reads;
        counted = co_await api->recordViewsOf(postIds);
        if (!self)
            co_return;
    }
    if (!counted) {
        // Refused as a set (a post gone meanwhile): each view on its own, through the procedure.
        for (const QString& id : postIds)
            spawn(recordView(id), u"post card read"_s);
        co_return;
    }
    for (const QString& id : postIds) {
        const bool isNew = counted->contains(id);
        qCDebug(lcPostCardLoader) << "view of" << id << (isNew ? "counted" : "not new");
        if (isNew)
            Q_EMIT viewCounted(id);
    }
}

QCoro::Task<> PostCardLoader::loadFiles(QString postId) {
    QPointer self{this};
    PostCardReadCount counting(this);
    // Marked and announced before the wait, so cards can show that the files are being read again.
    m_filesLoading.insert(postId);
    Q_EMIT changed(u"post:"_s + postId);
    ++m_reads;
    // Declared outside the try block so that a failure falls through with no rows: the earlier
    // list stays, but the loading mark is still removed.
    std::optional<QList<PostFile>> rows;
    try {
        rows = co_await m_sources.posts->lists.fetchPostFiles(postId);
    } catch (const std::exception& e) {
        qCDebug(lcPostCardLoader) << "files failed:" << e.what();
    }
    if (!self)
        co_return;
    m_filesLoading.remove(postId);
    if (rows)
        m_files.insert(postId, *rows);
    Q_EMIT changed(u"post:"_s + postId);
}

QCoro::Task<> PostCardLoader::recordView(QString postId) {
    QPointer self{this};
    PostCardReadCount counting(this);
    m_viewsSent.insert(postId);
    ++m_reads;
    bool counted = false;
    try {
        counted = co_await m_sources.posts->views.recordPostView(postId);
    } catch (const std::exception& e) {
        qCDebug(lcPostCardLoader) << "view failed:" << e.what();
    }
    // Uses only the coroutine's own values, so it may run before the loader is tested.
    qCDebug(lcPostCardLoader) << "view of" << postId << (counted ? "counted" : "not new");
    if (self && counted)
        Q_EMIT viewCounted(postId);
}

QCoro::Task<> PostCardLoader::loadFollow(QString userId) {
    QPointer self{this};
    PostCardReadCount counting(this);
    ++m_reads;
    QString status;
    try {
        status = co_await m_sources.follows->getFollowStatus(userId);
    } catch (const std::exception& e) {
        // Ends without a signal, as nothing a card could show has changed.
        qCDebug(lcPostCardLoader) << "follow status failed:" << e.what();
        co_return;
    }
    if (!self)
        co_return;
    m_follow.insert(userId, status);
    Q_EMIT changed(u"user:"_s + userId);
}

QCoro::Task<> PostCardLoader::loadSpace(QString spaceId) {
    QPointer self{this};
    PostCardReadCount counting(this);
    ++m_reads;
    const auto following = co_await m_sources.cardApi->isFollowingSpace(spaceId);
    if (!self)
        co_return;
    // Without an answer isFollowingSpace() keeps its earlier result, and the signal is sent all
    // the same.
    if (following)
        m_spaces.insert(spaceId, *following);
    Q_EMIT changed(u"space:"_s + spaceId);
}

// Leaves a known status in place while it reads, whereas reloadCommunityStatus() drops it first.
QCoro::Task<> PostCardLoader::loadCommunity(QString communityId) {
    QPointer self{this};
    PostCardReadCount counting(this);
    ++m_reads;
    const auto status = co_await m_sources.cardApi->communityMembershipStatus(communityId);
    if (!self)
        co_return;
    if (status)
        m_communities.insert(communityId, *status);
    Q_EMIT changed(u"community:"_s + communityId);
}

} // namespace halvio
