/*
 * Reads video posts from the backend and picks what to play after a given one. A page comes from
 * posts_feed, loses muted authors and unreadable rows, then gets its reaction counts.
 * Recommendations are asked of a server function first; when that gives nothing, a pool of videos
 * is scored here. A failed count or yes/no read becomes a neutral answer, while a failed page read
 * is thrown to the caller.
 */
#include "app/videos/videos_service.h"

#include "app/core/api_calls.h"
#include "app/core/text_parser.h"
#include "app/core/user_settings.h"
#include "app/feed/feed_service.h"
#include "app/posts/post_reaction_tally.h"
#include "app/posts/post_reads_api.h"
#include "app/videos/watch_later_stream.h"
#include "platform/store/preference_store.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcVideos, "halvio.videos.service")

namespace {

// A missing list or one that is not an array reads as empty and gives false. An entry that is not
// text reads as an empty string, so creatorId must not be empty or it would match.
bool namesCreator(const QJsonValue& list, const QString& creatorId) {
    const QJsonArray ids = list.toArray();
    return std::any_of(ids.cbegin(), ids.cend(),
                       [&creatorId](const QJsonValue& id) { return id.toString() == creatorId; });
}

QStringList tagsOf(const QString& content) {
    QStringList tags;
    if (content.isEmpty())
        return tags;
    for (const QString& tag : TextParser::extractHashtags(content)) {
        const QString name = TextParser::getHashtagName(tag).toLower();
        if (!name.isEmpty())
            tags.append(name);
    }
    return tags;
}

// Gives ids one spelling for the backend: with or without braces and in either letter case, they
// come back in lower case without braces. Text that is not a UUID gives nullopt.
std::optional<QString> uuidText(const QString& id) {
    const QUuid uuid = QUuid::fromString(id);
    if (uuid.isNull())
        return std::nullopt;
    return uuid.toString(QUuid::WithoutBraces);
}

} // namespace

VideosService::VideosService(supabase::SupabaseClient& client, QObject* owner)
    : VideosService(client, owner, Hooks{}) {}

VideosService::VideosService(supabase::SupabaseClient& client, QObject* owner, Hooks hooks)
    : m_client(client)
    , m_requests(client, owner)
    , m_hooks(std::move(hooks)) {}

// Only the lower-cased path is searched, so /a/Clip.MP4?t=5 passes, its query being cut off. A
// path without a known ending, such as /videos/12, passes through the /video test. Text without a
// host or with another scheme is refused.
bool VideosService::isPlayableVideoAddress(const QString& url) {
    const QUrl parsed(url.trimmed());
    if (!parsed.isValid() || (parsed.scheme() != u"https"_s && parsed.scheme() != u"http"_s) ||
        parsed.host().isEmpty())
        return false;
    const QString path = parsed.path().toLower();
    return path.endsWith(u".mp4"_s) || path.endsWith(u".mov"_s) || path.endsWith(u".webm"_s) ||
           path.endsWith(u".mkv"_s) || path.endsWith(u".avi"_s) || path.contains(u"/video"_s) ||
           path.contains(u"video/"_s);
}

QCoro::Task<QList<Post>> VideosService::withReactions(QList<Post> posts) {
    const std::optional<QString> me = api::canonicalUserId(m_client);
    QCoro::Task<QList<Post>> tally = PostReactionTally::apply(m_requests.scope(), posts, me);
    posts = co_await std::move(tally);
    for (Post& p : posts) {
        // The larger like count wins: a row with 12 likes and 9 tallied stays at 12, with 15
        // tallied it becomes 15. Dislikes come from the tally alone, so without a tallied one the
        // post shows 0.
        p.likesCount = std::max(p.likesCount, p.reactionCounts.value(ReactionType::Like));
        p.dislikesCount = p.reactionCounts.value(ReactionType::Dislike);
    }
    co_return posts;
}

// The server applies the limit before muted authors and unreadable rows are dropped here, so a
// page can hold fewer videos than asked for, even none, while older ones exist.
QCoro::Task<QList<Post>> VideosService::fetchAllVideos(std::optional<QDateTime> before, int limit) {
    try {
        auto query = m_requests->from(u"posts_feed"_s)
                         .select(FeedService::columns())
                         .or_(u"type.eq.video,media_url.like.%.mp4,media_url.like.%.mov,"
                              "media_url.like.%.avi"_s);
        if (before && before->isValid()) {
            const QString at = before->toUTC().toString(Qt::ISODateWithMs);
            query.lt(u"created_at"_s, at);
        }
        // The id breaks ties between equal times, which keeps their order the same on each read.
        // The clamp turns a limit of 0 into 1 and 500 into 200.
        query.order(u"created_at"_s, {.ascending = false, .nullsFirst = false})
            .order(u"id"_s, {.ascending = false})
            .limit(std::clamp(limit, 1, 200));
        const auto answer = co_await query;
        QSet<QString> muted;
        if (m_hooks.mutedUserIds) {
            // A failed mute read costs only the filter: with its own try, `muted` stays empty and
            // the page is still delivered.
            try {
                QCoro::Task<QSet<QString>> reading = m_hooks.mutedUserIds();
                muted = co_await std::move(reading);
            } catch (const std::exception& e) {
                qCDebug(lcVideos) << "video mutes not read:" << e.what();
            }
        }
        QList<Post> posts;
        for (const QJsonValue& v : answer.data.toArray()) {
            const QJsonObject row = v.toObject();
            const QString author = row.value(u"user_id"_s).toString();
            if (!author.isEmpty() && muted.contains(author))
                continue;
            try {
                Post post = PostReadsApi::postFromFeedRow(row);
                // The query also matches rows by the ending of their media address, so a row's own
                // type may be another one.
                post.type = PostType::Video;
                posts.append(std::move(post));
            } catch (const PostFormatError& e) {
                qCDebug(lcVideos) << "video row skipped:" << e.what();
            }
        }
        if (posts.isEmpty())
            co_return posts;
        QCoro::Task<QList<Post>> counting = withReactions(std::move(posts));
        co_return co_await std::move(counting);
    } catch (const std::exception& e) {
        qCDebug(lcVideos) << "Error fetching all videos: " << e.what();
        // An empty list instead would look to the caller like the end of the videos.
        throw;
    }
}

// Gives 50 for the seed's author and 30 for each candidate tag the seed has too. With both, one
// shared tag, 10 likes, 100 views and 4 comments, that is 50 + 30 + 2 + 5 + 1.2 = 88.2 before the
// time part below.
double VideosService::recommendationScore(const Post& candidate, const std::optional<Post>& seed) {
    double score = 0;
    if (seed && !seed->userId.isEmpty() && candidate.userId == seed->userId)
        score += 50;
    if (seed) {
        const QStringList seedTags = tagsOf(seed->content);
        if (!seedTags.isEmpty())
            for (const QString& tag : tagsOf(candidate.content))
                if (seedTags.contains(tag))
                    score += 30;
    }
    score +=
        0.2 * candidate.likesCount + 0.05 * candidate.viewsCount + 0.3 * candidate.commentsCount;
    const qint64 ms = candidate.createdAt.isValid() ? candidate.createdAt.toMSecsSinceEpoch() : 0;
    // Spreads otherwise equal scores by 0 to 0.099, less than the 0.2 of a single like. The second
    // remainder keeps times before 1970 from giving a negative part: -1 becomes 99, thus 0.099.
    score += double(((ms % 100) + 100) % 100) / 1000.0;
    return score;
}

QList<Post> VideosService::rankFallback(const QList<Post>& pool, const QString& seedId,
                                        const std::optional<Post>& seed) {
    // Sorting scores with pool positions avoids moving whole posts. On a tie the stable sort keeps
    // the pool's order: scores 12, 80, 80 at positions 0, 1, 2 come out as 1, 2, 0.
    QList<std::pair<double, qsizetype>> scored;
    for (qsizetype i = 0; i < pool.size(); ++i)
        if (pool.at(i).id != seedId)
            scored.append({recommendationScore(pool.at(i), seed), i});
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<Post> out;
    for (qsizetype i = 0; i < scored.size() && i < kRecommendations; ++i)
        out.append(pool.at(scored.at(i).second));
    return out;
}

QCoro::Task<QList<Post>> VideosService::fetchRecommendedVideos(QString seedId, QList<Post> pool) {
    const std::optional<QString> seedUuid = uuidText(seedId);
    try {
        FeedService feed(m_client, m_requests.object());
        if (seedUuid && api::canonicalUserId(m_client)) {
            // Any failure in here, even of one fetchPost after several picks, leads to the local
            // ranking below instead of ending the call.
            try {
                const supabase::RpcArguments args{{u"p_seed_post_id"_s, *seedUuid},
                                                  {u"p_limit"_s, kRecommendations}};
                const auto answer = co_await m_requests->rpc(u"recommend_videos_for_user"_s, args);
                QList<Post> picked;
                for (const QJsonValue& entry : answer.data.toObject().value(u"data"_s).toArray()) {
                    if (picked.size() >= kRecommendations)
                        break;
                    // An entry may be an object with an id or the bare id; QVariant also turns a
                    // numeric id into text.
                    const QString id = entry.isObject()
                                           ? entry.toObject().value(u"id"_s).toVariant().toString()
                                           : entry.toString();
                    if (id.isEmpty())
                        continue;
                    std::optional<Post> post = co_await feed.fetchPost(id);
                    if (post)
                        picked.append(*post);
                }
                if (!picked.isEmpty())
                    co_return picked;
            } catch (const std::exception& e) {
                qCDebug(lcVideos) << "recommendations fall back:" << e.what();
            }
        }
        if (pool.isEmpty()) {
            QCoro::Task<QList<Post>> reading = fetchAllVideos();
            pool = co_await std::move(reading);
        }
        if (pool.isEmpty())
            co_return QList<Post>{};
        std::optional<Post> seed;
        for (const Post& p : std::as_const(pool))
            if (p.id == seedId)
                seed = p;
        // The seed may be missing from the pool, so it is read by itself; if it stays unknown,
        // ranking goes on without author and tag points.
        if (!seed && seedUuid)
            seed = co_await feed.fetchPost(*seedUuid);
        co_return rankFallback(pool, seedId, seed);
    } catch (const std::exception& e) {
        qCDebug(lcVideos) << "Error in fetchRecommendedVideos: " << e.what();
    }
    co_return QList<Post>{};
}

// The id comes by value because the coroutine needs its own copy across the await, when the
// caller's string may be gone. Signed out or without a valid UUID, no request is sent.
QCoro::Task<bool> VideosService::addVideoView(QString postId) {
    const std::optional<QString> uuid = uuidText(postId);
    if (!api::canonicalUserId(m_client) || !uuid)
        co_return false;
    try {
        const supabase::RpcArguments args{{u"p_post_id"_s, *uuid}};
        const auto answer = co_await m_requests->rpc(u"add_video_view"_s, args);
        if (answer.data.isNull() || answer.data.isUndefined())
            co_return false;
        if (!answer.data.isBool()) {
            qCDebug(lcVideos) << "❌ خطأ في تسجيل مشاهدة الفيديو: "
                              << "answer is not a boolean";
            co_return false;
        }
        const bool fresh = answer.data.toBool();
        qCDebug(lcVideos) << (fresh ? "مشاهدة جديدة" : "مشاهدة سابقة") << postId;
        co_return fresh;
    } catch (const std::exception& e) {
        qCDebug(lcVideos) << "❌ خطأ في تسجيل مشاهدة الفيديو: " << e.what();
    }
    co_return false;
}

// nullopt means the count is unknown, which a caller can tell from a real 0.
QCoro::Task<std::optional<int>> VideosService::watchLaterCount(QString postId) {
    const std::optional<QString> uuid = uuidText(postId);
    if (!uuid)
        co_return std::nullopt;
    try {
        const supabase::RpcArguments args{{u"p_post_id"_s, *uuid}};
        const auto answer = co_await m_requests->rpc(u"video_watch_later_count"_s, args);
        if (answer.data.isDouble())
            co_return answer.data.toInt();
    } catch (const std::exception& e) {
        qCDebug(lcVideos) << "watch-later count not read:" << e.what();
    }
    co_return std::nullopt;
}

WatchLaterStream* VideosService::watchLaterStream(QObject* context) {
    auto* stream = new WatchLaterStream(m_client, context);
    stream->start();
    return stream;
}

QCoro::Task<std::optional<int>> VideosService::savedCount(QString postId) {
    const std::optional<QString> uuid = uuidText(postId);
    if (!uuid)
        co_return std::nullopt;
    try {
        const supabase::RpcArguments args{{u"p_post_id"_s, *uuid}};
        const auto answer = co_await m_requests->rpc(u"post_savers_count"_s, args);
        if (answer.data.isDouble())
            co_return answer.data.toInt();
    } catch (const std::exception& e) {
        qCDebug(lcVideos) << "saved count not read:" << e.what();
    }
    co_return std::nullopt;
}

QCoro::Task<bool> VideosService::isNotifyEnabledForCreator(QString creatorId) {
    const std::optional<QString> me = api::canonicalUserId(m_client);
    if (!me || creatorId.isEmpty())
        co_return false;
    PreferenceStore& store =
        m_hooks.preferences ? *m_hooks.preferences : PreferenceStore::instance();
    const QJsonObject local = UserSettings::localCopyFor(
        store.getString(UserSettings::localKey).value_or(QString()), *me);
    // A hit in the device's copy answers without a request. A miss is not taken as a no: the
    // backend is asked next.
    if (namesCreator(local.value(u"notify_creators"_s), creatorId))
        co_return true;
    try {
        const auto answer = co_await m_requests->from(u"user_settings"_s)
                                .select(u"notify_creators"_s)
                                .eq(u"user_id"_s, *me)
                                .maybeSingle();
        co_return namesCreator(answer.data.toObject().value(u"notify_creators"_s), creatorId);
    } catch (const std::exception& e) {
        qCDebug(lcVideos) << "creator notifications not read:" << e.what();
    }
    co_return false;
}

} // namespace halvio
