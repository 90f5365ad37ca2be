/*
 * Keeps the signed-in user's watch-later list as finished posts. start subscribes to the user's
 * rows, and each set of rows begins a _buildList, which reads the posts, adds reaction counts,
 * keeps the videos and emits delivered. Builds can overlap while they wait for the network, so a
 * ticket from m_generation lets only the newest one deliver. Errors go out through failed and
 * leave the last list in m_posts.
 */
#include "app/videos/watch_later_stream.h"

#include "app/core/api_calls.h"
#include "app/feed/feed_service.h"
#include "app/posts/post_reaction_tally.h"
#include "app/posts/post_reads_api.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/realtime_table_stream.h"
#include "platform/supabase/request_owner.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_stream_builder.h"
#include "platform/ui/spawn.h"

#include <QJsonObject>
#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcWatchLater, "halvio.videos.watch_later")

WatchLaterStream::WatchLaterStream(supabase::SupabaseClient& client, QObject* parent)
    : QObject(parent)
    , m_client(client) {}

bool WatchLaterStream::isVideoAddress(const std::optional<QString>& url) {
    if (!url || url->trimmed().isEmpty())
        return false;
    const QString lower = url->trimmed().toLower();
    return lower.endsWith(u".mp4"_s) || lower.endsWith(u".mov"_s) || lower.endsWith(u".webm"_s) ||
           lower.endsWith(u".mkv"_s) || lower.contains(u"/video"_s) || lower.contains(u"video/"_s);
}

bool WatchLaterStream::isVideo(const Post& post) {
    if (post.type == PostType::Video || isVideoAddress(post.mediaUrl))
        return true;
    if (post.mediaUrls)
        for (const QString& url : *post.mediaUrls)
            if (isVideoAddress(url))
                return true;
    return false;
}

void WatchLaterStream::start() {
    const std::optional<QString> me = api::canonicalUserId(m_client);
    if (!me) {
        Q_EMIT failed(u"المستخدم غير مسجل الدخول"_s);
        return;
    }
    const supabase::OrderOptions newest{.ascending = false};
    // id is the key by which the stream tells rows apart. Asking for the newest first here also
    // fixes the order of the finished list.
    m_stream =
        m_client.from(u"video_watch_later"_s)
            .stream({u"id"_s})
            .eq(u"user_id"_s, *me)
            .order(u"created_at"_s, newest)
            .listen(
                this,
                [this](const QJsonArray& rows) { spawn(_buildList(rows), u"watch later list"_s); },
                [this](const supabase::BackendError& e) {
                    qCDebug(lcWatchLater) << "watch-later stream error:" << e.what();
                    Q_EMIT failed(e.message);
                });
}

// The rows come by value, as the coroutine goes on after the callback that handed them over has
// returned.
QCoro::Task<> WatchLaterStream::_buildList(QJsonArray rows) {
    // After each await the stream may be deleted or a newer list begun. self is tested first,
    // since nothing of the stream may be touched once it is gone; the ticket goes stale when a
    // later call takes the next one.
    QPointer self{this};
    const Generation::Ticket ticket = m_generation.next();
    // The reads of one list end with this stream.
    supabase::RequestOwner requests(m_client, this);
    try {
        QStringList ids;
        for (const QJsonValue& v : rows) {
            const QString id = v.toObject().value(u"post_id"_s).toString();
            // A post listed twice is kept once, at its first place.
            if (!id.isEmpty() && !ids.contains(id))
                ids.append(id);
        }
        QList<Post> posts;
        if (!ids.isEmpty()) {
            QJsonArray wanted;
            for (const QString& id : std::as_const(ids))
                wanted.append(id);
            const auto answer = co_await requests->from(u"posts_feed"_s)
                                    .select(FeedService::columns())
                                    .in(u"id"_s, wanted);
            if (!self || !ticket.isCurrent())
                co_return;
            // A read by a set of ids promises no order, so the posts are looked up by id below.
            QHash<QString, Post> byId;
            for (const QJsonValue& v : answer.data.toArray()) {
                try {
                    Post post = PostReadsApi::postFromFeedRow(v.toObject());
                    byId.insert(post.id, std::move(post));
                } catch (const std::exception& e) {
                    qCDebug(lcWatchLater) << "watch-later row skipped:" << e.what();
                }
            }
            // In the order the reader saved them; a deleted or unreadable post gives no entry.
            for (const QString& id : std::as_const(ids))
                if (byId.contains(id))
                    posts.append(byId.value(id));
            if (!posts.isEmpty()) {
                const std::optional<QString> me = api::canonicalUserId(m_client);
                QCoro::Task<QList<Post>> tally =
                    PostReactionTally::apply(requests.scope(), posts, me);
                posts = co_await std::move(tally);
                if (!self || !ticket.isCurrent())
                    co_return;
            }
            for (Post& p : posts) {
                const int likes = p.reactionCounts.value(ReactionType::Like);
                const int dislikes = p.reactionCounts.value(ReactionType::Dislike);
                // A tally of 0 leaves the row's count alone: 7 likes in the row stay 7 with none
                // tallied, but become 5 with 5 tallied.
                if (likes > 0)
                    p.likesCount = likes;
                if (dislikes > 0)
                    p.dislikesCount = dislikes;
                p.isSaved = true;
            }
            posts.removeIf([](const Post& p) { return !isVideo(p); });
        }
        // State is set before the signal so that code run by it finds the new list. Without ids
        // this is reached with no read made, and an empty list is delivered.
        m_posts = std::move(posts);
        m_hasList = true;
        ++m_deliveries;
        Q_EMIT delivered(m_posts);
    } catch (const std::exception& e) {
        // A failed build that was overtaken stays silent, or it would report an error over a newer
        // list.
        if (!self || !ticket.isCurrent())
            co_return;
        qCDebug(lcWatchLater) << "watch-later list not built:" << e.what();
        Q_EMIT failed(QString::fromUtf8(e.what()));
    }
}

} // namespace halvio
