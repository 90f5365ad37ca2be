// A conversation of 5,000 messages against a running halvio-backend: the time from building
// the screen to its first painted bubble, the paint time of each scroll step while paging back
// to the first message, the backend requests one new message costs the open screen, and the
// resident memory at the end. Needs the backend of tests/backend/fixture
// (HALVIO_TEST_BACKEND_DIR); bench/chats/chat_open.sh starts and stops one.

#include "app/chats/chat_message_row.h"
#include "app/chats/chat_page.h"
#include "app/chats/chats_api.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace halvio;

namespace {

constexpr int kMessages = 5000;

double percentile(QList<double> ms, double q) {
    if (ms.isEmpty())
        return 0;
    std::sort(ms.begin(), ms.end());
    return ms.at(qsizetype(q * double(ms.size() - 1) + 0.5));
}

long residentKiB() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

int answeredRequests(const test::BackendHarness& harness) {
    const QJsonValue v = harness.adminRest("GET", u"/debug/v1/requests"_s);
    return v.toObject().value(u"answered"_s).toInt(-1);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    SecureStore::useInMemoryBackend();
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr, "no backend (HALVIO_TEST_BACKEND_DIR)\n");
        return 1;
    }
    test::SignedInClient a(harness, harness.createUser(u"bench-chat-a"_s));
    test::SignedInClient b(harness, harness.createUser(u"bench-chat-b"_s));
    ChatsApi api(a.client(), nullptr);
    ChatsApi other(b.client(), nullptr);
    const auto chat = test::await(api.getOrCreateChat(b.userId()));
    if (!chat.ok())
        return 1;
    const QString chatId = *chat.value;
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
    for (int batch = 0; batch < kMessages / 500; ++batch) {
        QJsonArray rows;
        for (int i = batch * 500; i < (batch + 1) * 500; ++i)
            rows.append(
                QJsonObject{{u"chat_id"_s, chatId},
                            {u"sender_id"_s, i % 2 ? a.userId() : b.userId()},
                            {u"content"_s, QString(u"رسالة رقم "_s + QString::number(i))},
                            {u"created_at"_s, start.addSecs(i).toString(Qt::ISODateWithMs)}});
        harness.adminRest("POST", u"/rest/v1/messages"_s, rows);
    }

    QList<double> firstBubble, steps;
    int loaded = 0;
    long memory = 0;
    int requestsPerMessage = -1;
    for (int round = 0; round < rounds; ++round) {
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        window.resize(500, 800);
        auto* layout = new QVBoxLayout(&window);
        ChatPage::Options options;
        options.api = &api;
        QElapsedTimer clock;
        clock.start();
        auto* page = new ChatPage(chatId, b.userId(), u"ب"_s, QString(), options, &window);
        layout->addWidget(page);
        window.show();
        if (!halvio::test::waitForEvents(
                [&] { return page->findChild<ChatMessageRow*>() != nullptr; }, 30000))
            return 1;
        window.repaint();
        firstBubble.append(double(clock.nsecsElapsed()) / 1e6);
        if (round > 0)
            continue;
        // Requests one new message costs the open screen (the stream's read of the list).
        QTest::qWait(500);
        const int before = answeredRequests(harness);
        const int reads = page->streamReads();
        test::await(other.sendMessage(chatId, u"جديدة"_s, MediaType::Text));
        (void)halvio::test::waitForEvents([&] { return page->streamReads() > reads; }, 20000);
        QTest::qWait(500);
        requestsPerMessage = answeredRequests(harness) - before - 1; // less the send itself
        // Back to the first message, one 120-pixel step at a time.
        auto* scroll = page->findChild<QScrollArea*>(u"chatMessageList"_s);
        QScrollBar* bar = scroll->verticalScrollBar();
        QElapsedTimer limit;
        limit.start();
        while (page->messages().size() < kMessages + 1 && limit.elapsed() < 600000) {
            QElapsedTimer step;
            step.start();
            bar->setValue(std::max(0, bar->value() - 120));
            window.repaint();
            steps.append(double(step.nsecsElapsed()) / 1e6);
            QCoreApplication::processEvents();
            if (bar->value() == 0)
                QTest::qWait(20);
        }
        loaded = int(page->messages().size());
        memory = residentKiB();
    }
    std::printf("first painted bubble: median %.1f ms, p95 %.1f ms (%d rounds)\n",
                percentile(firstBubble, 0.5), percentile(firstBubble, 0.95), rounds);
    std::printf("scroll step paint: median %.2f ms, p95 %.2f ms (%lld steps, %d messages loaded)\n",
                percentile(steps, 0.5), percentile(steps, 0.95), qlonglong(steps.size()), loaded);
    std::printf("backend requests per new message on the open screen: %d\n", requestsPerMessage);
    std::printf("resident memory after paging back: %ld KiB\n", memory);
    a.settle();
    b.settle();
    return 0;
}
