// The global search and a hashtag page against a running halvio-backend that this program
// seeds (bench/search/search.sh starts one): 2,000 users who wrote 10,000 posts, one in ten
// holding the searched word and 1,000 carrying one hashtag, and the five listing sections from
// providers of this program that answer at once. Each round opens a search page, types the
// word in two steps and times it from the end of the typing pause to the first suggestions
// painted; then opens the hashtag's page and times it to its first card painted, and moves
// its list through the posts read in 40 px steps, painting every step.

#include "app/accounts/accounts_api.h"
#include "app/core/app_config.h"
#include "app/core/supabase_service.h"
#include "app/hashtags/hashtags_api.h"
#include "app/hashtags/page/hashtag_page.h"
#include "app/search/search_api.h"
#include "app/search/search_page.h"
#include "app/social_graph/social_graph_api.h"
#include "platform/store/box.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "tests/support/app_root.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/process_accounts.h"
#include "tests/support/test_posts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Posts are dealt out in turn, so each user writes 10,000 / 2,000 = 5 of them.
constexpr int kUsers = 2000;
constexpr int kPosts = 10000;
// Has to match what the seeding loop produces, one post in ten; the check after the loop compares
// the two.
constexpr int kTagged = 1000;

// Nearest rank on a sorted copy, without interpolation: for 1,500 frames p 0.95 gives 1424.05 +
// 0.5, so index 1424. An empty list gives 0 instead of reading out of range.
double percentile(QList<double> ms, double p) {
    if (ms.isEmpty())
        return 0;
    std::sort(ms.begin(), ms.end());
    return ms.at(qsizetype(p * double(ms.size() - 1) + 0.5));
}

// Waits for `done`, serving events; false after `limitMs`.
template <typename F> bool waitUntil(F done, int limitMs = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Checked after `done` has failed, so a condition that is already true succeeds even when
        // the time has run out.
        if (clock.elapsed() > limitMs)
            return false;
        // The 5 bounds one pass of serving events in ms, so the condition is soon looked at again;
        // a single slow handler can still take longer.
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

halvio::SearchApi::Provider listing(const QString& kind) {
    // The body runs through without a co_await. Adding one would make the captured `kind` depend
    // on this lambda outliving the pause, as a coroutine lambda reads its captures from the lambda
    // object. For kind "jobs" and limit 3 the hits start with jobs0, jobs1 and jobs2.
    return [kind](QString text, int limit) -> QCoro::Task<QList<halvio::SearchListingHit>> {
        QList<halvio::SearchListingHit> hits;
        for (int i = 0; i < limit; ++i)
            hits.append({kind + QString::number(i), text + u' ' + QString::number(i), kind});
        co_return hits;
    };
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    // Each figure shows as it is taken, also when a run is cut short.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QStandardPaths::setTestModeEnabled(true);
    halvio::SecureStore::useInMemoryBackend();
    // At least one round: 0, a negative number or text that atoi reads as 0 becomes 1.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    halvio::test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr, "no backend: run bench/search/search.sh\n");
        return 1;
    }
    // Six random hex digits that go into the word, the tag and the box name, so posts left in the
    // same backend by an earlier run do not match this run's searches.
    const QString stamp = QUuid::createUuid().toString(QUuid::Id128).left(6);
    const QString word = u"سفر"_s + stamp;
    const QString tag = u"رحلة"_s + stamp;
    QElapsedTimer seeding;
    // The seeding time printed later also covers creating the reader and signing in, as the clock
    // is read after both.
    seeding.start();
    const QList<halvio::test::BackendHarness::User> users =
        harness.createUsers(u"bench-search"_s, kUsers);
    for (const auto& u : users)
        if (!u.valid())
            return 1;
    int tagged = 0;
    // Twenty batches of 500. The remainders 0 and 5 cannot meet, so no post has both the word and
    // the tag, and a batch holds 50 of each. Post 2005, for example, belongs to user 5 and carries
    // the tag.
    for (int first = 0; first < kPosts; first += 500) {
        QJsonArray rows;
        for (int i = first; i < first + 500; ++i) {
            QString text = u"منشور رقم "_s + QString::number(i);
            if (i % 10 == 0)
                text += u" عن "_s + word;
            if (i % 10 == 5)
                text += u" #"_s + tag;
            rows.append(QJsonObject{{u"user_id"_s, users[i % kUsers].id}, {u"content"_s, text}});
        }
        const QJsonArray made = harness.adminRest("POST", u"/rest/v1/posts"_s, rows).toArray();
        QJsonArray tags;
        // The tag rows need the post ids given by the backend, so they are built from its answer.
        // The '#' is enough to recognise a tagged post, since the seeding text has it nowhere
        // else.
        for (const QJsonValue& row : made) {
            const QJsonObject post = row.toObject();
            if (post[u"content"_s].toString().contains(u'#'))
                tags.append(QJsonObject{{u"name"_s, tag.toLower()},
                                        {u"post_id"_s, post[u"id"_s]},
                                        {u"user_id"_s, post[u"user_id"_s]}});
        }
        harness.adminRest("POST", u"/rest/v1/hashtags"_s, tags);
        tagged += int(tags.size());
    }
    // 20 batches with 50 tagged posts make 1,000. A refused batch of posts returns no rows to
    // count, so the total falls short and the run stops before measuring.
    if (tagged != kTagged) {
        std::fprintf(stderr, "seeding failed: %d tagged posts\n", tagged);
        return 1;
    }
    const auto reader = harness.createUser(u"bench-search-reader"_s);
    halvio::BackendSettings settings;
    settings.url = harness.backend().url;
    settings.anonKey = harness.backend().anonKey;
    settings.local = true;
    // The order matters: the service's client has to exist before the account signs in, and ||
    // skips the sign-in when the first step fails.
    if (!halvio::test::await(halvio::SupabaseService::initializeClient(settings)).ok() ||
        !halvio::test::await(halvio::test::processAccounts().signIn(reader.email, reader.password))
             .ok())
        return 1;
    halvio::supabase::SupabaseClient& client = halvio::SupabaseService::instance().client();
    std::printf("search: %d users, %d posts (%d with the word, %d tagged), seeded in %.1f s\n",
                kUsers, kPosts, kPosts / 10, kTagged, double(seeding.elapsed()) / 1000);

    // The APIs below take pointers and references to one another, so they are declared in order of
    // dependence and outside the rounds; they outlive every page that uses them.
    halvio::test::TestPosts posts(client);
    halvio::HashtagsApi hashtags(client, posts.reads);
    halvio::SocialGraphApi people(halvio::SupabaseService::instance(),
                                  halvio::test::processAccounts());
    halvio::SearchApi search(
        {.people = &people, .posts = &posts.pages, .hashtags = &hashtags, .openers = {}});
    for (const QString& kind :
         {u"marketplace"_s, u"properties"_s, u"jobs"_s, u"marriage"_s, u"notes"_s})
        search.addProvider(kind, listing(kind));
    // Held here for the whole run because the hashtag page receives the bare pointer.
    const std::shared_ptr<halvio::PostCardContext> cards = halvio::test::cardContextFor(client);
    halvio::Box& box = halvio::Box::open(u"bench-search-"_s + stamp);
    const QString readerId = reader.id;

    QList<double> suggestions, firstCards, frames;
    // There is no warm-up: the first round counts like the others, including whatever is slower
    // the first time.
    for (int round = 0; round < rounds; ++round) {
        {
            auto* page =
                new halvio::SearchPage({&search, &people, {&box, [readerId] { return readerId; }}});
            halvio::Navigator window(page);
            window.resize(900, 900);
            window.show();
            (void)QTest::qWaitForWindowExposed(&window);
            // The page's opening load is waited out so that its work does not fall into the typing
            // figure.
            if (!waitUntil([&] { return !page->isLoadingUsers(); }))
                return 1;
            // The spy is in place before any text is entered, so the signal cannot be missed.
            QSignalSpy shown(page, &halvio::SearchPage::suggestionsShown);
            // The first three letters and then the whole word, with no events served in between;
            // the clock starts after the second step.
            page->field()->setText(word.left(3));
            page->field()->setText(word);
            QElapsedTimer typed;
            typed.start();
            if (!waitUntil([&] { return !shown.isEmpty(); }))
                return 1;
            window.repaint();
            // The clock runs from the last change of the text, so the page's own pause is taken
            // off: were the pause 300 ms and the reading 420, the figure would be 120.
            const double ms =
                double(typed.nsecsElapsed()) / 1e6 - halvio::SearchPage::kTypingPauseMs;
            suggestions.append(ms);
            std::printf("round %d: suggestions painted %.1f ms after the pause (%lld cards)\n",
                        round + 1, ms, qlonglong(page->suggestions().size()));
        }
        {
            QElapsedTimer opened;
            // Started before the page is built, so construction, the window's first exposure, the
            // load and the painting are all part of the figure.
            opened.start();
            auto* page = new halvio::HashtagPage(tag, {&hashtags, cards.get()});
            halvio::Navigator window(page);
            window.resize(900, 900);
            window.show();
            (void)QTest::qWaitForWindowExposed(&window);
            // The end of loading alone is not enough: at least one post must be on show, or the
            // repaint would time an empty page.
            if (!waitUntil([&] { return !page->isLoading() && !page->shownPosts().isEmpty(); }))
                return 1;
            window.repaint();
            const double first = double(opened.nsecsElapsed()) / 1e6;
            firstCards.append(first);
            halvio::LazyList* list = page->list();
            QList<double> moves;
            // The extent is read again at every step, so the loop follows a list that grows while
            // it scrolls. The cap of 1,500 steps ends it at offset 59,960 at the latest.
            for (int offset = 0; offset < list->contentExtent() && moves.size() < 1500;
                 offset += 40) {
                QElapsedTimer frame;
                frame.start();
                list->setScrollOffset(offset);
                list->repaint();
                // Inside the measured time, so work that the move posted, and replies that arrive
                // then, count towards the frame.
                QApplication::processEvents();
                moves.append(double(frame.nsecsElapsed()) / 1e6);
            }
            // Kept twice: `moves` gives this round's own p95, `frames` pools all rounds for the
            // summary.
            frames << moves;
            std::printf("round %d: hashtag page first card %.1f ms, scroll frame p95 %.2f ms "
                        "over %lld frames (%lld posts listed)\n",
                        round + 1, first, percentile(moves, 0.95), qlonglong(moves.size()),
                        qlonglong(page->posts().size()));
        }
    }
    // With five rounds the p95 is index 4, the slowest round; the median is index 2.
    std::printf("suggestions after the pause: median %.1f ms, p95 %.1f ms (goal 300)\n",
                percentile(suggestions, 0.5), percentile(suggestions, 0.95));
    std::printf("hashtag first card: median %.1f ms, p95 %.1f ms (goal 500)\n",
                percentile(firstCards, 0.5), percentile(firstCards, 0.95));
    std::printf("hashtag scroll frames: median %.2f ms, p95 %.2f ms (goal 16)\n",
                percentile(frames, 0.5), percentile(frames, 0.95));
    return 0;
}
