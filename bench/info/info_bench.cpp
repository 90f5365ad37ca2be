// Load: 5,000 support messages in the "contact" group, read by an administrator. Timed: from
// the moment the group's answer has been turned into messages (the inbox's "loaded") to the
// first row painted, and the backend requests the list costs (the administrator check
// apart). Then the FAQ page: the time from one keystroke in its search field to the filtered
// cards laid out, for each character of a few queries. Needs the backend of
// tests/backend/fixture (HALVIO_TEST_BACKEND_DIR); bench/info/info_bench.sh starts one.

#include "app/info/faq_page.h"
#include "app/info/halvio_messages_dashboard_page.h"
#include "app/info/support_message_tile.h"
#include "app/settings/settings_api.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/lazy_list.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace halvio;

namespace {

// Seeds a backend with support messages, then times two screens in one process and prints a line
// of figures for each. Every inbox round builds a fresh window and page on the same two services,
// starts its clock in the page's loaded signal and stops it once the first row has been painted.
// The FAQ page is built once and keeps its window through all the rounds, with its field emptied
// before each query. Samples gather in lists that percentile() reduces when the rounds are over.
constexpr int kMessages = 5000;

double percentile(QList<double> ms, double q) {
    if (ms.isEmpty())
        return 0;
    std::sort(ms.begin(), ms.end());
    return ms.at(qsizetype(q * double(ms.size() - 1) + 0.5));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    // Test-mode paths and the in-memory store keep the run out of the user's own folders and key
    // store, so both are set before anyone signs in.
    QStandardPaths::setTestModeEnabled(true);
    SecureStore::useInMemoryBackend();
    // Text that is no number becomes 0, which max lifts to 1, so at least one round runs and the
    // request count gets filled in.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr, "no backend (HALVIO_TEST_BACKEND_DIR)\n");
        return 1;
    }
    const auto admin = harness.createUser(u"bench-inbox-admin"_s);
    harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + admin.id,
                      QJsonObject{{u"is_admin"_s, true}});
    test::SignedInClient a(harness, admin);
    // Ten requests of 500 rows: batch 3 writes numbers 1500 to 1999. The division drops a
    // remainder, so kMessages has to stay a multiple of 500 for the full count to be stored.
    for (int batch = 0; batch < kMessages / 500; ++batch) {
        QJsonArray rows;
        for (int i = batch * 500; i < (batch + 1) * 500; ++i)
            rows.append(
                QJsonObject{{u"page"_s, u"contact"_s},
                            {u"sender_name"_s, QString(u"زائر "_s + QString::number(i))},
                            {u"sender_email"_s, u"v%1@example.com"_s.arg(i)},
                            {u"content"_s, QString(u"رسالة دعم رقم "_s + QString::number(i) +
                                                   u" بنص يملأ سطرين في المعاينة على الأقل."_s)}});
        harness.adminRest("POST", u"/rest/v1/support_messages"_s, rows);
    }

    // Both services outlive the rounds because each page is given pointers to them; a round's
    // window, and the page it owns, is destroyed while they still exist.
    SettingsApi settings(a.client());
    MessagesService messages(a.client());
    QList<double> firstRow;
    int requests = -1;
    qsizetype shown = 0;
    for (int round = 0; round < rounds; ++round) {
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        window.resize(900, 800);
        auto* layout = new QVBoxLayout(&window);
        HalvioMessagesDashboardPage::Options options;
        options.settings = &settings;
        options.messages = &messages;
        // Read before the page exists, so that requests started by its construction are counted
        // too.
        const int before = harness.answeredRequests();
        auto* page = new HalvioMessagesDashboardPage(options, &window);
        layout->addWidget(page);
        window.show();
        QElapsedTimer clock;
        bool answered = false;
        QObject::connect(page, &HalvioMessagesDashboardPage::loaded, page, [&] {
            clock.start();
            answered = true;
        });
        if (!test::waitForEvents([&] { return answered; }, 60000))
            return 1;
        // repaint() paints within the call, whereas update() would leave the painting to a later
        // event, outside the measured time.
        window.repaint();
        if (!page->list()->rowWidget(0))
            return 1;
        firstRow.append(double(clock.nsecsElapsed()) / 1e6);
        shown = page->messages().size();
        // The count describes one opening of the inbox, so later rounds leave it alone. If the
        // counter went from 20 to 23, 2 is reported.
        if (round == 0)
            requests = harness.answeredRequests() - before - 1; // less the administrator check
    }
    std::printf("inbox of %lld messages, first row after the answer: median %.1f ms, p95 %.1f ms "
                "(%d rounds); requests for the list: %d\n",
                static_cast<long long>(shown), percentile(firstRow, 0.5),
                percentile(firstRow, 0.95), rounds, requests);

    QList<double> keystrokes;
    QWidget window;
    window.resize(900, 800);
    auto* layout = new QVBoxLayout(&window);
    auto* faq = new FAQPage(&window);
    layout->addWidget(faq);
    window.show();
    QCoreApplication::processEvents();
    for (int round = 0; round < rounds; ++round)
        for (const QString& query : {u"excel"_s, u"بودكاست"_s, u"كيف أنشئ"_s}) {
            // Emptying the field has its own work, which is processed here so that it is not
            // charged to the first character.
            faq->searchField()->clear();
            QCoreApplication::processEvents();
            // The text grows by one character per sample: excel is timed as e, ex, exc and so on,
            // five samples a round.
            for (const QChar c : query) {
                QElapsedTimer step;
                step.start();
                faq->searchField()->insert(QString(c)); // as one typed character
                window.repaint();
                keystrokes.append(double(step.nsecsElapsed()) / 1e6);
            }
        }
    std::printf("FAQ keystroke to filtered cards: median %.1f ms, p95 %.1f ms, max %.1f ms "
                "(%lld keystrokes)\n",
                percentile(keystrokes, 0.5), percentile(keystrokes, 0.95),
                percentile(keystrokes, 1.0), static_cast<long long>(keystrokes.size()));
    return 0;
}
