// One user with 5,000 notes against a running halvio-backend (bench/notes/notes.sh starts
// one): the time from a keystroke in the notes search to its results painted, the time from
// the notes screen's answer to its first painted card, and the 95th percentile of a scroll
// step. Load: 5,000 notes of 40 words, one in ten titled "trip"; 900 x 900 window.

#include "app/notes/note_card.h"
#include "app/notes/note_list_view.h"
#include "app/notes/notes_page.h"
#include "app/notes/notes_search_page.h"
#include "app/notes/notes_service.h"
#include "app/offline/offline_settings.h"
#include "platform/device/connectivity.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/lazy_list.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Takes the index n * p, rounded down, from a sorted copy: for 5 rounds the median is index 2 and
// the 95th percentile int(4.75) = index 4, and for 120 scroll steps it is index 114. The min()
// keeps p = 1 on the last sample instead of one past it. An empty list gives 0.
double percentile(QList<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values.isEmpty()
               ? 0
               : values.at(std::min<qsizetype>(values.size() - 1, qsizetype(values.size() * p)));
}

// Printed with the figures, since other work on the machine slows them. Three averages, over 1, 5
// and 15 minutes, or "?" where the file can't be opened.
QString loadAverage() {
    QFile f(u"/proc/loadavg"_s);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2)
                                       : u"?"_s;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QStandardPaths::setTestModeEnabled(true);
    halvio::SecureStore::useInMemoryBackend();
    // Without an argument 5 rounds are timed. Text that is not a number gives 0, which leaves the
    // warm-up round alone and nothing to report but zeros.
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;

    halvio::test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr, "no backend: set HALVIO_TEST_BACKEND_DIR (bench/notes/notes.sh)\n");
        return 2;
    }
    const auto owner = harness.createUser(u"bench-notes"_s);
    if (!owner.valid())
        return 2;
    auto client = harness.signedInClient(owner);
    if (!client)
        return 2;
    // Forty numbered words, matching the word_count stored with each note. None of them contains
    // "trip", so the search term is found in titles only.
    QString words;
    for (int w = 0; w < 40; ++w)
        words += u"كلمة%1 "_s.arg(w);
    // Fifty inserts of 100 notes make the 5,000 that the screen is checked against below; change
    // the two numbers together with that check.
    for (int batch = 0; batch < 50; ++batch) {
        QJsonArray rows;
        for (int i = 0; i < 100; ++i) {
            const int n = batch * 100 + i;
            // Every tenth note, n = 0, 10, 20 and so on, is titled "trip", 500 in all. The search
            // waits for exactly that many results, so a different share here would make it time
            // out.
            const QString title = (n % 10 == 0 ? u"trip "_s : u"مذكرة "_s) + QString::number(n);
            rows.append(QJsonObject{{u"user_id"_s, owner.id},
                                    {u"title"_s, title},
                                    {u"content"_s, words},
                                    {u"word_count"_s, 40}});
        }
        // A null answer is taken as a failed insert. Going on with fewer notes would only fail
        // later, at the checks on the number of results.
        if (harness.adminRest("POST", u"/rest/v1/notes"_s, rows).isNull())
            return 2;
    }
    // Connectivity is fixed to wifi and the probe points at the local backend's health address,
    // both before the service is made, so the run doesn't hang on the machine's own network state.
    halvio::Connectivity::instance().setOverride(QStringList{u"wifi"_s});
    halvio::OfflineSettings::current().probeUrl = harness.backend().url + u"/health"_s;
    halvio::NotesService service(*client);

    QList<double> searches, firstCard, frames;
    // Round -1 does all the work of a normal round but its times are dropped, so costs paid only
    // once, such as loading fonts, don't fall into the figures.
    for (int round = -1; round < rounds; ++round) {
        // The search: from the keystroke to the results painted.
        auto* search = new halvio::NotesSearchPage({&service});
        search->resize(900, 900);
        search->show();
        // The first letters typed before the clock starts; the last keystroke is timed.
        QTest::keyClicks(search->field(), u"tri"_s);
        if (!halvio::test::waitForEvents([&] { return !search->isLoading(); }, 60000))
            return 1;
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(search->field(), Qt::Key_P);
        if (!halvio::test::waitForEvents(
                [&] { return !search->isLoading() && search->results().size() == 500; }, 60000)) {
            std::fprintf(stderr, "the search found %d\n", int(search->results().size()));
            return 1;
        }
        halvio::NoteCard* card = nullptr;
        if (!halvio::test::waitForEvents(
                [&] { return (card = search->findChild<halvio::NoteCard*>()) != nullptr; }, 60000))
            return 1;
        card->repaint();
        // Read before the page is deleted, so tearing it down is not part of the time.
        const double searched = double(clock.nsecsElapsed()) / 1e6;
        // The page has no parent, so nothing else would delete it; without this each round would
        // leave one behind.
        delete search;

        // The screen: from its answer (the list shown) to its first card painted.
        auto* page = new halvio::NotesPage({&service});
        page->resize(900, 900);
        page->show();
        // The size is looked at only after the wait has succeeded. All 5,000 notes must be there,
        // since scrolling a shorter list would give figures that can't be compared.
        if (!halvio::test::waitForEvents([&] { return !page->isLoading(); }, 60000) ||
            page->loadedNotes().size() != 5000) {
            std::fprintf(stderr, "the screen loaded %d\n", int(page->loadedNotes().size()));
            return 1;
        }
        // Starts once the notes are loaded, so the time covers building and painting the first
        // card but not the backend's answer.
        QElapsedTimer paint;
        paint.start();
        card = nullptr;
        // The condition stores what it finds in card, so once the wait succeeds the pointer is set
        // for the repaint below.
        if (!halvio::test::waitForEvents(
                [&] { return (card = page->findChild<halvio::NoteCard*>()) != nullptr; }, 60000))
            return 1;
        card->repaint();
        const double painted = double(paint.nsecsElapsed()) / 1e6;
        halvio::LazyList* list = page->listOf(halvio::NotesPage::AllTab)->list();
        QList<double> steps;
        // Scrolls 120 times by 120 pixels, 14,400 pixels in all. No events are handled in between,
        // so a step's time is the work done by the scroll and the repaint themselves.
        for (int i = 0; i < 120; ++i) {
            QElapsedTimer frame;
            frame.start();
            list->setScrollOffset(list->scrollOffset() + 120);
            list->repaint();
            steps.append(double(frame.nsecsElapsed()) / 1e6);
        }
        delete page;
        // Runs the event loop for a moment, so that whatever the deleted pages left queued is
        // handled now and not during the next round's timing.
        QTest::qWait(50);
        if (round < 0)
            continue;
        searches.append(searched);
        firstCard.append(painted);
        // Keeps one figure per round, the 95th percentile of its 120 steps. The last line printed
        // is therefore the median of these, not a percentile over all steps of all rounds.
        frames.append(percentile(steps, 0.95));
    }
    std::printf("%d rounds, 5000 notes (500 matching), 900 x 900, load average %s\n", rounds,
                qPrintable(loadAverage()));
    std::printf("search keystroke to painted results: median %7.1f ms, p95 %7.1f ms\n",
                percentile(searches, 0.5), percentile(searches, 0.95));
    std::printf("first card after the answer:         median %7.1f ms\n",
                percentile(firstCard, 0.5));
    std::printf("scroll step p95:                     median %7.1f ms (120 steps of 120 px)\n",
                percentile(frames, 0.5));
    return 0;
}
