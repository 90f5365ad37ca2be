// Two users signed in at once in one process, each with a root and a home shell of their own:
// what one of them does reaches their own screens and the other's through the program's
// wiring, without a reload and whichever tab is in front.
#include "app/chats/chat_page.h"
#include "app/chats/chat_screens.h"
#include "app/chats/chats_api.h"
#include "app/chats_list/chats_list_screens.h"
#include "app/chats_list/modern_chats_page.h"
#include "app/communities/community_routes.h"
#include "app/composer/drafts/expandable_fab.h"
#include "app/core/app_theme.h"
#include "app/core/route_table.h"
#include "app/feed/feed_controller.h"
#include "app/feed/page/feed_content.h"
#include "app/groups/chat_group.h"
#include "app/groups/group_screens.h"
#include "app/home/app_services.h"
#include "app/home/home_page.h"
#include "app/home/home_routes.h"
#include "app/home/home_slot.h"
#include "app/moments/moments_page.h"
#include "app/profiles/profile_page.h"
#include "app/publishing/new_space_post_sheet.h"
#include "app/publishing/post_publish_options.h"
#include "platform/store/secure_store.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUuid>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::test::waitFor;

namespace halvio {

namespace {

// One signed-in user's window: the root of their client and the home shell built on it, as the
// program builds them after a sign-in.
struct Shell {
    // Members are destroyed in reverse order, so the client, declared first, outlives the root and
    // the window built on it. Keep this order if a member is added.
    std::unique_ptr<test::SignedInClient> user;
    std::shared_ptr<AppServices> root;
    std::unique_ptr<QMainWindow> window;
    // Not owned here. The home page is handed to the Navigator that is the window's central
    // widget, so this pointer must not be used once the window has been reset.
    HomePage* home = nullptr;

    // The window goes first, by hand, so that its pages are gone before the client is settled,
    // while the root and the client still exist. Left to the members' own destruction, the
    // settling would come before the pages had closed. Both steps cope with a half-built shell:
    // openShell can give up before there is a window, and resetting an empty pointer does nothing.
    ~Shell() {
        window.reset();
        if (user)
            user->settle();
    }

    // Searches the whole widget tree under the window and returns the last visible match, or null
    // when there is none. isVisible() is false for a widget inside a hidden parent, so a page in a
    // tab that is not in front is passed over. Tests call this inside waitFor, which turns the
    // null into another try.
    template <typename T> T* shown() const {
        T* found = nullptr;
        for (T* w : window->findChildren<T*>())
            if (w->isVisible())
                found = w;
        return found;
    }
};

} // namespace

// The pages the other areas' hooks open, built by their own areas on the root's bundles.
enum class AreaPage { Conversation, ChatsTab, ArchivedChats, GroupChat, Profile, Hub };

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after. The harness is one for all the tests and its backend is shared, so each
// test makes users of its own and looks for its own ids and never counts on empty tables.
class JourneyTest : public QObject {
    Q_OBJECT

    test::BackendHarness m_harness;
    // The directory lives as long as the test object, so a picture's path stays readable while an
    // upload is still under way.
    QTemporaryDir m_dir;

    // Returns null on a failure instead of using QVERIFY, whose bare return does not compile in a
    // function that returns a value. Callers must therefore check the result with QVERIFY. On an
    // early return the unique_ptr destroys what was built so far through ~Shell.
    std::unique_ptr<Shell> openShell(const QString& tag) {
        auto shell = std::make_unique<Shell>();
        shell->user = std::make_unique<test::SignedInClient>(
            m_harness, m_harness.createUser(tag, {{u"name"_s, tag}}));
        if (!shell->user->ok())
            return nullptr;
        // The official chat is every user's: another suite's official post must not reach
        // this user's chats badge, which the journeys count exactly.
        const QJsonObject read{{u"user_id"_s, shell->user->userId()},
                               {u"last_read_at"_s, u"2100-01-01T00:00:00Z"_s}};
        // Written before the root and the home page exist, so that even their first count finds
        // the official chat already read. The far-off date covers official posts made later, while
        // the test is running.
        if (m_harness.adminRest("POST", u"/rest/v1/official_chat_reads"_s, read).isNull())
            return nullptr;
        shell->root = AppServices::forClient(shell->user->client());
        shell->window = std::make_unique<QMainWindow>();
        shell->window->setLayoutDirection(Qt::RightToLeft);
        shell->home = new HomePage(*shell->root);
        // The navigator around the home page is what Navigator::of(shell.home) gives the tests for
        // pushing chat pages over the shell.
        shell->window->setCentralWidget(new Navigator(shell->home));
        shell->root->attachTo(shell->window.get());
        // The one-column layout: one page of the shell in front at a time.
        shell->window->resize(700, 900);
        shell->window->show();
        // The tests look pages up by isVisible() and send real mouse clicks, so the shell is
        // handed out only once its window is on the screen.
        if (!QTest::qWaitForWindowExposed(shell->window.get()))
            return nullptr;
        return shell;
    }

    // A tab of the shell's bar, clicked as a user does.
    static bool clickTab(const Shell& shell, const QString& name) {
        // Hidden buttons of the same name are skipped, and the last visible one is taken. With
        // none visible the function returns false, so the caller's QVERIFY fails at the click and
        // not at a later wait.
        QToolButton* button = nullptr;
        for (QToolButton* b : shell.window->findChildren<QToolButton*>(name))
            if (b->isVisible())
                button = b;
        if (!button)
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    // Writes a small 64 by 48 PNG and returns its path, or an empty string if the file cannot be
    // opened, which the caller must check. The QFile closes as the function returns, so the bytes
    // are on disk before the path is used.
    QString picture(const QString& name) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(test::filledPng({64, 48}, Qt::darkCyan));
        return path;
    }

private Q_SLOTS:
    void initTestCase() {
        // Both switches come before the first client is made: test mode moves the standard paths
        // away from the user's real folders, and the store keeps its entries in memory. If a check
        // in this slot fails, Qt Test runs none of the tests.
        QStandardPaths::setTestModeEnabled(true);
        SecureStore::useInMemoryBackend();
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
        QVERIFY2(m_harness.valid(), "no backend fixture");
        QVERIFY(m_dir.isValid());
    }

    // A post with a picture published from the moments tab's composer reaches the top of the
    // author's feed, moments (no longer in front by then) and profile, without a reload.
    void aPublishedPostReachesEveryListAtOnce() {
        const auto author = openShell(u"journey-author"_s);
        QVERIFY(author);
        const QString authorId = author->user->userId();
        // The author's own profile, open in a window of its own on the same root.
        std::unique_ptr<QWidget> profileWindow{
            ProfilePage::open(author->root->held(author->root->profileServices()), authorId)};
        // The profile window is declared after the author's shell and so is destroyed before it,
        // also when a QVERIFY returns early. That way the page is gone by the time ~Shell settles
        // the client.
        auto* profile = qobject_cast<ProfilePage*>(profileWindow.get());
        QVERIFY(profile);
        profileWindow->resize(600, 900);
        profileWindow->show();
        // The first load has to be over before anything is published. Otherwise the post could
        // arrive with that first read, and the test would pass without any live update.
        QVERIFY(waitFor([&] { return !profile->isLoading(); }, 30000));
        // The feed of the shell, read once.
        auto* feed = author->home->pageSlot(HomeSlot::Feed)->findChild<FeedContent*>();
        QVERIFY(feed);
        // The same wait for the feed, which this test never brings to the front: its update has to
        // reach a page nobody is looking at.
        QVERIFY(waitFor([&] { return !feed->isLoading(); }, 30000));

        // The moments tab is in front first. Its composer is offered by the empty view, or by the
        // floating menu once other users' posts fill the tab.
        MomentsPage* moments = nullptr;
        // The condition assigns and tests in one go, so the pointer is set by the time the wait
        // succeeds. The pattern comes back below for the pen, the sheet and the chat page.
        QVERIFY(waitFor([&] { return (moments = author->shown<MomentsPage>()); }, 20000));
        QVERIFY(waitFor([&] { return !moments->isLoading(); }, 30000));
        auto* share = test::findByName<QPushButton>(moments, u"moments_share"_s);
        if (share && share->isVisible()) {
            test::click(share);
        } else {
            QVERIFY(moments->fab() && moments->fab()->isVisible());
            test::click(moments->fab()->mainButton());
            QWidget* pen = nullptr;
            // Being visible is not enough for the click: the menu's value must also stand at
            // exactly 1.0, so a menu still on its way to that value keeps the wait going.
            QVERIFY(waitFor([&] {
                return (pen = test::findByName(moments, u"composer_pen_moments"_s)) &&
                       pen->isVisible() && moments->fab()->value() == 1.0;
            }));
            test::click(pen);
        }
        NewSpacePostSheet* sheet = nullptr;
        QVERIFY2(waitFor([&] { return (sheet = author->shown<NewSpacePostSheet>()); }),
                 "the moments tab did not open the main composer");
        // Another tab comes to the front before the post is out.
        author->home->handleTabSelection(HomeSlots::index(HomeSlot::Users));
        // The moments page must really be hidden before publishing. Its check further down then
        // shows that a list in the background takes the post too.
        QVERIFY(waitFor([&] { return !moments->isVisible(); }));

        // The random tail of 32 hex digits keeps the text different from that of other runs on the
        // shared backend.
        const QString text = u"رحلة منشور "_s + QUuid::createUuid().toString(QUuid::Id128);
        sheet->setText(text);
        const QString png = picture(u"journey.png"_s);
        QVERIFY(!png.isEmpty());
        sheet->setMediaFiles({png});
        // The spy is connected before the publishing starts, so the signal cannot slip by between
        // the two.
        QSignalSpy finished(sheet, &NewSpacePostSheet::publishFinished);
        // Starts the publishing without waiting for it, with default options. The wait on the spy
        // below runs the event loop that carries it on, for up to a minute because a picture goes
        // along.
        spawn(sheet->_publishPostWithOptions(PostPublishOptions{}));
        QVERIFY(finished.wait(60000));
        // The signal's first argument is the new post's id. The list checks below match on this id
        // and not on the text.
        const QString postId = finished.first().first().toString();
        QVERIFY(!postId.isEmpty());

        const auto firstIs = [&postId](const QList<Post>& posts) {
            return !posts.isEmpty() && posts.first().id == postId;
        };
        QVERIFY2(waitFor([&] { return firstIs(moments->posts()); }),
                 "the post is not at the top of the moments tab");
        // The post in the list must carry its media as well, not just its text. The check is made
        // on the moments tab's copy.
        QVERIFY(moments->posts().first().mediaUrls);
        // Other users of the shared backend may post meanwhile: only newer posts stand above it.
        const QDateTime madeAt = moments->posts().first().createdAt;
        // Newer posts may stand above ours, but none of the same age or older. If ours was made at
        // 12:03, a list of 12:05, 12:04, ours gives true, while 12:05, 12:01, ours stops at 12:01
        // and gives false. The id is compared first because our own post's time equals madeAt and
        // would otherwise fail the second test. An empty list gives false.
        const auto atTop = [&postId, &madeAt](const QList<Post>& posts) {
            for (const Post& p : posts) {
                if (p.id == postId)
                    return true;
                if (p.createdAt <= madeAt)
                    return false;
            }
            return false;
        };
        QVERIFY2(waitFor([&] { return atTop(feed->feed().posts()); }, 30000),
                 "the post is not at the top of the feed");
        // The strict check is enough here: this is the new author's own profile, and the test
        // publishes a single post.
        QVERIFY2(waitFor([&] { return firstIs(profile->posts()); }, 30000),
                 "the post is not at the top of the profile");
    }

    // A message sent from one user's chat screen raises the other's chats badge at once, and
    // shows in their chat once it is open.
    void aMessageReachesTheBadgeAndTheOpenChat() {
        const auto sender = openShell(u"journey-sender"_s);
        const auto reader = openShell(u"journey-reader"_s);
        QVERIFY(sender && reader);
        const QString readerId = reader->user->userId();
        const QString senderId = sender->user->userId();
        const auto made = test::await(sender->root->chats().getOrCreateChat(readerId));
        QVERIFY(made.ok());
        const QString chatId = *made.value;
        QVERIFY(!chatId.isEmpty());
        // A chat without messages must not count as unread. Holding the zero for half a second
        // also gives a fixed starting point, so the 1 expected later can be put down to the
        // message.
        QVERIFY(test::staysTrue([&] { return reader->home->unreadChats() == 0; },
                                std::chrono::milliseconds(500)));

        auto* chat =
            qobject_cast<ChatPage*>(chatPage(sender->root->held(sender->root->chatServices()),
                                             chatId, readerId, u"journey-reader"_s, QString()));
        QVERIFY(chat);
        Navigator::of(sender->home).push(chat);
        // Types into the page's own input and sends with Return. One key event carries the whole
        // text, which QLineEdit inserts as it is, because QTest's keyClicks passes characters
        // through Latin-1 and would lose the Arabic.
        const auto say = [&chat](const QString& text) {
            auto* input = chat->findChild<QLineEdit*>(u"chatInput"_s);
            input->clear();
            input->setFocus();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
            QApplication::sendEvent(input, &press);
            QTest::keyClick(input, Qt::Key_Return);
        };
        // Nothing is typed until the page is on the screen and has read its messages at least
        // once.
        QVERIFY(waitFor([&] { return chat->isVisible() && chat->streamReads() > 0; }, 20000));
        say(u"مرحبا"_s);
        // Long before the badge's timer would come round.
        QVERIFY2(waitFor([&] { return reader->home->unreadChats() == 1; }, 5000),
                 "the chats badge did not rise at once");

        auto* open =
            qobject_cast<ChatPage*>(chatPage(reader->root->held(reader->root->chatServices()),
                                             chatId, senderId, u"journey-sender"_s, QString()));
        QVERIFY(open);
        Navigator::of(reader->home).push(open);
        const auto shows = [&open](const QString& text) {
            for (const Message& m : open->messages())
                if (m.content == text)
                    return true;
            return false;
        };
        QVERIFY(waitFor([&] { return shows(u"مرحبا"_s); }, 20000));
        // The first message was sent before the reader's page existed, so it can come with the
        // opening read. This one is sent while the page is open and has to arrive live.
        say(u"كيف حالك"_s);
        QVERIFY(waitFor([&] { return shows(u"كيف حالك"_s); }, 20000));
    }

    // The reader's chats tab, open in the shell: a message sent from the other's chat moves its
    // conversation above a newer one, with its count, from the streams' rows alone.
    void aMessageMovesItsChatToTheTopOfTheChatsTab() {
        const auto sender = openShell(u"journey-mover"_s);
        const auto reader = openShell(u"journey-listener"_s);
        QVERIFY(sender && reader);
        const QString readerId = reader->user->userId();
        const auto older = test::await(sender->root->chats().getOrCreateChat(readerId));
        QVERIFY(older.ok() && !older.value->isEmpty());
        const QString chatId = *older.value;
        // This message is the first of the two unread ones that the tile's count of 2 is made of
        // at the end. It goes out before the third user's message, so its conversation starts as
        // the older one.
        QVERIFY(test::await(sender->root->chats().sendMessage(chatId, u"أولى"_s, MediaType::Text))
                    .ok());
        // A newer conversation with a third user, above it.
        const auto third = m_harness.createUser(u"journey-third"_s, {{u"name"_s, u"ثالث"_s}});
        // The third user needs no shell: the chat and its message are written straight to the
        // tables. The answer is the list of created rows, and the new chat's id is taken from the
        // first.
        const QJsonArray made =
            m_harness
                .adminRest("POST", u"/rest/v1/chats"_s,
                           QJsonObject{{u"user1"_s, third.id}, {u"user2"_s, readerId}})
                .toArray();
        QVERIFY(!made.isEmpty());
        const QString newer = made.first()[u"id"_s].toString();
        QVERIFY(!m_harness
                     .adminRest("POST", u"/rest/v1/messages"_s,
                                QJsonObject{{u"chat_id"_s, newer},
                                            {u"sender_id"_s, third.id},
                                            {u"content"_s, u"أحدث"_s}})
                     .isNull());

        QVERIFY(clickTab(*reader, u"home_tab_chat"_s));
        ModernChatsPage* tab = nullptr;
        // Gives the tile's top edge in the tab's coordinates, or -1 when the tile is missing or
        // hidden, so a smaller number from 0 up means higher in the list. The tab is captured by
        // reference because it is found only later, inside the wait.
        const auto top = [&](const QString& id) {
            auto* row = tab ? tab->findChild<QWidget*>(u"chatTile_"_s + id) : nullptr;
            return row && row->isVisible() ? row->mapTo(tab, QPoint()).y() : -1;
        };
        QVERIFY2(waitFor(
                     [&] {
                         // The tab is looked up again on each try, as it may not be there yet just
                         // after the click. Since top(newer) must be 0 or more and top(chatId)
                         // greater still, a missing tile, with its -1, fails the condition on
                         // either side.
                         tab = reader->shown<ModernChatsPage>();
                         return top(newer) >= 0 && top(chatId) > top(newer);
                     },
                     20000),
                 "the chats tab does not list both conversations");
        QTest::qWait(500); // the opening reads settle
        // The number of reads before the message is sent. The last line of the test compares with
        // it.
        const int reads = tab->streamReads();

        auto* chat =
            qobject_cast<ChatPage*>(chatPage(sender->root->held(sender->root->chatServices()),
                                             chatId, readerId, u"journey-listener"_s, QString()));
        QVERIFY(chat);
        Navigator::of(sender->home).push(chat);
        QVERIFY(waitFor([&] { return chat->isVisible() && chat->streamReads() > 0; }, 20000));
        auto* input = chat->findChild<QLineEdit*>(u"chatInput"_s);
        input->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, u"ثانية"_s);
        QApplication::sendEvent(input, &press);
        QTest::keyClick(input, Qt::Key_Return);
        QVERIFY2(waitFor(
                     [&] {
                         // The tile is found afresh on each try, so no pointer is kept to one that
                         // the list may have replaced. The check for 0 or more matters here: a
                         // missing tile's -1 would otherwise pass as being above the newer one.
                         // The count is 2 because the reader has opened neither the first message
                         // nor this one.
                         auto* row = tab->findChild<QWidget*>(u"chatTile_"_s + chatId);
                         auto* count = row ? row->findChild<QLabel*>(u"chatTileUnread"_s) : nullptr;
                         return top(chatId) >= 0 && top(chatId) < top(newer) && count &&
                                count->text() == u"2"_s;
                     },
                     10000),
                 "the conversation did not come to the top with its count");
        // An unchanged number shows that the tile moved and counted without the list being read
        // again.
        QCOMPARE(tab->streamReads(), reads);
    }

    // The chats tab as a user uses it: a click on the conversation's last message opens it,
    // Enter sends what was typed, and the other's open chat shows the answer.
    void aClickOnTheRowOpensTheChatAndEnterAnswers() {
        const auto caller = openShell(u"journey-caller"_s);
        const auto answerer = openShell(u"journey-answerer"_s);
        QVERIFY(caller && answerer);
        const QString answererId = answerer->user->userId();
        const auto made = test::await(caller->root->chats().getOrCreateChat(answererId));
        QVERIFY(made.ok() && !made.value->isEmpty());
        const QString chatId = *made.value;
        QVERIFY(test::await(
                    caller->root->chats().sendMessage(chatId, u"هل أنت هنا؟"_s, MediaType::Text))
                    .ok());
        // The caller's page is opened before the answer is written and is not touched again, so
        // the answer has to come to it by itself.
        auto* asking =
            qobject_cast<ChatPage*>(chatPage(caller->root->held(caller->root->chatServices()),
                                             chatId, answererId, u"journey-answerer"_s, QString()));
        QVERIFY(asking);
        Navigator::of(caller->home).push(asking);

        QVERIFY(clickTab(*answerer, u"home_tab_chat"_s));
        QLabel* last = nullptr;
        QVERIFY2(waitFor(
                     [&] {
                         auto* tab = answerer->shown<ModernChatsPage>();
                         auto* row =
                             tab ? tab->findChild<QWidget*>(u"chatTile_"_s + chatId) : nullptr;
                         last = row ? row->findChild<QLabel*>(u"chatTileLastMessage"_s) : nullptr;
                         return last && last->isVisible();
                     },
                     20000),
                 "the conversation is not listed");
        // The click lands on the label inside the tile, not on the tile itself, so the chat opens
        // only if the label lets the click through to its row.
        QTest::mouseClick(last, Qt::LeftButton);
        ChatPage* chat = nullptr;
        QVERIFY2(waitFor([&] { return (chat = answerer->shown<ChatPage>()); }),
                 "a click on the row's message opened nothing");
        auto* input = chat->findChild<QLineEdit*>(u"chatInput"_s);
        QVERIFY(input);
        input->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, u"نعم"_s);
        QApplication::sendEvent(input, &press);
        QTest::keyClick(input, Qt::Key_Return);
        const auto shows = [&asking](const QString& text) {
            for (const Message& m : asking->messages())
                if (m.content == text)
                    return true;
            return false;
        };
        QVERIFY2(waitFor([&] { return shows(u"نعم"_s); }, 20000),
                 "the answer did not reach the other's open chat");
    }

    // The notifications badge is the session's one count: opening the tab clears it, a new
    // notification raises it, and marking all read from the tab's header clears it the moment
    // the mark is done, not at the next reading of the list.
    // A shell shows its user online through its own root's client, whether or not the process
    // has a client of its own; its end shows them offline.
    // A reaction in another of the reader's chats reaches the open chat's reactions stream, which
    // carries no chat: the open chat reads nothing for it, and reads once for one of its own.
    void aReactionInAnotherChatReadsNothing() {
        const auto talker = openShell(u"journey-talker"_s);
        const auto watcher = openShell(u"journey-watcher"_s);
        QVERIFY(talker && watcher);
        const QString talkerId = talker->user->userId();
        const QString watcherId = watcher->user->userId();
        const auto made = test::await(talker->root->chats().getOrCreateChat(watcherId));
        QVERIFY(made.ok() && !made.value->isEmpty());
        const QString chatId = *made.value;
        // Writes a message row directly and returns its id, or an empty string when no row comes
        // back.
        const auto message = [&](const QString& chat, const QString& sender, const QString& text) {
            const QJsonArray rows = m_harness
                                        .adminRest("POST", u"/rest/v1/messages"_s,
                                                   QJsonObject{{u"chat_id"_s, chat},
                                                               {u"sender_id"_s, sender},
                                                               {u"content"_s, text}})
                                        .toArray();
            return rows.isEmpty() ? QString() : rows.first()[u"id"_s].toString();
        };
        // Adds one reaction of type fire for the given user and tells whether the backend answered
        // with rows.
        const auto react = [&](const QString& messageId, const QString& user) {
            return m_harness
                .adminRest("POST", u"/rest/v1/message_reactions"_s,
                           QJsonObject{{u"message_id"_s, messageId},
                                       {u"user_id"_s, user},
                                       {u"type"_s, u"fire"_s}})
                .isArray();
        };
        const QString here = message(chatId, talkerId, u"هنا"_s);
        QVERIFY(!here.isEmpty());
        const auto third = m_harness.createUser(u"journey-elsewhere"_s, {{u"name"_s, u"آخر"_s}});
        // The watcher is a member of this second chat too, so a reaction in it concerns one of
        // their own chats and not a stranger's.
        const QJsonArray other =
            m_harness
                .adminRest("POST", u"/rest/v1/chats"_s,
                           QJsonObject{{u"user1"_s, third.id}, {u"user2"_s, watcherId}})
                .toArray();
        QVERIFY(!other.isEmpty());
        const QString there = message(other.first()[u"id"_s].toString(), third.id, u"هناك"_s);
        QVERIFY(!there.isEmpty());

        auto* open =
            qobject_cast<ChatPage*>(chatPage(watcher->root->held(watcher->root->chatServices()),
                                             chatId, talkerId, u"journey-talker"_s, QString()));
        QVERIFY(open);
        Navigator::of(watcher->home).push(open);
        // Returns -1 while the message is not on the page, which keeps "not loaded" apart from
        // "loaded without reactions". Waiting for 0 therefore waits for the message itself to
        // show, since value() gives 0 for a type with no entry.
        const auto fires = [&open](const QString& id) {
            for (const Message& m : open->messages())
                if (m.id == id)
                    return m.reactionCounts.value(u"fire"_s);
            return -1;
        };
        QVERIFY(waitFor([&] { return fires(here) == 0; }, 20000));
        QTest::qWait(500); // the opening reads settle
        const int reads = open->streamReads();

        QVERIFY(react(there, third.id));
        // That nothing happens can only be watched for a while, so the number of reads must hold
        // still for a second and a half.
        QVERIFY2(test::staysTrue([&] { return open->streamReads() == reads; },
                                 std::chrono::milliseconds(1500)),
                 "a reaction in another chat read the open one again");
        QVERIFY(react(here, talkerId));
        QVERIFY2(waitFor([&] { return fires(here) == 1; }, 10000),
                 "the open chat's own reaction never showed");
        // Exactly one more read than before: the reaction in the other chat added none, and the
        // open chat's own added one. It also shows that the quiet stretch above was not just a
        // stream that had stopped.
        QCOMPARE(open->streamReads(), reads + 1);
    }

    // Follows the user's row in user_presence from online to offline. Only the window is
    // destroyed, taking the home shell with it, while the client stays for the closing write to go
    // out on.
    void aShellShowsItsUserOnline() {
        auto shell = openShell(u"journey-online"_s);
        QVERIFY(shell);
        const QString id = shell->user->userId();
        // Gives an empty string unless there is exactly one row, so a missing or doubled row
        // matches neither online nor offline.
        const auto status = [&] {
            const QJsonArray rows =
                m_harness.adminRest("GET", u"/rest/v1/user_presence?user_id=eq."_s + id).toArray();
            return rows.size() == 1 ? rows.first()[u"status"_s].toString() : QString();
        };
        QVERIFY2(waitFor([&] { return status() == u"online"_s; }, 15000),
                 "the shell never showed its user online");
        shell->window.reset();
        // The offline mark is written after the window is gone, so the test waits for the pending
        // presence steps. With those done the status is read once, without polling.
        QVERIFY(test::await(HomePage::afterPresenceSteps()).ok());
        QCOMPARE(status(), u"offline"_s);
    }

    // Takes the bell through 2, 0, 1 and 0: two new notifications, the opening of the tab, one
    // more while the tab is open, and the header's mark-all button.
    void openingTheNotificationsClearsTheBell() {
        const auto sender = openShell(u"journey-notifier"_s);
        QVERIFY(sender);
        const QString senderId = sender->user->userId();
        const auto reader = openShell(u"journey-notified"_s);
        QVERIFY(reader);
        const QString readerId = reader->user->userId();
        // Inserts n unread follow notifications in a single request, as one array of rows, and
        // tells whether it was accepted.
        const auto notify = [&](int n) {
            QJsonArray rows;
            for (int i = 0; i < n; ++i)
                rows.append(QJsonObject{{u"receiver_id"_s, readerId},
                                        {u"sender_id"_s, senderId},
                                        {u"type"_s, u"follow"_s},
                                        {u"read"_s, false}});
            return m_harness.adminRest("POST", u"/rest/v1/notifications"_s, rows).isArray();
        };
        QVERIFY(notify(2));
        QVERIFY2(waitFor([&] { return reader->home->unreadNotifications() == 2; }, 20000),
                 "the bell did not count the new notifications");

        auto* bell = test::findByName<QToolButton>(reader->home, u"home_tab_notifications"_s);
        QVERIFY(bell);
        test::click(bell);
        QVERIFY2(waitFor([&] { return reader->home->unreadNotifications() == 0; }, 10000),
                 "opening the notifications left the bell up");

        // The tab is still in front, and the new notification has to raise the count all the same,
        // so that the mark-all button has something to clear.
        QVERIFY(notify(1));
        QVERIFY(waitFor([&] { return reader->home->unreadNotifications() == 1; }, 20000));
        auto* markAll = test::findByName<QToolButton>(reader->home, u"notifications_mark_all"_s);
        QVERIFY(markAll && markAll->isVisible());
        test::click(markAll);
        const QString done = u"تم تعليم جميع الإشعارات كمقروءة"_s;
        // The confirmation text is the sign that the mark is done. The count is then compared
        // once, with no further waiting, so it must already be 0 when the text appears.
        QVERIFY(waitFor([&] {
            for (QLabel* label : reader->window->findChildren<QLabel*>())
                if (label->text() == done)
                    return true;
            return false;
        }));
        QCOMPARE(reader->home->unreadNotifications(), 0);
    }

    // A page that a route list builds on a session's services keeps that session's root alive
    // while it is there, and lets it go with it: a sign-out or a switch never ends the APIs
    // under an open page, nor keeps an old root past its pages.
    void aRoutedPageHoldsItsRootUntilItGoes_data() {
        // The enum travels as an int and is cast back in the test, so Route needs no metatype
        // declaration. The second column names the path parameter the route takes, and is empty
        // for a route without one.
        QTest::addColumn<int>("route");
        QTest::addColumn<QString>("param");
        QTest::newRow("download") << int(Route::Apk) << QString();
        QTest::newRow("report a problem") << int(Route::ReportProblem) << QString();
        QTest::newRow("account deletion") << int(Route::DeleteAccount) << QString();
        QTest::newRow("security and privacy") << int(Route::SecurityPrivacy) << QString();
        QTest::newRow("post") << int(Route::Post) << u"id"_s;
        QTest::newRow("video") << int(Route::Video) << u"id"_s;
        QTest::newRow("user name") << int(Route::Username) << u"username"_s;
        QTest::newRow("space") << int(Route::Space) << u"id"_s;
        QTest::newRow("community") << int(Route::Community) << u"id"_s;
    }

    // Builds the page through its route's builder and watches the root through a weak pointer. The
    // root must be there right after the build and after the client has settled, and must go once
    // the page is deleted.
    void aRoutedPageHoldsItsRootUntilItGoes() {
        QFETCH(int, route);
        QFETCH(QString, param);
        test::SignedInClient user(m_harness, m_harness.createUser(u"journey-route"_s));
        QVERIFY2(user.ok(), qPrintable(user.error()));
        std::weak_ptr<AppServices> built;
        // Hands the builder a root and keeps just a weak pointer to it. The local shared pointer
        // ends with the call, so the test itself holds nothing that could keep the root alive.
        const CurrentServices current = [&user, &built] {
            const std::shared_ptr<AppServices> root = AppServices::forClient(user.client());
            built = root;
            return root;
        };
        RouteTable table;
        table.add(homeRoutes(current));
        const RouteRow* row = table.row(Route(route));
        QVERIFY(row && row->builder);
        RouteState state;
        state.pattern = row->pattern;
        // Fills in what the address would supply. The user name is a fixed made-up one, and an id
        // is a fresh random UUID, so "post" gets id set to a new UUID while "download" gets no
        // parameter. The page need not find anything, as only its hold on the root is tested.
        if (param == u"username"_s)
            state.pathParameters.insert(param, u"nobody_by_this_name"_s);
        else if (!param.isEmpty())
            state.pathParameters.insert(param, QUuid::createUuid().toString(QUuid::WithoutBraces));
        auto page = std::unique_ptr<QWidget>(row->builder(state));
        QVERIFY(page);
        QVERIFY2(!built.expired(), "the page does not keep the root it was built on");
        QVERIFY(user.settle());
        QVERIFY2(!built.expired(), "the root went while its page is open");
        page.reset();
        QVERIFY(user.settle());
        // Polled and not checked at once, because the last hold on the root may be released only
        // when the event loop runs again.
        QVERIFY2(waitFor([&] { return built.expired(); }, 5000), "the root outlives its page");
    }

    void anAreaPageHoldsItsRootUntilItGoes_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("conversation") << int(AreaPage::Conversation);
        QTest::newRow("chats tab") << int(AreaPage::ChatsTab);
        QTest::newRow("archived chats") << int(AreaPage::ArchivedChats);
        QTest::newRow("group chat") << int(AreaPage::GroupChat);
        QTest::newRow("profile") << int(AreaPage::Profile);
        QTest::newRow("communities hub") << int(AreaPage::Hub);
    }

    // The same check for pages built directly by their areas' functions. Here the test starts with
    // a root of its own and has to drop it before the page's hold can be seen.
    void anAreaPageHoldsItsRootUntilItGoes() {
        QFETCH(int, kind);
        test::SignedInClient user(m_harness, m_harness.createUser(u"journey-area"_s));
        QVERIFY2(user.ok(), qPrintable(user.error()));
        std::shared_ptr<AppServices> root = AppServices::forClient(user.client());
        const std::weak_ptr<AppServices> built = root;
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        std::unique_ptr<QWidget> page;
        // Each case passes its area's services through root->held(). This is what ties the page to
        // the root, and a new kind of page must be given its services in the same way.
        switch (AreaPage(kind)) {
        case AreaPage::Conversation:
            page.reset(chatPage(root->held(root->chatServices()), id, user.userId(),
                                u"journey-area"_s, QString()));
            break;
        case AreaPage::ChatsTab:
            page.reset(modernChatsPage(root->held(root->chatsListServices())));
            break;
        case AreaPage::ArchivedChats:
            page.reset(archivedChatsPage(root->held(root->chatsListServices())));
            break;
        case AreaPage::GroupChat: {
            // An id is all the group gets. It is random, so the page opens on a group with no data
            // behind it.
            ChatGroup group;
            group.id = id;
            page.reset(groupChatPage(root->held(root->groupServices()), group));
            break;
        }
        case AreaPage::Profile:
            page.reset(ProfilePage::open(root->held(root->profileServices()), user.userId()));
            break;
        case AreaPage::Hub:
            page.reset(communityHub(root->held(root->communityServices())));
            break;
        }
        QVERIFY(page);
        // The test's own hold ends here. From now on a root that is still alive is being kept by
        // something other than this function, which the next check expects to be the page.
        root.reset();
        QVERIFY2(!built.expired(), "the page does not keep the root it was built on");
        QVERIFY(user.settle());
        QVERIFY2(!built.expired(), "the root went while its page is open");
        page.reset();
        QVERIFY(user.settle());
        QVERIFY2(waitFor([&] { return built.expired(); }, 5000), "the root outlives its page");
    }
};

} // namespace halvio

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included below, or
// its slots and meta-object would be missing at link time.
HALVIO_TEST_MAIN(halvio::JourneyTest)

#include "journey_test.moc"
