// The live chat between signed-in clients against halvio-backend: lines go both ways and come
// back to their sender, rooms keep to themselves, the backend names the sender, and lines that
// are empty, too early or too long never show.
#include "app/live/live_chat_overlay.h"
#include "platform/supabase/realtime_channel.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QUuid>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace halvio;
using test::waitFor;

namespace {

QStringList rowsOf(LiveChatOverlay* chat) {
    QStringList out;
    for (auto* label : chat->findChildren<QLabel*>(u"liveChatRow"_s))
        out << label->text();
    return out;
}

void say(LiveChatOverlay* chat, const QString& text) {
    auto* field = test::findByName<QLineEdit>(chat, u"liveChatField"_s);
    field->setText(text);
    test::click(test::findByName(chat, u"liveChatSend"_s));
}

QString freshRoom() {
    return u"live_"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

class LiveChatTest : public QObject {
    Q_OBJECT
    test::BackendHarness harness;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(harness.valid(), "the backend fixture did not start"); }

    void linesGoBothWaysAndStayInTheirRoom() {
        test::SignedInClient a(harness, harness.createUser(u"livechat-a"_s));
        test::SignedInClient b(harness, harness.createUser(u"livechat-b"_s));
        test::SignedInClient c(harness, harness.createUser(u"livechat-c"_s));
        const QString room = freshRoom();
        LiveChatOverlay chatA(a.client(), room);
        LiveChatOverlay chatB(b.client(), room);
        LiveChatOverlay chatC(c.client(), freshRoom());
        QCOMPARE(chatA.channelName(), u"live_chat:"_s + room);

        // Typed before the channel is there: nothing is sent and the text stays.
        auto* fieldA = test::findByName<QLineEdit>(&chatA, u"liveChatField"_s);
        say(&chatA, u"مبكرًا"_s);
        QCOMPARE(fieldA->text(), u"مبكرًا"_s);

        chatA.resize(400, LiveChatOverlay::kHeight);
        chatB.resize(400, LiveChatOverlay::kHeight);
        chatC.resize(400, LiveChatOverlay::kHeight);
        chatA.show();
        chatB.show();
        chatC.show();
        QVERIFY(waitFor([&] {
            return chatA.isChannelReady() && chatB.isChannelReady() && chatC.isChannelReady();
        }));

        // Spaces only: not sent, and the field keeps them.
        say(&chatA, u"   "_s);
        QCOMPARE(fieldA->text(), u"   "_s);

        // The field clears at once; the row comes when the channel delivers it back.
        say(&chatA, u"مرحبا"_s);
        QVERIFY(fieldA->text().isEmpty());
        QVERIFY(rowsOf(&chatA).isEmpty());
        QVERIFY(waitFor([&] { return rowsOf(&chatA) == QStringList{u"مرحبا"_s}; }));
        QVERIFY(waitFor([&] { return rowsOf(&chatB) == QStringList{u"مرحبا"_s}; }));
        say(&chatB, u"أهلًا بك"_s);
        QVERIFY(waitFor([&] { return rowsOf(&chatA).size() == 2 && rowsOf(&chatB).size() == 2; }));
        QCOMPARE(rowsOf(&chatA), (QStringList{u"مرحبا"_s, u"أهلًا بك"_s}));
        QCOMPARE(rowsOf(&chatB), rowsOf(&chatA));
        // The sender is whom the backend verified.
        QCOMPARE(chatB.messages().first().value(u"uid"_s).toString(), a.userId());
        QCOMPARE(chatA.messages().last().value(u"uid"_s).toString(), b.userId());
        QVERIFY(chatA.messages().first().value(u"ts"_s).isString());
        // The other room heard nothing.
        QVERIFY(test::staysTrue([&] { return rowsOf(&chatC).isEmpty(); },
                                std::chrono::milliseconds(1000)));
    }

    void forgedAndOversizedLinesDoNotShow() {
        test::SignedInClient a(harness, harness.createUser(u"livechat-forger"_s));
        test::SignedInClient b(harness, harness.createUser(u"livechat-reader"_s));
        const QString room = freshRoom();
        LiveChatOverlay chat(b.client(), room);
        chat.resize(400, LiveChatOverlay::kHeight);
        chat.show();
        QVERIFY(waitFor([&] { return chat.isChannelReady(); }));

        // A's own client sends on the room's channel directly: one line in B's name, one far
        // over the cap.
        supabase::RealtimeChannelConfig config;
        config.isPrivate = true;
        config.broadcastSelf = false;
        auto* raw = a.client().channel(u"live_chat:"_s + room, config);
        bool joined = false;
        raw->subscribe([&](supabase::RealtimeSubscribeStatus s, const QString&) {
            joined = s == supabase::RealtimeSubscribeStatus::Subscribed;
        });
        QVERIFY(waitFor([&] { return joined; }));
        const QString huge(10000, u'ب');
        const QJsonObject tooLong{{u"uid"_s, b.userId()}, {u"text"_s, huge}};
        QVERIFY(test::await(raw->sendBroadcast(u"message"_s, tooLong)).ok());
        const QJsonObject forged{{u"uid"_s, b.userId()}, {u"text"_s, u"باسم غيري"_s}};
        QVERIFY(test::await(raw->sendBroadcast(u"message"_s, forged)).ok());
        QVERIFY(waitFor([&] { return chat.messages().size() == 1; }));
        QCOMPARE(rowsOf(&chat), QStringList{u"باسم غيري"_s});
        QCOMPARE(chat.messages().first().value(u"uid"_s).toString(), a.userId());
        // A payload without a text shows an empty row.
        const QJsonObject noText{{u"text"_s, 42}};
        QVERIFY(test::await(raw->sendBroadcast(u"message"_s, noText)).ok());
        QVERIFY(waitFor([&] { return rowsOf(&chat).size() == 2; }));
        QCOMPARE(rowsOf(&chat).last(), QString());
        a.client().removeChannel(raw);

        // The own field never takes more than the cap.
        auto* field = test::findByName<QLineEdit>(&chat, u"liveChatField"_s);
        field->setText(huge);
        QCOMPARE(field->text().size(), LiveChatOverlay::kMaxLength);
    }
};

HALVIO_REGISTER_TEST(LiveChatTest)
#include "live_chat_test.moc"
