// A people list of 1,000 rows, 200 distinct people with followers and posts of their own, in
// the shared lazy list, each row a PersonRow whose name goes through UserNameWithLevel and the
// window's level counts, against a running halvio-backend that this program seeds
// (bench/awards/people_list.sh starts one). Each round builds a new list and counts: the time
// to the first painted row, the frame times while the list moves from top to end in 40 px
// steps, painting every step, and the level reads started (one per distinct person).

#include "app/badges/level_counts.h"
#include "app/badges/user_name_with_level.h"
#include "app/social_graph/person_row.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/lazy_list.h"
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

namespace {

constexpr int kRows = 1000;
constexpr int kPeople = 200;

double p95(QList<double> ms) {
    if (ms.isEmpty())
        return 0;
    std::sort(ms.begin(), ms.end());
    return ms.at(qsizetype(0.95 * double(ms.size() - 1) + 0.5));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    QStandardPaths::setTestModeEnabled(true);
    halvio::SecureStore::useInMemoryBackend();
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    halvio::test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr, "no backend: run bench/awards/people_list.sh\n");
        return 1;
    }
    const QList<halvio::test::BackendHarness::User> people =
        harness.createUsers(u"bench-people"_s, kPeople);
    QStringList ids;
    QJsonArray posts;
    for (int i = 0; i < people.size(); ++i) {
        if (!people[i].valid())
            return 1;
        ids.append(people[i].id);
        harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + people[i].id,
                          QJsonObject{{u"followers_count"_s, i * 7}});
        for (int p = 0; p < i % 6; ++p)
            posts.append(QJsonObject{{u"user_id"_s, people[i].id}, {u"content"_s, u"نص"_s}});
    }
    harness.adminRest("POST", u"/rest/v1/posts"_s, posts);
    halvio::test::SignedInClient reader(harness, harness.createUser(u"bench-reader"_s));
    if (!reader.ok())
        return 1;
    std::printf("people list: %d rows, %d people, load: %lld posts\n", kRows, kPeople,
                qlonglong(posts.size()));
    for (int round = 0; round < rounds; ++round) {
        halvio::LevelCounts counts(reader.client());
        QWidget window;
        window.resize(500, 900);
        halvio::LevelCounts::attach(&window, &counts);
        auto* layout = new QVBoxLayout(&window);
        auto* list = new halvio::LazyList(halvio::LazyList::Mode::Vertical, &window);
        layout->addWidget(list);
        QElapsedTimer clock;
        clock.start();
        list->setEstimatedExtent(64);
        list->setDelegate([] { return kRows; },
                          [&ids](int index) -> QWidget* {
                              const QString& id = ids.at(index % kPeople);
                              return new halvio::PersonRow(id, u"مستخدم رقم %1"_s.arg(index), {},
                                                           index % 5 == 0);
                          });
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        QApplication::processEvents();
        const double firstRow = double(clock.nsecsElapsed()) / 1e6;
        QList<double> frames;
        for (int offset = 0; offset < list->contentExtent(); offset += 40) {
            QElapsedTimer frame;
            frame.start();
            list->setScrollOffset(offset);
            list->repaint();
            QApplication::processEvents();
            frames.append(double(frame.nsecsElapsed()) / 1e6);
        }
        // Let the reads come back before counting them.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        std::printf("round %d: first row %.1f ms, scroll frame p95 %.2f ms over %lld frames, "
                    "level reads %d for %d people\n",
                    round + 1, firstRow, p95(frames), qlonglong(frames.size()),
                    counts.readsStarted(), kPeople);
    }
    (void)reader.settle();
    return 0;
}
