// The notifications list against halvio-backend, each case with users of its own: the live
// list folding two likers and showing a later comment, older pages, marking items read, the
// unread count of what the tab lists, and the clean-up of repeats.
#include "app/notifications/notifications_api.h"
#include "app/notifications/notifications_stream.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "tests/app/notifications/notification_rows.h"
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
using halvio::AppNotification;
using halvio::NotificationsApi;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

namespace {

constexpr int listWaitMs = 45000;

QString listRef() {
    return halvio::test::freshRef();
}

QString ago(qint64 seconds) {
    return halvio::test::secondsAgo(seconds);
}

} // namespace

class NotificationsListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void liveListAndOlderPages();
    void readStateAndCount();
    void cleanupOnlyWithinTheWindow();

private:
    BackendHarness harness;
    halvio::test::SignedInPool users{harness, u"notify-list"_s};

    // A row written as the backend (any sender, time and kind); its id.
    QString put(const QString& receiver, const QString& sender, const QString& type,
                const QJsonValue& ref, const QString& createdAt, bool read = false);
    QJsonObject row(const QString& id);
};

void NotificationsListTest::initTestCase() {
    halvio::SecureStore::useInMemoryBackend();
    QVERIFY2(harness.valid(), "the backend fixture did not start");
}

QString NotificationsListTest::put(const QString& receiver, const QString& sender,
                                   const QString& type, const QJsonValue& ref,
                                   const QString& createdAt, bool read) {
    return halvio::test::putNotification(harness, receiver, sender, type, ref, createdAt, {}, read);
}

QJsonObject NotificationsListTest::row(const QString& id) {
    return harness.adminRest("GET", u"/rest/v1/notifications?id=eq."_s + id)
        .toArray()
        .first()
        .toObject();
}

void NotificationsListTest::liveListAndOlderPages() {
    auto a = users.take();
    auto b = users.take();
    auto c = users.take();
    QVERIFY(a->ok() && b->ok() && c->ok());
    const QJsonArray posts =
        harness
            .adminRest("POST", u"/rest/v1/posts"_s,
                       QJsonObject{{u"user_id"_s, a->userId()}, {u"content"_s, u"منشور"_s}})
            .toArray();
    QVERIFY(!posts.isEmpty());
    const QString post = posts.first()[u"id"_s].toString();
    put(a->userId(), b->userId(), u"like"_s, post, ago(120));
    put(a->userId(), c->userId(), u"like"_s, post, ago(60));
    const QString old = put(a->userId(), b->userId(), u"mention"_s, listRef(), ago(40 * 86400));

    NotificationsApi api(a->client());
    QObject owner;
    auto* stream = api.notificationsStream(&owner);
    QTRY_VERIFY_WITH_TIMEOUT(stream->hasDelivered(), listWaitMs);
    // What the users of this case did (messages from the staff may come beside them).
    auto ours = [&] {
        QList<AppNotification> out;
        for (const AppNotification& n : stream->latest())
            if (n.type != u"system_message")
                out.append(n);
        return out;
    };
    {
        const QList<AppNotification> list = ours();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().type, u"like_multiple"_s);
        QCOMPARE(list.first().reactorCount(), 2);
        QCOMPARE(list.first().senderId, c->userId());
        QVERIFY(!list.first().senderName.isEmpty());
    }

    // B's comment arrives while the list is open.
    QVERIFY(!harness
                 .adminRest("POST", u"/rest/v1/comments"_s,
                            QJsonObject{{u"post_id"_s, post},
                                        {u"user_id"_s, b->userId()},
                                        {u"content"_s, u"تعليق"_s}})
                 .isNull());
    NotificationsApi fromB(b->client());
    QVERIFY(await(fromB.notifyPostComment(b->userId(), post, a->userId())).ok());
    QTRY_VERIFY_WITH_TIMEOUT(ours().size() == 2, listWaitMs);
    QCOMPARE(ours().first().type, u"comment"_s);
    QCOMPARE(ours().first().refId, std::optional<QString>(post));

    // The row past the window comes only with an older page.
    const auto page = await(api.fetchOlderNotifications(QDateTime::currentDateTime()));
    QVERIFY2(page.ok(), qPrintable(page.describe()));
    QStringList ids;
    for (const AppNotification& n : *page.value)
        if (n.type != u"system_message")
            ids << n.id;
    QVERIFY(ids.contains(old));
    QCOMPARE(ids.size(), 3);
    QVERIFY(a->settle());
    QVERIFY(b->settle());
}

void NotificationsListTest::readStateAndCount() {
    auto a = users.take();
    auto b = users.take();
    QVERIFY(a->ok() && b->ok());
    const QString post = listRef();
    const QString l1 = put(a->userId(), b->userId(), u"like"_s, post, ago(30));
    const QString l2 = put(a->userId(), b->userId(), u"like"_s, post, ago(40));
    const QString l3 = put(a->userId(), b->userId(), u"like"_s, post, ago(50));
    const QString other = put(a->userId(), b->userId(), u"comment"_s, post, ago(60));
    // Not counted: kinds the tab does not list or the badge leaves out, the user's own
    // alert, a row past the tab's 30 days.
    put(a->userId(), QString(), u"system_message"_s, listRef(), ago(70));
    put(a->userId(), b->userId(), u"marketplace_favorite"_s, listRef(), ago(70));
    put(a->userId(), b->userId(), u"video_like"_s, listRef(), ago(70));
    put(a->userId(), a->userId(), u"login_alert"_s, QJsonValue(), ago(70));
    put(a->userId(), b->userId(), u"follow"_s, QJsonValue(), ago(31 * 86400));
    // Someone else's row, which nothing here may touch.
    const QString foreign = put(b->userId(), a->userId(), u"like"_s, post, ago(30));

    NotificationsApi api(a->client());
    auto count = [&] {
        const auto out = await(api.unreadNotificationsCount());
        return out.ok() ? *out.value : -1;
    };
    QCOMPARE(count(), 4);

    QVERIFY(await(api.markNotificationRead(l1 + u'|' + l2 + u'|' + l3)).ok());
    for (const QString& id : {l1, l2, l3})
        QCOMPARE(row(id).value(u"read"_s), QJsonValue(true));
    QCOMPARE(row(other).value(u"read"_s), QJsonValue(false));
    QCOMPARE(count(), 1);

    QVERIFY(await(api.setNotificationRead(l2, false)).ok());
    QCOMPARE(row(l2).value(u"read"_s), QJsonValue(false));
    // Another's row and a malformed id change nothing.
    QVERIFY(await(api.markNotificationRead(foreign + u"|not-an-id"_s)).ok());
    QCOMPARE(row(foreign).value(u"read"_s), QJsonValue(false));

    QVERIFY(await(api.markAllAsRead()).ok());
    QCOMPARE(count(), 0);
    QCOMPARE(row(foreign).value(u"read"_s), QJsonValue(false));

    // Signed out: mark-all of the home shell does nothing, the tab's fails, the count fails.
    auto signedOut = harness.makeClient();
    NotificationsApi nobody(*signedOut);
    QVERIFY(await(nobody.markAllAsRead()).ok());
    QVERIFY(!await(nobody.markAllNotificationsRead()).ok());
    QVERIFY(!await(nobody.unreadNotificationsCount()).ok());
    QVERIFY(a->settle());
}

void NotificationsListTest::cleanupOnlyWithinTheWindow() {
    auto a = users.take();
    auto b = users.take();
    QVERIFY(a->ok() && b->ok());
    const QString post = listRef();
    const QString newerLike = put(a->userId(), b->userId(), u"like"_s, post, ago(60));
    const QString olderLike = put(a->userId(), b->userId(), u"like"_s, post, ago(600));
    // Eight days apart: two acceptances, not a repeat of one.
    const QString accept1 =
        put(a->userId(), b->userId(), u"follow_accept"_s, QJsonValue(), ago(60));
    const QString accept2 =
        put(a->userId(), b->userId(), u"follow_accept"_s, QJsonValue(), ago(8 * 86400));
    // Rows without a sender take part too.
    const QString sys1 = put(a->userId(), QString(), u"system_message"_s, u"m1"_s, ago(60));
    const QString sys2 = put(a->userId(), QString(), u"system_message"_s, u"m1"_s, ago(120));
    // Another receiver's repeats stay.
    const QString b1 = put(b->userId(), a->userId(), u"like"_s, post, ago(60));
    const QString b2 = put(b->userId(), a->userId(), u"like"_s, post, ago(600));

    NotificationsApi api(a->client());
    QVERIFY(await(api.cleanupDuplicateNotifications()).ok());
    auto exists = [&](const QString& id) { return !row(id).isEmpty(); };
    QVERIFY(exists(newerLike));
    QVERIFY(!exists(olderLike));
    QVERIFY(exists(accept1) && exists(accept2));
    QVERIFY(exists(sys1));
    QVERIFY(!exists(sys2));
    QVERIFY(exists(b1) && exists(b2));
    QVERIFY(a->settle());
}

HALVIO_REGISTER_TEST(NotificationsListTest)
#include "notifications_list_test.moc"
