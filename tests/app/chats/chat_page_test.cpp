#include "app/chats/chat.h"
#include "app/chats/chat_menu.h"
#include "app/chats/chat_message_actions.h"
#include "app/chats/chat_message_row.h"
#include "app/chats/chat_page.h"
#include "app/chats/chat_settings_page.h"
#include "app/chats/chat_theme_service.h"
#include "app/chats/chats_api.h"
#include "app/chats/message_skeleton.h"
#include "app/chats/theme_picker.h"
#include "app/core/app_theme.h"
#include "app/offline/offline_cache_service.h"
#include "app/offline/offline_service.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/chats/chat_side.h"
#include "tests/app/chats/unread_in_chats.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"
#include "tests/support/unreachable_network.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace halvio;
using test::await;
using test::Side;
using test::waitFor;

namespace {

enum { Composer, BlockedNotice, BlockedForMe, ReadOnly };

const QString kOffline = u"التطبيق غير متصل بالإنترنت. تحقق من اتصالك وحاول مرة أخرى."_s;

} // namespace

class ChatPageTest : public QObject {
    Q_OBJECT

    test::BackendHarness harness;

    QString chatBetween(Side& a, Side& b) {
        auto o = await(a.api->getOrCreateChat(b.id()));
        return o.ok() ? o.value.value_or(QString()) : QString();
    }
    // The messages of the chat with this text, as the backend has them.
    static int storedTexts(Side& reader, const QString& chatId, const QString& text) {
        int n = 0;
        for (const Message& m : await(reader.api->fetchMessages(chatId, 80)).valueOr())
            n += m.content == text ? 1 : 0;
        return n;
    }
    static void shoot(QWidget* w, const QString& name,
                      const QList<int>& widths = {500, 900, 1400}) {
        test::shootChat(w, name, widths);
    }

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        SecureStore::useInMemoryBackend();
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
        QVERIFY2(harness.valid(), "the backend fixture did not start");
    }

    // Two clients: text, the quick like, a reply and an edit reach B live; B's opening brings
    // the read mark under A's newest message; typing shows on the other side; each pending copy
    // is replaced by its stored one without a duplicate.
    void aConversationBetweenTwoClients() {
        Side a(harness, u"chat-page-a"_s), b(harness, u"chat-page-b"_s);
        const QString chatId = chatBetween(a, b);
        QVERIFY(!chatId.isEmpty());
        // Before B opens the chat, B's badge counts A's message.
        QVERIFY(await(a.api->sendMessage(chatId, u"قبل الفتح"_s, MediaType::Text)).ok());
        QCOMPARE(test::unreadInDirectChats(b.user->client()), 1);
        QVERIFY(await(b.api->getUnreadChatsCount()).valueOr() >= 1);

        a.open(chatId, b.id(), u"سارة"_s);
        QVERIFY(waitFor([&] { return a.countOf(u"قبل الفتح"_s) == 1; }, 20000));
        b.open(chatId, a.id(), u"ليلى"_s);
        QVERIFY(waitFor([&] { return b.countOf(u"قبل الفتح"_s) == 1; }, 20000));
        QVERIFY(waitFor([&] { return test::unreadInDirectChats(b.user->client()) == 0; }, 20000));

        a.type(u"مرحبا سارة"_s);
        a.send();
        // The pending copy shows once the check has answered, before the backend has the row,
        // and the stored one takes its place: never two.
        bool sawPending = false, sawTwo = false;
        QVERIFY(waitFor(
            [&] {
                sawTwo = sawTwo || a.countOf(u"مرحبا سارة"_s) > 1;
                for (const Message& m : a.page->messages())
                    sawPending = sawPending || (m.isPending() && m.content == u"مرحبا سارة"_s);
                return a.find(u"مرحبا سارة"_s).has_value();
            },
            20000));
        QVERIFY(sawPending);
        QVERIFY(!sawTwo);
        QVERIFY(test::staysTrue([&] { return a.countOf(u"مرحبا سارة"_s) == 1; },
                                std::chrono::milliseconds(500)));
        QVERIFY(waitFor([&] { return b.countOf(u"مرحبا سارة"_s) == 1; }, 20000));
        QVERIFY(a.input().isEmpty());
        QVERIFY(a.sent >= 1);
        QVERIFY(b.received >= 1);
        // B has it open: A sees it read.
        QVERIFY(waitFor(
            [&] {
                const auto m = a.find(u"مرحبا سارة"_s);
                if (!m || !m->readAt)
                    return false;
                ChatMessageRow* row = a.page->rowOf(m->id);
                return row && row->showsRead();
            },
            20000));

        // Typing: A's edits show on B's side, never on A's own.
        a.type(u"ا"_s);
        QVERIFY(waitFor([&] { return b.page->isOtherTyping(); }, 20000));
        QVERIFY(!a.page->isOtherTyping());
        // The message A was typing comes: the typing line goes with it, not seconds later.
        a.page->findChild<QLineEdit*>(u"chatInput"_s)->clear();
        QVERIFY(await(a.api->sendMessage(chatId, u"كتبتها"_s, MediaType::Text)).ok());
        QVERIFY(waitFor([&] { return b.countOf(u"كتبتها"_s) == 1; }, 20000));
        QVERIFY2(!b.page->isOtherTyping(), "the typing line stayed after the message came");

        // A quick like, then B answers A's message, then A edits it.
        test::click(a.page->findChild<QWidget*>(u"chatQuickLike"_s));
        const QString heart = QString::fromUtf8("\u2764\uFE0F");
        QVERIFY(waitFor([&] { return b.countOf(heart) == 1; }, 20000));
        QVERIFY(waitFor([&] { return a.find(heart).has_value() && a.countOf(heart) == 1; }, 20000));
        const Message hello = *b.find(u"مرحبا سارة"_s);
        // A swipe toward the end of the reading direction answers.
        ChatMessageRow* row = b.page->rowOf(hello.id);
        QVERIFY(row);
        row->finishSwipe(-int(row->width() * 0.4));
        QVERIFY(b.page->findChild<QWidget*>(u"chatReplyBar"_s)->isVisible());
        b.type(u"أهلًا ليلى"_s);
        b.send();
        QVERIFY(waitFor(
            [&] {
                const auto reply = a.find(u"أهلًا ليلى"_s);
                return reply && reply->replyToId == hello.id && reply->replyTo;
            },
            20000));
        QVERIFY(!b.page->findChild<QWidget*>(u"chatReplyBar"_s)->isVisible());
        const Message mine = *a.find(u"مرحبا سارة"_s);
        // "تعديل" of the action sheet.
        await(a.page->messageActions()->_onMessageAction(mine, u"edit"_s));
        QCOMPARE(a.input(), u"مرحبا سارة"_s);
        a.page->findChild<QLineEdit*>(u"chatInput"_s)->clear();
        a.type(u"مرحبا يا سارة"_s);
        a.send();
        QVERIFY(waitFor([&] { return b.countOf(u"مرحبا يا سارة"_s) == 1; }, 20000));
        QCOMPARE(b.countOf(u"مرحبا سارة"_s), 0);

        // The stream reads a fixed number of requests per change, whatever the list holds.
        QVERIFY(a.page->streamReads() > 0);
        b.page->resize(500, 800);
        shoot(b.window.get(), u"chat_conversation"_s);
        row = b.page->rowOf(hello.id);
        row->finishSwipe(-int(row->width() * 0.4));
        shoot(b.window.get(), u"chat_reply_bar"_s, {500});
    }

    // The open chat shows the rows its stream delivers: a new message comes without a read of
    // the list, a reaction in another of the reader's chats costs nothing, and one in this chat
    // is read again and counted.
    void theStreamDeliversItsRows() {
        using namespace std::chrono_literals;
        Side a(harness, u"chat-rows-a"_s), b(harness, u"chat-rows-b"_s),
            c(harness, u"chat-rows-c"_s);
        const QString open = chatBetween(a, b);
        const QString other = chatBetween(a, c);
        QVERIFY(!open.isEmpty() && !other.isEmpty());
        QVERIFY(await(c.api->sendMessage(other, u"في محادثة أخرى"_s, MediaType::Text)).ok());
        const QList<Message> elsewhere = await(c.api->fetchMessages(other, 10)).valueOr();
        QCOMPARE(elsewhere.size(), 1);
        QVERIFY(await(b.api->sendMessage(open, u"الأولى"_s, MediaType::Text)).ok());
        a.open(open, b.id(), u"ب"_s);
        QVERIFY(waitFor([&] { return a.find(u"الأولى"_s).has_value(); }, 20000));
        // The opening read and the one of the reactions' first list, then nothing.
        QVERIFY(test::settles([&] { return a.page->streamReads(); }, 1000ms, 20000ms));
        const int reads = a.page->streamReads();

        QVERIFY(await(b.api->sendMessage(open, u"الثانية"_s, MediaType::Text)).ok());
        QVERIFY(waitFor([&] { return a.find(u"الثانية"_s).has_value(); }, 20000));
        QCOMPARE(a.page->streamReads(), reads);

        QVERIFY(await(c.api->toggleMessageReaction(elsewhere.first().id, u"love"_s)).ok());
        QVERIFY(test::staysTrue([&] { return a.page->streamReads() == reads; }, 1500ms));

        const QString second = a.find(u"الثانية"_s)->id;
        QVERIFY(await(b.api->toggleMessageReaction(second, u"fire"_s)).ok());
        QVERIFY(waitFor(
            [&] {
                const std::optional<Message> m = a.find(u"الثانية"_s);
                return m && m->reactionCounts.value(u"fire"_s) == 1;
            },
            20000));
        QVERIFY(a.page->streamReads() > reads);
    }

    // A reaction the backend answered stays on its row while the chat's read of it is still on
    // its way: a new copy of the message from the stream (an edit here) never brings back the
    // reactions of the read before.
    void anAnsweredReactionOutlivesOlderCopies() {
        using namespace std::chrono_literals;
        test::UnreachableNetwork network;
        Side a(harness, u"chat-newer-a"_s, &network), b(harness, u"chat-newer-b"_s);
        const QString chatId = chatBetween(a, b);
        QVERIFY(!chatId.isEmpty());
        QVERIFY(await(b.api->sendMessage(chatId, u"قبل التفاعل"_s, MediaType::Text)).ok());
        a.open(chatId, b.id(), u"ب"_s);
        QVERIFY(waitFor([&] { return a.find(u"قبل التفاعل"_s).has_value(); }, 20000));
        QVERIFY(test::settles([&] { return a.page->streamReads(); }, 1000ms, 20000ms));
        const Message target = *a.find(u"قبل التفاعل"_s);
        // A's reads of the messages get no answer from here on; the toggle is a call of its own.
        network.setMode(test::UnreachableNetwork::Mode::Silent, u"/rest/v1/messages"_s);
        await(a.page->messageActions()->_applyReaction(target, u"fire"_s));

        QVERIFY(await(b.api->editMessage(target.id, u"بعد التفاعل"_s)).ok());
        QVERIFY(waitFor([&] { return a.find(u"بعد التفاعل"_s).has_value(); }, 20000));
        const Message edited = *a.find(u"بعد التفاعل"_s);
        QCOMPARE(edited.currentUserReaction, std::optional<QString>(u"fire"_s));
        QCOMPARE(edited.reactionCounts.value(u"fire"_s), 1);
        ChatMessageRow* row = a.page->rowOf(target.id);
        QVERIFY(row);
        QCOMPARE(row->shownReaction(), u"fire"_s);
        QCOMPARE(row->shownCounts().value(u"fire"_s), 1);
    }

    // A send the backend refuses keeps the text and leaves no pending copy; text the page
    // refuses (blanks, too long) sends nothing.
    void refusedSendsKeepTheText() {
        Side a(harness, u"chat-refused-a"_s), b(harness, u"chat-refused-b"_s);
        const QString chatId = chatBetween(a, b);
        QVERIFY(!chatId.isEmpty());
        a.open(chatId, b.id(), u"ب"_s);
        QVERIFY(waitFor([&] { return a.page->streamReads() > 0; }, 20000));
        // B takes messages from nobody now: the backend refuses A's insert.
        harness.adminRest("POST", u"/rest/v1/user_settings"_s,
                          QJsonObject{{u"user_id"_s, b.id()}, {u"privacy_messages"_s, u"none"_s}});
        a.letWrite = true;
        a.type(u"لن تصل"_s);
        a.send();
        QVERIFY(waitFor([&] { return !a.snack().isEmpty(); }, 20000));
        QCOMPARE(a.input(), u"لن تصل"_s);
        QVERIFY(waitFor([&] { return a.countOf(u"لن تصل"_s) == 0; }, 5000));
        // The page's own check refuses too, without sending.
        a.letWrite = false;
        clearSnackBars(a.window.get());
        a.send();
        QVERIFY(waitFor(
            [&] {
                return a.snack() == u"لا يمكنك مراسلة هذا المستخدم إلا بعد أن يقبل طلب متابعتك"_s;
            },
            20000));
        QCOMPARE(a.countOf(u"لن تصل"_s), 0);

        a.letWrite = true;
        auto* input = a.page->findChild<QLineEdit*>(u"chatInput"_s);
        input->setText(u"    "_s);
        a.send();
        QVERIFY(a.page->messages().isEmpty());
        input->setText(QString(ChatsApi::kMaxMessageLength + 1, u'x'));
        clearSnackBars(a.window.get());
        a.send();
        QVERIFY(a.snack().contains(u"طويلة"_s));
        QVERIFY(a.page->messages().isEmpty());
        QCOMPARE(await(b.api->fetchMessages(chatId, 80)).valueOr().size(), 0);
    }

    // The backend stores the message but its answer is cut on the way: the text stays with
    // the offline notice, and the second press finds it stored instead of storing it again.
    void aLostAnswerIsNotStoredTwice() {
        test::UnreachableNetwork network;
        Side a(harness, u"chat-lost-a"_s, &network), b(harness, u"chat-lost-b"_s);
        const QString chatId = chatBetween(a, b);
        QVERIFY(!chatId.isEmpty());
        a.open(chatId, b.id(), u"ب"_s);
        QVERIFY(waitFor([&] { return a.page->streamReads() > 0; }, 20000));
        network.setMode(test::UnreachableNetwork::Mode::AnswerLost, u"/rest/v1/messages"_s, true);
        a.type(u"وصلت ولم يصل الرد"_s);
        a.send();
        QVERIFY(waitFor([&] { return a.snack() == kOffline; }, 30000));
        QVERIFY(network.answersDropped() >= 1);
        QCOMPARE(a.input(), u"وصلت ولم يصل الرد"_s);
        const auto stored = [&] { return storedTexts(b, chatId, u"وصلت ولم يصل الرد"_s); };
        QCOMPARE(stored(), 1);
        network.setMode(test::UnreachableNetwork::Mode::Answering);
        clearSnackBars(a.window.get());
        a.send();
        QVERIFY(waitFor([&] { return a.input().isEmpty(); }, 20000));
        QCOMPARE(stored(), 1);
        QVERIFY(a.snack().isEmpty());
        QVERIFY(waitFor([&] { return a.find(u"وصلت ولم يصل الرد"_s).has_value(); }, 20000));
        QVERIFY(test::staysTrue([&] { return a.countOf(u"وصلت ولم يصل الرد"_s) == 1; },
                                std::chrono::milliseconds(1500)));
    }

    // A permission check that gets no answer is no refusal: the page says the connection is
    // down. The text stays, comes back to a page opened again, goes out by itself once the
    // connection returns, and is discarded when the user empties the composer.
    void uncheckedTextIsKeptAndSentWhenOnline() {
        test::UnreachableNetwork network;
        Side a(harness, u"chat-unchecked-a"_s, &network), b(harness, u"chat-unchecked-b"_s);
        const QString chatId = chatBetween(a, b);
        QVERIFY(!chatId.isEmpty());
        a.open(chatId, b.id(), u"ب"_s);
        QVERIFY(waitFor([&] { return a.page->streamReads() > 0; }, 20000));
        const auto stored = [&](const QString& text) { return storedTexts(b, chatId, text); };
        network.setMode(test::UnreachableNetwork::Mode::Refused, u"/rest/v1/rpc/"_s);
        a.type(u"بلا فحص"_s);
        a.send();
        QVERIFY(waitFor([&] { return !a.snack().isEmpty(); }, 20000));
        QCOMPARE(a.snack(), kOffline);
        QCOMPARE(a.input(), u"بلا فحص"_s);
        QCOMPARE(a.countOf(u"بلا فحص"_s), 0);

        // Opened again (the program started again): the text is back in the composer.
        a.open(chatId, b.id(), u"ب"_s);
        QCOMPARE(a.input(), u"بلا فحص"_s);
        a.send();
        QVERIFY(waitFor([&] { return a.snack() == kOffline; }, 20000));
        network.setMode(test::UnreachableNetwork::Mode::Answering);
        OfflineService::instance().isOffline.set(true);
        OfflineService::instance().isOffline.set(false);
        QVERIFY(waitFor([&] { return a.input().isEmpty(); }, 20000));
        QVERIFY(waitFor([&] { return a.find(u"بلا فحص"_s).has_value(); }, 20000));
        QCOMPARE(stored(u"بلا فحص"_s), 1);
        a.open(chatId, b.id(), u"ب"_s);
        QVERIFY(a.input().isEmpty());

        // Emptied by the user, an unsent text is gone for good.
        network.setMode(test::UnreachableNetwork::Mode::Refused, u"/rest/v1/rpc/"_s);
        a.type(u"سأحذفه"_s);
        a.send();
        QVERIFY(waitFor([&] { return a.snack() == kOffline; }, 20000));
        a.page->findChild<QLineEdit*>(u"chatInput"_s)->clear();
        a.open(chatId, b.id(), u"ب"_s);
        QVERIFY(a.input().isEmpty());
        network.setMode(test::UnreachableNetwork::Mode::Answering);
        OfflineService::instance().isOffline.set(true);
        OfflineService::instance().isOffline.set(false);
        QVERIFY(test::staysTrue([&] { return stored(u"سأحذفه"_s) == 0; },
                                std::chrono::milliseconds(1000)));
    }

    // The newest 80 show first; scrolling to the top brings the older ones, once, in order.
    void olderPagesComeWhenScrolledUp() {
        Side a(harness, u"chat-paging-a"_s), b(harness, u"chat-paging-b"_s);
        const QString chatId = chatBetween(a, b);
        QVERIFY(!chatId.isEmpty());
        QVERIFY(test::seedTexts(harness, chatId, a.id(), b.id(), 85,
                                QDateTime::currentDateTimeUtc().addSecs(-3600)));
        a.open(chatId, b.id(), u"ب"_s);
        QVERIFY(waitFor([&] { return a.page->messages().size() == 80; }, 20000));
        QCOMPARE(a.page->messages().first().content, u"رسالة 5"_s);
        auto* list = a.page->findChild<LazyList*>(u"chatMessageList"_s);
        QVERIFY(waitFor([&] { return list->verticalScrollBar()->maximum() > 0; }, 5000));
        // Only the rows near the view are built, the newest at the bottom.
        QVERIFY(list->builtRows().size() < 80);
        QVERIFY(a.page->rowOf(a.page->messages().last().id));
        QVERIFY(!a.page->rowOf(a.page->messages().first().id));
        const QString topBefore = a.page->messages().first().id;
        list->verticalScrollBar()->setValue(0);
        QVERIFY(waitFor([&] { return a.page->messages().size() == 85; }, 20000));
        QCOMPARE(a.page->messages().first().content, u"رسالة 0"_s);
        QCOMPARE(a.page->messages().last().content, u"رسالة 84"_s);
        // The page went in above the view: the message that was at the top stays on screen.
        QVERIFY(waitFor([&] { return a.page->rowOf(topBefore) != nullptr; }, 5000));
        QWidget* top = a.page->rowOf(topBefore);
        QVERIFY(top->geometry().intersects(list->viewport()->rect()));
        // B's messages are marked read once, by one request, for all of them.
        QVERIFY(waitFor(
            [&] {
                const QJsonArray unread =
                    harness
                        .adminRest("GET", u"/rest/v1/messages?chat_id=eq."_s + chatId +
                                              u"&read_at=is.null&receiver_id=eq."_s + a.id())
                        .toArray();
                return unread.isEmpty();
            },
            20000));
    }

    // The bottom area: the blocked notice with its unblock, the blocked-for-me notice, the
    // official chat's read-only notice for everyone but the official account.
    void bottomAreaFollowsBlocksAndTheOfficialChat() {
        Side a(harness, u"chat-blocks-a"_s), b(harness, u"chat-blocks-b"_s);
        const QString chatId = chatBetween(a, b);
        QVERIFY(!chatId.isEmpty());
        harness.adminRest("POST", u"/rest/v1/blocks"_s,
                          QJsonObject{{u"blocker_id"_s, a.id()}, {u"blocked_user_id"_s, b.id()}});
        a.open(chatId, b.id(), u"ب"_s);
        QVERIFY(waitFor([&] { return a.bottom() == BlockedNotice; }, 20000));
        shoot(a.window.get(), u"chat_blocked_notice"_s);
        b.open(chatId, a.id(), u"أ"_s);
        QVERIFY(waitFor([&] { return b.bottom() == BlockedForMe; }, 20000));
        shoot(b.window.get(), u"chat_blocked_for_me_notice"_s);

        Side reader(harness, u"chat-official-reader"_s);
        reader.open(Chat::officialChatId(), QString(), Chat::officialChatName());
        QVERIFY(waitFor([&] { return reader.page->streamReads() > 0; }, 20000));
        QCOMPARE(reader.bottom(), int(ReadOnly));
        QVERIFY(!reader.page->canSendInThisChat());
        shoot(reader.window.get(), u"chat_official_read_only"_s);
    }

    // Input that names nothing or cannot be read: a malformed chat id asks nothing of the
    // backend, a corrupted local copy is dropped and the stream fills the list.
    void badIdsAndCorruptedCopies() {
        Side a(harness, u"chat-bad-a"_s), b(harness, u"chat-bad-b"_s);
        a.open(u"../../etc/passwd"_s, b.id(), u"ب"_s);
        auto* notice = a.page->findChild<QLabel*>(u"chatListNotice"_s);
        QVERIFY(notice && notice->isVisible());
        QVERIFY(test::staysTrue([&] { return a.page->streamReads() == 0; },
                                std::chrono::milliseconds(500)));
        const QString chatId = chatBetween(a, b);
        QVERIFY(await(b.api->sendMessage(chatId, u"محفوظة"_s, MediaType::Text)).ok());
        OfflineCacheService::saveJson(ChatPage::cacheKey(chatId),
                                      QJsonArray{QJsonObject{{u"id"_s, 5}}, u"x"_s});
        a.open(chatId, b.id(), u"ب"_s);
        QVERIFY(waitFor([&] { return a.countOf(u"محفوظة"_s) == 1; }, 20000));
        // The next opening shows the stored copy at once.
        QVERIFY(waitFor(
            [&] {
                const std::optional<QJsonValue> copy =
                    OfflineCacheService::loadJson(ChatPage::cacheKey(chatId));
                return copy && copy->isArray() && copy->toArray().size() == 1;
            },
            5000));
    }

    // The theme sheet refuses codes that are no colours; a saved theme paints the page and is
    // the member's own.
    void themesAreCheckedAndStored() {
        Side a(harness, u"chat-theme-a"_s), b(harness, u"chat-theme-b"_s);
        const QString chatId = chatBetween(a, b);
        a.open(chatId, b.id(), u"ب"_s);
        QVERIFY(waitFor([&] { return a.page->streamReads() > 0; }, 20000));
        a.page->menu()->_onChatMenuSelected(u"customize"_s);
        QVERIFY(waitFor([&] { return a.window->findChild<ThemePicker*>() != nullptr; }, 5000));
        auto* picker = a.window->findChild<ThemePicker*>();
        QTest::qWait(400);
        shoot(a.window.get(), u"chat_theme_sheet"_s);
        auto* background = picker->findChild<QLineEdit*>(u"chatThemeBackground"_s);
        for (const QString& bad : {u"#GGGGGG"_s, QString(5000, u'F')}) {
            background->setText(bad);
            test::click(picker->findChild<QWidget*>(u"chatThemeSave"_s));
            QVERIFY(picker->findChild<QWidget*>(u"chatThemeError"_s)->isVisible());
        }
        QVERIFY(!a.page->chatTheme());
        picker->_applyPreset(ThemePicker::presets().at(1));
        test::click(picker->findChild<QWidget*>(u"chatThemeSave"_s));
        QVERIFY(waitFor([&] { return a.page->chatTheme().has_value(); }, 5000));
        QCOMPARE(a.page->listBackground(), QColor(u"#F0FDF4"_s));
        QVERIFY(waitFor(
            [&] {
                const auto stored = await(a.api->getChatTheme(chatId)).valueOr();
                return stored && stored->value(u"background"_s) == u"#F0FDF4"_s;
            },
            20000));
        QVERIFY(!await(b.api->getChatTheme(chatId)).valueOr());
    }

    // A theme switch recolours the rows it finds: the same bubbles and texts take the new
    // theme's colours, sent and received, and the switch back restores them.
    void aThemeSwitchRecoloursTheRowsInPlace() {
        Side a(harness, u"chat-recolour-a"_s), b(harness, u"chat-recolour-b"_s);
        const QString chatId = chatBetween(a, b);
        QVERIFY(await(a.api->sendMessage(chatId, u"رسالتي"_s, MediaType::Text)).ok());
        QVERIFY(await(b.api->sendMessage(chatId, u"رسالته"_s, MediaType::Text)).ok());
        a.open(chatId, b.id(), u"ب"_s);
        QVERIFY(waitFor([&] { return a.find(u"رسالته"_s) && a.find(u"رسالتي"_s); }, 20000));
        const auto textOf = [&](const QString& content) -> QLabel* {
            const std::optional<Message> m = a.find(content);
            ChatMessageRow* row = m ? a.page->rowOf(m->id) : nullptr;
            return row ? row->findChild<QLabel*>(u"chatBubbleText"_s) : nullptr;
        };
        // Once the opening's own updates (the read mark) have rebuilt what they rebuild.
        QPointer<QLabel> received, sent;
        for (int i = 0; i < 20 && !(received && sent); ++i) {
            QVERIFY(waitFor([&] { return textOf(u"رسالته"_s) && textOf(u"رسالتي"_s); }, 10000));
            received = textOf(u"رسالته"_s);
            sent = textOf(u"رسالتي"_s);
            if (!test::staysTrue(
                    [&] { return textOf(u"رسالته"_s) == received && textOf(u"رسالتي"_s) == sent; },
                    std::chrono::milliseconds(800)))
                received = sent = nullptr;
        }
        QVERIFY(received && sent);
        const auto bubbleOf = [](QLabel* text) {
            QWidget* w = text;
            while (w && w->objectName() != u"chatBubble"_s)
                w = w->parentWidget();
            return w;
        };
        const auto followsTheme = [&] {
            return received->styleSheet().contains(
                       AppTheme::css(AppTheme::getTextPrimaryColor(received))) &&
                   sent->styleSheet().contains(AppTheme::css(QColor(Qt::white))) &&
                   bubbleOf(received)->styleSheet().contains(
                       AppTheme::css(AppTheme::getChatBubbleOtherColor(received))) &&
                   bubbleOf(sent)->styleSheet().contains(
                       AppTheme::css(AppTheme::getChatBubbleMyColor(sent)));
        };
        QVERIFY(followsTheme());
        const QString lightInk = received->styleSheet();
        // The suite's other tests run in the light theme, whatever happens here.
        const auto light =
            qScopeGuard([] { AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s)); });
        for (const bool dark : {true, false}) {
            AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                        : AppTheme::getLightTheme(u"default"_s));
            QCoreApplication::processEvents();
            QVERIFY(received && sent);
            QCOMPARE(textOf(u"رسالته"_s), received.data());
            QCOMPARE(textOf(u"رسالتي"_s), sent.data());
            QVERIFY(followsTheme());
            QCOMPARE(received->styleSheet() == lightInk, !dark);
        }
    }

    // The menu lists the entries its hooks allow, block or unblock by the block state, and a
    // choice reaches the page's handler.
    void theMenuOffersItsEntries() {
        Side a(harness, u"chat-menu-a"_s), b(harness, u"chat-menu-b"_s);
        const QString chatId = chatBetween(a, b);
        a.extra = [](ChatPage::Options& o) {
            o.openChatSettings = [](QWidget*) {};
            o.openArchivedChats = [](QWidget*) {};
        };
        a.open(chatId, b.id(), u"ب"_s);
        QVERIFY(waitFor([&] { return a.page->streamReads() > 0; }, 20000));
        QWidget* window = a.window.get();
        // Opens the menu, hands it to `look` while shown, then closes it.
        const auto withMenu = [&a, &window](const std::function<void(QMenu*)>& look) {
            bool seen = false;
            QTimer::singleShot(200, window, [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (menu) {
                    seen = true;
                    look(menu);
                    menu->close();
                }
            });
            test::click(a.page->findChild<QWidget*>(u"chatMenuButton"_s));
            QVERIFY(waitFor([&] { return seen && !QApplication::activePopupWidget(); }, 5000));
        };
        QStringList keys;
        withMenu([&](QMenu* menu) {
            for (QAction* action : menu->actions())
                keys.append(action->data().toString());
        });
        QCOMPARE(keys, (QStringList{u"settings"_s, u"customize"_s, u"archived"_s, u"archive_chat"_s,
                                    u"block"_s, u"report"_s}));
        // The window with the menu over its top corner, as the user sees it.
        for (int width : {500, 900, 1400})
            for (bool dark : {false, true}) {
                window->resize(width, window->height());
                AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                            : AppTheme::getLightTheme(u"default"_s));
                QCoreApplication::processEvents();
                withMenu([&](QMenu* menu) {
                    QPixmap shot = window->grab();
                    QPainter painter(&shot);
                    painter.drawPixmap(width - menu->width() - 12, 56, menu->grab());
                    painter.end();
                    shot.save(test::saveScreenshot(nullptr, u"chat_menu_%1%2"_s.arg(width).arg(
                                                                dark ? u"_dark"_s : QString())));
                });
            }
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
        harness.adminRest("POST", u"/rest/v1/blocks"_s,
                          QJsonObject{{u"blocker_id"_s, a.id()}, {u"blocked_user_id"_s, b.id()}});
        a.open(chatId, b.id(), u"ب"_s);
        window = a.window.get();
        QVERIFY(waitFor([&] { return a.page->isBlocked(); }, 20000));
        keys.clear();
        withMenu([&](QMenu* menu) {
            for (QAction* action : menu->actions())
                keys.append(action->data().toString());
        });
        QVERIFY(keys.contains(u"unblock"_s) && !keys.contains(u"block"_s));
    }

    // The skeleton while nothing is delivered, and the privacy settings screen.
    void placeholdersAndSettings() {
        Side a(harness, u"chat-skeleton-a"_s), b(harness, u"chat-skeleton-b"_s);
        const QString chatId = chatBetween(a, b);
        a.open(chatId, b.id(), u"ب"_s);
        const QList<MessageSkeleton*> rows = a.page->findChildren<MessageSkeleton*>();
        QCOMPARE(rows.size(), 10);
        QVERIFY(rows.first()->isMe());
        QVERIFY(!rows.at(1)->isMe());
        shoot(a.window.get(), u"chat_skeleton"_s);

        auto settingsWindow = std::make_unique<QWidget>();
        settingsWindow->setLayoutDirection(Qt::RightToLeft);
        settingsWindow->resize(500, 600);
        auto* layout = new QVBoxLayout(settingsWindow.get());
        ChatSettingsPage::Options options;
        options.api = a.api.get();
        auto* settings = new ChatSettingsPage(options, settingsWindow.get());
        layout->addWidget(settings);
        settingsWindow->show();
        QCOMPARE(settings->privacy(), u"everyone"_s);
        auto* privacy = settings->findChild<QComboBox*>(u"chatPrivacy"_s);
        privacy->setCurrentIndex(1);
        QCOMPARE(settings->findChild<QLabel*>(u"chatPrivacyLine"_s)->text(), u"المتابعون فقط"_s);
        test::click(settings->findChild<QWidget*>(u"chatSettingsSave"_s));
        QVERIFY(waitFor([&] { return currentSnackBar(settingsWindow.get()) != nullptr; }, 20000));
        QCOMPARE(currentSnackBar(settingsWindow.get())->text(), u"تم الحفظ"_s);
        const QJsonArray stored =
            harness.adminRest("GET", u"/rest/v1/user_settings?user_id=eq."_s + a.id()).toArray();
        QCOMPARE(stored.first().toObject().value(u"privacy_messages"_s).toString(), u"followers"_s);
        shoot(settingsWindow.get(), u"chat_settings"_s);
        // B now cannot open a new chat with A... but the existing one stays; B is no follower.
        QVERIFY(!await(b.api->sendMessage(chatId, u"x"_s, MediaType::Text)).ok());
    }
};

HALVIO_REGISTER_TEST(ChatPageTest)

#include "chat_page_test.moc"
