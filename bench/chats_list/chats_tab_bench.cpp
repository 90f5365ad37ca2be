// The chats tab against a running halvio-backend: 500 chats of 20 messages each (50 of them
// with unread messages) and 60 groups. It times building the tab to its first painted row and
// each scroll step to the end of the list, counts the backend requests a second client's new
// message costs the open tab and times it to its row (in a chat the list holds, and in one
// beyond the 200 it holds), and counts what a message in
// one of the reader's groups and in a group the reader is not in costs the open tab. Needs the
// backend of tests/backend/fixture (HALVIO_TEST_BACKEND_DIR); bench/chats_list/chats_tab.sh
// starts and stops one.

#include "app/chats/chats_api.h"
#include "app/chats_list/chats_list_api.h"
#include "app/chats_list/modern_chat_tile.h"
#include "app/chats_list/modern_chats_page.h"
#include "app/groups/group_service.h"
#include "app/media/media_api.h"
#include "bench/support/reference_loop.h"
#include "platform/store/secure_store.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/spawn.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace halvio;

namespace {

constexpr int kChats = 500;
constexpr int kMessagesPerChat = 20;
constexpr int kUnreadChats = 50;
constexpr int kGroups = 60;

// Takes the list by value because it sorts it, so the caller's samples keep their order. The rank
// is rounded to the nearest sample, with no interpolation: for five samples, q 0.5 gives index 2
// and q 0.95 gives int(0.95 * 4 + 0.5) = 4, the largest. An empty list gives 0, which looks like a
// measured zero in the printout.
double percentile(QList<double> ms, double q) {
    if (ms.isEmpty())
        return 0;
    std::sort(ms.begin(), ms.end());
    return ms.at(qsizetype(q * double(ms.size() - 1) + 0.5));
}

// Whether a shown tile of the list carries `text`.
bool tileShows(QWidget* list, const QString& text) {
    // The search goes through all descendants, so a label nested deep in a tile is found too. The
    // match is on part of the label's text, so each live message needs a wording that no seeded
    // message and no other live message contains.
    for (ModernChatTile* tile : list->findChildren<ModernChatTile*>())
        if (tile->isVisible())
            for (QLabel* label : tile->findChildren<QLabel*>())
                if (label->text().contains(text))
                    return true;
    return false;
}

} // namespace

// Seeds the backend with admin requests before the reader signs in, then opens a new page in each
// round. The first round also scrolls the list and measures the message costs; the others add just
// one first-row time. A failed setup, or a first row that does not come within 30 seconds, ends
// the run with 1 and no figures.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    QStandardPaths::setTestModeEnabled(true);
    SecureStore::useInMemoryBackend();
    // atoi gives 0 for text that is not a number, and max turns that into 1. At least one round
    // has to run, since the scroll and message figures come from round 0.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr, "no backend (HALVIO_TEST_BACKEND_DIR)\n");
        return 1;
    }
    const auto reader = harness.createUser(u"bench-tab-reader"_s);
    const QList<test::BackendHarness::User> others =
        harness.createUsers(u"bench-tab-peer"_s, kChats);
    if (!reader.valid() || others.size() != kChats)
        return 1;
    QJsonArray chatRows;
    for (const auto& other : others)
        chatRows.append(QJsonObject{{u"user1"_s, reader.id}, {u"user2"_s, other.id}});
    // Filled from the rows the backend answers with, keyed by the peer's id, so the seeding below
    // does not depend on the order in which they come back.
    QHash<QString, QString> chatOf; // by the other user
    for (const QJsonValue& row : harness.adminRest("POST", u"/rest/v1/chats"_s, chatRows).toArray())
        chatOf.insert(row[u"user2"_s].toString(), row[u"id"_s].toString());
    // A chat missing from the answer, or two rows for one peer, makes the map smaller than kChats.
    // Without this stop the messages below would be posted with an empty chat id.
    if (chatOf.size() != kChats)
        return 1;
    // Two days back leaves room for the seeded times: the last message is at 499 * 60 + 19 =
    // 29,959 seconds, a little over eight hours after the start. All of them lie in the past, so a
    // live message sent later is newer than any of them.
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-2);
    QJsonArray messages;
    for (int c = 0; c < kChats; ++c) {
        const QString chatId = chatOf.value(others.at(c).id);
        for (int m = 0; m < kMessagesPerChat; ++m) {
            const bool fromOther = m % 2 == 0;
            // The last four messages (16 to 19) of chats 0 to 49, which makes 200 unread messages.
            // Even numbers come from the peer anyway; `fromOther || unread` below gives 17 and 19
            // to the peer as well, since a message is unread for the reader only if someone else
            // wrote it.
            const bool unread = c < kUnreadChats && m >= kMessagesPerChat - 4;
            // Chats are a minute apart and the messages inside one a second apart, 19 seconds in
            // all, so chats never overlap. A higher chat number means a newer chat: others.first()
            // has the oldest one and others.last() the newest.
            const QDateTime at = start.addSecs(c * 60 + m);
            messages.append(
                QJsonObject{{u"chat_id"_s, chatId},
                            {u"sender_id"_s, fromOther || unread ? others.at(c).id : reader.id},
                            {u"content"_s, u"رسالة %1 في المحادثة %2"_s.arg(m).arg(c)},
                            {u"created_at"_s, at.toString(Qt::ISODateWithMs)},
                            {u"read_at"_s,
                             unread ? QJsonValue() : QJsonValue(at.toString(Qt::ISODateWithMs))}});
            // 500 * 20 messages make exactly ten batches. Nothing posts a remainder after the
            // loops, so kChats * kMessagesPerChat has to stay a multiple of 1000 when either count
            // is changed.
            if (messages.size() == 1000) {
                harness.adminRest("POST", u"/rest/v1/messages"_s, messages);
                messages = {};
            }
        }
    }
    QJsonArray groups;
    for (int g = 0; g < kGroups; ++g)
        groups.append(QJsonObject{{u"name"_s, u"مجموعة %1"_s.arg(g)}, {u"owner_id"_s, reader.id}});
    QStringList groupIds;
    for (const QJsonValue& g :
         harness.adminRest("POST", u"/rest/v1/groups_chat"_s, groups).toArray())
        groupIds.append(g[u"id"_s].toString());
    // A group of a peer's that the reader can find but is not in.
    const QJsonValue foreign = harness.adminRest(
        "POST", u"/rest/v1/groups_chat"_s,
        QJsonObject{{u"name"_s, u"مجموعة للجميع"_s}, {u"owner_id"_s, others.first().id}});
    // The answer is an array even for a single posted object, so the id is taken from its first
    // row. A refused insert leaves the id empty, which the next check catches.
    const QString foreignGroup = foreign.toArray().first()[u"id"_s].toString();
    if (groupIds.size() != kGroups || foreignGroup.isEmpty())
        return 1;

    // The reader's client and the services on it are made once and shared by the pages of all
    // rounds. They are declared outside the loop so that they outlive each window and the page in
    // it.
    test::SignedInClient a(harness, reader);
    ChatsApi chats(a.client(), nullptr);
    ChatsListApi list(a.client(), chats);
    MediaApi media(a.client());
    GroupService groupService(a.client(), &media);

    // firstRow gets one sample per round, while steps is filled in round 0 alone.
    QList<double> firstRow, steps;
    struct MessageCost {
        int reads = -1;
        int requests = -1;
        // Stays at -1 if the message does not reach a tile within the 20 seconds allowed, and is
        // printed that way.
        double ms = -1;
    } listed, beyond;
    int shownGroups = -1;
    struct GroupMessageCost {
        int lists = -1;
        int requests = -1;
        bool tilesKept = false;
    } foreignCost, ownCost;
    for (int round = 0; round < rounds; ++round) {
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        window.resize(500, 900);
        auto* layout = new QVBoxLayout(&window);
        ModernChatsPage::Options options;
        options.api = &list;
        options.groups = &groupService;
        QElapsedTimer clock;
        // Started before the page is constructed, so the figure holds building the page, loading
        // the chats and the first paint.
        clock.start();
        auto* page = new ModernChatsPage(std::move(options), &window);
        layout->addWidget(page);
        window.show();
        auto* rows = page->findChild<LazyList*>(u"chatsList"_s);
        if (!rows ||
            !halvio::test::waitForEvents(
                [&] { return rows->isVisible() && rows->findChild<ModernChatTile*>(); }, 30000))
            return 1;
        // repaint() paints at once, where update() would only queue a paint, so the clock is read
        // after the row has been drawn.
        window.repaint();
        firstRow.append(double(clock.nsecsElapsed()) / 1e6);
        if (round > 0)
            continue;
        // Down to the end of the list, one 120-pixel step at a time.
        int last = -1;
        // Ends when a step no longer moves the list, so it relies on setScrollOffset stopping at
        // the end. If the end is at 1,000, the step from 960 lands on 1,000 and the one after it
        // stays there and ends the loop. That last step is among the samples too.
        while (rows->scrollOffset() != last) {
            last = rows->scrollOffset();
            QElapsedTimer step;
            step.start();
            rows->setScrollOffset(last + 120);
            window.repaint();
            steps.append(double(step.nsecsElapsed()) / 1e6);
            // Run after the sample is taken, so the events handled between two steps are not part
            // of a paint time.
            QCoreApplication::processEvents();
        }
        rows->setScrollOffset(0);
        // A peer's message: its row's label, and what it cost the open tab.
        QTest::qWait(1000);
        const auto messageCost = [&](const test::BackendHarness::User& from, const QString& text,
                                     MessageCost& cost) {
            // Signed in before the counters are read, so that the requests of signing in are not
            // charged to the open tab.
            test::SignedInClient sender(harness, from);
            ChatsApi peer(sender.client(), nullptr);
            const int before = harness.answeredRequests();
            const int reads = page->streamReads();
            QElapsedTimer live;
            live.start();
            // Started without waiting for it, so the tab is watched while the send is still under
            // way. Awaiting it first could let the row appear before anyone looks.
            spawn(peer.sendMessage(chatOf.value(from.id), text, MediaType::Text),
                  u"bench message"_s);
            if (halvio::test::waitForEvents([&] { return tileShows(rows, text); }, 20000))
                cost.ms = double(live.nsecsElapsed()) / 1e6;
            // Requests that follow the row's change still count if they are answered within this
            // second.
            QTest::qWait(1000);
            cost.reads = page->streamReads() - reads;
            cost.requests = harness.answeredRequests() - before - 1; // less the send itself
            sender.settle();
        };
        // A chat among the 200 the list holds, then the oldest one, beyond them.
        messageCost(others.at(kChats - 10), u"رسالة حية في محادثة معروضة"_s, listed);
        messageCost(others.first(), u"رسالة حية للمقعد"_s, beyond);
        test::SignedInClient b(harness, others.first());
        page->setCurrentTab(1);
        QTest::qWait(500);
        // From here 0 means that no name was shown, while -1 would mean the count was never made.
        // The prefix is the one the seeded groups are named with, so the names there and here have
        // to change together.
        shownGroups = 0;
        for (QLabel* label : page->findChildren<QLabel*>())
            if (label->isVisible() && label->text().startsWith(u"مجموعة "_s))
                ++shownGroups;
        // A message in each kind of group, and what it costs the open tab over a second.
        GroupService peerGroups(b.client(), &media);
        const auto costOf = [&](GroupService& sender, const QString& groupId,
                                const QString& senderId) {
            GroupMessageCost cost;
            // A QPointer turns null when its widget is deleted, so a tile that was replaced by a
            // new one under the same name still reads as not kept. Both calls watch the tile of
            // the reader's first group, also when the message goes to the foreign group.
            const QPointer<QWidget> tile =
                page->findChild<QWidget*>(u"groupTile_"_s + groupIds.first());
            const int lists = page->groupListsReceived();
            const int requests = harness.answeredRequests();
            (void)test::await(sender.sendMessage(u"رسالة"_s, groupId, senderId, u"text"_s, {}));
            QTest::qWait(1000);
            cost.lists = page->groupListsReceived() - lists;
            cost.requests = harness.answeredRequests() - requests - 1; // less the send itself
            cost.tilesKept = tile != nullptr;
            return cost;
        };
        foreignCost = costOf(peerGroups, foreignGroup, others.first().id);
        // The reader writes this one, through the same service the open page was given, so it
        // shows the cost of the reader's own message and not of one arriving from a peer.
        ownCost = costOf(groupService, groupIds.first(), reader.id);
        b.settle();
    }
    std::printf("first painted row: median %.1f ms, p95 %.1f ms (%d rounds)\n",
                percentile(firstRow, 0.5), percentile(firstRow, 0.95), rounds);
    std::printf("scroll step paint: median %.2f ms, p95 %.2f ms (%lld steps)\n",
                percentile(steps, 0.5), percentile(steps, 0.95), qlonglong(steps.size()));
    {
        // Relates the step time to a loop timed on the same machine in the same run: a p95 of 3 ms
        // beside a loop of 150 ms is printed as 2.00.
        const double referenceMs = halvio::bench::ReferenceLoop::measure();
        std::printf("%s; scroll step p95 %.2f ms per 100 ms of the loop\n",
                    qPrintable(halvio::bench::ReferenceLoop::describe(referenceMs)),
                    100 * percentile(steps, 0.95) / referenceMs);
    }
    std::printf("one new message in a listed chat: %d list reads, %d backend requests on the "
                "open tab, on its row after %.0f ms\n",
                listed.reads, listed.requests, listed.ms);
    std::printf("one new message in a chat beyond the list's 200: %d list reads, %d backend "
                "requests on the open tab, on its row after %.0f ms\n",
                beyond.reads, beyond.requests, beyond.ms);
    std::printf("group names on the groups tab's first screen: %d\n", shownGroups);
    for (const auto& [what, cost] : {std::pair{"another's group the reader is not in", foreignCost},
                                     std::pair{"one of the reader's groups", ownCost}})
        std::printf("a message in %s: %d groups lists, %d backend requests on the open tab, "
                    "group tiles %s\n",
                    what, cost.lists, cost.requests, cost.tilesKept ? "kept" : "built again");
    a.settle();
    return 0;
}
