// Reading one page of 50 posts_feed rows, as the feed and the page queries do: the answer's
// JSON text into records, and the rows alone (already parsed JSON) into records.

#include "app/posts/post.h"
#include "app/posts/post_reads_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Rows shaped like the view's answer: every column the feed reads, Arabic text, media lists
// as JSON, some place posts and some anonymous ones.
QByteArray fiftyRows() {
    QJsonArray rows;
    for (int i = 0; i < 50; ++i) {
        // The remainders spread the variants unevenly over the 50 rows: 17 carry media, 5 belong
        // to a community, 4 are anonymous, 13 are verified, and 7 user ids repeat. Minutes run
        // from 59 down to 10, so the rows come newest first and always have two digits.
        QJsonObject row{
            {u"id"_s, u"00000000-0000-4000-8000-%1"_s.arg(i, 12, 10, QChar(u'0'))},
            {u"user_id"_s, u"10000000-0000-4000-8000-%1"_s.arg(i % 7, 12, 10, QChar(u'0'))},
            {u"name"_s, u"ليلى الكاتبة"_s},
            {u"avatar_url"_s, u"https://cdn.example/avatars/%1.jpg"_s.arg(i % 7)},
            {u"content"_s,
             u"منشور تجريبي رقم %1 مع #وسم و @ذكر ونص أطول قليلاً ليشبه المنشورات"_s.arg(i)},
            {u"created_at"_s,
             u"2026-05-01T10:%1:00.123456+00:00"_s.arg(59 - i, 2, 10, QChar(u'0'))},
            {u"type"_s, i % 3 == 0 ? u"image"_s : u"text"_s},
            {u"media_url"_s, i % 3 == 0 ? QJsonValue(u"https://cdn.example/m/%1.jpg"_s.arg(i))
                                        : QJsonValue(QJsonValue::Null)},
            {u"media_urls"_s, i % 3 == 0 ? QJsonValue(QJsonArray{u"https://cdn.example/a.jpg"_s,
                                                                 u"https://cdn.example/b.jpg"_s})
                                         : QJsonValue(QJsonValue::Null)},
            {u"link_meta"_s,
             QJsonObject{{u"title"_s, u"عنوان"_s}, {u"inline_links"_s, QJsonArray{}}}},
            {u"bg_color"_s, u"#FFFFFF"_s},
            {u"likes_count"_s, i * 3},
            {u"comments_count"_s, i},
            {u"shares_count"_s, i / 2},
            {u"views_count"_s, i * 10},
            {u"copies_count"_s, 0},
            {u"community_id"_s, i % 10 == 0 ? QJsonValue(u"c0000000-0000-4000-8000-000000000001"_s)
                                            : QJsonValue(QJsonValue::Null)},
            {u"community_name"_s, i % 10 == 0 ? QJsonValue(u"مجتمع"_s) : QJsonValue()},
            {u"post_source_type"_s, i % 10 == 0 ? u"community_post"_s : u"user_post"_s},
            {u"is_verified"_s, i % 4 == 0},
            {u"is_gold_verified"_s, false},
            {u"is_anonymous"_s, i % 13 == 0},
            {u"posts_privacy"_s, u"everyone"_s},
            {u"comment_permission"_s, u"everyone"_s},
            {u"is_story"_s, false},
            {u"is_pinned"_s, false},
        };
        rows.append(row);
    }
    // Compact output has no indentation, so the text benchmark does not spend time skipping
    // whitespace.
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}

// The body is built once, outside the timed loop. Each iteration then pays for the JSON parse, the
// list and one postFromFeedRow call per row, and for destroying the results.
void BM_ParseFeedPageText(benchmark::State& state) {
    const QByteArray body = fiftyRows();
    for (auto _ : state) {
        const QJsonArray rows = QJsonDocument::fromJson(body).array();
        QList<halvio::Post> posts;
        // Reserving up front keeps regrowth of the list out of the measurement.
        posts.reserve(rows.size());
        for (const QJsonValue& row : rows)
            posts.append(halvio::PostReadsApi::postFromFeedRow(row.toObject()));
        // Makes the compiler treat the list as used; otherwise it could drop work whose result is
        // never read.
        benchmark::DoNotOptimize(posts);
    }
    state.SetLabel("50 rows, JSON text to Post");
}
BENCHMARK(BM_ParseFeedPageText)->Unit(benchmark::kMicrosecond);

// Parsing happens before the loop, so it is not timed. The rows go through postsFromRows in one
// call and not one by one, so the gap to the text benchmark is not parsing time alone.
void BM_ParseFeedPageRows(benchmark::State& state) {
    const QJsonArray rows = QJsonDocument::fromJson(fiftyRows()).array();
    for (auto _ : state) {
        // Fresh in each iteration, so a count never carries over; it is passed for the call and
        // not reported.
        int skipped = 0;
        QList<halvio::Post> posts = halvio::postsFromRows(rows, &skipped);
        benchmark::DoNotOptimize(posts);
    }
    state.SetLabel("50 parsed rows to Post");
}
BENCHMARK(BM_ParseFeedPageRows)->Unit(benchmark::kMicrosecond);

} // namespace

// Expands to the program's main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
