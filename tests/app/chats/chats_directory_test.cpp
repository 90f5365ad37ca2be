/*
 * Runs one conversation through a real backend with three signed-in users and one client without a
 * session. The sender opens a chat by remote call, lists it through the directory, forwards a
 * picture into it, and the receiver's own client then reads the stored row back. The same chat id
 * and picture are next tried by the outsider and by the signed-out client, so the later refusals
 * rest on a chat already proved to work. Each directory sits on a ChatsApi built over its client,
 * and the three users' clients are settled at the end.
 */
#include "app/chats/chats_api.h"
#include "app/chats/chats_directory.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_registry.h"

#include <QJsonArray>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace halvio;

// The send-in-chat dialog's directory over the chats area: the caller's chats with the other
// member's name, a forward that reaches the receiver, nothing of another's chat, nothing signed
// out.
class ChatsDirectoryTest : public QObject {
    Q_OBJECT

    test::BackendHarness harness;

private Q_SLOTS:
    void initTestCase() {
        // The in-memory store is chosen before a client exists, so sessions made in the test stay
        // out of the machine's own secure store.
        SecureStore::useInMemoryBackend();
        QVERIFY2(harness.valid(), "the backend fixture did not start");
    }

    void listsAndForwards() {
        // The two members have different names, so the later comparison with the receiver's shows
        // that a chat is headed by the other member and not by the caller.
        test::SignedInClient sender(
            harness, harness.createUser(u"media-chat-sender"_s, {{u"name"_s, u"ليلى"_s}}));
        test::SignedInClient receiver(
            harness, harness.createUser(u"media-chat-receiver"_s, {{u"name"_s, u"سارة"_s}}));
        test::SignedInClient outsider(harness, harness.createUser(u"media-chat-outsider"_s));
        QVERIFY2(sender.ok() && receiver.ok() && outsider.ok(), qPrintable(sender.error()));
        // The clients and directories are this test's locals: late calls are waited out.
        const supabase::RpcArguments arguments =
            supabase::RpcArguments().add(u"p_other_user_id"_s, receiver.userId());
        const auto call = sender->rpc(u"get_or_create_chat"_s, arguments);
        const auto made = test::awaitLocal(call.execute());
        QVERIFY2(made.ok(), qPrintable(made.describe()));
        const QString chatId = made.value->data.toString();
        QVERIFY(!chatId.isEmpty());

        ChatsApi mineApi(sender.client(), nullptr);
        ChatsDirectory mine(mineApi);
        const auto listedOut = test::awaitLocal(mine.fetchChats());
        QVERIFY2(listedOut.ok(), qPrintable(listedOut.describe()));
        const auto& listed = *listedOut.value;
        // The outcome's value is itself optional: a call can succeed and still carry no list.
        // Testing the inner value first keeps the lines below from reading through an empty one.
        QVERIFY(listed);
        QCOMPARE(listed->size(), 1);
        QCOMPARE(listed->first().id, chatId);
        QCOMPARE(listed->first().name, u"سارة"_s);

        // Nothing is uploaded at this address. The forward is judged by the stored text alone,
        // which must come back unchanged in media_url.
        const QString picture = harness.backend().url +
                                u"/storage/v1/object/public/media/posts/"_s + sender.userId() +
                                u"/shown.png"_s;
        const auto forwarded =
            test::awaitLocal(mine.forwardMessageToChat(chatId, picture, ChatMediaType::Image));
        QVERIFY2(forwarded.ok(), qPrintable(forwarded.describe()));
        // The row is read with the receiver's session, not the sender's, so finding it also shows
        // that the other member may see it.
        const auto query = receiver->from(u"messages"_s)
                               .select(u"sender_id,receiver_id,media_url,media_type"_s)
                               .eq(u"chat_id"_s, chatId);
        const auto read = test::awaitLocal(query.execute());
        QVERIFY2(read.ok(), qPrintable(read.describe()));
        const QJsonArray messages = read.value->data.toArray();
        QCOMPARE(messages.size(), 1);
        const QJsonObject message = messages.first().toObject();
        QCOMPARE(message.value(u"sender_id"_s).toString(), sender.userId());
        QCOMPARE(message.value(u"receiver_id"_s).toString(), receiver.userId());
        QCOMPARE(message.value(u"media_url"_s).toString(), picture);
        QCOMPARE(message.value(u"media_type"_s).toString(), u"image"_s);

        // Someone else's chat is neither listed nor written to.
        ChatsApi theirsApi(outsider.client(), nullptr);
        ChatsDirectory theirs(theirsApi);
        const auto none = test::awaitLocal(theirs.fetchChats());
        QVERIFY2(none.ok(), qPrintable(none.describe()));
        // An outsider gets a list that is present but empty, unlike the signed-out case further
        // down, where the list itself is absent.
        QVERIFY(*none.value && (*none.value)->isEmpty());
        const auto intruding =
            test::awaitLocal(theirs.forwardMessageToChat(chatId, picture, ChatMediaType::Image));
        // A timeout is also not ok, so it is ruled out separately: the forward must fail with an
        // answer, not by silence.
        QVERIFY2(!intruding.ok() && !intruding.timedOut(), qPrintable(intruding.describe()));

        // Without a session there is no list and no send.
        auto signedOut = harness.makeClient();
        ChatsApi nobodyApi(*signedOut, nullptr);
        ChatsDirectory nobody(nobodyApi);
        const auto absent = test::awaitLocal(nobody.fetchChats());
        QVERIFY2(absent.ok(), qPrintable(absent.describe()));
        // The fetch succeeds without a session, and the empty inner value is what tells a caller
        // that there is no list.
        QVERIFY(!*absent.value);
        const auto anonymous =
            test::awaitLocal(nobody.forwardMessageToChat(chatId, picture, ChatMediaType::Image));
        QVERIFY2(!anonymous.ok() && !anonymous.timedOut(), qPrintable(anonymous.describe()));
        // Waits for the clients' outstanding work while the directories that may still be waiting
        // on it are alive; they are destroyed when this function returns.
        QVERIFY(sender.settle() && receiver.settle() && outsider.settle());
    }
};

HALVIO_REGISTER_TEST(ChatsDirectoryTest)

#include "chats_directory_test.moc"
