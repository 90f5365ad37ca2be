#include "app/feed/feed_service.h"

#include "app/posts/posts_api.h"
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
    static const QRegularExpression time(
        uR"(^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}:\d{2}(\.\d{1,6})?(Z|[+-]\d{2}(:?\d{2})?)?$)"_s);
    return time.match(c.createdAt).hasMatch() && !QUuid::fromString(c.id).isNull();
}

} // namespace

FeedService::FeedService(supabase::SupabaseClient& client)
    : m_client(client) {}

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

QCoro::Task<FeedPageResult> FeedService::fetchPage(std::optional<FeedCursor> before, int limit) {
    auto query = m_client.from(u"posts_feed"_s).select(columns());
    if (before) {
        if (!feedCursorIsSafe(*before))
            throw std::invalid_argument("malformed feed cursor");
        const QString at = before->createdAt;
        query.or_(u"created_at.lt.%1,and(created_at.eq.%1,id.lt.%2)"_s.arg(at, before->id));
    }
    query.order(u"created_at"_s, {.ascending = false, .nullsFirst = false})
        .order(u"id"_s, {.ascending = false})
        .limit(limit);
    const auto answer = co_await query;
    FeedPageResult page;
    page.nextCursor = before;
    const QJsonArray rows = answer.data.toArray();
    page.rowsRead = int(rows.size());
    for (const QJsonValue& v : rows) {
        const QJsonObject row = v.toObject();
        // Paging moves past every row read, shown or not.
        if (row.value(u"created_at"_s).isString() && row.value(u"id"_s).isString())
            page.nextCursor =
                FeedCursor{row.value(u"created_at"_s).toString(), row.value(u"id"_s).toString()};
        try {
            page.posts.append(PostsApi::postFromFeedRow(row));
        } catch (const PostFormatError& e) {
            qCDebug(lcFeedService)
                << "feed row skipped:" << e.what() << row.value(u"id"_s).toString();
        }
    }
    co_return page;
}

} // namespace halvio
