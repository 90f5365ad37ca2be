// A conversation of 5,000 messages against a running halvio-backend: the time from building
// the screen to its first painted bubble, the paint time of each scroll step while paging back
// to the first message, the backend requests one new message costs the open screen, and the
// resident memory at the end with the number of message rows then built. With "media" a fifth of
// the messages are pictures, videos, voice notes and files of the chat's private storage (50 stored
// pictures of 640 x 480 shared among them), and it counts the media loads started against the media
// rows ever on screen. Needs the backend of tests/backend/fixture (HALVIO_TEST_BACKEND_DIR);
// bench/chats/chat_open.sh starts and stops one.

#include "app/chats/chat_message_row.h"
#include "app/chats/chat_page.h"
#include "app/chats/chats_api.h"
#include "platform/media/media_playback.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/lazy_list.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace halvio;

namespace {

constexpr int kMessages = 5000;
constexpr int kStoredPictures = 50;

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

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    QStandardPaths::setTestModeEnabled(true);
    SecureStore::useInMemoryBackend();
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const bool media = argc > 2 && QByteArray(argv[2]) == "media";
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
    // The stored pictures, sent through the chat as a user sends them; their rows go first.
    QStringList stored;
    if (media) {
        QTemporaryDir dir;
        for (int i = 0; i < kStoredPictures; ++i) {
            QImage picture(640, 480, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv((i * 37) % 360, 160, 220));
            QPainter(&picture).drawText(picture.rect(), Qt::AlignCenter, QString::number(i));
            const QString file = dir.filePath(QString::number(i) + u".jpg"_s);
            picture.save(file, "JPEG", 80);
            if (!test::await(api.sendMessage(chatId, QString(), MediaType::Image, file)).ok())
                return 1;
        }
        for (const QJsonValue& row :
             harness.adminRest("GET", u"/rest/v1/messages?select=media_url&chat_id=eq."_s + chatId)
                 .toArray())
            stored.append(row[u"media_url"_s].toString());
    }
    const int sent = int(stored.size());
    static const char* const kinds[] = {"image", "video", "audio", "file"};
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
    for (int batch = 0; batch < (kMessages - sent) / 500 + 1; ++batch) {
        QJsonArray rows;
        for (int i = batch * 500; i < std::min((batch + 1) * 500, kMessages - sent); ++i) {
            QJsonObject row{{u"chat_id"_s, chatId},
                            {u"sender_id"_s, i % 2 ? a.userId() : b.userId()},
                            {u"content"_s, QString(u"رسالة رقم "_s + QString::number(i))},
                            {u"created_at"_s, start.addSecs(i).toString(Qt::ISODateWithMs)},
                            // One batch, one set of keys.
                            {u"media_type"_s, u"text"_s},
                            {u"media_url"_s, QJsonValue::Null}};
            if (media && i % 5 == 0) {
                row.insert(u"media_type"_s, QString::fromLatin1(kinds[(i / 5) % 4]));
                row.insert(u"media_url"_s, stored.at((i / 5) % stored.size()));
                row.insert(u"content"_s, (i / 5) % 4 == 3 ? u"ملف.pdf"_s : QString());
            }
            rows.append(row);
        }
        if (rows.isEmpty())
            continue;
        // A refused batch would leave a smaller chat than the figures claim.
        const QJsonValue answer = harness.adminRest("POST", u"/rest/v1/messages"_s, rows);
        if (!answer.isArray()) {
            std::fprintf(
                stderr, "messages not stored: %s\n",
                QJsonDocument(answer.toObject()).toJson(QJsonDocument::Compact).constData());
            return 1;
        }
    }

    QList<double> firstBubble, steps;
    int loaded = 0;
    long memory = 0;
    int requestsPerMessage = -1;
    int mediaRowsSeen = 0;
    int mediaLoads = 0;
    qsizetype rowsBuilt = 0;
    int decoders = 0; // the most media decoders alive at once while paging back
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
        // Requests one new message costs the open screen, from the send to the message shown.
        QTest::qWait(500);
        const int before = harness.answeredRequests();
        test::await(other.sendMessage(chatId, u"جديدة"_s, MediaType::Text));
        (void)halvio::test::waitForEvents(
            [&] {
                const QList<Message>& shown = page->messages();
                return !shown.isEmpty() && shown.last().content == u"جديدة"_s;
            },
            20000);
        QTest::qWait(500);
        requestsPerMessage = harness.answeredRequests() - before - 1; // less the send itself
        // Back to the first message, one 120-pixel step at a time.
        auto* list = page->findChild<LazyList*>(u"chatMessageList"_s);
        QScrollBar* bar = list->verticalScrollBar();
        QElapsedTimer limit;
        limit.start();
        const int loadsBefore = ChatMessageRow::mediaLoadsStarted();
        // By message: rows come and go as the list scrolls.
        QSet<QString> seen;
        const auto countOnScreen = [&] {
            const QRect view(QPoint(0, 0), list->viewport()->size());
            for (int index : list->builtRows()) {
                auto* row = qobject_cast<ChatMessageRow*>(list->rowWidget(index));
                if (row && row->message().type != MediaType::Text &&
                    row->geometry().intersects(view))
                    seen.insert(row->message().id);
            }
        };
        countOnScreen();
        while (page->messages().size() < kMessages + 1 && limit.elapsed() < 600000) {
            QElapsedTimer step;
            step.start();
            bar->setValue(std::max(0, bar->value() - 120));
            window.repaint();
            steps.append(double(step.nsecsElapsed()) / 1e6);
            if (media) {
                countOnScreen();
                decoders = std::max(decoders, media::MediaPlayback::liveDecoders());
            }
            QCoreApplication::processEvents();
            if (bar->value() == 0)
                QTest::qWait(20);
        }
        loaded = int(page->messages().size());
        QCoreApplication::processEvents();
        mediaRowsSeen = int(seen.size());
        mediaLoads = ChatMessageRow::mediaLoadsStarted() - loadsBefore;
        // Rows released on the way are deleted from the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        rowsBuilt = list->builtRows().size();
        memory = residentKiB();
    }
    std::printf("first painted bubble: median %.1f ms, p95 %.1f ms (%d rounds)\n",
                percentile(firstBubble, 0.5), percentile(firstBubble, 0.95), rounds);
    std::printf("scroll step paint: median %.2f ms, p95 %.2f ms (%lld steps, %d messages loaded)\n",
                percentile(steps, 0.5), percentile(steps, 0.95), qlonglong(steps.size()), loaded);
    std::printf("backend requests per new message on the open screen: %d\n", requestsPerMessage);
    std::printf("resident memory after paging back: %ld KiB (%lld message rows built)\n", memory,
                qlonglong(rowsBuilt));
    if (media)
        std::printf("media loads started while paging back: %d, media rows on screen: %d, "
                    "media decoders at most: %d\n",
                    mediaLoads, mediaRowsSeen, decoders);
    a.settle();
    b.settle();
    return 0;
}
