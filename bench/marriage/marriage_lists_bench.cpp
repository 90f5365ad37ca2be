// The marriage lists against a running halvio-backend: the home list of 2,000 active profiles
// (time from the backend's answer to the first painted card, paint time of each 120-pixel
// scroll step down the list) and the chats list of 100 chats (backend requests it costs, by the
// server's counters, and time from building the list to its first painted card). Needs the
// backend of tests/backend/fixture (HALVIO_TEST_BACKEND_DIR); bench/marriage/marriage_lists.sh
// starts and stops one.

#include "app/marriage/marriage_chat_service.h"
#include "app/marriage/marriage_chats_list_page.h"
#include "app/marriage/marriage_page.h"
#include "app/marriage/marriage_profile_card.h"
#include "app/marriage/marriage_service.h"
#include "app/offline/offline_settings.h"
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
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace halvio;

namespace {

constexpr int kProfiles = 2000;
// Owners 0 to 99 get a chat with the reader; the other owners appear in the home list only.
constexpr int kChats = 100;

// Picks the sample nearest to rank q * (n - 1) from a sorted copy. For 5 rounds the median is
// int(2.5) = index 2 and the 95th percentile int(4.3) = index 4, the slowest. The early return
// keeps at() from being called on an empty list.
double percentile(QList<double> ms, double q) {
    if (ms.isEmpty())
        return 0;
    std::sort(ms.begin(), ms.end());
    return ms.at(qsizetype(q * double(ms.size() - 1) + 0.5));
}

// Builds a profile from its number alone, so each run stores the same data. Odd numbers are
// female, ages run from 20 to 59 and the cities repeat after 50: i = 41 is a woman of 21 in city
// 41. The description is one phrase twelve times over, which gives the card a longer text to lay
// out.
QJsonObject profileRow(const QString& userId, int i) {
    return {{u"user_id"_s, userId},
            {u"name"_s, QString(u"اسم "_s + QString::number(i))},
            {u"gender"_s, QString(i % 2 ? u"female"_s : u"male"_s)},
            {u"age"_s, 20 + i % 40},
            {u"city"_s, QString(u"مدينة "_s + QString::number(i % 50))},
            {u"country"_s, u"بلد"_s},
            {u"profession"_s, u"مهنة"_s},
            {u"description"_s, QString(u"وصف قصير "_s.repeated(12))},
            {u"desired_partner_specs"_s, u"مواصفات"_s}};
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    QStandardPaths::setTestModeEnabled(true);
    SecureStore::useInMemoryBackend();
    // At least one round, even where atoi() gives 0 for text that is not a number: round 0 is the
    // one that measures the scrolling and counts the requests.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr, "no backend (HALVIO_TEST_BACKEND_DIR)\n");
        return 1;
    }
    // The probe settings point at the backend under test on this machine, and are set before the
    // client and the services are made.
    OfflineSettings::current().probeUrl = harness.backend().url + u"/health"_s;
    OfflineSettings::current().probeHosts = {u"127.0.0.1"_s};
    test::SignedInClient reader(harness, harness.createUser(u"bench-marriage-reader"_s));
    if (!reader.ok())
        return 1;
    // The owners of the profiles; the first hundred also share an accepted chat with the reader.
    const QList<test::BackendHarness::User> owners =
        harness.createUsers(u"bench-marriage-owner"_s, kProfiles);
    QJsonArray rows;
    for (int i = 0; i < owners.size(); ++i) {
        rows.append(profileRow(owners.at(i).id, i));
        // Sends a batch at 500 rows and at the last owner, so a remainder is not lost when the
        // number of owners is no multiple of 500. Here 2,000 owners make four requests.
        if (rows.size() == 500 || i == owners.size() - 1) {
            harness.adminRest("POST", u"/rest/v1/marriage_profiles"_s, rows);
            rows = {};
        }
    }
    // The reader gets a profile too. Its number, 2000, follows the last owner's, so its name is
    // not one of theirs.
    harness.adminRest("POST", u"/rest/v1/marriage_profiles"_s,
                      QJsonArray{profileRow(reader.userId(), kProfiles)});
    // A chat takes two steps: a contact request from the reader to the owner, then a change of its
    // status to accepted. The second bound keeps owners.at(i) in range if fewer users were
    // created.
    for (int i = 0; i < kChats && i < owners.size(); ++i) {
        const QJsonValue made = harness.adminRest(
            "POST", u"/rest/v1/contact_requests"_s,
            QJsonObject{{u"sender_id"_s, reader.userId()}, {u"receiver_id"_s, owners.at(i).id}});
        // The insert answers with an array of the stored rows; the id of its single row addresses
        // the update that follows.
        const QString id = made.toArray().first()[u"id"_s].toString();
        harness.adminRest("PATCH", u"/rest/v1/contact_requests?id=eq."_s + id,
                          QJsonObject{{u"status"_s, u"accepted"_s}});
    }
    // Both services are shared by all rounds, while the pages are built anew in each one.
    MarriageService service(reader.client(), {});
    MarriageChatService chats(reader.client());

    QList<double> firstCard, steps, firstChat;
    int listed = 0;
    int chatRequests = -1;
    for (int round = 0; round < rounds; ++round) {
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        window.resize(900, 900);
        auto* layout = new QVBoxLayout(&window);
        auto* page = new MarriagePage(service, chats, &window);
        layout->addWidget(page);
        QElapsedTimer clock;
        // Connected before the window is shown, so the answer can't come before the clock is
        // listening. The time leaves out the request and covers the way from the answer to the
        // painted card. A second answer would start the clock again.
        QObject::connect(page, &MarriagePage::answered, page, [&clock] { clock.start(); });
        window.show();
        // No card exists until the list has built its first row, so finding one is the sign that
        // the profiles have arrived.
        if (!test::waitForEvents([&] { return page->findChild<MarriageProfileCard*>() != nullptr; },
                                 60000))
            return 1;
        // Paints the window synchronously, so the time read next includes drawing the card and not
        // only creating it.
        window.repaint();
        firstCard.append(double(clock.nsecsElapsed()) / 1e6);
        listed = int(page->profiles().size());
        // One pass down the list gives enough steps; the later rounds add only first-card times.
        if (round == 0) {
            auto* list = page->findChild<LazyList*>(u"marriageProfilesList"_s);
            // Stops when the lower edge of the viewport reaches the end of the content, or after
            // 400 steps, which is 48,000 pixels. Both sides are read again each time, as the
            // extent may change while events are handled.
            for (int i = 0; i < 400 && list->scrollOffset() + list->viewport()->height() <
                                           list->contentExtent();
                 ++i) {
                QElapsedTimer step;
                step.start();
                list->setScrollOffset(list->scrollOffset() + 120);
                window.repaint();
                steps.append(double(step.nsecsElapsed()) / 1e6);
                // Runs after the step has been recorded, so answers and queued work don't count as
                // paint time.
                QCoreApplication::processEvents();
            }
        }
        QWidget chatWindow;
        chatWindow.resize(500, 800);
        auto* chatLayout = new QVBoxLayout(&chatWindow);
        // Gives requests still under way for the home list time to be answered, so they fall
        // before the count and are not charged to the chats list.
        QTest::qWait(300);
        const int before = harness.answeredRequests();
        QElapsedTimer chatClock;
        // Unlike the profile clock, this one starts before the page is built, so its time includes
        // the requests.
        chatClock.start();
        auto* list = new MarriageChatsListPage(chats, &chatWindow);
        chatLayout->addWidget(list);
        chatWindow.show();
        if (!test::waitForEvents([&] { return !list->isLoading() && list->findChild<QFrame*>(); },
                                 60000))
            return 1;
        chatWindow.repaint();
        firstChat.append(double(chatClock.nsecsElapsed()) / 1e6);
        if (round == 0) {
            // Requests that are answered shortly after the first card still belong to the cost of
            // the list, so the count waits for them.
            QTest::qWait(300);
            chatRequests = harness.answeredRequests() - before;
        }
    }
    std::printf("profiles listed: %d\n", listed);
    std::printf("answer to first painted card: median %.1f ms, p95 %.1f ms (%d rounds)\n",
                percentile(firstCard, 0.5), percentile(firstCard, 0.95), rounds);
    std::printf("scroll step paint: median %.2f ms, p95 %.2f ms (%lld steps)\n",
                percentile(steps, 0.5), percentile(steps, 0.95), qlonglong(steps.size()));
    std::printf("chats list of %d chats: %d backend requests, first painted card median %.1f ms, "
                "p95 %.1f ms\n",
                kChats, chatRequests, percentile(firstChat, 0.5), percentile(firstChat, 0.95));
    reader.settle();
    return 0;
}
