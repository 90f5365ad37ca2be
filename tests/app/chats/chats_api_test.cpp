/*
 * Runs ChatsApi against a real backend harness and checks both what the calls return and what they
 * leave stored. One harness, held by the test class, serves all the tests; each test builds its
 * own signed-in members, so its chats and counts stay apart from the others'. Calls go through
 * await, which turns a coroutine into an outcome holding a value or an exception. Rows that need
 * fixed timestamps or another member's settings are written through the harness's admin requests,
 * and some results are read back the same way. The initial setup must pass first, as it prepares
 * the store and checks the backend.
 */
#include "app/chats/chats_api.h"
#include "app/core/user_facing_error.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"
#include "tests/app/chats/unread_in_chats.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_registry.h"

#include <QJsonArray>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::ChatsApi;
using halvio::MediaType;
using halvio::Message;
using halvio::test::await;
using halvio::test::SignedInClient;

namespace {

// The api is built over the client that user owns, so user is declared first: members are
// destroyed in reverse order and the api goes before its client.
struct Member {
    std::unique_ptr<SignedInClient> user;
    std::unique_ptr<ChatsApi> api;
    Member(const halvio::test::BackendHarness& harness, const QString& tag) {
        user = std::make_unique<SignedInClient>(harness, harness.createUser(tag));
        api = std::make_unique<ChatsApi>(user->client(), nullptr);
    }
    // The body runs before any member is destroyed, so the client settles while both it and the
    // api still exist.
    ~Member() {
        if (user)
            user->settle();
    }
    const QString& id() const { return user->userId(); }
};

// The text of a failure meant for the user; empty when the call did not fail that way.
template <typename T> QString refusal(halvio::test::Outcome<T>& o) {
    if (!o.exception)
        return {};
    try {
        // A stored exception can be told apart by type only by rethrowing it. Anything other than
        // a UserFacingError also gives an empty text, so a non-empty result proves that the
        // failure was worded for the user.
        std::rethrow_exception(o.exception);
    } catch (const halvio::UserFacingError& e) {
        return e.message();
    } catch (...) {
    }
    return {};
}

} // namespace

class ChatsApiTest : public QObject {
    Q_OBJECT

    halvio::test::BackendHarness harness;

    // The first member is the caller, so swapping the arguments asks from the other side. A failed
    // call and a missing value both come back as an empty id, which callers have to check before
    // relying on the chat.
    QString chatBetween(Member& a, Member& b) {
        auto o = await(a.api->getOrCreateChat(b.id()));
        return o.ok() ? o.value.value_or(QString()) : QString();
    }

private Q_SLOTS:
    void initTestCase() {
        halvio::SecureStore::useInMemoryBackend();
        // When this check fails in initTestCase, Qt Test skips the test functions, so a dead
        // backend gives one clear failure.
        QVERIFY2(harness.valid(), "the backend fixture did not start");
    }

    // A conversation through the API: the same chat from both sides, sends, a reply, an edit,
    // a delete for everyone, reactions and read marks, all read back in one list.
    void aConversationReadsBack() {
        Member a(harness, u"chats-api-a"_s), b(harness, u"chats-api-b"_s);
        const QString chatId = chatBetween(a, b);
        QVERIFY(ChatsApi::isValidId(chatId));
        QCOMPARE(chatBetween(b, a), chatId);

        QVERIFY(await(a.api->sendMessage(chatId, u"أهلًا"_s, MediaType::Text)).ok());
        QVERIFY(await(a.api->sendMessage(chatId, u"❤️"_s, MediaType::Emoji)).ok());
        auto first = await(b.api->fetchMessages(chatId, 80));
        QVERIFY(first.ok());
        QCOMPARE(first.value->size(), 2);
        QCOMPARE(first.value->at(0).content, u"أهلًا"_s);
        QCOMPARE(first.value->at(1).type, MediaType::Emoji);
        const QString hello = first.value->at(0).id;
        // Both messages came from A, so they count as unread for B and not for A. This helper is
        // compared exactly, while getUnreadChatsCount is held only to a lower bound.
        QCOMPARE(halvio::test::unreadInDirectChats(b.user->client()), 2);
        QVERIFY(await(b.api->getUnreadChatsCount()).valueOr() >= 2);
        QCOMPARE(halvio::test::unreadInDirectChats(a.user->client()), 0);
        QVERIFY(await(a.api->getUnreadChatsCount()).valueOr() >= 0);

        // The reply becomes the third message in the list and the single unread one for A further
        // down.
        QVERIFY(await(b.api->sendReply(chatId, u"وعليكم"_s, hello)).ok());
        // The edit comes after the reply, so the new wording expected in the reply's quote shows
        // that the quote follows the original message instead of keeping the text it had when the
        // reply was sent.
        QVERIFY(await(a.api->editMessage(hello, u"أهلًا وسهلًا"_s)).ok());
        // B's edit of A's message is refused by the backend.
        QVERIFY(!await(b.api->editMessage(hello, u"مزور"_s)).ok() ||
                await(a.api->fetchMessages(chatId, 80)).valueOr().at(0).content != u"مزور"_s);
        QCOMPARE(await(b.api->toggleMessageReaction(hello, u"love"_s)).valueOr(), true);
        // A member has one reaction per message, and the result says whether it now stands. A's
        // love makes two, A's like replaces it and leaves one love and one like, and the second
        // like removes it. Only B's love remains.
        QCOMPARE(await(a.api->toggleMessageReaction(hello, u"love"_s)).valueOr(), true);
        QCOMPARE(await(a.api->toggleMessageReaction(hello, u"like"_s)).valueOr(), true);
        QCOMPARE(await(a.api->toggleMessageReaction(hello, u"like"_s)).valueOr(), false);
        // Reading clears B's count and sets readAt on A's message, but leaves A's count at 1,
        // because A has not read the reply.
        QVERIFY(await(b.api->markMessagesRead(chatId)).ok());
        QCOMPARE(halvio::test::unreadInDirectChats(b.user->client()), 0);
        QVERIFY(await(b.api->getUnreadChatsCount()).valueOr() >= 0);
        QCOMPARE(halvio::test::unreadInDirectChats(a.user->client()), 1);
        QVERIFY(await(a.api->getUnreadChatsCount()).valueOr() >= 1);

        auto all = await(a.api->fetchMessages(chatId, 80));
        QVERIFY(all.ok());
        QCOMPARE(all.value->size(), 3);
        const Message& edited = all.value->at(0);
        QCOMPARE(edited.content, u"أهلًا وسهلًا"_s);
        QVERIFY(edited.editedAt);
        QVERIFY(edited.readAt);
        QCOMPARE(edited.reactionCounts.value(u"love"_s), 1);
        QVERIFY(!edited.reactionCounts.contains(u"like"_s));
        // The fetch is made as A, whose like was toggled off, so no reaction of the current user
        // is reported even though B's love is counted.
        QVERIFY(!edited.currentUserReaction);
        const Message& reply = all.value->at(2);
        QCOMPARE(reply.replyToId.value_or(QString()), hello);
        QVERIFY(reply.replyTo);
        QCOMPARE(reply.replyTo->content, u"أهلًا وسهلًا"_s);
        QCOMPARE(await(b.api->getMessageReactions(hello)).valueOr().size(), 1);

        QVERIFY(await(b.api->deleteMessageForAll(reply.id)).ok());
        auto afterDelete = await(a.api->fetchMessages(chatId, 80));
        // A delete for everyone keeps the message in its place: the third entry still exists and
        // still points at the message it answered, with only its content replaced by the fixed
        // text.
        QCOMPARE(afterDelete.value->at(2).content, ChatsApi::deletedMessageText());
        QCOMPARE(afterDelete.value->at(2).replyToId.value_or(QString()), hello);

        // The list of A's chats names B; the official chat is not offered.
        auto chats = await(a.api->fetchChats());
        QVERIFY(chats.ok());
        // The comparisons inside the loop run only for the matching chat, so without this flag a
        // list that lacks the chat would pass.
        bool found = false;
        for (const halvio::Chat& chat : *chats.value) {
            QVERIFY(chat.id != halvio::Chat::officialChatId());
            if (chat.id == chatId) {
                found = true;
                QCOMPARE(chat.otherUserId, b.id());
                QCOMPARE(chat.lastMessage, ChatsApi::deletedMessageText());
            }
        }
        QVERIFY(found);
    }

    // Paging: the live list keeps the newest, older pages come 60 at a time, oldest first.
    void pagesGoBackInOrder() {
        Member a(harness, u"chats-page-a"_s), b(harness, u"chats-page-b"_s);
        const QString chatId = chatBetween(a, b);
        QVERIFY(!chatId.isEmpty());
        QJsonArray rows;
        // Explicit times one second apart give the messages a known order, which a single bulk
        // insert could not promise. Starting an hour back keeps all 85 in the past.
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600);
        for (int i = 0; i < 85; ++i)
            rows.append(
                QJsonObject{{u"chat_id"_s, chatId},
                            {u"sender_id"_s, i % 2 ? a.id() : b.id()},
                            {u"content"_s, QString::number(i)},
                            {u"created_at"_s, start.addSecs(i).toString(Qt::ISODateWithMs)}});
        QVERIFY(harness.adminRest("POST", u"/rest/v1/messages"_s, rows).isArray());
        auto live = await(a.api->fetchMessages(chatId, 80));
        QCOMPARE(live.value->size(), 80);
        // The contents run from 0 to 84, so the newest 80 are 5 to 84, returned oldest first.
        QCOMPARE(live.value->first().content, u"5"_s);
        QCOMPARE(live.value->last().content, u"84"_s);
        // The given time is exclusive: asking before message 5 returns 0 to 4, without repeating
        // the 5 already in the live list.
        auto older = await(a.api->fetchMessagesBefore(chatId, live.value->first().createdAt));
        QCOMPARE(older.value->size(), 5);
        QCOMPARE(older.value->first().content, u"0"_s);
        // This is the exact time of message 70, so the page ends at 69 and, at 60 messages, begins
        // at 10.
        auto page = await(a.api->fetchMessagesBefore(chatId, start.addSecs(70)));
        QCOMPARE(page.value->size(), 60);
        QCOMPARE(page.value->first().content, u"10"_s);
        QCOMPARE(page.value->last().content, u"69"_s);
        // Message 0 carries this very time, so nothing is earlier and the page is empty rather
        // than a failure.
        QVERIFY(await(a.api->fetchMessagesBefore(chatId, start)).valueOr().isEmpty());
        // B sent the even numbers from 0 to 84, which makes 43; A's own 42 are not counted.
        QCOMPARE(halvio::test::unreadInDirectChats(a.user->client()), 43);
        QVERIFY(await(a.api->getUnreadChatsCount()).valueOr() >= 43);
    }

    // Refusals of a new chat, worded in Arabic.
    void newChatsFollowTheReceiversRules_data() {
        // Each row's settings are the fields stored for the receiver. An empty object stores no
        // row at all, so the first case covers a member who has never set anything.
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QString>("refusal"); // empty: allowed
        QTest::newRow("everyone") << QJsonObject{} << QString();
        QTest::newRow("nobody") << QJsonObject{{u"privacy_messages"_s, u"none"_s}}
                                << u"لا يستقبل هذا المستخدم رسائل مباشرة."_s;
        QTest::newRow("direct messages off") << QJsonObject{{u"allow_direct_messages"_s, false}}
                                             << u"لا يستقبل هذا المستخدم رسائل مباشرة."_s;
        // The test never makes A follow B, so A falls outside the allowed group.
        QTest::newRow("followers only") << QJsonObject{{u"privacy_messages"_s, u"followers"_s}}
                                        << u"يستقبل هذا المستخدم الرسائل من متابعيه فقط."_s;
    }
    void newChatsFollowTheReceiversRules() {
        QFETCH(QJsonObject, settings);
        QFETCH(QString, refusal);
        // The tags repeat for every data row, so the cases depend on createUser giving separate
        // members; otherwise settings from one row would carry into the next.
        Member a(harness, u"chats-rule-a"_s), b(harness, u"chats-rule-b"_s);
        if (!settings.isEmpty()) {
            QJsonObject row = settings;
            row.insert(u"user_id"_s, b.id());
            harness.adminRest("POST", u"/rest/v1/user_settings"_s, row);
        }
        auto o = await(a.api->getOrCreateChat(b.id()));
        // The fetched column hides the helper of the same name, hence the leading colons.
        QCOMPARE(::refusal(o), refusal);
        // A failure of another kind also gives an empty refusal text, so the allowed case needs
        // this second check to prove that the chat was really opened.
        QCOMPARE(o.ok(), refusal.isEmpty());
    }

    // Input the backend would refuse, or that names nothing, is refused with a clear text and
    // stores nothing.
    void badInputIsRefusedClearly() {
        Member a(harness, u"chats-bad-a"_s), b(harness, u"chats-bad-b"_s);
        const QString chatId = chatBetween(a, b);
        QVERIFY(!chatId.isEmpty());
        auto tooLong = await(a.api->sendMessage(chatId, QString(20001, u'x'), MediaType::Text));
        QVERIFY(!refusal(tooLong).isEmpty());
        // The limit is inclusive: 20000 characters pass where 20001 are refused. This is also the
        // one message that the count below expects.
        QVERIFY(await(a.api->sendMessage(chatId, QString(20000, u'x'), MediaType::Text)).ok());
        auto badChat = await(a.api->sendMessage(u"not-a-chat"_s, u"x"_s, MediaType::Text));
        QCOMPARE(refusal(badChat), u"المحادثة غير موجودة"_s);
        auto badUser = await(a.api->getOrCreateChat(u"'; drop table chats; --"_s));
        QVERIFY(!refusal(badUser).isEmpty());
        auto longReason = await(a.api->reportChat(chatId, QString(50000, u'x')));
        QVERIFY(!refusal(longReason).isEmpty());
        // The reason is optional, so a null string is accepted while an overlong one is refused.
        QVERIFY(await(a.api->reportChat(chatId, QString())).ok());
        // Only the message of exactly 20000 characters was stored; the refused sends left nothing
        // behind.
        QCOMPARE(await(a.api->fetchMessages(chatId, 80)).valueOr().size(), 1);
        // A theme of the member's own; a theme beyond the backend's size is not stored.
        const QJsonObject theme{{u"bubbleSent"_s, u"#2E7D32"_s},
                                {u"bubbleReceived"_s, u"#FFFFFF"_s},
                                {u"background"_s, u"#F0FDF4"_s}};
        QVERIFY(await(a.api->upsertChatTheme(chatId, theme)).valueOr());
        QCOMPARE(await(a.api->getChatTheme(chatId)).valueOr().value_or(QJsonObject()), theme);
        // B shares the chat but has no theme there, so A's choice is not visible to the other
        // member.
        QVERIFY(!await(b.api->getChatTheme(chatId)).valueOr());
        QVERIFY(!await(a.api->upsertChatTheme(chatId, {{u"background"_s, QString(5000, u'F')}}))
                     .valueOr());
        // The rejected theme must leave the earlier one in place, neither cleared nor partly
        // overwritten.
        QCOMPARE(await(a.api->getChatTheme(chatId)).valueOr().value_or(QJsonObject()), theme);
    }

    // Archiving is the caller's own, and does nothing for the official chat.
    void archivingIsPerUser() {
        Member a(harness, u"chats-archive-a"_s), b(harness, u"chats-archive-b"_s);
        const QString chatId = chatBetween(a, b);
        QVERIFY(await(a.api->archiveChat(chatId, true)).ok());
        // The call succeeds without writing, which the single row found below confirms.
        QVERIFY(await(a.api->archiveChat(halvio::Chat::officialChatId(), true)).ok());
        const QJsonArray rows =
            harness.adminRest("GET", u"/rest/v1/chat_visibility?user_id=eq."_s + a.id()).toArray();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().toObject().value(u"chat_id"_s).toString(), chatId);
        QVERIFY(await(a.api->deleteChatLocally(chatId)).ok());
        const QJsonObject row =
            harness.adminRest("GET", u"/rest/v1/chat_visibility?user_id=eq."_s + a.id())
                .toArray()
                .first()
                .toObject();
        // Deleting locally updates the same visibility row and must keep the archived flag set
        // earlier.
        QCOMPARE(row.value(u"archived"_s), QJsonValue(true));
        QCOMPARE(row.value(u"deleted"_s), QJsonValue(true));
    }

    // The pinned and muted sets are the caller's own rows, each read replacing the whole set.
    void pinnedAndMutedAreTheCallersOwn() {
        Member a(harness, u"chats-pin-a"_s), b(harness, u"chats-pin-b"_s),
            c(harness, u"chats-pin-c"_s);
        const QString withB = chatBetween(a, b);
        const QString withC = chatBetween(a, c);
        // Writes the row with the given user as its owner, so the test can place rows for either
        // member without going through the api.
        const auto put = [&](const QString& table, const QString& chat, const QString& user) {
            harness.adminRest("POST", u"/rest/v1/"_s + table,
                              QJsonObject{{u"chat_id"_s, chat}, {u"user_id"_s, user}});
        };
        put(u"pinned_chats"_s, withB, a.id());
        put(u"muted_chats"_s, withC, a.id());
        put(u"muted_chats"_s, withB, b.id()); // B's own: never in A's set
        int changes = 0;
        QObject context;
        a.api->pinnedChatIds.listen(&context, [&changes] { ++changes; });
        QVERIFY(await(a.api->loadPinnedMuted()).ok());
        QCOMPARE(a.api->pinnedChatIds.value(), QSet<QString>{withB});
        QCOMPARE(a.api->mutedChatIds.value(), QSet<QString>{withC});
        // Replacing the set notifies the listener once per load that changes it, and registering
        // the listener does not count as a change.
        QCOMPARE(changes, 1);
        // With the pin gone from the backend, the next load has to empty the set; merging the
        // answer into the old set would keep the stale chat.
        harness.adminRest("DELETE", u"/rest/v1/pinned_chats?user_id=eq."_s + a.id());
        QVERIFY(await(a.api->loadPinnedMuted()).ok());
        QVERIFY(a.api->pinnedChatIds.value().isEmpty());
        QCOMPARE(changes, 2);
        QVERIFY(await(b.api->loadPinnedMuted()).ok());
        QCOMPARE(b.api->mutedChatIds.value(), QSet<QString>{withB});
    }
};

// The class is declared in a source file, so its generated moc code is included at the end, after
// the full definition.
HALVIO_REGISTER_TEST(ChatsApiTest)

#include "chats_api_test.moc"
