// One community page over 500 posts, against a running halvio-backend: the time from building
// the page to its header and first five posts painted, the time of each scroll frame (one
// 120 px step, ending when the window has repainted; p95 over the whole list), how often the
// header's avatar fade repaints over those frames, and the members page's search over 500 rows
// (one keystroke, ending when the filtered list is rebuilt). Needs the backend of
// tests/backend/fixture (HALVIO_TEST_BACKEND_DIR); bench/communities/community_page.sh starts
// and stops one.

#include "app/communities/communities_api.h"
#include "app/communities/community_detail_page.h"
#include "app/communities/community_members_page.h"
#include "app/communities/community_reads_api.h"
#include "app/communities/community_services.h"
#include "platform/store/secure_store.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/lazy_list.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace halvio;

namespace {

// These posts go to one community in a single insert, so the page under test has all of them to
// page through.
constexpr int kPosts = 500;
// These rows are built in memory for the search and are not sent to the backend, so the count can
// change without touching the seeding.
constexpr int kMembers = 500;

// Sorts its own copy, so the caller's list keeps the order of measuring. p is a fraction from 0 to
// 1, and the index is p times the count, cut to a whole number: three samples at 0.5 give 1.5, so
// index 1, the middle one. A p of 1 would point one past the end, which the min pulls back to the
// last sample. An empty list gives 0.
double percentile(QList<double> ms, double p) {
    if (ms.isEmpty())
        return 0;
    std::sort(ms.begin(), ms.end());
    return ms.at(std::min<qsizetype>(ms.size() - 1, qsizetype(p * double(ms.size()))));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    // Points the standard paths at Qt's test folders, so the run leaves the user's own settings
    // and caches alone.
    QStandardPaths::setTestModeEnabled(true);
    SecureStore::useInMemoryBackend();
    // atoi gives 0 for text that is no number, and the max lifts that to 1, so at least one round
    // runs and the lists have samples.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr, "no backend (HALVIO_TEST_BACKEND_DIR)\n");
        return 1;
    }
    // The reader owns the community and writes its posts, so the page is measured as its owner
    // sees it.
    test::SignedInClient reader(harness, harness.createUser(u"bench-page"_s));
    // The insert answers with the created rows. If it failed, each step of the chain falls through
    // to an empty value and cid ends up empty, so the one check below covers them all.
    const QString cid = harness
                            .adminRest("POST", u"/rest/v1/communities"_s,
                                       QJsonObject{{u"owner_id"_s, reader.userId()},
                                                   {u"name"_s, u"مجتمع القياس"_s},
                                                   {u"description"_s, u"وصف المجتمع"_s}})
                            .toArray()
                            .first()
                            .toObject()
                            .value(u"id"_s)
                            .toString();
    if (cid.isEmpty())
        return 1;
    QJsonArray posts;
    for (int i = 0; i < kPosts; ++i)
        posts.append(QJsonObject{{u"user_id"_s, reader.userId()},
                                 {u"community_id"_s, cid},
                                 {u"content"_s, QString(u"منشور رقم "_s + QString::number(i))}});
    harness.adminRest("POST", u"/rest/v1/posts"_s, posts);

    CommunitiesApi::Options o;
    o.client = &reader.client();
    CommunitiesApi api(o);
    CommunityReadsApi::Options r;
    r.client = &reader.client();
    CommunityReadsApi reads(r);
    // The services hold plain pointers to api and reads, which are declared before the rounds and
    // so outlive each page built in them.
    CommunityServices services;
    services.api = &api;
    services.reads = &reads;
    // Read once, ahead of the clock, so fetching the community row is not part of the first paint.
    // The check below tells apart a failed read and a read that found no community; the page's
    // constructor dereferences both levels.
    const auto community = test::await(api.getCommunity(cid));
    if (!community.ok() || !*community.value)
        return 1;

    QList<double> firstPaint, frames;
    int fadeRepaints = 0;
    int fadeSteps = 0;
    for (int round = 0; round < rounds; ++round) {
        // The window lives for one round and takes its page with it, so each round builds a new
        // page, while api and reads are shared by the rounds.
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        window.resize(900, 1000);
        auto* layout = new QVBoxLayout(&window);
        QElapsedTimer clock;
        clock.start();
        auto* page = new CommunityDetailPage(**community.value, services, &window);
        layout->addWidget(page);
        window.show();
        // Six built rows stand for the header and five posts. The wait runs the event loop, so the
        // answers can arrive, and gives up after a minute.
        if (!QTest::qWaitFor(
                [&] { return page->postsLoaded() && page->list()->builtRows().size() >= 6; },
                60000))
            return 1;
        // repaint() draws before it returns, where update() would only queue the drawing and leave
        // it out of the time.
        window.repaint();
        firstPaint.append(double(clock.nsecsElapsed()) / 1e6);
        // Read after the first paint, so only repaints caused by the scrolling are added to the
        // total.
        const int before = page->avatarRepaints();
        for (int step = 0; step < 300; ++step) {
            clock.restart();
            // Offsets run from 120 to 36,000 px, so the first step already moves the list. No
            // events are processed between steps: a frame is the move and its painting.
            page->list()->setScrollOffset((step + 1) * 120);
            window.repaint();
            frames.append(double(clock.nsecsElapsed()) / 1e6);
        }
        fadeRepaints += page->avatarRepaints() - before;
        fadeSteps += 300;
    }

    // The members page's search over 500 rows, one keystroke at a time.
    QList<QJsonObject> rows;
    for (int i = 0; i < kMembers; ++i)
        rows.append(QJsonObject{{u"id"_s, QString::number(i)},
                                {u"name"_s, QString(u"عضو رقم "_s + QString::number(i))},
                                {u"username"_s, QString(u"member_"_s + QString::number(i))}});
    QList<double> keystrokes;
    QString typed;
    for (const QChar c : u"member_49"_s) {
        typed += c;
        QElapsedTimer clock;
        clock.start();
        // Each keystroke filters the full rows again and not the last result, with the text in
        // lower case.
        const QList<QJsonObject> found = CommunityMembersPage::filterRows(rows, typed.toLower());
        keystrokes.append(double(clock.nsecsElapsed()) / 1e6);
        // Row 49 has exactly this username, so each prefix typed must find something; an empty
        // result means the search did not do its work.
        if (found.isEmpty())
            return 1;
    }
    std::printf("posts %d, members %d, rounds %d\n", kPosts, kMembers, rounds);
    std::printf("header and first five posts painted: median %.1f ms\n",
                percentile(firstPaint, 0.5));
    std::printf("scroll frame: p95 %.1f ms over %lld frames\n", percentile(frames, 0.95),
                qlonglong(frames.size()));
    std::printf(
        "avatar fade repaints: %d over %d scroll steps (it changes only in the first 140 px)\n",
        fadeRepaints, fadeSteps);
    // Nine characters give nine samples: 0.95 × 9 is 8.55, so index 8, which is the slowest
    // keystroke.
    std::printf("members search keystroke: p95 %.3f ms\n", percentile(keystrokes, 0.95));
    return 0;
}
