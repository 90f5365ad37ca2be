// The communities hub over 300 communities with 5,000 posts of activity in the last week,
// against a running halvio-backend: the time from building the hub to its first painted card,
// the time of a re-sort and of a category filter once the list is there (each ends when the
// list is rebuilt), and the backend requests the activity counts cost. Needs the backend of
// tests/backend/fixture (HALVIO_TEST_BACKEND_DIR); bench/communities/community_hub.sh starts
// and stops one.

#include "app/communities/communities_api.h"
#include "app/communities/community_card.h"
#include "app/communities/community_page.h"
#include "app/communities/community_reads_api.h"
#include "platform/store/secure_store.h"
#include "platform/ui/interface_thread_painting.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace halvio;

namespace {

constexpr int kCommunities = 300;
constexpr int kPosts = 5000;

double median(QList<double> ms) {
    if (ms.isEmpty())
        return 0;
    std::sort(ms.begin(), ms.end());
    return ms.at(ms.size() / 2);
}

double p95(QList<double> ms) {
    if (ms.isEmpty())
        return 0;
    std::sort(ms.begin(), ms.end());
    return ms.at(std::min<qsizetype>(ms.size() - 1, ms.size() * 95 / 100));
}

int receivedRequests(const test::BackendHarness& harness) {
    const QJsonValue v = harness.adminRest("GET", u"/debug/v1/requests"_s);
    return v.toObject().value(u"received"_s).toInt(-1);
}

} // namespace

int main(int argc, char** argv) {
    // The hub's copies and preferences go to a home of this run, as on a user's device: the test
    // folder's shared one holds every earlier run's users.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    QStandardPaths::setTestModeEnabled(true);
    SecureStore::useInMemoryBackend();
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr, "no backend (HALVIO_TEST_BACKEND_DIR)\n");
        return 1;
    }
    test::SignedInClient reader(harness, harness.createUser(u"bench-hub"_s));
    const auto owner = harness.createUser(u"bench-hub-owner"_s);
    QJsonArray rows;
    const QStringList categories{u"تقنية"_s, u"تعليم"_s, u"أعمال"_s, u"رياضة"_s, u"فنون"_s};
    for (int i = 0; i < kCommunities; ++i)
        rows.append(QJsonObject{{u"owner_id"_s, owner.id},
                                {u"name"_s, QString(u"مجتمع رقم "_s + QString::number(i))},
                                {u"description"_s, u"وصف قصير للمجتمع"_s},
                                {u"category"_s, categories.at(i % categories.size())}});
    QStringList ids;
    for (const QJsonValue& v : harness.adminRest("POST", u"/rest/v1/communities"_s, rows).toArray())
        ids << v.toObject().value(u"id"_s).toString();
    if (ids.size() != kCommunities)
        return 1;
    for (int batch = 0; batch < kPosts / 500; ++batch) {
        QJsonArray posts;
        for (int i = batch * 500; i < (batch + 1) * 500; ++i)
            posts.append(QJsonObject{{u"user_id"_s, owner.id},
                                     {u"community_id"_s, ids.at(i % ids.size())},
                                     {u"content"_s, QString(u"منشور "_s + QString::number(i))}});
        harness.adminRest("POST", u"/rest/v1/posts"_s, posts);
    }

    CommunitiesApi::Options o;
    o.client = &reader.client();
    CommunitiesApi api(o);
    CommunityReadsApi::Options r;
    r.client = &reader.client();
    CommunityReadsApi reads(r);
    QList<double> firstCard, resort, filter;
    int activityRequests = -1;
    for (int round = 0; round < rounds; ++round) {
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        window.resize(900, 1000);
        auto* layout = new QVBoxLayout(&window);
        CommunityPage::Options options;
        options.api = &api;
        options.reads = &reads;
        QElapsedTimer clock;
        clock.start();
        auto* hub = new CommunityPage(options, &window);
        layout->addWidget(hub);
        window.show();
        if (!halvio::test::waitForEvents(
                [&] { return hub->findChild<CommunityCard*>() != nullptr; }, 60000))
            return 1;
        window.repaint();
        firstCard.append(double(clock.nsecsElapsed()) / 1e6);
        if (round == 0) {
            QTest::qWait(1000);
            // A probe is received before it reads the count: the second one counts itself.
            const int before = receivedRequests(harness);
            test::await(hub->_loadActivity(hub->communities()));
            activityRequests = receivedRequests(harness) - before - 1;
        }
        QTest::qWait(500);
        for (const auto option :
             {CommunityPage::SortOption::MostMembers, CommunityPage::SortOption::Newest,
              CommunityPage::SortOption::MostActive}) {
            clock.restart();
            hub->setSortOption(option);
            window.repaint();
            resort.append(double(clock.nsecsElapsed()) / 1e6);
        }
        // A category and back to all, five times: ten samples a round.
        for (int repeat = 0; repeat < 5; ++repeat)
            for (const QString& category : {u"تقنية"_s, u"الكل"_s}) {
                clock.restart();
                hub->setCategory(category);
                window.repaint();
                filter.append(double(clock.nsecsElapsed()) / 1e6);
                QCoreApplication::processEvents();
            }
    }
    std::printf("communities %d, posts %d, rounds %d\n", kCommunities, kPosts, rounds);
    std::printf("first painted card: median %.1f ms\n", median(firstCard));
    std::printf("re-sort: median %.1f ms\n", median(resort));
    std::printf("category filter: median %.1f ms, p95 %.1f ms (%lld)\n", median(filter),
                p95(filter), static_cast<long long>(filter.size()));
    std::printf("activity requests: %d\n", activityRequests);
    return 0;
}
