/*
 * Reads one page of moments from posts_feed and turns the rows into posts. fetchImagePosts()
 * requests a window wider than the page, drops rows by blocked author and by isMomentRow(), and
 * parses the rest until the page is full. The posts then pass through two further asynchronous
 * steps: re-shares are linked to their originals when a hook provides the API, and reaction counts
 * are added.
 */
#include "app/moments/moments_service.h"

#include "app/core/api_calls.h"
#include "app/feed/feed_service.h"
#include "app/posts/post_reaction_tally.h"
#include "app/posts/post_reads_api.h"
#include "platform/async/cancelled_error.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcMoments, "halvio.moments.service")

namespace {

bool nonEmptyText(const QJsonValue& v) {
    return v.isString() && !v.toString().trimmed().isEmpty();
}

} // namespace

MomentsService::MomentsService(supabase::SupabaseClient& client, QObject* owner)
    : MomentsService(client, owner, Hooks{}) {}

MomentsService::MomentsService(supabase::SupabaseClient& client, QObject* owner, Hooks hooks)
    : m_client(client)
    , m_requests(client, owner)
    , m_hooks(std::move(hooks)) {}

int MomentsService::windowFor(int limit) {
    // A limit of 20 reads 60 rows and 100 is held at 200; zero or a negative limit gives 0, which
    // ends the fetch before any request.
    return std::clamp(3 * limit, 0, kMaxWindow);
}

bool MomentsService::isMomentRow(const QJsonObject& row) {
    const auto present = [&row](const QString& key) {
        const QJsonValue v = row.value(key);
        return !v.isNull() && !v.isUndefined();
    };
    // Stricter than the query's filter, which only asks for non-null: a blank media_url passes
    // there but does not count here.
    return nonEmptyText(row.value(u"media_url"_s)) || nonEmptyText(row.value(u"bg_color"_s)) ||
           present(u"space_id"_s) || present(u"community_id"_s) ||
           row.value(u"type"_s).toString() == u"shared"_s;
}

QCoro::Task<QList<Post>> MomentsService::fetchImagePosts(int limit,
                                                         std::optional<QDateTime> before) {
    const int window = windowFor(limit);
    if (window <= 0)
        co_return QList<Post>{};
    auto query = m_requests->from(u"posts_feed"_s)
                     .select(FeedService::columns() + u",shared_post_id"_s)
                     // Most non-moments are left out by the backend, so the window holds moments.
                     .or_(u"media_url.not.is.null,bg_color.not.is.null,space_id.not.is.null,"
                          "community_id.not.is.null,type.eq.shared"_s);
    if (before && before->isValid()) {
        // Qt writes a local time in ISO form without an offset, so it is converted to UTC first to
        // name one exact instant.
        const QString at = before->toUTC().toString(Qt::ISODateWithMs);
        query.lt(u"created_at"_s, at);
    }
    // The id settles the order of rows created at the same time.
    query.order(u"created_at"_s, {.ascending = false, .nullsFirst = false})
        .order(u"id"_s, {.ascending = false})
        .limit(window);
    const auto answer = co_await query;
    const QJsonArray rows = answer.data.toArray();

    // Taken after the query has answered, so an author blocked while it ran is already left out;
    // the same set serves both block checks.
    const QSet<QString> blocked = m_hooks.blockedUsers ? m_hooks.blockedUsers() : QSet<QString>{};
    QList<Post> posts;
    // Runs parallel to posts: a row is added only once its post has parsed, so equal indexes
    // belong together.
    QList<QJsonObject> kept;
    for (const QJsonValue& v : rows) {
        if (posts.size() >= limit)
            break;
        const QJsonObject row = v.toObject();
        const QString author = row.value(u"user_id"_s).toString();
        if (!author.isEmpty() && blocked.contains(author))
            continue;
        if (!isMomentRow(row))
            continue;
        try {
            Post post = PostReadsApi::postFromFeedRow(row);
            // Without a time a post could not serve as a `before` cursor, and MomentsRanking would
            // score it as brand new.
            if (!post.createdAt.isValid()) {
                qCDebug(lcMoments)
                    << "moments row skipped: no creation time" << row.value(u"id"_s).toString();
                continue;
            }
            posts.append(std::move(post));
            kept.append(row);
        } catch (const PostFormatError& e) {
            // One bad row never costs the page.
            qCDebug(lcMoments) << "moments row skipped:" << e.what()
                               << row.value(u"id"_s).toString();
        }
    }
    if (posts.isEmpty())
        co_return posts;

    if (m_hooks.posts) {
        // Held by the coroutine itself, so it can still be tested after the service has been
        // destroyed.
        const std::weak_ptr<const bool> alive = m_alive;
        try {
            QCoro::Task<QList<Post>> linking = m_hooks.posts->linkSharedOriginals(kept, posts);
            posts = co_await std::move(linking);
        } catch (const std::exception& e) {
            if (!alive.expired())
                qCDebug(lcMoments)
                    << "Failed to link shared originals in fetchImagePosts:" << e.what();
        }
        // Reached after success and failure alike: the steps below use m_client and m_requests,
        // which are gone with the service.
        if (alive.expired())
            throw CancelledError();
    }
    // The author of an original is known only after linking, so this check cannot join the loop
    // above. The places it frees are not refilled.
    if (!blocked.isEmpty()) {
        posts.removeIf([&blocked](const Post& p) {
            return p.originalPost && blocked.contains(p.originalPost->userId);
        });
        if (posts.isEmpty())
            co_return posts;
    }

    const std::optional<QString> me = api::canonicalUserId(m_client);
    QCoro::Task<QList<Post>> tally = PostReactionTally::apply(m_requests.scope(), posts, me);
    posts = co_await std::move(tally);
    for (Post& p : posts) {
        // The larger number wins: 5 in the row and 7 in the tally show 7, while a tally of 3
        // leaves 5.
        p.likesCount = std::max(p.likesCount, p.reactionCounts.value(ReactionType::Like));
        p.dislikesCount = std::max(p.dislikesCount, p.reactionCounts.value(ReactionType::Dislike));
    }
    co_return posts;
}

} // namespace halvio
