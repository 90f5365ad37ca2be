// Building and encoding REST queries, and reading a 50-post JSON page as the client does.

#include "platform/supabase/http_transport.h"
#include "platform/supabase/postgrest_filter_builder.h"
#include "platform/supabase/postgrest_query_builder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

using namespace halvio::supabase;
using namespace Qt::StringLiterals;

namespace {

const QString kRest = u"http://127.0.0.1:54321/rest/v1"_s;

// A feed-page query of the shape the app sends most: embeds, filters, order, range.
HttpRequest feedQuery(int i) {
    // All of these objects are locals, so each call starts from an empty builder and pays for a
    // whole query.
    PostgrestQueryBuilder table({}, kRest, u"posts"_s, u"public"_s, {});
    PostgrestFilterBuilder query =
        table.select(u"*, author:profiles!posts_user_id_fkey(username, avatar_url), "
                     u"comments(count), reactions(type, user_id)"_s);
    // The chain's return value is dropped and `query` itself is built below, so these calls have
    // to change `query` in place. Only the user in or_() and the range depend on `i`: 3 gives u3
    // and rows 60 to 79, a page of twenty.
    query.eq(u"privacy"_s, u"public"_s)
        .in(u"type"_s, QJsonArray{u"text"_s, u"image"_s, u"video"_s})
        .not_(u"deleted_at"_s, u"is"_s, QJsonValue::Null)
        .lt(u"created_at"_s, u"2026-01-01T00:00:00Z"_s)
        .or_(u"user_id.eq.u%1,visibility.eq.everyone"_s.arg(i))
        .order(u"created_at"_s, {false, {}, {}})
        .range(i * 20, i * 20 + 19);
    return query.buildRequest();
}

// Times 10,000 builds per iteration and reads only the size of each URL; no request is sent.
void BM_BuildAndEncodeQueries(benchmark::State& state) {
    constexpr int kQueries = 10000;
    for (auto _ : state) {
        qsizetype bytes = 0;
        for (int i = 0; i < kQueries; ++i)
            bytes += feedQuery(i).url.size();
        // Without a visible use of the sum, the optimizer could drop work whose result nobody
        // reads.
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kQueries); // items/s = queries per second
}
BENCHMARK(BM_BuildAndEncodeQueries)->Unit(benchmark::kMillisecond);

// Each value is a constant or derives from `i`, so the body is the same on every run. The padded
// number fills the last group of the user id: 7 becomes 000000000007. Rows 0, 3, 6 and so on are
// images, 17 of the 50.
QByteArray postsPage() {
    QJsonArray posts;
    for (int i = 0; i < 50; ++i) {
        posts.append(QJsonObject{
            {u"id"_s, 1000 + i},
            {u"user_id"_s, u"0b6f0c55-8f3e-4d3a-9a57-%1"_s.arg(i, 12, 10, QChar(u'0'))},
            {u"content"_s,
             u"منشور تجريبي رقم %1 مع نص أطول قليلاً ليشبه المنشورات الحقيقية #هالفيو"_s.arg(i)},
            {u"type"_s, i % 3 == 0 ? u"image"_s : u"text"_s},
            {u"privacy"_s, u"public"_s},
            {u"media_urls"_s, QJsonArray{u"https://example.com/media/%1.jpg"_s.arg(i)}},
            {u"likes_count"_s, i * 7},
            {u"comments_count"_s, i},
            {u"created_at"_s,
             u"2026-01-01T10:%1:00.123456+00:00"_s.arg(i % 60, 2, 10, QChar(u'0'))},
            {u"author"_s, QJsonObject{{u"username"_s, u"user%1"_s.arg(i)},
                                      {u"full_name"_s, u"مستخدم %1"_s.arg(i)},
                                      {u"avatar_url"_s, QJsonValue::Null},
                                      {u"is_verified"_s, i % 5 == 0}}},
            {u"comments"_s, QJsonArray{QJsonObject{{u"count"_s, i}}}}});
    }
    return QJsonDocument(posts).toJson(QJsonDocument::Compact);
}

// The answer body parsed as the client parses it, then every row's fields read.
void BM_ParsePostsPage(benchmark::State& state) {
    // Built once outside the loop, so making the page is not part of the measured time.
    const QByteArray body = postsPage();
    for (auto _ : state) {
        // The brackets turn whatever JSON value the body holds into an array document, and at(0)
        // below takes that wrapper off again. Joining the strings copies the body, and that copy
        // is timed too.
        const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]");
        qint64 sum = 0;
        for (const QJsonValue& row : doc.array().at(0).toArray()) {
            const QJsonObject post = row.toObject();
            sum += post.value(u"id").toInteger() + post.value(u"content").toString().size() +
                   post.value(u"author").toObject().value(u"username").toString().size();
        }
        benchmark::DoNotOptimize(sum);
    }
    // Counts the body alone, without the two added brackets.
    state.SetBytesProcessed(state.iterations() * body.size());
    state.SetItemsProcessed(state.iterations()); // pages
}
BENCHMARK(BM_ParsePostsPage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
