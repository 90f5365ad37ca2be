/*
 * Links posts to their hashtags, reads and counts the posts of a tag, and handles following,
 * muting, reporting and hashtag lists through the backend's tables and procedures. Tags are stored
 * and looked up in the form normalizedTag gives, so a tag typed with "#" or capitals finds the
 * same rows. Reading posts and counting them both try the hashtag rows first and fall back to
 * searching post text. Per-user calls first take the signed-in user's id: without one, reads
 * answer empty or false and writes throw. Some reads log a failure and return a default, while the
 * others let the exception reach the caller.
 */
#include "app/hashtags/hashtags_api.h"

#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/core/like_pattern.h"
#include "app/core/text_parser.h"
#include "app/core/user_facing_error.h"
#include "app/posts/post_reads_api.h"
#include "platform/supabase/supabase_client.h"

#include <QChar>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QSet>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcHashtagsApi, "halvio.hashtags.api")

namespace {

const QString kHashtagsTable = u"hashtags"_s;
const QString kHashtagFeedView = u"posts_feed"_s;

// Accepts ASCII letters, ASCII digits and Arabic script. A name starting with "_" or an accented
// Latin letter such as "é" is refused.
bool startsAsHashtagName(QChar c) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    return c.script() == QChar::Script_Arabic;
}

} // namespace

HashtagsApi::HashtagsApi(supabase::SupabaseClient& client, PostReadsApi& posts)
    : m_client(client)
    , m_posts(posts) {}

HashtagsApi::~HashtagsApi() = default;

// Trims twice because removing "#" can expose new spaces: " # Qt " becomes "# qt", then " qt",
// then "qt". Every "#" goes, not just the leading one, so a tag of only "#" and spaces ends up
// empty.
QString HashtagsApi::normalizedTag(const QString& tag) {
    QString t = tag.toLower().trimmed();
    t.remove(u'#');
    return t.trimmed();
}

// Names come back lower-cased, once each, in order of first appearance: "#Qt #news #qt" gives
// "qt", "news". Saving relies on this to write one row per name for a post.
QStringList HashtagsApi::hashtagNames(const QString& text) {
    QStringList names;
    QSet<QString> seen;
    for (const QString& token : TextParser::extractHashtags(text)) {
        // Drops the token's first character, the "#"; only the first character of what remains is
        // checked.
        const QString bare = token.mid(1).trimmed();
        if (bare.isEmpty() || !startsAsHashtagName(bare.front()))
            continue;
        const QString name = bare.toLower().trimmed();
        if (!seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    }
    return names;
}

// PostgREST reads "*" as the wildcard, so "qt" becomes "*#qt*". The tag is escaped so that its own
// pattern characters match literally. The trailing wildcard also lets longer tags through:
// "#qtquick" matches a search for "qt".
QString HashtagsApi::contentPattern(const QString& normalizedTag) {
    return u"*#"_s + LikePattern::escaped(normalizedTag) + u'*';
}

// Sends all names in a single insert. A failure is only logged, so the caller cannot learn from
// this call that the post's hashtags were not stored.
QCoro::Task<> HashtagsApi::saveHashtagsFromText(QString text, QString postId) {
    const QStringList names = hashtagNames(text);
    if (names.isEmpty())
        co_return;
    QJsonArray rows;
    for (const QString& name : names)
        rows.append(QJsonObject{{u"name"_s, name}, {u"post_id"_s, postId}});
    try {
        supabase::PostgrestFilterBuilder insert = m_requests->from(kHashtagsTable).insert(rows);
        co_await insert;
        qCDebug(lcHashtagsApi) << "hashtags saved:" << rows.size() << "for post" << postId;
    } catch (const std::exception& e) {
        qCDebug(lcHashtagsApi) << "hashtags not saved:" << ErrorUtils::errorText(e);
    }
}

// Queries are built outside the coroutines' awaited expressions (GCC 12).
supabase::PostgrestFilterBuilder HashtagsApi::hashtagRowsQuery(const QString& tag, int offset,
                                                               int limit) const {
    supabase::PostgrestFilterBuilder query = m_requests->from(kHashtagsTable).select(u"post_id"_s);
    query.eq(u"name"_s, tag)
        .order(u"created_at"_s, {.ascending = false})
        .range(offset, offset + limit - 1);
    return query;
}

supabase::PostgrestFilterBuilder HashtagsApi::contentSearchQuery(const QString& tag,
                                                                 int limit) const {
    supabase::PostgrestFilterBuilder query = m_requests->from(kHashtagFeedView).select(u"id"_s);
    // Takes no offset, so it can only serve a first page.
    query.ilike(u"content"_s, contentPattern(tag))
        .order(u"created_at"_s, {.ascending = false})
        .limit(limit);
    return query;
}

supabase::PostgrestFilterBuilder HashtagsApi::feedRowsQuery(const QJsonArray& ids) const {
    supabase::PostgrestFilterBuilder query = m_requests->from(kHashtagFeedView).select(u"*"_s);
    query.in(u"id"_s, ids).order(u"created_at"_s, {.ascending = false});
    return query;
}

// Returns raw ids, which may repeat or be empty when a row lacks the field; fetchPostsForTag
// filters them. A failed query is logged and treated like one that found nothing.
QCoro::Task<QStringList> HashtagsApi::postIdsForTag(QString tag, int offset, int limit) {
    QStringList ids;
    try {
        supabase::PostgrestFilterBuilder query = hashtagRowsQuery(tag, offset, limit);
        const supabase::PostgrestResponse rows = co_await query;
        for (const QJsonValue& row : rows.data.toArray())
            ids << row.toObject().value(u"post_id"_s).toString();
    } catch (const std::exception& e) {
        // Cancelled: the API is gone, and nothing below may touch it.
        qCDebug(lcHashtagsApi) << "hashtag rows not read:" << ErrorUtils::errorText(e);
    }
    // The text search runs only for an empty first page. On later pages an empty answer means the
    // end of the list; searching there would bring back the same first posts again.
    if (!ids.isEmpty() || offset > 0)
        co_return ids;
    try {
        supabase::PostgrestFilterBuilder query = contentSearchQuery(tag, limit);
        const supabase::PostgrestResponse rows = co_await query;
        for (const QJsonValue& row : rows.data.toArray())
            ids << row.toObject().value(u"id"_s).toString();
    } catch (const std::exception& e) {
        // Cancelled: the API is gone, and nothing below may touch it.
        qCDebug(lcHashtagsApi) << "hashtag content search failed:" << ErrorUtils::errorText(e);
    }
    co_return ids;
}

// Works in three steps: collect ids for the tag, load their feed rows, then have the posts API add
// reactions and stats. Unlike the id lookup, a failure in the last two steps reaches the caller.
QCoro::Task<QList<Post>> HashtagsApi::fetchPostsForTag(QString tag, int offset, int limit) {
    const QString name = normalizedTag(tag);
    if (name.isEmpty())
        co_return QList<Post>();
    const QStringList ids = co_await postIdsForTag(name, offset, limit);
    if (ids.isEmpty())
        co_return QList<Post>();
    QJsonArray wanted;
    QSet<QString> unique;
    // Keeps the first of each id and skips empty ones, so a page can hold fewer posts than the
    // limit.
    for (const QString& id : ids)
        if (!id.isEmpty() && !unique.contains(id)) {
            unique.insert(id);
            wanted.append(id);
        }
    // An "in" filter does not keep the order of its ids, so this query sorts again, by the posts'
    // own creation time.
    supabase::PostgrestFilterBuilder query = feedRowsQuery(wanted);
    const supabase::PostgrestResponse rows = co_await query;
    QList<Post> posts;
    for (const QJsonValue& row : rows.data.toArray())
        posts.append(Post::fromMap(row.toObject()));
    co_return co_await m_posts.addReactionsAndStats(posts);
}

// Asks in the same order as the post list: hashtag rows first, then post text if that count is
// zero or failed. When both fail the result is 0, the same as for a tag nobody used.
QCoro::Task<int> HashtagsApi::countPostsForTag(QString tag) {
    const QString name = normalizedTag(tag);
    if (name.isEmpty())
        co_return 0;
    int count = 0;
    try {
        supabase::PostgrestFilterBuilder query =
            m_requests->from(kHashtagsTable).select(u"id"_s, api::exactCount());
        query.eq(u"name"_s, name);
        count = co_await api::countRows(query);
    } catch (const std::exception& e) {
        qCDebug(lcHashtagsApi) << "hashtag count failed:" << ErrorUtils::errorText(e);
    }
    if (count > 0)
        co_return count;
    try {
        supabase::PostgrestFilterBuilder query =
            m_requests->from(kHashtagFeedView).select(u"id"_s, api::exactCount());
        query.ilike(u"content"_s, contentPattern(name));
        count = co_await api::countRows(query);
    } catch (const std::exception& e) {
        qCDebug(lcHashtagsApi) << "hashtag content count failed:" << ErrorUtils::errorText(e);
    }
    co_return count;
}

QCoro::Task<QList<HashtagSummary>> HashtagsApi::getPopularHashtags(int limit) {
    const auto args = supabase::RpcArguments().add(u"limit_count"_s, limit);
    supabase::PostgrestFilterBuilder call = m_requests->rpc(u"get_popular_hashtags"_s, args);
    co_return co_await api::listOf<HashtagSummary>(call);
}

// ---- Following, muting and reporting; the hashtag lists ----

namespace {

// Tables for follows and reports; muting goes through procedures instead.
const QString kFollows = u"hashtag_follows"_s;
const QString kReports = u"hashtag_reports"_s;

// Builds the error without throwing it, so each caller writes the throw itself. The text tells the
// user to sign in first.
UserFacingError signInFirst() {
    return UserFacingError(u"يجب تسجيل الدخول أولاً"_s);
}

} // namespace

// A failed count is logged and returned as 0, so callers cannot tell it from a tag without
// followers.
QCoro::Task<int> HashtagsApi::followersCount(QString tag) {
    const QString name = normalizedTag(tag);
    if (name.isEmpty())
        co_return 0;
    try {
        supabase::PostgrestFilterBuilder query =
            m_requests->from(kFollows).select(u"id"_s, api::exactCount());
        query.eq(u"hashtag_name"_s, name);
        co_return co_await api::countRows(query);
    } catch (const std::exception& e) {
        qCDebug(lcHashtagsApi) << "hashtag followers not counted:" << ErrorUtils::errorText(e);
    }
    co_return 0;
}

QCoro::Task<bool> HashtagsApi::isFollowing(QString tag) {
    const auto me = api::canonicalUserId(m_client);
    const QString name = normalizedTag(tag);
    if (!me || name.isEmpty())
        co_return false;
    supabase::PostgrestFilterBuilder query = m_requests->from(kFollows).select(u"user_id"_s);
    query.eq(u"user_id"_s, *me).eq(u"hashtag_name"_s, name);
    // maybeSingle accepts no match as a normal answer, so the row's presence as an object is the
    // result. A failed request still throws.
    const supabase::PostgrestResponse row = co_await query.maybeSingle();
    co_return row.data.isObject();
}

QCoro::Task<> HashtagsApi::follow(QString tag) {
    const auto me = api::canonicalUserId(m_client);
    if (!me)
        throw signInFirst();
    const QString name = normalizedTag(tag);
    const QJsonObject row{{u"user_id"_s, *me}, {u"hashtag_name"_s, name}};
    // Following twice is harmless: a row with the same user and hashtag is left as it is instead
    // of raising a conflict.
    supabase::PostgrestFilterBuilder upsert = m_requests->from(kFollows).upsert(
        row, {.onConflict = u"user_id,hashtag_name"_s, .ignoreDuplicates = true});
    co_await upsert;
}

QCoro::Task<> HashtagsApi::unfollow(QString tag) {
    const auto me = api::canonicalUserId(m_client);
    if (!me)
        throw signInFirst();
    const QString name = normalizedTag(tag);
    supabase::PostgrestFilterBuilder remove = m_requests->from(kFollows).remove();
    // Both filters are needed: without the name, the delete would cover every tag the user
    // follows. Matching no row is not an error.
    remove.eq(u"user_id"_s, *me).eq(u"hashtag_name"_s, name);
    co_await remove;
}

// The three mute calls share these arguments, so muting, unmuting and checking all send the same
// normalized name.
supabase::RpcArguments HashtagsApi::userAndTag(const QString& userId, const QString& tag) {
    return supabase::RpcArguments()
        .add(u"p_user_id"_s, userId)
        .add(u"p_hashtag_name"_s, normalizedTag(tag));
}

QCoro::Task<bool> HashtagsApi::isMuted(QString tag) {
    const auto me = api::canonicalUserId(m_client);
    if (!me)
        co_return false;
    supabase::PostgrestFilterBuilder call =
        m_requests->rpc(u"is_hashtag_muted"_s, userAndTag(*me, tag));
    const supabase::PostgrestResponse answer = co_await call;
    // Anything but a JSON true reads as not muted.
    co_return answer.data.toBool();
}

QCoro::Task<> HashtagsApi::mute(QString tag) {
    const auto me = api::canonicalUserId(m_client);
    if (!me)
        throw signInFirst();
    supabase::PostgrestFilterBuilder call =
        m_requests->rpc(u"mute_hashtag"_s, userAndTag(*me, tag));
    co_await call;
}

QCoro::Task<> HashtagsApi::unmute(QString tag) {
    const auto me = api::canonicalUserId(m_client);
    if (!me)
        throw signInFirst();
    supabase::PostgrestFilterBuilder call =
        m_requests->rpc(u"unmute_hashtag"_s, userAndTag(*me, tag));
    co_await call;
}

// Pairs a code with the Arabic label for it, in the order given here. reportHashtag takes a plain
// string and does not check it against these codes.
QList<QPair<QString, QString>> HashtagsApi::reportReasons() {
    return {{u"spam"_s, u"محتوى غير مرغوب فيه (Spam)"_s},
            {u"misleading"_s, u"معلومات مضللة"_s},
            {u"offensive"_s, u"محتوى مسيء أو مخل بالآداب"_s},
            {u"other"_s, u"أخرى"_s}};
}

QCoro::Task<> HashtagsApi::reportHashtag(QString tag, QString reason, QString details) {
    const auto me = api::canonicalUserId(m_client);
    if (!me)
        throw signInFirst();
    // Trimming comes before the cut, so leading spaces do not use up the limit. Details that are
    // blank after trimming are stored as null rather than as empty text.
    const QString text = details.trimmed().left(kReportDetailsLimit);
    const QJsonValue description = text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
    const QJsonObject row{{u"hashtag_name"_s, normalizedTag(tag)},
                          {u"reported_by"_s, *me},
                          {u"reason"_s, reason},
                          {u"description"_s, description}};
    supabase::PostgrestFilterBuilder insert = m_requests->from(kReports).insert(row);
    co_await insert;
}

// The procedure takes the user id as an argument, so a signed-out caller gets an empty list
// without a request.
QCoro::Task<QList<HashtagSummary>> HashtagsApi::getUserFollowedHashtags(int limit) {
    const auto me = api::canonicalUserId(m_client);
    if (!me)
        co_return QList<HashtagSummary>();
    const auto args =
        supabase::RpcArguments().add(u"p_user_id"_s, *me).add(u"limit_count"_s, limit);
    supabase::PostgrestFilterBuilder call = m_requests->rpc(u"get_user_followed_hashtags"_s, args);
    co_return co_await api::listOf<HashtagSummary>(call);
}

QCoro::Task<QList<HashtagSummary>> HashtagsApi::searchHashtags(QString query, int limit) {
    const auto args = supabase::RpcArguments()
                          .add(u"search_query"_s, query.trimmed())
                          .add(u"limit_count"_s, limit);
    supabase::PostgrestFilterBuilder call = m_requests->rpc(u"search_hashtags"_s, args);
    co_return co_await api::listOf<HashtagSummary>(call);
}

// Returns the subset of the given posts that the procedure reports for muted hashtags; signed out,
// nothing counts as muted.
QCoro::Task<QSet<QString>> HashtagsApi::postsWithMutedHashtags(QStringList postIds) {
    QSet<QString> out;
    if (!api::canonicalUserId(m_client))
        co_return out;
    QJsonArray ids;
    for (const QString& id : postIds) {
        const QUuid uuid = QUuid::fromString(id);
        // Malformed ids are skipped and do not use up the 500 places, but repeated ids do. Ids
        // beyond the cap are not sent and so never appear in the result; a caller with more must
        // split its list.
        if (!uuid.isNull() && ids.size() < 500)
            ids.append(uuid.toString(QUuid::WithoutBraces));
    }
    if (ids.isEmpty())
        co_return out;
    const auto args = supabase::RpcArguments().add(u"p_post_ids"_s, ids);
    supabase::PostgrestFilterBuilder call = m_requests->rpc(u"posts_with_muted_hashtags"_s, args);
    const supabase::PostgrestResponse answer = co_await call;
    for (const QJsonValue& row : answer.data.toArray())
        out.insert(row.toObject().value(u"post_id"_s).toString());
    co_return out;
}

} // namespace halvio
