// The comments sheet of one post with 1,000 comments in 200 threads (each a comment with four
// replies, some with reactions) against a running halvio-backend that this program seeds
// (bench/comments/comments_sheet.sh starts one). Each round opens a new sheet as a reader and
// measures the time to its first paint, the time until its list paints comment rows (against
// one bare read of the same rows), and the longest the UI thread stays busy in between; then
// the list is moved from top to end in 40 px steps, painting every step.

#include "app/comments/comment_stream.h"
#include "app/comments/comments_api.h"
#include "app/comments/sheet/comments_sheet.h"
#include "app/notifications/notifications_api.h"
#include "bench/support/reference_loop.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/lazy_list.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kThreads = 200;
// benchText's mix of replies depends on this being 4: the replies of thread i have the indexes 4i
// + 1 to 4i + 4, so each thread gets one text of each kind.
constexpr int kRepliesPerThread = 4;
// The threads the sheet shows: it holds the post's newest comments, replies included.
constexpr int kShownThreads = int(halvio::CommentStream::kPage) / (1 + kRepliesPerThread);

// In milliseconds. An empty list of samples leaves the zeros.
struct Figures {
    double median = 0;
    double p95 = 0;
    double max = 0;
};

// Sorts its own copy, then picks the nearest sample for each rank. With ten rounds the median is
// index int(0.5 * 9 + 0.5) = 5, the sixth smallest, and p95 is index 9, so it equals the maximum.
// Some twenty samples or more are needed before p95 can differ from it.
Figures figuresOf(QList<double> ms) {
    std::sort(ms.begin(), ms.end());
    if (ms.isEmpty())
        return {};
    const auto at = [&](double q) { return ms.at(qsizetype(q * double(ms.size() - 1) + 0.5)); };
    return {at(0.5), at(0.95), ms.last()};
}

// Gives the rows different heights and contents, among them a hashtag, a mention, an emoji and a
// text long enough to wrap. The choice depends on the index alone, so each run seeds the same
// comments.
QString benchText(int index) {
    switch (index % 4) {
    case 0:
        return u"تعليق قصير %1"_s.arg(index);
    case 1:
        return u"رأيي أن هذا المنشور مفيد جداً، شكراً على المشاركة #مفيد"_s;
    case 2:
        return u"نص أطول قليلاً يمتد على سطرين أو ثلاثة في القائمة، ويذكر @صديق ويضيف وسماً "
               u"#نقاش حتى يلتف السطر في عرض الورقة"_s;
    default:
        return u"👍 تماماً"_s;
    }
}

// 200 comments and four replies to each, by twenty writers; every third comment has reactions.
// Each thread is written after the one before it, so the sheet's window of the newest comments
// holds whole threads (written all top comments first, it held only replies of threads outside
// it, and showed none).
bool seed(const halvio::test::BackendHarness& harness, const QString& postId,
          const QList<halvio::test::BackendHarness::User>& writers) {
    QJsonArray reactions;
    const QStringList kinds{u"like"_s, u"love"_s, u"haha"_s};
    for (int i = 0; i < kThreads; ++i) {
        // The top comment is posted alone because its replies need the id the backend gives it.
        // Each thread therefore costs two requests, 400 for the 200 threads.
        const QJsonArray made =
            harness
                .adminRest("POST", u"/rest/v1/comments"_s,
                           QJsonObject{{u"post_id"_s, postId},
                                       {u"user_id"_s, writers.at(i % writers.size()).id},
                                       {u"content"_s, benchText(i)}})
                .toArray();
        if (made.size() != 1)
            return false;
        const QString parent = made.at(0).toObject().value(u"id"_s).toString();
        QJsonArray replies;
        // The writers are the four that follow the top comment's own in the list, wrapping at its
        // end, so nobody replies to themselves: thread 18 is by writer 18 and its replies are by
        // 19, 0, 1 and 2.
        for (int r = 0; r < kRepliesPerThread; ++r)
            replies.append(QJsonObject{{u"post_id"_s, postId},
                                       {u"parent_id"_s, parent},
                                       {u"user_id"_s, writers.at((i + r + 1) % writers.size()).id},
                                       {u"content"_s, benchText(i * kRepliesPerThread + r + 1)}});
        if (harness.adminRest("POST", u"/rest/v1/comments"_s, replies).toArray().size() !=
            replies.size())
            return false;
        // Threads 0, 3, up to 198 make 67 top comments with three reactions each, 201 in all. Each
        // of the three comes from a different writer and is of a different kind; replies get none.
        if (i % 3 == 0)
            for (int k = 0; k < 3; ++k)
                reactions.append(
                    QJsonObject{{u"comment_id"_s, parent},
                                {u"user_id"_s, writers.at((i + k) % writers.size()).id},
                                {u"type"_s, kinds.at(k)}});
    }
    // Sent in one request after the loop, when the comments they point to are all stored.
    return harness.adminRest("POST", u"/rest/v1/comment_reactions"_s, reactions).isArray();
}

// The baseline for the sheet: the post's rows fetched and parsed, with no widgets. The post id is
// taken by value because the coroutine goes on using its arguments after a suspension; the client
// is a reference and has to outlive the task.
QCoro::Task<int> bareRead(halvio::supabase::SupabaseClient& client, QString postId) {
    const halvio::supabase::OrderOptions newest{.ascending = false};
    const halvio::supabase::PostgrestFilterBuilder query = client.from(u"comments"_s)
                                                               .select(u"*"_s)
                                                               .eq(u"post_id"_s, postId)
                                                               .order(u"created_at"_s, newest);
    const auto answer = co_await query.execute();
    co_return int(answer.data.toArray().size());
}

// Reports paint events without taking part in them. A filter runs before the widget handles the
// event, so the times noted are those at which a paint begins, not when it is finished.
class PaintWatch : public QObject {
public:
    std::function<void(QObject*)> onPaint;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint && onPaint)
            onPaint(watched);
        // False lets the event go on to the widget. With true the sheet would never paint.
        return false;
    }
};

// Milliseconds since just before the sheet was built. The two paint times stay at -1 until they
// happen, and the caller takes a negative rowsPainted as a failed opening.
struct Opening {
    double firstPaint = -1;
    double rowsPainted = -1;
    double longestStall = 0;
};

// Builds a new sheet, watches its paint events and turns the event loop by hand until the list
// paints with rows in it or 30 seconds have passed. Turning the loop here is what lets each turn
// be timed as a possible stall. The sheet is destroyed on return, so each round starts with new
// widgets.
Opening openOnce(const std::shared_ptr<halvio::CommentsApi>& comments, const halvio::Post& post) {
    Opening result;
    QElapsedTimer clock;
    clock.start();
    halvio::CommentsSheet::Options options;
    options.comments = comments;
    auto sheet = std::make_unique<halvio::CommentsSheet>(post, nullptr, nullptr, options);
    sheet->setLayoutDirection(Qt::RightToLeft);
    sheet->resize(460, 780);
    // Used below without a check, so the sheet's constructor has to create the list under this
    // name.
    auto* list = sheet->findChild<halvio::LazyList*>(u"commentsList"_s);
    PaintWatch watch;
    watch.onPaint = [&](QObject* watched) {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        if (result.firstPaint < 0)
            result.firstPaint = now;
        // The list's viewport can paint while the list is still empty, so a paint counts only when
        // rows are built by then. Both times are set once and later paints leave them alone.
        if (result.rowsPainted < 0 && watched == list->viewport() && !list->builtRows().isEmpty())
            result.rowsPainted = now;
    };
    sheet->installEventFilter(&watch);
    // Covers the widgets that exist at this point; rows created later are not watched. They need
    // not be, since the time of the rows is taken from the viewport's paint.
    for (QWidget* child : sheet->findChildren<QWidget*>())
        child->installEventFilter(&watch);
    // The viewport may already have the filter from the loop above. Qt keeps one entry per filter
    // object and moves it to the front, so a paint is not reported twice.
    list->viewport()->installEventFilter(&watch);
    sheet->show();
    // Building the sheet is the first stretch the UI thread cannot paint in; each turn of the
    // loop after it is another.
    result.longestStall = double(clock.nsecsElapsed()) / 1e6;
    QElapsedTimer limit;
    limit.start();
    while (result.rowsPainted < 0 && limit.elapsed() < 30000) {
        QElapsedTimer turn;
        turn.start();
        // Without WaitForMoreEvents this returns once nothing is pending, so a turn's length is
        // work done and not time spent idle.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        result.longestStall = std::max(result.longestStall, double(turn.nsecsElapsed()) / 1e6);
        // Gives the processor up for a moment while the data is on its way, and is skipped once
        // the rows are painted, so the loop ends at once.
        if (result.rowsPainted < 0)
            QTest::qWait(1);
    }
    return result;
}

} // namespace

// Seeds one post, then in each round times a bare read and an opening of the sheet, and at the end
// scrolls one more sheet. A failure while preparing exits with 2, one while measuring with 1.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    QStandardPaths::setTestModeEnabled(true);
    halvio::SecureStore::useInMemoryBackend();
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10;

    halvio::test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(
            stderr, "no backend: set HALVIO_TEST_BACKEND_DIR (bench/comments/comments_sheet.sh)\n");
        return 2;
    }
    const auto author = harness.createUser(u"bench-comments-author"_s);
    const auto reader = harness.createUser(u"bench-comments-reader"_s);
    const auto writers = harness.createUsers(u"bench-comments-writer"_s, 20);
    if (!author.valid() || !reader.valid() ||
        std::any_of(writers.begin(), writers.end(), [](const auto& w) { return !w.valid(); }))
        return 2;
    const QJsonArray posts = harness
                                 .adminRest("POST", u"/rest/v1/posts"_s,
                                            QJsonObject{{u"user_id"_s, author.id},
                                                        {u"content"_s, u"منشور بألف تعليق"_s}})
                                 .toArray();
    if (posts.isEmpty())
        return 2;
    // Just the id and the author are filled in; the other fields keep their defaults, so the sheet
    // must not need them to open.
    halvio::Post post;
    post.id = posts.first().toObject().value(u"id"_s).toString();
    post.userId = author.id;
    if (!seed(harness, post.id, writers)) {
        std::fprintf(stderr, "seeding the comments failed\n");
        return 2;
    }
    auto client = harness.signedInClient(reader);
    // The API objects below keep working on this client, so it is declared before them and
    // destroyed after them.
    if (!client)
        return 2;
    // The comments API every opening is handed, as the root hands its one.
    halvio::NotificationsApi notifications(*client);
    const auto comments = std::make_shared<halvio::CommentsApi>(*client, notifications);

    QList<double> bare, first, rows, stalls;
    const double referenceBefore = halvio::bench::ReferenceLoop::measure();
    // Rounds -2 and -1 warm things up: they run and are checked like the others, but their times
    // are dropped. The read and the opening alternate, so a slow spell of the machine tends to
    // touch both figures.
    for (int round = -2; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        auto read = halvio::test::awaitNow(bareRead(*client, post.id));
        const double oneRead = double(clock.nsecsElapsed()) / 1e6;
        const Opening opening = openOnce(comments, post);
        // The read has to return all 200 * 5 = 1,000 rows. With fewer, the sheet would be compared
        // with a cheaper read than the one the printout names.
        if (!read.ok() || *read.value != kThreads * (1 + kRepliesPerThread) ||
            opening.rowsPainted < 0) {
            std::fprintf(stderr,
                         "a read failed in round %d (%d rows read, rows painted at %.0f ms)\n",
                         round, read.ok() ? *read.value : -1, opening.rowsPainted);
            return 1;
        }
        if (round < 0)
            continue; // warm-up
        bare.append(oneRead);
        first.append(opening.firstPaint);
        rows.append(opening.rowsPainted);
        stalls.append(opening.longestStall);
    }

    // Scrolling: the list painted at every 40 px step from the top to the end.
    halvio::CommentsSheet::Options options;
    options.comments = comments;
    halvio::CommentsSheet sheet(post, nullptr, nullptr, options);
    sheet.setLayoutDirection(Qt::RightToLeft);
    sheet.resize(460, 780);
    sheet.show();
    auto* list = sheet.findChild<halvio::LazyList*>(u"commentsList"_s);
    // Waits for the full set of threads, because scrolling while comments still arrive would mix
    // loading into the frame times.
    if (!halvio::test::waitForEvents([&] { return sheet.shownComments().size() == kShownThreads; },
                                     30000))
        return 1;
    QTest::qWait(200);
    QList<double> frames, building, moving;
    int maxLive = 0;
    // contentExtent() is asked again at each step, so the loop follows the list if its extent
    // changes as rows are built.
    for (int offset = 0; offset < list->contentExtent(); offset += 40) {
        const QList<int> before = list->builtRows();
        QElapsedTimer frame;
        frame.start();
        list->setScrollOffset(offset);
        // Inside the timed part on purpose: work that the new offset posts to the event loop
        // belongs to the frame. The repaint after it then paints at once, with that work done.
        QCoreApplication::processEvents();
        list->viewport()->repaint();
        const double ms = double(frame.nsecsElapsed()) / 1e6;
        frames.append(ms);
        const QList<int> after = list->builtRows();
        // A frame that built a row it did not have before, or one that only moved and painted.
        const bool built =
            std::any_of(after.begin(), after.end(), [&](int row) { return !before.contains(row); });
        (built ? building : moving).append(ms);
        maxLive = std::max(maxLive, int(after.size()));
    }

    const double referenceAfter = halvio::bench::ReferenceLoop::measure();
    const Figures fb = figuresOf(bare), ff = figuresOf(first), fr = figuresOf(rows),
                  fs = figuresOf(stalls), fsc = figuresOf(frames);
    std::printf("%d comments in %d threads (the sheet holds the newest %d threads), %d rounds, "
                "milliseconds (median / p95)\n",
                kThreads * (1 + kRepliesPerThread), kThreads, kShownThreads, rounds);
    std::printf("bare read of the rows:           %7.2f / %7.2f\n", fb.median, fb.p95);
    std::printf("sheet first painted:             %7.2f / %7.2f\n", ff.median, ff.p95);
    // The factors divide figure by figure, median by median and p95 by p95, and are not taken per
    // round: 90 ms against a bare read of 30 ms prints as 3.00x.
    std::printf("comment rows painted:            %7.2f / %7.2f  (%.2fx / %.2fx)\n", fr.median,
                fr.p95, fr.median / fb.median, fr.p95 / fb.p95);
    std::printf("longest UI stall while opening:  %7.2f / %7.2f\n", fs.median, fs.p95);
    std::printf("scrolling %lld frames, %d rows live at most: %7.2f / %7.2f, max %.2f\n",
                static_cast<long long>(frames.size()), maxLive, fsc.median, fsc.p95, fsc.max);
    // The loop is timed before the rounds and after the scrolling, so a machine that changed speed
    // in between shows as two different values. The slower one is the divisor: with 80 and 100 ms,
    // a p95 of 4 ms is printed as 4.00.
    std::printf("%s before, %s after; scroll p95 %.2f ms per 100 ms of the loop\n",
                qPrintable(halvio::bench::ReferenceLoop::describe(referenceBefore)),
                qPrintable(halvio::bench::ReferenceLoop::describe(referenceAfter)),
                100 * fsc.p95 / std::max(referenceBefore, referenceAfter));
    // The same frames as in the scrolling line, split in two, so the two counts add up to its
    // total.
    const Figures fbu = figuresOf(building), fmo = figuresOf(moving);
    std::printf("  %lld frames that built a thread:  %7.2f / %7.2f\n",
                static_cast<long long>(building.size()), fbu.median, fbu.p95);
    std::printf("  %lld frames that only moved:      %7.2f / %7.2f\n",
                static_cast<long long>(moving.size()), fmo.median, fmo.p95);
    return 0;
}
