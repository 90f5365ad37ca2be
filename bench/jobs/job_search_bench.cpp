// The jobs screen's search against a running halvio-backend (bench/jobs/job_search.sh starts
// one): the time from the end of the typing pause (the search starting) to the first painted
// result card, the time from reaching the list's end to the next page appended, over 25 pages
// (500 results), and the 95th percentile of one scroll step's paint. Load: 5,000 public
// profiles in ten categories, a 900 x 900 window.

#include "app/charity_jobs/jobs/new_job_seekers_page.h"
#include "app/charity_jobs/jobs/professional_profile_card.h"
#include "app/charity_jobs/jobs/professional_service.h"
#include "app/core/app_config.h"
#include "app/core/supabase_service.h"
#include "app/offline/offline_settings.h"
#include "platform/device/connectivity.h"
#include "platform/store/secure_store.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Fills a backend with profiles, signs in as a separate reader and drives the job seekers page
// through rounds of search, paging and scrolling. A round opens a new page, lets its first load
// finish, starts the search, appends pages until 500 results are held and then scrolls down again
// from the top. It yields one first-card time and the 95th percentile of its page and scroll
// times; the printed figures are medians of those across rounds. Setup checks that fail end the
// program with 2, waits that time out with 1.
double percentile(QList<double> values, double p) {
    std::sort(values.begin(), values.end());
    // The position is cut, not rounded: 24 values at 0.95 give 22.8, so index 22, the second
    // largest. The cap matters when p is 1, where the product equals the size and would point past
    // the end. No values give 0, which is also what gets printed when the argument leaves no
    // measured round.
    return values.isEmpty()
               ? 0
               : values.at(std::min<qsizetype>(values.size() - 1, qsizetype(values.size() * p)));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    QStandardPaths::setTestModeEnabled(true);
    halvio::SecureStore::useInMemoryBackend();
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;
    halvio::test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr,
                     "no backend: set HALVIO_TEST_BACKEND_DIR (bench/jobs/job_search.sh)\n");
        return 2;
    }
    const QJsonArray categories =
        harness.adminRest("GET", u"/rest/v1/job_categories?select=id"_s).toArray();
    const QList<halvio::test::BackendHarness::User> owners =
        harness.createUsers(u"bench-jobs"_s, 5000);
    // One profile per owner, 100 to a request: batch 3 with i at 7 is owner 307, who gets 307 % 15
    // = 7 years of experience. Taking the category by n modulo their number deals the profiles out
    // in turn.
    for (int batch = 0; batch < 50; ++batch) {
        QJsonArray rows;
        for (int i = 0; i < 100; ++i) {
            const int n = batch * 100 + i;
            if (!owners.at(n).valid())
                return 2;
            // Each job title contains the word searched for later, so the search has enough
            // matches to fill 500 results.
            rows.append(
                QJsonObject{{u"user_id"_s, owners.at(n).id},
                            {u"full_name"_s, u"باحث القياس %1"_s.arg(n)},
                            {u"job_title"_s, u"مطور قياس %1"_s.arg(n)},
                            {u"bio"_s, u"خبرة في البرمجة والتصميم والعمل الجماعي"_s},
                            {u"location_city"_s, u"الرباط"_s},
                            {u"experience_years"_s, n % 15},
                            {u"category_id"_s, categories.at(n % categories.size())[u"id"_s]}});
        }
        // A null answer is taken as a failed insert; going on would measure a smaller load than
        // the one printed at the end.
        if (harness.adminRest("POST", u"/rest/v1/professional_profiles"_s, rows).isNull())
            return 2;
    }
    // The network state is fixed and the probe pointed at the local backend before the client is
    // set up, so the run does not hang on the machine's own connection.
    halvio::Connectivity::instance().setOverride(QStringList{u"wifi"_s});
    halvio::OfflineSettings::current().probeUrl = harness.backend().url + u"/health"_s;
    halvio::BackendSettings settings;
    settings.url = harness.backend().url;
    settings.anonKey = harness.backend().anonKey;
    settings.local = true;
    if (!halvio::test::awaitNow(halvio::SupabaseService::initializeClient(settings)).ok())
        return 2;
    halvio::test::SignedInClient reader(harness, harness.createUser(u"bench-jobs-reader"_s));
    if (!reader.ok())
        return 2;
    halvio::jobs::ProfessionalService service(reader.client(), {});

    QList<double> firstCard, pages, frames;
    // Round -1 is a warm-up whose times are dropped at the end of the body: with 5 rounds, six
    // passes run and five are kept.
    for (int round = -1; round < rounds; ++round) {
        halvio::jobs::NewJobSeekersPage::Options options;
        options.service = &service;
        auto* page = new halvio::jobs::NewJobSeekersPage(std::move(options));
        halvio::Navigator window(page);
        window.resize(900, 900);
        window.show();
        // The page's opening load has to finish first, or it would overlap the search and its
        // profiles could be mistaken for the answer.
        if (!halvio::test::waitForEvents([&] { return !page->isLoading(); }, 60000))
            return 1;
        // The pause is over: the search starts now.
        page->editableFilters().searchText = u"قياس"_s;
        QElapsedTimer clock;
        clock.start();
        // Calling the load directly leaves the typing pause out of the time. spawn does not wait
        // for the answer; the wait below runs the events that bring it.
        halvio::spawn(page->_loadProfiles(true));
        // The reset emptied the list at once: the first card of the answer is a new one.
        halvio::jobs::ProfessionalProfileCard* card = nullptr;
        // Results alone are not enough: a card widget must also be visible. The loop keeps the
        // last visible one it finds, which need not be the topmost.
        if (!halvio::test::waitForEvents(
                [&] {
                    if (page->profiles().isEmpty())
                        return false;
                    for (auto* c : page->findChildren<halvio::jobs::ProfessionalProfileCard*>())
                        if (c->isVisible())
                            card = c;
                    return card != nullptr;
                },
                60000))
            return 1;
        card->repaint();
        const double painted = double(clock.nsecsElapsed()) / 1e6;
        auto* list = page->findChild<halvio::LazyList*>(u"jobsResultsList"_s);
        QList<double> appended, steps;
        // At 20 results a page the search has brought the first 20, so 24 more pages are appended
        // and timed here.
        while (page->profiles().size() < 500) {
            const qsizetype before = page->profiles().size();
            QElapsedTimer next;
            next.start();
            // The scroll is repeated at each check because the content's extent can change while
            // the list settles. A page counts once the list has grown and loading has ended, so
            // the next pass does not start during a running request.
            if (!halvio::test::waitForEvents(
                    [&] {
                        list->setScrollOffset(list->contentExtent());
                        return page->profiles().size() > before && !page->isLoadingMore();
                    },
                    60000))
                return 1;
            list->repaint();
            appended.append(double(next.nsecsElapsed()) / 1e6);
        }
        // Back to the top outside the timed steps, so the jump is not a sample. The 120 steps then
        // cover up to 14,400 px of results already loaded.
        list->setScrollOffset(0);
        for (int i = 0; i < 120; ++i) {
            QElapsedTimer frame;
            frame.start();
            list->setScrollOffset(list->scrollOffset() + 120);
            list->repaint();
            steps.append(double(frame.nsecsElapsed()) / 1e6);
        }
        if (round < 0)
            continue;
        firstCard.append(painted);
        // One value per round goes in, so the printed figure is the median of the rounds' 95th
        // percentiles, not a percentile over all samples together.
        pages.append(percentile(appended, 0.95));
        frames.append(percentile(steps, 0.95));
    }
    std::printf("%d rounds, 5000 public profiles in 10 categories, 900 x 900, medians\n", rounds);
    std::printf("first card after the pause: %8.1f ms\n", percentile(firstCard, 0.5));
    std::printf("next page appended p95:     %8.1f ms (24 pages to 500 results)\n",
                percentile(pages, 0.5));
    std::printf("scroll step p95:            %8.1f ms (120 steps of 120 px)\n",
                percentile(frames, 0.5));
    reader.settle();
    return 0;
}
