/*
 * Reads feed rows from the backend and turns them into posts with reaction counts. A page read
 * builds one query from the cursor, cuts the returned rows into pages, and then adds the reactions
 * that came embedded in those rows. Malformed rows cost only themselves, while the cursor and the
 * row count still cover them, so paging does not stall. A single post takes another path: a wider
 * column list from another view, with its reactions read separately.
 */
#include "app/feed/feed_service.h"

#include "app/core/api_calls.h"
#include "app/posts/post_reaction_tally.h"
#include "app/posts/post_reads_api.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcFeedService, "halvio.feed.service")

namespace {

// A cursor value goes into a filter expression, so only a well-formed time and id are used.
bool feedCursorIsSafe(const FeedCursor& c) {
    // Accepts seconds with up to six fraction digits and an optional zone; commas, brackets and
    // quotes, which could change the filter's structure, do not match.
    static const QRegularExpression time(
        uR"(^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}:\d{2}(\.\d{1,6})?(Z|[+-]\d{2}(:?\d{2})?)?$)"_s);
    return time.match(c.createdAt).hasMatch() && !QUuid::fromString(c.id).isNull();
}

} // namespace

FeedService::FeedService(supabase::SupabaseClient& client)
    : FeedService(client, nullptr) {}

FeedService::FeedService(supabase::SupabaseClient& client, QObject* owner)
    : m_client(client)
    , m_requests(client, owner) {}

// The view shares the client but has a request owner of its own, so ending its requests leaves
// this service's running. The client must outlive both.
std::unique_ptr<FeedService> FeedService::ownedBy(QObject* owner) const {
    return std::make_unique<FeedService>(m_client, owner);
}

const QString& FeedService::columns() {
    static const QString list =
        u"id,user_id,name,avatar_url,content,created_at,type,media_url,media_urls,bg_color,"
        "likes_count,comments_count,shares_count,views_count,copies_count,community_id,"
        "community_name,community_avatar,space_id,space_name,space_avatar,post_source_type,"
        "author_name,author_avatar,author_is_verified,post_context_text,is_verified,"
        "is_gold_verified,is_anonymous,anonymous_name,is_sensitive,sensitivity_title,"
        "sensitivity_description"_s;
    return list;
}

const QString& FeedService::postColumns() {
    static const QString list =
        columns() +
        u",link_url,link_meta,gradient_colors,pattern,dislikes_count,posts_privacy,"
        "comment_permission,story_media,is_story,story_duration,custom_text,"
        "custom_background_color,custom_text_color,before_image,after_image,is_before_after,"
        "slider_images,is_slider,location_id,location_name,location_latitude,location_longitude,"
        "reaction_id,reaction_text,is_pinned,pinned"_s;
    return list;
}

QCoro::Task<QJsonArray> FeedService::readRows(std::optional<FeedCursor> before, int limit) {
    // The home feed's view: posts_feed without the posts of the reader's muted hashtags.
    static const QString selected = columns() + u",reactions(post_id,type,user_id)"_s;
    auto query = m_requests->from(u"home_feed"_s).select(selected);
    if (before) {
        // Thrown before a request is sent; the caller gets it when awaiting the read.
        if (!feedCursorIsSafe(*before))
            throw std::invalid_argument("malformed feed cursor");
        const QString at = before->createdAt;
        // Takes rows older than the cursor, or equally old with a smaller id. If two posts share a
        // time and a page ends on the larger id, the next page starts with the other instead of
        // skipping it.
        query.or_(u"created_at.lt.%1,and(created_at.eq.%1,id.lt.%2)"_s.arg(at, before->id));
    }
    // The order must match the cursor filter, time first and then id, both descending; without the
    // id, posts of equal time could be repeated or missed between pages.
    query.order(u"created_at"_s, {.ascending = false, .nullsFirst = false})
        .order(u"id"_s, {.ascending = false})
        .limit(limit);
    const auto answer = co_await query;
    co_return answer.data.toArray();
}

FeedPageResult FeedService::pageOf(const QJsonArray& rows, qsizetype from, qsizetype count,
                                   std::optional<FeedCursor> before) {
    FeedPageResult page;
    // Starts from the incoming cursor, so a page without rows keeps the position.
    page.nextCursor = before;
    const qsizetype end = std::min(rows.size(), from + count);
    // Clamped because a slice may start beyond the rows. Seven rows cut by five give a page of 5
    // and one of 2; five rows give 5 and then 0.
    page.rowsRead = int(std::max<qsizetype>(0, end - from));
    for (qsizetype i = from; i < end; ++i) {
        const QJsonObject row = rows.at(i).toObject();
        // Paging moves past every row read, shown or not.
        if (row.value(u"created_at"_s).isString() && row.value(u"id"_s).isString())
            page.nextCursor =
                FeedCursor{row.value(u"created_at"_s).toString(), row.value(u"id"_s).toString()};
        try {
            page.posts.append(PostReadsApi::postFromFeedRow(row));
        } catch (const PostFormatError& e) {
            qCDebug(lcFeedService)
                << "feed row skipped:" << e.what() << row.value(u"id"_s).toString();
        }
    }
    return page;
}

QCoro::Task<FeedPageResult> FeedService::fetchPage(std::optional<FeedCursor> before, int limit) {
    const QJsonArray rows = co_await readRows(before, limit);
    // All rows of the answer form one page, so rowsRead can be compared with the limit to tell
    // whether it was full.
    FeedPageResult page = pageOf(rows, 0, rows.size(), before);
    page.posts = withReactions(std::move(page.posts), rows);
    co_return page;
}

QCoro::Task<std::optional<Post>> FeedService::fetchPost(QString postId) {
    // The id goes into a filter: only a well-formed one is asked for.
    const QUuid uuid = QUuid::fromString(postId);
    if (uuid.isNull())
        co_return std::nullopt;
    // Asks posts_feed rather than home_feed, so a muted hashtag does not by itself hide a post
    // opened directly. The id is sent in its plain form even if it came with braces.
    auto query = m_requests->from(u"posts_feed"_s)
                     .select(postColumns())
                     .eq(u"id"_s, uuid.toString(QUuid::WithoutBraces))
                     .limit(1);
    const auto answer = co_await query;
    const QJsonArray rows = answer.data.toArray();
    // No row is an ordinary answer, not an error: the caller gets no post.
    if (rows.isEmpty())
        co_return std::nullopt;
    std::optional<Post> post;
    try {
        post = PostReadsApi::postFromFeedRow(rows.first().toObject());
    } catch (const PostFormatError& e) {
        qCDebug(lcFeedService) << "feed row unreadable:" << e.what() << postId;
        co_return std::nullopt;
    }
    // Unlike a page, a failed reactions read fails the read: a live update must not clear the
    // counts a card shows.
    QList<Post> one{*post};
    const std::optional<QString> me = api::canonicalUserId(m_client);
    QCoro::Task<QList<Post>> reading = PostReactionTally::apply(m_requests.scope(), one, me);
    one = co_await std::move(reading);
    co_return one.first();
}

QCoro::Task<QList<FeedPageResult>> FeedService::fetchPages(std::optional<FeedCursor> before,
                                                           int pageSize, int pages) {
    // Two pages of five become one request for ten rows.
    const QJsonArray rows = co_await readRows(before, pageSize * pages);
    QList<FeedPageResult> out;
    std::optional<FeedCursor> cursor = before;
    for (int i = 0; i < pages; ++i) {
        FeedPageResult page = pageOf(rows, qsizetype(i) * pageSize, pageSize, cursor);
        // Each page starts from the cursor the previous one ended on, as separate reads would.
        cursor = page.nextCursor;
        const bool full = page.rowsRead == pageSize;
        out.append(std::move(page));
        // Past a short page there is nothing more to read.
        if (!full)
            break;
    }
    // Every page is given the reactions of all rows read, not only those of its own slice.
    for (FeedPageResult& page : out)
        page.posts = withReactions(std::move(page.posts), rows);
    co_return out;
}

QList<Post> FeedService::withReactions(QList<Post> posts, const QJsonArray& rows) const {
    QJsonArray reactions;
    // Flattens the embedded lists into one array; a row without reactions adds nothing.
    for (const QJsonValue& row : rows)
        for (const QJsonValue& r : row.toObject().value(u"reactions"_s).toArray())
            reactions.append(r);
    return PostReactionTally::fromRows(std::move(posts), reactions, api::canonicalUserId(m_client));
}

} // namespace halvio
