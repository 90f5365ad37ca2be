// Settings changed without a connection: kept for the user and replayed, so the older backend
// value never undoes them.
#include "app/core/settings_sync.h"
#include "app/core/supabase_service.h"
#include "app/offline/offline_queue_service.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/supabase_client.h"
#include "tests/app/core/backend_session.h"
#include "tests/app/core/core_tests.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QScopeGuard>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace halvio::test {

namespace {

SupabaseService& settingsService() {
    return SupabaseService::instance();
}

// Every request of the process client goes to a proxy where nothing answers.
void setReachable(bool reachable) {
    settingsService().client().transport().manager()->setProxy(
        reachable ? QNetworkProxy(QNetworkProxy::NoProxy)
                  : QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, 9));
}

QJsonObject storedSettings(const QString& userId) {
    const QJsonArray rows =
        adminCall("GET", u"/rest/v1/user_settings?user_id=eq."_s + userId).toArray();
    return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
}

QJsonObject fetched() {
    QJsonObject out;
    auto task = [](QJsonObject& into) -> QCoro::Task<> {
        into = co_await settingsService().fetchSettings();
    };
    awaitTask(task(out));
    return out;
}

} // namespace

class SettingsSyncTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (!sessionBackendReady())
            QSKIP("no backend fixture");
    }
    void cleanup() {
        setReachable(true);
        signOutLocally();
    }

    // How the change comes back: the next read of the settings, or the replay of the queue
    // when the connection returns.
    void offlineChangeIsReplayed_data() {
        QTest::addColumn<bool>("byQueue");
        QTest::newRow("next read") << false;
        QTest::newRow("queue replay") << true;
    }

    void offlineChangeIsReplayed() {
        QFETCH(bool, byQueue);
        const QString email = uniqueEmail(u"settings-replay"_s);
        const QString id = createConfirmedUser(email, u"سلمى"_s, QString());
        QVERIFY(signInAs(email));
        QVERIFY(awaitTask(settingsService().updateSettings({{u"show_last_seen"_s, true}})));
        QCOMPARE(storedSettings(id).value(u"show_last_seen"_s).toBool(false), true);

        setReachable(false);
        QVERIFY(awaitTask(settingsService().updateSettings({{u"show_last_seen"_s, false}})));
        QCOMPARE(SettingsSync::pending(id).value(u"show_last_seen"_s), QJsonValue(false));
        setReachable(true);

        if (byQueue) {
            QVERIFY(awaitTask(OfflineQueueService::instance().flushPending()));
        } else {
            // The backend still holds the old value; the read does not bring it back.
            QCOMPARE(fetched().value(u"show_last_seen"_s), QJsonValue(false));
        }
        QCOMPARE(storedSettings(id).value(u"show_last_seen"_s).toBool(true), false);
        QVERIFY(SettingsSync::pending(id).isEmpty());
    }

    // A later change of the same setting wins over the one waiting, and another user's waiting
    // changes are never written for this one.
    void newerChangeAndOtherUsersStayApart() {
        const QString emailA = uniqueEmail(u"settings-a"_s);
        const QString emailB = uniqueEmail(u"settings-b"_s);
        const QString a = createConfirmedUser(emailA, u"أمل"_s, QString());
        const QString b = createConfirmedUser(emailB, u"باسل"_s, QString());
        QVERIFY(signInAs(emailA));
        setReachable(false);
        QVERIFY(awaitTask(settingsService().updateSettings(
            {{u"show_online_status"_s, false}, {u"ui_style"_s, u"rounded"_s}})));
        setReachable(true);
        signOutLocally();

        QVERIFY(signInAs(emailB));
        QCOMPARE(fetched().value(u"show_online_status"_s), QJsonValue(true));
        QVERIFY(storedSettings(b).value(u"ui_style"_s) != u"rounded"_s);
        signOutLocally();

        QVERIFY(signInAs(emailA));
        QVERIFY(awaitTask(settingsService().updateSettings({{u"show_online_status"_s, true}})));
        const QJsonObject row = storedSettings(a);
        QCOMPARE(row.value(u"show_online_status"_s).toBool(false), true);
        QCOMPARE(row.value(u"ui_style"_s).toString(), u"rounded"_s);
        QVERIFY(SettingsSync::pending(a).isEmpty());
    }
};

HALVIO_CORE_TEST(SettingsSyncTest)

} // namespace halvio::test

#include "settings_sync_test.moc"
