// 200 active stories of 60 authors against a running halvio-backend, read by one more user: the
// time from building the stories bar to its first painted list, the backend requests one
// delivery costs, and the time from moving to the next story to its painted frame in the viewer
// (text stories, so nothing waits on a download). Needs the backend of tests/backend/fixture
// (HALVIO_TEST_BACKEND_DIR); bench/stories/stories_bar.sh starts and stops one.

#include "app/chats/chats_api.h"
#include "app/media/media_api.h"
#include "app/notifications/notifications_api.h"
#include "app/post_card/post_card_api.h"
#include "app/stories/stories_api.h"
#include "app/stories/stories_bar.h"
#include "app/stories/stories_context.h"
#include "app/stories/stories_stream.h"
#include "app/stories/story_viewer_page.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/notifier.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace halvio;

namespace {

// Seeds text stories for the authors, then signs in a separate reader whose client serves the bar
// and the viewer. Each round builds a bar, times it to its painted list and counts the requests
// answered meanwhile, then opens a viewer on the first author and times each move to the next
// story. Both widgets use one context, whose API objects outlive the rounds. The samples of all
// rounds are pooled before the medians are taken.
constexpr int kAuthors = 60;
// 200 stories over 60 authors is three each with 20 left over, so authors 0 to 19 get four and the
// others three.
constexpr int kStories = 200;

// Takes the nearest rank: q times the last index, rounded. Five values at 0.5 give 2.5, cut to
// index 2; 15 values at 0.95 give 13.8, cut to index 13; a q of 1.0 gives the largest. An empty
// list gives 0.
double percentile(QList<double> ms, double q) {
    if (ms.isEmpty())
        return 0;
    std::sort(ms.begin(), ms.end());
    return ms.at(qsizetype(q * double(ms.size() - 1) + 0.5));
}

QString loadAverage() {
    QFile f(u"/proc/loadavg"_s);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2)
                                       : u"?"_s;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    // atoi gives 0 for text that is no number, and the lower bound turns that into one round.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    SecureStore::useInMemoryBackend();
    test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr, "no backend (HALVIO_TEST_BACKEND_DIR)\n");
        return 1;
    }
    const QList<test::BackendHarness::User> authors =
        harness.createUsers(u"bench-story"_s, kAuthors);
    QJsonArray rows;
    QList<QString> mine;
    for (int i = 0; i < kStories; ++i) {
        // Deals the stories out in turn: the first author gets numbers 0, 60, 120 and 180.
        const QString author = authors.at(i % kAuthors).id;
        rows.append(QJsonObject{{u"user_id"_s, author},
                                {u"type"_s, u"text"_s},
                                {u"text"_s, u"قصة رقم %1"_s.arg(i)},
                                {u"bg_color"_s, u"#1976D2"_s}});
    }
    harness.adminRest("POST", u"/rest/v1/stories"_s, rows);

    test::SignedInClient reader(harness, harness.createUser(u"bench-story-reader"_s));
    MediaApi media(reader.client());
    PostCardApi cards(reader.client());
    NotificationsApi notifications(reader.client());
    ChatsApi chats(reader.client(), &notifications);
    Notifier<int> refresh(0);
    // The services and the context hold plain pointers to the locals around them. Those locals
    // must live until the last bar and viewer are deleted, which happens at the end of each round.
    StoriesApi::Services services;
    services.media = &media;
    services.cards = &cards;
    services.notifications = &notifications;
    services.chats = &chats;
    services.refresh = &refresh;
    StoriesApi api(reader.client(), services);
    StoriesContext context;
    context.api = &api;
    context.refresh = &refresh;

    QList<double> firstPaint, paintOnly, nextPaint;
    // Stays -1 if the harness reports a negative count; otherwise the last round's difference is
    // the one printed.
    int deliveryRequests = -1;
    for (int round = 0; round < rounds; ++round) {
        // Read before the bar exists, so that requests made while it is being built are counted
        // too.
        const int before = harness.answeredRequests();
        QElapsedTimer clock;
        clock.start();
        auto* bar = new StoriesBar(context);
        bar->resize(1400, 300);
        bar->show();
        bool shown = false;
        qint64 arrivedNs = 0;
        // The handler writes to this round's locals by reference, so the bar must be deleted
        // before they go out of scope. The arrival time splits the drawing from the wait for the
        // data.
        QObject::connect(bar, &StoriesBar::listShown, bar, [&] {
            shown = true;
            arrivedNs = clock.nsecsElapsed();
        });
        if (!halvio::test::waitForEvents([&] { return shown; }, 30000))
            std::fprintf(stderr, "the bar showed no list\n");
        // Draws at once instead of queueing, so both times below include the finished paint.
        bar->repaint();
        firstPaint.append(double(clock.nsecsElapsed()) / 1e6);
        paintOnly.append(double(clock.nsecsElapsed() - arrivedNs) / 1e6);
        // Taken before the viewer opens, which keeps the viewer's own requests out of the bar's
        // figure.
        const int after = harness.answeredRequests();
        if (before >= 0 && after >= 0)
            deliveryRequests = after - before;

        // The viewer of the author with the most stories, stepped through.
        auto* viewer = new StoryViewerPage(context, authors.first().id);
        viewer->resize(900, 800);
        viewer->show();
        // One story would leave nothing to step to, so the wait is for at least two.
        if (!halvio::test::waitForEvents([&] { return viewer->stories().size() > 1; }, 30000))
            std::fprintf(stderr, "the viewer showed no list\n");
        // Stops on the last story, so _next() is never called from there. Four stories starting at
        // index 0 give three timed steps.
        while (viewer->currentIndex() < viewer->stories().size() - 1) {
            QElapsedTimer step;
            step.start();
            viewer->_next();
            viewer->repaint();
            nextPaint.append(double(step.nsecsElapsed()) / 1e6);
        }
        delete viewer;
        delete bar;
        // Comes after both widgets are gone and before the next round reads its starting request
        // count.
        reader.settle();
    }
    std::printf("stories bar, %d stories of %d authors, %d rounds, load average %s\n", kStories,
                kAuthors, rounds, qPrintable(loadAverage()));
    std::printf("  first painted list: median %.1f ms, max %.1f ms\n", percentile(firstPaint, 0.5),
                percentile(firstPaint, 1.0));
    std::printf("  of which the list's own drawing: median %.1f ms\n", percentile(paintOnly, 0.5));
    std::printf("  requests of the bar's first delivery: %d\n", deliveryRequests);
    std::printf("  next story painted: median %.2f ms, p95 %.2f ms (%lld steps)\n",
                percentile(nextPaint, 0.5), percentile(nextPaint, 0.95),
                qlonglong(nextPaint.size()));
    return 0;
}
