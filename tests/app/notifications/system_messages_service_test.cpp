// The system messages service against halvio-backend, each case with users of its own: a
// message sent by an administrator in the user's list and count, read state per user, marking
// all, the administrators' list and counts, deleting, and what an ordinary or signed-out user
// gets.
#include "app/notifications/system_messages_service.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_registry.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::SystemMessage;
using halvio::SystemMessagesService;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

class SystemMessagesServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sendReadAndCount();
    void administration();
    void shortContent_data();
    void shortContent();
    void readsOddRows();

private:
    BackendHarness harness;
    halvio::test::SignedInPool users{harness, u"system-service"_s};
    void makeAdministrator(const QString& user);
};

void SystemMessagesServiceTest::initTestCase() {
    halvio::SecureStore::useInMemoryBackend();
    QVERIFY2(harness.valid(), "the backend fixture did not start");
}

void SystemMessagesServiceTest::makeAdministrator(const QString& user) {
    QVERIFY(!harness
                 .adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + user,
                            QJsonObject{{u"is_admin"_s, true}})
                 .isNull());
}

void SystemMessagesServiceTest::sendReadAndCount() {
    auto admin = users.take();
    auto a = users.take();
    auto b = users.take();
    QVERIFY(admin->ok() && a->ok() && b->ok());
    makeAdministrator(admin->userId());
    SystemMessagesService staff(admin->client());
    SystemMessagesService forA(a->client());
    SystemMessagesService forB(b->client());

    // Each starts with its welcome message (and whatever else was sent to everyone).
    const int startA = *await(forA.getUnreadMessagesCount()).value;
    const QString title = u"خبر "_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSignalSpy counts(&staff, &SystemMessagesService::unreadCountChanged);
    QVERIFY(*await(staff.sendMessageToUser(u"نص"_s, title, u"announcement"_s, a->userId())).value);
    QCOMPARE(counts.size(), 1);
    QVERIFY(*await(staff.sendMessageToUser(u"لك"_s, u"خاص"_s, u"welcome"_s, a->userId())).value);
    QCOMPARE(*await(forA.getUnreadMessagesCount()).value, startA + 2);

    const QList<SystemMessage> listA = *await(forA.getUserSystemMessages()).value;
    QStringList titlesA;
    for (const SystemMessage& m : listA)
        titlesA << m.title;
    QVERIFY(titlesA.indexOf(u"خاص"_s) >= 0 && titlesA.indexOf(u"خاص"_s) < titlesA.indexOf(title));
    QVERIFY(titlesA.contains(u"مرحباً بك في هالفيو!"_s));
    const SystemMessage sent = listA.at(titlesA.indexOf(title));
    QCOMPARE(sent.senderName, u"فريق هالفيو"_s);
    QCOMPARE(sent.type, u"announcement"_s);
    QCOMPARE(sent.targetUserId, std::optional<QString>(a->userId()));
    const QList<SystemMessage> listB = *await(forB.getUserSystemMessages()).value;
    for (const SystemMessage& m : listB)
        QVERIFY(m.title != title);

    // A's read leaves B's unread; marking twice keeps one row.
    SystemMessage welcomeB;
    for (const SystemMessage& m : listB)
        if (m.type == u"welcome")
            welcomeB = m;
    QVERIFY(!welcomeB.id.isEmpty());
    const int beforeB = *await(forB.getUnreadMessagesCount()).value;
    QVERIFY(*await(forA.markMessageAsRead(sent.id)).value);
    QVERIFY(*await(forA.markMessageAsRead(sent.id)).value);
    QCOMPARE(*await(forA.getUnreadMessagesCount()).value, startA + 1);
    // B may not mark A's message, and its own count stays.
    QVERIFY(!*await(forB.markMessageAsRead(sent.id)).value);
    QCOMPARE(*await(forB.getUnreadMessagesCount()).value, beforeB);
    QCOMPARE(harness.adminRest("GET", u"/rest/v1/system_message_reads?message_id=eq."_s + sent.id)
                 .toArray()
                 .size(),
             1);
    QVERIFY(*await(forA.markAllMessagesAsRead()).value);
    QCOMPARE(*await(forA.getUnreadMessagesCount()).value, 0);

    // An ordinary user sends nothing; signed out there is nothing to read or mark.
    QVERIFY(!*await(forB.sendAnnouncementToAll(u"مزيف"_s, u"مزيف"_s)).value);
    auto nobodyClient = harness.makeClient();
    SystemMessagesService nobody(*nobodyClient);
    QVERIFY(await(nobody.getUserSystemMessages()).value->isEmpty());
    QVERIFY(!*await(nobody.markMessageAsRead(sent.id)).value);
    QVERIFY(!*await(nobody.markAllMessagesAsRead()).value);
    QVERIFY(admin->settle() && a->settle() && b->settle());
}

void SystemMessagesServiceTest::administration() {
    auto admin = users.take();
    auto plain = users.take();
    QVERIFY(admin->ok() && plain->ok());
    makeAdministrator(admin->userId());
    SystemMessagesService staff(admin->client());
    QVERIFY(
        *await(staff.sendMessageToUser(u"ن"_s, u"تحديث"_s, u"update"_s, plain->userId())).value);
    // Programs running beside this one sign users up (a welcome message each): the counts are
    // compared with a list that did not grow while they were read.
    QList<SystemMessage> all;
    QHash<QString, int> stats;
    // The whole suite signs many users up at once: a quiet moment can take a while to come.
    for (int attempt = 0; attempt < 60; ++attempt) {
        all = *await(staff.getAllSystemMessages()).value;
        stats = *await(staff.getMessagesStats()).value;
        if (await(staff.getAllSystemMessages()).value->size() == all.size())
            break;
    }
    QVERIFY(all.size() >= 2);
    QCOMPARE(stats.value(u"total"_s), int(all.size()));
    QVERIFY(stats.value(u"updates"_s) >= 1);
    QVERIFY(stats.value(u"welcome"_s) >= 2);
    // Others' welcome messages may be newer: the update is looked up by its receiver and title.
    const auto sentTo = [&plain](const QList<SystemMessage>& list) {
        for (const SystemMessage& m : list)
            if (m.targetUserId && *m.targetUserId == plain->userId() && m.title == u"تحديث"_s)
                return m;
        return SystemMessage{};
    };
    const SystemMessage update = sentTo(all);
    QCOMPARE(update.title, u"تحديث"_s);
    const QString id = update.id;
    QVERIFY(!id.isEmpty());

    // An ordinary user's view holds its own messages only and deletes nothing.
    SystemMessagesService own(plain->client());
    const QList<SystemMessage> mine = *await(own.getAllSystemMessages()).value;
    for (const SystemMessage& m : mine)
        QVERIFY(!m.targetUserId || *m.targetUserId == plain->userId());
    QVERIFY(!*await(own.deleteSystemMessage(id)).value);
    QVERIFY(*await(staff.deleteSystemMessage(id)).value);
    QVERIFY(sentTo(*await(staff.getAllSystemMessages()).value).id.isEmpty());
    QVERIFY(admin->settle() && plain->settle());
}

void SystemMessagesServiceTest::shortContent_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("shown");
    QTest::newRow("100 stays") << 100 << 100;
    QTest::newRow("101 is cut") << 101 << 103;
}

void SystemMessagesServiceTest::shortContent() {
    QFETCH(int, length);
    QFETCH(int, shown);
    QCOMPARE(SystemMessagesService::_getShortContent(QString(length, u'ب')).size(), shown);
}

void SystemMessagesServiceTest::readsOddRows() {
    const SystemMessage m = SystemMessage::fromJson(QJsonObject{{u"id"_s, u"x"_s},
                                                                {u"sender_name"_s, QJsonValue()},
                                                                {u"type"_s, QJsonValue()},
                                                                {u"created_at"_s, QJsonValue()}});
    QCOMPARE(m.senderName, u"فريق هالفيو"_s);
    QCOMPARE(m.type, u"general"_s);
    QVERIFY(m.createdAt.isValid());
    QVERIFY(!m.targetUserId && !m.metadata);
}

HALVIO_REGISTER_TEST(SystemMessagesServiceTest)
#include "system_messages_service_test.moc"
