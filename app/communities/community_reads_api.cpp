/*
 * Reads communities, their posts, counts, previews and search results from the backend and shapes
 * the rows for the screens. The page read and the post search both hand their raw rows to
 * communityPosts, which adds author and community details and then the linked originals and
 * reactions. Member search asks a backend procedure first and falls back to plain table reads.
 * Failures are treated by call: the listing, the post page and the counts throw, while activity,
 * previews and post search give empty or zero results.
 */
#include "app/communities/community_reads_api.h"

#include "app/communities/communities_logging.h"
#include "app/communities/communities_tables.h"
#include "app/communities/community_rows.h"
#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/core/like_pattern.h"
#include "app/core/user_facing_error.h"
#include "app/posts/post.h"
#include "app/posts/post_reads_api.h"
#include "platform/async/cancelled_error.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"

using namespace Qt::StringLiterals;
using namespace halvio::communities_tables;
using namespace halvio::community_rows;

namespace halvio {

CommunityReadsApi::CommunityReadsApi(Options options)
    : m_options(std::move(options))
    , m_requests(*m_options.client) {}

CommunityReadsApi::~CommunityReadsApi() = default;

QCoro::Task<QList<Community>> CommunityReadsApi::fetchCommunities(int limit, int offset) {
    // The hook is asked only while the shared set is empty; a set that already holds ids is used
    // as it stands. For a reader who has blocked nothing the set stays empty, so each call asks
    // again.
    if (m_options.blockedCommunities && m_options.blockedCommunities->value().isEmpty() &&
        m_options.blockedCommunityIds) {
        // The hook's request is not owned by m_requests, so this object may be gone when the wait
        // ends. The weak pointer is a local and can be tested without touching a member; m_options
        // is used again only after that test.
        const std::weak_ptr<const bool> alive = m_alive;
        QStringList ids;
        try {
            ids = co_await m_options.blockedCommunityIds();
        } catch (const std::exception& e) {
            qCDebug(lcCommunities) << "blocked set kept:" << ErrorUtils::errorText(e);
        }
        if (alive.expired())
            throw CancelledError();
        // An empty or failed answer leaves the shared set alone, so ids that came in during the
        // wait are not wiped.
        if (!ids.isEmpty())
            m_options.blockedCommunities->set(QSet<QString>(ids.begin(), ids.end()));
    }
    // The range is inclusive at both ends, hence the - 1 below: limit 500 with offset 500 reads
    // rows 500 to 999. A negative offset becomes 0, and the limit is held to 1..1000.
    const int first = qMax(0, offset);
    const int count = qBound(1, limit, 1000);
    const supabase::PostgrestFilterBuilder query21 =
        m_requests->from(kCommunities)
            .select(kCommunityColumns)
            .eq(u"is_archived"_s, false)
            .eq(u"is_disabled"_s, false)
            .order(u"created_at"_s, {.ascending = false})
            .range(first, first + count - 1);
    const auto answer = co_await query21.execute();
    // Taken after the page has arrived, so a community blocked during the request is dropped too.
    const QSet<QString> blocked =
        m_options.blockedCommunities ? m_options.blockedCommunities->value() : QSet<QString>{};
    QJsonArray kept;
    for (const QJsonValue& v : answer.data.toArray()) {
        const QString id = textOf(v.toObject().value(u"id"_s));
        // Blocked rows go after the range was cut, so a page can be shorter than count without
        // being the last one. A row whose id is empty is kept.
        if (id.isEmpty() || !blocked.contains(id))
            kept.append(v);
    }
    co_return listFromRows<Community>(kept);
}

QCoro::Task<QList<Post>> CommunityReadsApi::fetchCommunityPosts(QString communityId, int limit,
                                                                int offset) {
    const auto id = uuidOf(communityId);
    if (!id)
        co_return QList<Post>{};
    try {
        const int first = qMax(0, offset);
        // Held to 1..200, so a limit of 0 still reads one row.
        const int count = qBound(1, limit, 200);
        // The backend shows pending posts only to the community's staff and their authors, and
        // a private community's posts only to its members.
        const supabase::PostgrestFilterBuilder query22 =
            m_requests->from(kPosts)
                .select(kPostColumns)
                .eq(u"community_id"_s, *id)
                .order(u"created_at"_s, {.ascending = false})
                .range(first, first + count - 1);
        const auto rows = co_await query22.execute();
        // Awaited inside the try, so a failure while the posts are being completed gets the same
        // user-facing text as a failed read.
        co_return co_await communityPosts(*id, rows.data.toArray());
    } catch (const std::exception& e) {
        throw UserFacingError(u"خطأ في جلب منشورات المجتمع: "_s + ErrorUtils::errorText(e));
    }
}

QCoro::Task<qint64> CommunityReadsApi::countPosts(QString communityId, QString type) {
    // Counted as the page reads them: the backend's rules decide what the reader sees.
    supabase::SelectOptions options;
    options.count = supabase::Count::Exact;
    // Asks for the count alone, without the rows, so the reply stays small however many posts
    // there are.
    options.head = true;
    supabase::PostgrestFilterBuilder query = m_requests->from(kPosts).select(u"id"_s, options);
    query.eq(u"community_id"_s, communityId);
    // An empty type adds no filter and counts posts of every kind.
    if (!type.isEmpty())
        query.eq(u"type"_s, type);
    const supabase::PostgrestResponse answer = co_await query;
    // A reply without a count is an error rather than 0, which would read as a community with no
    // posts.
    if (!answer.count)
        throw UserFacingError(u"no count in the answer"_s);
    co_return *answer.count;
}

QCoro::Task<CommunityReadsApi::PostCounts>
CommunityReadsApi::countCommunityPosts(QString communityId) {
    const auto id = uuidOf(communityId);
    if (!id)
        co_return PostCounts{};
    // The four reads run one after another, so a post added in between may be in one figure and
    // not in another. If one fails, the exception leaves and no partial counts are returned. The
    // total is a read of its own and can exceed the sum of the other three, which cover just those
    // types.
    PostCounts counts;
    counts.all = co_await countPosts(*id, QString());
    counts.images = co_await countPosts(*id, toBackendValue(PostType::Image));
    counts.videos = co_await countPosts(*id, toBackendValue(PostType::Video));
    counts.audio = co_await countPosts(*id, toBackendValue(PostType::Audio));
    co_return counts;
}

QCoro::Task<QList<Post>> CommunityReadsApi::communityPosts(QString communityId, QJsonArray rows) {
    // Read once for all the rows. If no community row comes back, toObject gives an empty object
    // and the posts are still built, without the community's details.
    const supabase::PostgrestFilterBuilder query23 = m_requests->from(kCommunities)
                                                         .select(u"name,avatar_url,owner_id"_s)
                                                         .eq(u"id"_s, communityId)
                                                         .maybeSingle();
    const auto place = co_await query23.execute();
    const QJsonObject community = place.data.toObject();
    QList<QJsonObject> visible;
    QList<Post> posts;
    for (const QJsonValue& v : rows) {
        const QJsonObject row = v.toObject();
        // A row that cannot be read costs only its own post. fromMap runs before both appends, so
        // a throw leaves visible and posts the same length, with row i belonging to post i, as
        // they are passed on together.
        try {
            Post p = Post::fromMap(row);
            const QJsonObject author = row.value(u"profiles"_s).toObject();
            p.userName = optionalTextOf(author.value(u"name"_s)).value_or(u"مستخدم"_s);
            p.userAvatar = optionalTextOf(author.value(u"avatar_url"_s)).value_or(QString());
            p.isVerified = author.value(u"is_verified"_s).toBool(false);
            p.isCommunityPost = true;
            p.communityId = communityId;
            p.communityName = optionalTextOf(community.value(u"name"_s));
            p.communityAvatar = optionalTextOf(community.value(u"avatar_url"_s));
            posts.append(p);
            visible.append(row);
        } catch (const std::exception& e) {
            qCDebug(lcCommunities) << "community post skipped:" << e.what();
        }
    }
    // Without a PostReadsApi the posts go back as built, with no linked originals or reactions.
    // With one, linking comes first because the second call works on the list it returns.
    if (posts.isEmpty() || !m_options.posts)
        co_return posts;
    QList<Post> linked = co_await m_options.posts->linkSharedOriginals(visible, posts);
    co_return co_await m_options.posts->addReactionsAndStats(linked);
}

// Works from its arguments alone, with the time passed in. Each id starts at zero and so appears
// in the result even if it has no rows; rows of other ids, or without a readable time, are passed
// over.
QHash<QString, QJsonObject> CommunityReadsApi::countActivity(const QStringList& ids,
                                                             const QJsonArray& rows,
                                                             const QDateTime& now) {
    QHash<QString, int> day;
    QHash<QString, int> week;
    for (const QString& id : ids) {
        day.insert(id, 0);
        week.insert(id, 0);
    }
    for (const QJsonValue& v : rows) {
        const QJsonObject row = v.toObject();
        const QString id = textOf(row.value(u"community_id"_s));
        const QString created = textOf(row.value(u"created_at"_s));
        if (id.isEmpty() || created.isEmpty() || !day.contains(id))
            continue;
        const QDateTime at = QDateTime::fromString(created, Qt::ISODateWithMs);
        if (!at.isValid())
            continue;
        // Integer division sets the edges: 86399 seconds are 23 hours and count for the day, 86400
        // are 24 and do not, while 604800 are exactly 7 days and still count for the week. A time
        // later than now gives a negative number and counts in both.
        const qint64 seconds = at.secsTo(now);
        if (seconds / 3600 < 24)
            ++day[id];
        if (seconds / 86400 <= 7)
            ++week[id];
    }
    QHash<QString, QJsonObject> out;
    for (const QString& id : ids)
        out.insert(id,
                   QJsonObject{{u"posts_24h"_s, day.value(id)}, {u"posts_7d"_s, week.value(id)}});
    return out;
}

QCoro::Task<QHash<QString, QJsonObject>>
CommunityReadsApi::fetchCommunityActivityCounts(QStringList ids) {
    if (ids.isEmpty())
        co_return QHash<QString, QJsonObject>{};
    // One instant serves both the filter and the counting, so a row at the edge of the week is
    // measured against the same clock twice.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QJsonArray filter;
    // An id that is no UUID stays out of the request but remains in ids, so it comes back with
    // zero counts.
    for (const QString& id : ids)
        if (const auto u = uuidOf(id))
            filter.append(*u);
    QJsonArray rows;
    if (!filter.isEmpty()) {
        // 604800 is 7 * 86400, the oldest age that countActivity is sure to count for the week.
        const QString since = now.addSecs(-604800).toString(Qt::ISODateWithMs);
        const supabase::PostgrestFilterBuilder query24 = m_requests->from(kPosts)
                                                             .select(u"community_id,created_at"_s)
                                                             .in(u"community_id"_s, filter)
                                                             .gte(u"created_at"_s, since);
        auto read = api::rowsOf(query24);
        // If the read fails, the empty array takes its place and each id gets zeros.
        rows = co_await api::softly(std::move(read), QJsonArray(), lcCommunities, "activity");
    }
    co_return countActivity(ids, rows, now);
}

QCoro::Task<QList<QJsonObject>> CommunityReadsApi::fetchCommunityPostPreviews(QString communityId) {
    QList<QJsonObject> out;
    const auto id = uuidOf(communityId);
    if (!id)
        co_return out;
    const supabase::PostgrestFilterBuilder query25 =
        m_requests->from(kPosts)
            .select(u"id,content,created_at,type,media_url"_s)
            .eq(u"community_id"_s, *id)
            .order(u"created_at"_s, {.ascending = false})
            .limit(3);
    auto read = api::rowsOf(query25);
    // A failed read, a malformed id and a community without posts all end in an empty list; the
    // caller cannot tell them apart.
    const QJsonArray rows =
        co_await api::softly(std::move(read), QJsonArray(), lcCommunities, "previews");
    for (const QJsonValue& v : rows)
        out.append(v.toObject());
    co_return out;
}

// ---- Search inside one community ----

QCoro::Task<QList<Post>> CommunityReadsApi::searchCommunityPosts(QString communityId,
                                                                 QString text) {
    const auto id = uuidOf(communityId);
    const QString query = text.trimmed();
    // An empty query would leave a pattern of two wildcards, which matches any text, so it ends
    // here without a request.
    if (!id || query.isEmpty())
        co_return QList<Post>{};
    try {
        const supabase::PostgrestFilterBuilder query35 =
            m_requests->from(kPosts)
                .select(kPostColumns)
                .eq(u"community_id"_s, *id)
                .ilike(u"content"_s, u'%' + LikePattern::escaped(query) + u'%')
                .order(u"created_at"_s, {.ascending = false})
                .limit(50);
        const auto rows = co_await query35.execute();
        qCDebug(lcCommunities) << "post search in" << *id << "found" << rows.data.toArray().size();
        co_return co_await communityPosts(*id, rows.data.toArray());
    } catch (const std::exception& e) {
        // Here a failure is logged and becomes an empty list, where fetchCommunityPosts throws.
        qCDebug(lcCommunities) << "post search failed:" << ErrorUtils::errorText(e);
    }
    co_return QList<Post>{};
}

QCoro::Task<QList<QJsonObject>> CommunityReadsApi::searchCommunityMembers(QString communityId,
                                                                          QString text) {
    const auto id = uuidOf(communityId);
    if (!id)
        co_return QList<QJsonObject>{};
    QList<QJsonObject> out;
    // Becomes true for an array or a null, even with no rows, so a search that finds nobody does
    // not start the fallback. An answer of another shape, or a BackendError with a code other than
    // 42501, leaves it false.
    bool answered = false;
    try {
        const supabase::RpcArguments args{{u"p_community_id"_s, *id}, {u"p_query"_s, text}};
        const supabase::PostgrestFilterBuilder query36 =
            m_requests->rpc(u"search_community_members"_s, args);
        const auto answer = co_await query36.execute();
        if (answer.data.isNull() || answer.data.isArray()) {
            answered = true;
            for (const QJsonValue& v : answer.data.toArray())
                out.append(v.toObject());
        }
    } catch (const supabase::BackendError& e) {
        qCDebug(lcCommunities) << "member search procedure failed:" << e.code << e.message;
        // A refusal is the answer: the fallback would read no more than the backend allows.
        if (e.code == u"42501")
            co_return QList<QJsonObject>{};
    }
    if (answered)
        co_return out;
    // Placed after the handler because C++ does not allow co_await inside a catch block. An
    // exception that is no BackendError does not reach this line; it goes to the caller.
    co_return co_await _searchMembersAlternative(*id, text);
}

// Searches without the procedure: reads all member rows the backend returns, then their profiles,
// and matches names in memory. A failure of the first read is thrown; a failure of the second
// leaves no profiles and so no matches.
QCoro::Task<QList<QJsonObject>> CommunityReadsApi::_searchMembersAlternative(QString communityId,
                                                                             QString text) {
    const auto id = uuidOf(communityId);
    if (!id)
        co_return QList<QJsonObject>{};
    const supabase::PostgrestFilterBuilder query37 =
        m_requests->from(kMembers).select(u"user_id,role,joined_at"_s).eq(u"community_id"_s, *id);
    const auto members = co_await query37.execute();
    const QJsonArray rows = members.data.toArray();
    if (rows.isEmpty())
        co_return QList<QJsonObject>{};
    QJsonArray ids;
    for (const QJsonValue& v : rows)
        if (const auto uid = uuidOf(textOf(v.toObject().value(u"user_id"_s))))
            ids.append(*uid);
    QHash<QString, QJsonObject> profiles;
    // One read for every member.
    const supabase::PostgrestFilterBuilder query38 =
        m_requests->from(kProfiles).select(u"id,name,avatar_url,is_verified"_s).in(u"id"_s, ids);
    auto read = api::rowsOf(query38);
    const QJsonArray found =
        co_await api::softly(std::move(read), QJsonArray(), lcCommunities, "member profiles");
    for (const QJsonValue& v : found)
        profiles.insert(textOf(v.toObject().value(u"id"_s)), v.toObject());
    // Both sides are lowered, so case does not matter. The text is not trimmed, and an empty one
    // is contained in any name, which lists each member that has one.
    const QString needle = text.toLower();
    QList<QJsonObject> out;
    for (const QJsonValue& v : rows) {
        const QJsonObject row = v.toObject();
        // A member whose profile was not returned gets an empty object here, has no name and is
        // left out.
        const QJsonObject p = profiles.value(textOf(row.value(u"user_id"_s)));
        const QJsonValue name = p.value(u"name"_s);
        if (!name.isString() || !name.toString().toLower().contains(needle))
            continue;
        out.append(QJsonObject{{u"user_id"_s, p.value(u"id"_s)},
                               {u"role"_s, row.value(u"role"_s)},
                               {u"joined_at"_s, row.value(u"joined_at"_s)},
                               {u"name"_s, name},
                               {u"avatar_url"_s, p.value(u"avatar_url"_s)},
                               {u"is_verified"_s, p.value(u"is_verified"_s)}});
    }
    co_return out;
}

} // namespace halvio
