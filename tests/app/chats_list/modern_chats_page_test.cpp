/*
 * Drives the chats tab, the archived list and the group conversation as real widgets against a
 * real backend, usually with one user's page open while another acts through the service classes.
 * Changes travel from the acting client through the backend and its live streams to the page, so
 * the tests poll the widget tree for named children instead of expecting results at once. The User
 * fixture bundles a signed-in client, its services and a window. Two tests build the tab from
 * AppServices over a client whose requests are recorded, to count what it reads. Windows go before
 * clients are settled.
 */
#include "app/chats/chats_api.h"
#include "app/chats_list/archived_chats_page.h"
#include "app/chats_list/chats_list_api.h"
#include "app/chats_list/chats_list_rules.h"
#include "app/chats_list/chats_list_screens.h"
#include "app/chats_list/modern_chats_page.h"
#include "app/core/app_theme.h"
#include "app/groups/group_chat_page.h"
#include "app/groups/group_service.h"
#include "app/home/app_services.h"
#include "app/media/media_api.h"
#include "app/offline/offline_cache_service.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/realtime_channel.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/chats/chat_side.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/sent_requests.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabBar>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace halvio;
using test::await;
using test::waitFor;

namespace {

// One signed-in user with the services and window a page needs. The services keep working on the
// client in the first member, so it is declared first and destroyed last. Pages and callbacks hold
// pointers into this object, so it has to stay in place while its window exists.
struct User {
    std::unique_ptr<test::SignedInClient> user;
    std::unique_ptr<ChatsApi> chats;
    std::unique_ptr<ChatsListApi> list;
    std::unique_ptr<MediaApi> media;
    std::unique_ptr<GroupService> groups;
    std::unique_ptr<QWidget> window;
    // Shared with the pages by pointer: they add and remove ids as chats are archived and
    // restored, and tests read or preset it directly.
    Notifier<QSet<QString>> hidden{QSet<QString>()};
    // Opening a chat or group is recorded here rather than showing a page, so a test can count the
    // clicks that got through and see what they carried.
    QList<Chat> opened;
    QList<ChatGroup> openedGroups;

    User(const test::BackendHarness& h, const QString& tag) {
        user = std::make_unique<test::SignedInClient>(h, h.createUser(tag));
        chats = std::make_unique<ChatsApi>(user->client(), nullptr);
        list = std::make_unique<ChatsListApi>(user->client(), *chats);
        media = std::make_unique<MediaApi>(user->client());
        groups = std::make_unique<GroupService>(user->client(), media.get());
    }
    // The window goes first, taking its page with it, so that no widget starts new calls or
    // receives answers while the client is waited out.
    ~User() {
        window.reset();
        if (user)
            user->settle();
    }
    const QString& id() const { return user->userId(); }

    // Makes the window a page is placed in, right to left as the Arabic texts need. A second call
    // replaces the window and destroys the page in it. With no margins the page gets the full
    // width, so its size can be compared with the window's.
    QWidget* host(int width = 500) {
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(Qt::RightToLeft);
        window->resize(width, 820);
        new QVBoxLayout(window.get());
        window->layout()->setContentsMargins(0, 0, 0, 0);
        return window.get();
    }
    // Builds the tab from this user's services and shows it. The window owns the page, so the
    // returned pointer is good until the window is replaced or the user is destroyed.
    ModernChatsPage* tab(int width = 500) {
        QWidget* w = host(width);
        ModernChatsPage::Options o;
        o.api = list.get();
        o.groups = groups.get();
        o.hiddenChatIds = &hidden;
        // A fixed answer in place of a backend read. At 150 it also shows that the bell prints the
        // full number, where the chats' unread badge would stop at 99+.
        o.unreadSystemMessages = []() -> QCoro::Task<int> { co_return 150; };
        o.openChat = [this](QWidget*, const Chat& c) { opened.append(c); };
        o.openGroup = [this](QWidget*, const ChatGroup& g) { openedGroups.append(g); };
        auto* page = new ModernChatsPage(std::move(o), w);
        w->layout()->addWidget(page);
        w->show();
        return page;
    }
    // No message on screen reads as an empty string, so this can be polled before the bar appears.
    QString snack() const {
        SnackBar* bar = currentSnackBar(window.get());
        return bar ? bar->text() : QString();
    }
};

// Failure gives an empty id instead of stopping the test.
QString chatBetween(User& a, User& b) {
    return await(a.chats->getOrCreateChat(b.id())).valueOr(QString());
}

// The innermost widget under `root` that asks for more than `limit` pixels of height, named for
// the failure message.
QString tallestChild(QWidget* root, int limit) {
    // Starts at the root, which is the answer when no child is too tall. Each later match replaces
    // the one before, and as parents are listed ahead of their children the deepest one in a
    // branch remains.
    QWidget* found = root;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->minimumSizeHint().height() > limit || w->minimumHeight() > limit)
            found = w;
    return QString::fromLatin1(found->metaObject()->className()) + u' ' + found->objectName() +
           u' ' + QString::number(found->minimumSizeHint().height());
}

// Every option of an open sheet lies inside the window, so its text shows.
void verifyInsideWindow(QWidget* window, const QList<QPushButton*>& buttons) {
    // A failed check returns only from this helper, not from the test that called it. Callers
    // therefore ask currentTestFailed() afterwards.
    for (QPushButton* b : buttons) {
        // The button's position is taken in window coordinates, since its own geometry is relative
        // to its parent and would look fine even if the whole panel stood outside.
        const QRect box(b->mapTo(window, QPoint(0, 0)), b->size());
        QVERIFY2(window->rect().contains(box),
                 qPrintable(b->objectName() + u" at "_s + QString::number(box.left()) + u".."_s +
                            QString::number(box.right())));
    }
}

// A null root, an absent label and a label without text all give an empty string, so polling loops
// can call this while rows are still being built.
QString labelOf(QWidget* root, const QString& name) {
    auto* l = root ? root->findChild<QLabel*>(name) : nullptr;
    return l ? l->text() : QString();
}

} // namespace

// Each test creates its own users on the shared backend, so chats and groups of one test do not
// appear in another's lists.
class ModernChatsPageTest : public QObject {
    Q_OBJECT

    test::BackendHarness harness;

    // A's own client whose requests `sent` notes, signed in; null when it could not sign in.
    std::unique_ptr<supabase::SupabaseClient> clientNoting(halvio::test::SentRequests& sent,
                                                           const User& a) {
        // The recorder replaces the client's network manager and is used for as long as the client
        // lives. It is passed by reference, so callers declare it before the client.
        auto options = harness.clientOptions();
        options.networkAccessManager = &sent;
        auto client = harness.makeClient(options);
        if (!halvio::test::signInClient(*client, a.user->user()).isEmpty())
            return nullptr;
        return client;
    }

private Q_SLOTS:
    void initTestCase() {
        // Test mode moves the standard folders away from the user's real ones. It is set before a
        // page can write its offline copies.
        QStandardPaths::setTestModeEnabled(true);
        SecureStore::useInMemoryBackend();
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
        QVERIFY2(harness.valid(), "the backend fixture did not start");
    }

    void rules_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("badge");
        QTest::newRow("0") << 0 << QString();
        QTest::newRow("9") << 9 << u"9"_s;
        QTest::newRow("10") << 10 << u"10"_s;
        QTest::newRow("99") << 99 << u"99"_s;
        QTest::newRow("100") << 100 << u"99+"_s;
    }
    void rules() {
        QFETCH(int, count);
        // QTEST fetches the expected value from the named column itself. The bounds are 0, which
        // shows no badge, and 99, after which the text stops counting.
        QTEST(chats_list_rules::unreadBadgeText(count), "badge");
        // Blanks around the heart are ignored, but the variation selector is required: the bare
        // code point in the next line is not a quick like.
        QVERIFY(chats_list_rules::isQuickLike(u" \u2764\uFE0F "_s));
        QVERIFY(!chats_list_rules::isQuickLike(u"\u2764"_s));
        Chat undated, old, fresh, gone;
        undated.id = u"u"_s;
        old.id = u"o"_s;
        old.lastMessageAt = QDateTime::currentDateTimeUtc().addDays(-3);
        fresh.id = u"f"_s;
        fresh.lastMessageAt = QDateTime::currentDateTimeUtc();
        gone.id = u"g"_s;
        gone.lastMessageAt = QDateTime::currentDateTimeUtc();
        // Covers order and hiding at once. The newest comes first and the undated chat last, which
        // leaves the three-day-old one in the middle; the fourth is as fresh as the first but its
        // id is in the hidden set.
        const auto shown = chats_list_rules::visibleChats({undated, old, fresh, gone}, {u"g"_s});
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.at(0).id, u"f"_s);
        QCOMPARE(shown.at(2).id, u"u"_s);
        QCOMPARE(chats_list_rules::formatTime(QDateTime::currentDateTimeUtc().addSecs(-3600)),
                 u"منذ ساعة واحدة"_s);
    }

    // B's tab follows A's messages live: the row, its label and unread count, the read mark of
    // B's own answer, typing after B opened the row once, and the actions that hide it.
    void conversationsFollowTheOtherClient() {
        // A acts through services alone and has no window; everything seen on screen below belongs
        // to B.
        User a(harness, u"chats-tab-a"_s), b(harness, u"chats-tab-b"_s);
        ModernChatsPage* page = b.tab();
        // The tab fits a window 600 pixels tall, its placeholders included.
        b.window->resize(500, 600);
        QCoreApplication::processEvents();
        QVERIFY2(b.window->height() == 600 && page->minimumSizeHint().height() <= 600,
                 qPrintable(tallestChild(page, 600)));
        b.window->resize(500, 820);
        QVERIFY(waitFor(
            [&] {
                auto* stack = page->findChild<QStackedWidget*>(u"chatsTabStack"_s);
                return stack && stack->currentIndex() == 2; // the empty block: no message yet
            },
            20000));
        QCOMPARE(labelOf(page, u"chatsEmptyTitle"_s), u"لا توجد محادثات"_s);
        // The count is fetched asynchronously, so the badge is awaited. It shows the fixed 150
        // from the fixture.
        QVERIFY(waitFor([&] { return labelOf(page, u"chatsBellBadge"_s) == u"150"_s; }));
        const QString chatId = chatBetween(a, b);
        QVERIFY(!chatId.isEmpty());

        // The address is typed without a scheme; the row's label must turn it into an https link.
        QVERIFY(
            await(a.chats->sendMessage(chatId, u"أهلًا www.example.org"_s, MediaType::Text)).ok());
        QWidget* row = nullptr;
        // The row's label and count come in one list (a burst may read them on either side of
        // the insert; the next list holds both).
        QVERIFY(waitFor(
            [&] {
                // The row is looked up again at each poll, because a new list may replace the
                // widget and leave the old pointer dangling.
                row = page->findChild<QWidget*>(u"chatTile_"_s + chatId);
                return row && labelOf(row, u"chatTileUnread"_s) == u"1"_s &&
                       labelOf(row, u"chatTileLastMessage"_s)
                           .contains(u"href=\"https://www.example.org\""_s);
            },
            20000));
        // Taken before the second message, so that only the reads it causes are counted below.
        const int readsBefore = page->streamReads();
        QVERIFY(await(a.chats->sendMessage(chatId, u"ثانية"_s, MediaType::Text)).ok());
        QVERIFY(waitFor(
            [&] {
                row = page->findChild<QWidget*>(u"chatTile_"_s + chatId);
                return row && labelOf(row, u"chatTileUnread"_s) == u"2"_s;
            },
            20000));
        // One read per burst of changes, never one per chat.
        QVERIFY(page->streamReads() - readsBefore <= 3);
        // The unread badge keeps its round size in the middle of the taller row.
        QVERIFY(waitFor([&] {
            // A pixel of tolerance covers the rounding when the centres of an odd and an even
            // height are compared.
            row = page->findChild<QWidget*>(u"chatTile_"_s + chatId);
            auto* badge = row ? row->findChild<QLabel*>(u"chatTileUnread"_s) : nullptr;
            return badge && badge->isVisible() && badge->size() == QSize(24, 24) &&
                   qAbs(badge->geometry().center().y() - row->rect().center().y()) <= 1;
        }));
        QVERIFY2(page->minimumSizeHint().height() <= 600, qPrintable(tallestChild(page, 600)));
        test::shootChat(b.window.get(), u"chats_tab_rows"_s);
        QVERIFY2(page->minimumSizeHint().width() <= 500,
                 qPrintable(QString::number(page->minimumSizeHint().width())));

        // The row's actions sheet: the five actions in order, over the tab.
        Chat shown;
        shown.id = chatId;
        shown.otherUserId = a.id();
        shown.name = u"أحمد"_s;
        page->_showChatOptions(shown);
        QWidget* sheet = nullptr;
        QVERIFY(waitFor([&] {
            sheet = b.window->findChild<QWidget*>(u"chatOptionsSheet"_s);
            return sheet && sheet->isVisible();
        }));
        QStringList actions;
        QList<QPushButton*> options;
        for (QPushButton* button : sheet->findChildren<QPushButton*>())
            if (button->objectName().startsWith(u"chatOption_"_s)) {
                // The prefix chatOption_ is 11 characters long, so what remains is the action's
                // own name.
                actions.append(button->objectName().mid(11));
                options.append(button);
            }
        QCOMPARE(actions,
                 (QStringList{u"profile"_s, u"unread"_s, u"archive"_s, u"block"_s, u"delete"_s}));
        // Gives the sheet time to come to rest before positions are measured.
        QTest::qWait(400);
        // The sheet is no wider than its panel: the options' texts show (a wide header once
        // pushed them out of the window, so the buttons looked blank).
        for (int width : {500, 900, 1400}) {
            b.window->resize(width, b.window->height());
            QTest::qWait(50);
            verifyInsideWindow(b.window.get(), options);
            // The check inside the helper cannot end this test, so the loop stops here before a
            // later width adds more failures.
            if (QTest::currentTestFailed())
                return;
        }
        b.window->resize(500, b.window->height());
        test::shootChat(b.window.get(), u"chats_tab_actions_sheet"_s);
        closeSheet(sheet);
        QVERIFY(waitFor([&] { return !b.window->findChild<QWidget*>(u"chatOptionsSheet"_s); }));
        // The sheet must be gone and the row visible again before the mouse is used, or the click
        // would not reach the row.
        QVERIFY(waitFor([&] {
            row = page->findChild<QWidget*>(u"chatTile_"_s + chatId);
            return row && row->isVisible();
        }));

        // Opening the row subscribes to its typing channel: A's typing shows for a while.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, 8));
        QCOMPARE(b.opened.size(), 1);
        QCOMPARE(b.opened.first().id, chatId);
        // A plays the other side of the conversation here by joining the chat's typing channel
        // directly, without a chat page.
        supabase::RealtimeChannelConfig config;
        config.isPrivate = true;
        auto* channel = a.user->client().channel(u"chat_typing:"_s + chatId, config);
        bool joined = false;
        channel->subscribe([&](supabase::RealtimeSubscribeStatus s, const QString&) {
            // Once true it stays true, so a later status such as closed cannot undo what the wait
            // is looking for.
            joined = joined || s == supabase::RealtimeSubscribeStatus::Subscribed;
        });
        QVERIFY(waitFor([&] { return joined; }, 20000));
        QVERIFY(waitFor(
            [&] {
                // The broadcast is repeated at each poll because it is not kept for those who join
                // later: B's own subscription may be completed after the first one was sent.
                await(channel->sendBroadcast(u"typing"_s, QJsonObject{{u"uid"_s, a.id()}}));
                return page->findChild<QLabel*>(u"chatTileTyping"_s) != nullptr;
            },
            20000));
        // A's message comes: the row stops saying A is typing, before the typing's own end.
        QVERIFY(await(a.chats->sendMessage(chatId, u"وصلت"_s, MediaType::Text)).ok());
        // The short limit is the point of the check: a long wait would also pass if the typing
        // text merely ran out.
        QVERIFY2(waitFor([&] { return !page->findChild<QLabel*>(u"chatTileTyping"_s); }, 1500),
                 "the row still says typing after the message came");

        // A click on the last message, which spans the row, opens the chat too.
        QVERIFY(waitFor([&] {
            row = page->findChild<QWidget*>(u"chatTile_"_s + chatId);
            auto* last = row ? row->findChild<QLabel*>(u"chatTileLastMessage"_s) : nullptr;
            return last && last->isVisible() && last->text().contains(u"وصلت"_s);
        }));
        // The label is part of the row but receives the mouse itself, since it can hold links. The
        // second opened chat shows that the click is passed on.
        QTest::mouseClick(row->findChild<QLabel*>(u"chatTileLastMessage"_s), Qt::LeftButton);
        QCOMPARE(b.opened.size(), 2);

        // Mark unread changes one row; archiving hides the row at once.
        QVERIFY(await(b.chats->markMessagesRead(chatId)).ok());
        QVERIFY(waitFor(
            [&] {
                row = page->findChild<QWidget*>(u"chatTile_"_s + chatId);
                // At zero the count's label is gone altogether, not just empty, so its absence is
                // what is awaited.
                return row && !row->findChild<QLabel*>(u"chatTileUnread"_s);
            },
            20000));
        QVERIFY(await(page->_markChatAsUnread(chatId)).ok());
        QVERIFY(waitFor(
            [&] {
                row = page->findChild<QWidget*>(u"chatTile_"_s + chatId);
                return row && labelOf(row, u"chatTileUnread"_s) == u"1"_s;
            },
            20000));
        QVERIFY(await(page->_archiveChat(chatId)).ok());
        // The shared set is checked without waiting: the id must be there by the time the call
        // returns. The row then has two seconds to disappear.
        QVERIFY(b.hidden.value().contains(chatId));
        QVERIFY(waitFor([&] { return !page->findChild<QWidget*>(u"chatTile_"_s + chatId); }, 2000));
        QVERIFY(waitFor([&] { return b.snack() == u"تم أرشفة الدردشة"_s; }));
        // Reads the archive back from the backend, since the hidden set and the missing row would
        // look the same if the change had stayed on this screen.
        auto archived = await(b.list->fetchArchivedChats());
        QVERIFY(archived.ok());
        QCOMPARE(archived.value->size(), 1);
    }

    // The archived chats list, opening a chat, and leaving the archive.
    void archivedChats() {
        User a(harness, u"chats-arch-a"_s), b(harness, u"chats-arch-b"_s);
        const QString chatId = chatBetween(a, b);
        QVERIFY(await(a.chats->sendMessage(chatId, u"مؤرشفة"_s, MediaType::Text)).ok());
        // Archived through the service and not through the tab, so the hidden set knows nothing of
        // it and is filled by hand in the next line.
        QVERIFY(await(b.chats->archiveChat(chatId, true)).ok());
        b.hidden.set({chatId});
        QWidget* w = b.host();
        ArchivedChatsPage::Options o;
        o.api = b.list.get();
        o.hiddenChatIds = &b.hidden;
        o.openChat = [&](QWidget*, const Chat& c) { b.opened.append(c); };
        auto* page = new ArchivedChatsPage(std::move(o), w);
        w->layout()->addWidget(page);
        w->show();
        QPushButton* restore = nullptr;
        QVERIFY(waitFor(
            [&] {
                // The restore button carries the chat's id, so finding it shows both that the list
                // has arrived and that the right chat is in it.
                restore = page->findChild<QPushButton*>(u"unarchive_"_s + chatId);
                return restore != nullptr;
            },
            20000));
        test::shootChat(w, u"archived_chats"_s);
        // The list gives way to a narrow window.
        QVERIFY2(page->minimumSizeHint().width() <= 500,
                 qPrintable(QString::number(page->minimumSizeHint().width())));
        // Restoring has to change two things: the list, which falls back to its empty text, and
        // the shared hidden set, through which the chats tab shows the row again.
        restore->click();
        QVERIFY(waitFor(
            [&] { return labelOf(page, u"archivedMessage"_s) == u"لا توجد دردشات مؤرشفة"_s; },
            20000));
        QVERIFY(!b.hidden.value().contains(chatId));
    }

    // The users tab searches literally; the groups tab follows memberships.
    void usersAndGroupsTabs() {
        User a(harness, u"chats-ug-a"_s), b(harness, u"chats-ug-b"_s);
        ModernChatsPage* page = b.tab(900);
        page->setCurrentTab(2);
        auto* field = page->findChild<QLineEdit*>(u"usersSearch"_s);
        QVERIFY(field);
        // These characters have a meaning in database patterns and filter lists. Taken literally
        // they match no user here; taken as a pattern, the percent sign alone would match
        // everybody.
        field->setText(u"%_,()"_s);
        QVERIFY(waitFor([&] { return labelOf(page, u"usersEmpty"_s) == u"لا توجد اقتراحات"_s; },
                        20000));
        // The text is checked at once, so a search of blanks must leave the empty message standing
        // without waiting for a backend answer.
        field->setText(u"   "_s);
        QCOMPARE(labelOf(page, u"usersEmpty"_s), u"لا توجد اقتراحات"_s);
        field->clear();
        test::shootChat(b.window.get(), u"chats_tab_users"_s);
        page->setCurrentTab(1);
        QVERIFY(waitFor([&] { return labelOf(page, u"groupsEmpty"_s) == u"لا توجد مجموعات بعد"_s; },
                        20000));
        // The group is created while the groups tab is already open and empty, so its circle can
        // only appear by following B's new membership.
        auto g = await(a.groups->createGroup(u"نادي الكتاب"_s, u"وصف"_s, QString(), a.id()));
        QVERIFY(g.ok());
        QVERIFY(await(a.groups->inviteMember(g.value->id, b.id(), a.id())).ok());
        QPushButton* circle = nullptr;
        QVERIFY(waitFor(
            [&] {
                circle = page->findChild<QPushButton*>(u"groupCircle_"_s + g.value->id);
                return circle != nullptr;
            },
            20000));
        // One click must hand over one group; a doubled connection would show as two.
        circle->click();
        QCOMPARE(b.openedGroups.size(), 1);
        test::shootChat(b.window.get(), u"chats_tab_groups"_s);
        page->setCurrentTab(3);
        test::shootChat(b.window.get(), u"chats_tab_online"_s);
    }

    // A chat started from the users tab is headed with the other user's display name, as the
    // other side's header is, not with the login name the search also matches.
    void aChatFromTheUsersTabIsHeadedWithTheDisplayName() {
        User a(harness, u"chats-name-a"_s), b(harness, u"chats-name-b"_s);
        // A random part makes the login name unique on a backend shared with other tests. The
        // Id128 form has no braces or dashes, so the ten characters are plain hexadecimal digits.
        const QString login = u"omar_"_s + QUuid::createUuid().toString(QUuid::Id128).left(10);
        // The profile is changed with the backend's admin access, since A has no page here to do
        // it from. A null answer means the change failed, and the search below would find nothing.
        QVERIFY(!harness
                     .adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + a.id(),
                                QJsonObject{{u"name"_s, u"عمر خالد"_s}, {u"username"_s, login}})
                     .isNull());
        ModernChatsPage* page = b.tab(900);
        page->setCurrentTab(2);
        auto* field = page->findChild<QLineEdit*>(u"usersSearch"_s);
        QVERIFY(field);
        field->setText(login);
        QPushButton* message = nullptr;
        QVERIFY(waitFor(
            [&] {
                message = page->findChild<QPushButton*>(u"userMessage_"_s + a.id());
                return message && message->isVisible();
            },
            20000));
        message->click();
        QVERIFY(waitFor([&] { return !b.opened.isEmpty(); }, 20000));
        QCOMPARE(b.opened.last().otherUserId, a.id());
        // The search matched the login name, so a page that reused the matched text as the heading
        // would show omar_ and its digits here.
        QCOMPARE(b.opened.last().name, u"عمر خالد"_s);
    }

    // A list that changes nothing shown (a message moves a group's activity time, a setting the
    // tiles do not show) keeps the tiles, and a tap opens the group as last read; a new name
    // builds them again.
    void groupTilesFollowWhatTheyShow() {
        User a(harness, u"chats-gt-a"_s), b(harness, u"chats-gt-b"_s);
        ModernChatsPage* page = b.tab(900);
        page->setCurrentTab(1);
        QStringList ids;
        // Three groups, so the later count can show that no tile was lost or doubled. The first
        // gets the message and the last gets the setting and the new name.
        for (const QString& name : {u"الأولى"_s, u"الثانية"_s, u"الثالثة"_s}) {
            auto g = await(a.groups->createGroup(name, u"وصف"_s, QString(), a.id()));
            QVERIFY(g.ok());
            QVERIFY(await(a.groups->inviteMember(g.value->id, b.id(), a.id())).ok());
            ids.append(g.value->id);
        }
        // QPointer turns null when the button is destroyed. That is how the test tells a kept tile
        // from one built again under the same name.
        QPointer<QPushButton> tile;
        QVERIFY(waitFor(
            [&] {
                tile = page->findChild<QPushButton*>(u"groupTile_"_s + ids.last());
                return tile != nullptr;
            },
            20000));
        // The caller notes the number of lists before its change and waits for a higher one, so a
        // list that arrives while the change is still being awaited is not overlooked.
        const auto anotherList = [&](int before) {
            return waitFor([&] { return page->groupListsReceived() > before; }, 20000);
        };
        int lists = page->groupListsReceived();
        // A message changes the group's activity but nothing a tile displays, so the list it
        // causes must leave the tiles alone.
        QVERIFY(await(a.groups->sendMessage(u"مرحبا"_s, ids.first(), a.id(), u"text"_s, {})).ok());
        QVERIFY(anotherList(lists));
        // No new name is given and the description repeats the old one. The permissions are what
        // differs, and the tiles do not show them.
        GroupService::GroupUpdate quiet;
        quiet.description = u"وصف"_s;
        quiet.privacy = u"private"_s;
        quiet.messagePermission = u"admins"_s;
        quiet.invitePermission = u"admins"_s;
        lists = page->groupListsReceived();
        QVERIFY(await(a.groups->updateGroup(ids.last(), quiet)).ok());
        QVERIFY(anotherList(lists));
        // Lists of the change may come in more than one burst: the last one carries it.
        QVERIFY(waitFor(
            [&] {
                if (!tile)
                    return true; // failed below
                // Clicking the old button shows which data a kept tile opens: the group it hands
                // over must carry the new permission, although the widget was built before the
                // change. Repeated clicks only add to the record.
                tile->click();
                return b.openedGroups.last().messagePermission == u"admins"_s;
            },
            20000));
        QVERIFY2(tile, "the tiles were built again for a list that shows the same");
        QCOMPARE(page->findChildren<QPushButton*>(QRegularExpression(u"^groupTile_"_s)).size(), 3);

        // Copied from the previous update so that the name is the one thing that changes.
        GroupService::GroupUpdate renamed = quiet;
        renamed.name = u"الثالثة بعد التغيير"_s;
        QVERIFY(await(a.groups->updateGroup(ids.last(), renamed)).ok());
        // The wait ends when the old button is destroyed, the reverse of the check above. The new
        // one must then be found under the same object name.
        QVERIFY(waitFor([&] { return !tile; }, 20000));
        auto* fresh = page->findChild<QPushButton*>(u"groupTile_"_s + ids.last());
        QVERIFY(fresh);
        QStringList texts;
        // The name is searched among all the labels of the tile, without depending on which of
        // them shows it.
        for (QLabel* l : fresh->findChildren<QLabel*>())
            texts << l->text();
        QVERIFY2(texts.contains(u"الثالثة بعد التغيير"_s), qPrintable(texts.join(u" | "_s)));
    }

    // The group conversation between two members: a message arrives live, a text is sent with
    // its reply target, and a muted member's send is refused in Arabic.
    void groupConversation() {
        User a(harness, u"grp-page-a"_s), b(harness, u"grp-page-b"_s);
        auto g = await(a.groups->createGroup(u"حديث"_s, QString(), QString(), a.id()));
        QVERIFY(g.ok());
        QVERIFY(await(a.groups->inviteMember(g.value->id, b.id(), a.id())).ok());
        QWidget* w = b.host();
        GroupChatPage::Options o;
        o.service = b.groups.get();
        // The page opens on the group as it was returned at creation, before B was invited, and
        // uses B's own service for everything after that.
        auto* page = new GroupChatPage(*g.value, std::move(o), w);
        w->layout()->addWidget(page);
        w->show();
        // B is an ordinary member, so the button for join requests is not built at all, rather
        // than hidden.
        QVERIFY(!page->findChild<QToolButton*>(u"groupChatRequests"_s));
        const QString hello = u"مرحبا بالجميع، كيف حالكم اليوم؟"_s;
        // Sent after the page is open, so the message has to arrive by the live stream or a read
        // that follows the opening.
        QVERIFY(await(a.groups->sendMessage(hello, g.value->id, a.id(), u"text"_s, {})).ok());
        QVERIFY(waitFor([&] { return page->shownMessages().size() == 1; }, 20000));
        // A short line stays one line in its bubble.
        QLabel* line = nullptr;
        QVERIFY(waitFor([&] {
            line = page->findChild<QLabel*>(u"groupText"_s);
            return line && line->isVisible();
        }));
        QCOMPARE(line->text(), hello);
        // Anything below twice the line spacing is one line with its padding. A label squeezed too
        // narrow would wrap this text and grow past that.
        QVERIFY2(
            line->height() < 2 * line->fontMetrics().lineSpacing(),
            qPrintable(QString::number(line->width()) + u'x' + QString::number(line->height())));
        page->setReplyTarget(page->shownMessages().first());
        auto* input = page->findChild<QPlainTextEdit*>(u"groupInput"_s);
        input->setPlainText(u"  أهلًا  "_s);
        // The text is sent without the blanks around it, as the stored content shows below. After
        // a successful send both the input and the reply target must be empty, or the next message
        // would repeat them.
        QVERIFY(await(page->_send()).ok());
        QVERIFY(input->toPlainText().isEmpty());
        QVERIFY(!page->replyTarget());
        QVERIFY(waitFor([&] { return page->shownMessages().size() == 2; }, 20000));
        QCOMPARE(page->shownMessages().last().content, u"أهلًا"_s);
        // Both are kept for a visit without the network.
        QVERIFY(waitFor(
            [&] {
                // The copy is written some time after the messages are shown, so it is polled. The
                // key is made from the group id, which keeps conversations apart.
                const auto kept =
                    OfflineCacheService::loadJson(GroupChatPage::cacheKey(g.value->id));
                return kept && kept->toArray().size() == 2;
            },
            5000));
        test::shootChat(w, u"group_chat"_s);
        // A message's actions sheet, its options inside the window at every width.
        page->_onMessageLongPress(page->shownMessages().first());
        QWidget* sheet = nullptr;
        QVERIFY(waitFor([&] {
            sheet = w->findChild<QWidget*>(u"groupMessageSheet"_s);
            return sheet && sheet->isVisible();
        }));
        // Lets the sheet come to rest, since the positions of its buttons are measured next.
        QTest::qWait(300);
        const QList<QPushButton*> options = sheet->findChildren<QPushButton*>();
        QCOMPARE(options.size(), 2); // reply and copy: the message is A's
        for (int width : {500, 900, 1400}) {
            w->resize(width, w->height());
            QTest::qWait(50);
            verifyInsideWindow(w, options);
            if (QTest::currentTestFailed())
                return;
        }
        w->resize(500, w->height());
        test::shootChat(w, u"group_message_sheet"_s);
        closeSheet(sheet);
        QVERIFY(waitFor([&] { return !w->findChild<QWidget*>(u"groupMessageSheet"_s); }));
        // Muting is done from A's side while B's page stays open, so the refusal meets a page that
        // still offers its input.
        QVERIFY(await(a.groups->muteMember(g.value->id, b.id(), u"1h"_s)).ok());
        input->setPlainText(u"هل تسمعونني؟"_s);
        // The call itself completes normally: a refusal by the backend is reported to the user in
        // the snack bar and not through this result.
        QVERIFY(await(page->_send()).ok());
        QVERIFY(
            waitFor([&] { return b.snack() == u"خطأ إرسال: أنت مكتوم في هذه المجموعة حاليًا"_s; }));
        // Unlike after a successful send, the text stays in the input, so the user does not lose
        // what was typed.
        QCOMPARE(input->toPlainText(), u"هل تسمعونني؟"_s);
    }

    // The tab as the root builds it: a new message moves its chat's row to the top with its
    // label and unread count from the streams' rows, without reading the list again.
    void aNewMessageMovesItsChatToTheTopWithNoRead() {
        // Here A is the one watching, and the two others write. Two chats are needed so that one
        // can overtake the other.
        User a(harness, u"chats-top-a"_s), b(harness, u"chats-top-b"_s),
            c(harness, u"chats-top-c"_s);
        const QString withB = chatBetween(b, a);
        const QString withC = chatBetween(c, a);
        // The order of these two sends matters: C's message is the newer, so C's row starts above
        // B's and B's has somewhere to move.
        QVERIFY(await(b.chats->sendMessage(withB, u"قديمة"_s, MediaType::Text)).ok());
        QVERIFY(await(c.chats->sendMessage(withC, u"أحدث"_s, MediaType::Text)).ok());
        halvio::test::SentRequests sent;
        auto client = clientNoting(sent, a);
        QVERIFY(client);
        // The paths the tab uses to read its list. A request to one of them after the new message
        // would mean the row came from a fresh read and not from the stream.
        const QStringList listReads{u"/rest/v1/chats"_s, u"/rest/v1/rpc/get_chat_summaries"_s,
                                    u"/rest/v1/chat_visibility"_s, u"/rest/v1/profiles"_s};
        const auto reads = [&] { return sent.sentTo(listReads); };
        {
            // The services live in this inner block, so their hold on the client is released
            // before it is settled below.
            const std::shared_ptr<halvio::AppServices> root =
                halvio::AppServices::forClient(*client);
            QWidget* tab = modernChatsPage(root->held(root->chatsListServices()));
            tab->resize(500, 820);
            tab->show();
            // A row that is absent or hidden gives -1, which the callers must exclude: it would
            // otherwise pass for a position above the top.
            const auto rowTop = [&](const QString& chatId) {
                auto* row = tab->findChild<QWidget*>(u"chatTile_"_s + chatId);
                return row && row->isVisible() ? row->mapTo(tab, QPoint()).y() : -1;
            };
            // Vertical positions grow downwards, so B's larger value means that it stands below
            // C's. Requiring C's to be at least 0 rules out the -1 of an absent row for both.
            QVERIFY(waitFor([&] { return rowTop(withB) > rowTop(withC) && rowTop(withC) >= 0; },
                            20000));
            // The opening reads have settled.
            int before = -1;
            // Quiet means the same count in two polls running and no request during the 300
            // milliseconds between. Starting from -1 makes the first poll fail, so one reading
            // alone is not enough.
            QVERIFY(waitFor([&] {
                const int now = reads();
                const bool still = now == before;
                before = now;
                QTest::qWait(300);
                return still && reads() == now;
            }));

            QVERIFY(await(b.chats->sendMessage(withB, u"جديدة"_s, MediaType::Text)).ok());
            // Place, count and text are awaited together. The count is 2 because the first message
            // from B was not read either.
            QVERIFY2(waitFor(
                         [&] {
                             auto* row = tab->findChild<QWidget*>(u"chatTile_"_s + withB);
                             return row && rowTop(withB) < rowTop(withC) &&
                                    labelOf(row, u"chatTileUnread"_s) == u"2"_s &&
                                    labelOf(row, u"chatTileLastMessage"_s).contains(u"جديدة"_s);
                         },
                         20000),
                     "the chat did not come to the top with its new message");
            // A read started by the message might leave a little later than the row moves, so it
            // gets half a second to show up before the counts are compared.
            QTest::qWait(500);
            QCOMPARE(reads(), before);
        }
        QVERIFY(halvio::test::settleClient(*client));
    }

    // The tab as the shell keeps it, one page of a stack: each time it is shown again it reads
    // the system messages' count and the online users anew, and pulling its list down reloads
    // the online users.
    void startUpRunsEachTimeTheTabIsShown() {
        User a(harness, u"chats-shown-a"_s), b(harness, u"chats-shown-b"_s);
        halvio::test::SentRequests sent;
        auto client = clientNoting(sent, a);
        QVERIFY(client);
        const QString onlineCall = u"/rest/v1/rpc/get_online_users"_s;
        {
            const std::shared_ptr<halvio::AppServices> root =
                halvio::AppServices::forClient(*client);
            QStackedWidget shell;
            shell.resize(500, 820);
            // An empty page to switch to, so that the tab is hidden and shown as in the shell
            // while it stays alive.
            auto* other = new QWidget;
            shell.addWidget(other);
            QWidget* tab = modernChatsPage(root->held(root->chatsListServices()));
            shell.addWidget(tab);
            shell.setCurrentWidget(tab);
            shell.show();
            // The calls are compared for equality, here and below: an extra call at any stage
            // would carry the count past the expected number and fail the test.
            QVERIFY(waitFor([&] { return sent.sentTo(onlineCall) == 1; }));
            QVERIFY(waitFor([&] { return !labelOf(tab, u"chatsBellBadge"_s).isEmpty(); }));
            // The starting number is read instead of assumed, since system messages from elsewhere
            // may already be counted. Only the increase is checked later.
            const int before = labelOf(tab, u"chatsBellBadge"_s).toInt();
            // Added while the tab is in front and addressed to A alone, so other users' counts are
            // not changed.
            harness.adminRest("POST", u"/rest/v1/system_messages"_s,
                              QJsonObject{{u"content"_s, u"رسالة جديدة من الفريق"_s},
                                          {u"target_user_id"_s, a.id()}});

            // Leaving and returning must start the reads again, although the page was neither
            // destroyed nor rebuilt.
            shell.setCurrentWidget(other);
            shell.setCurrentWidget(tab);
            QVERIFY(waitFor([&] { return sent.sentTo(onlineCall) == 2; }));
            QVERIFY(waitFor([&] { return labelOf(tab, u"chatsBellBadge"_s).toInt() > before; }));

            // With a conversation the list is there to pull.
            const QString chatId = chatBetween(b, a);
            QVERIFY(await(b.chats->sendMessage(chatId, u"مرحبا"_s, MediaType::Text)).ok());
            QVERIFY(
                waitFor([&] { return tab->findChild<QWidget*>(u"chatTile_"_s + chatId); }, 20000));
            // With no conversation the tab shows its empty block in place of the list, so the row
            // is awaited first and the list must be visible before it is pulled.
            auto* list = tab->findChild<halvio::LazyList*>(u"chatsList"_s);
            QVERIFY(list && list->isVisible());
            // The list is already at its top, so turning the wheel upwards pulls it down. An angle
            // of 120 is one notch of an ordinary wheel. The three notches together must count as
            // one pull, as the single further call below shows.
            for (int i = 0; i < 3; ++i) {
                const QPointF at(list->viewport()->width() / 2.0, 20);
                QWheelEvent up(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(list->viewport(), &up);
            }
            QVERIFY(waitFor([&] { return sent.sentTo(onlineCall) == 3; }));
        }
        // The shell and the services were destroyed at the end of the block, so no page can start
        // new requests while the client finishes its last ones.
        QVERIFY(halvio::test::settleClient(*client));
    }
};

HALVIO_REGISTER_TEST(ModernChatsPageTest)

#include "modern_chats_page_test.moc"
