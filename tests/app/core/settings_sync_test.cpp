// Settings changed without a connection: kept for the user and replayed, so the older backend
// value never undoes them.
#include "app/core/settings_sync.h"
#include "app/core/supabase_service.h"
#include "app/core/user_settings_api.h"
#include "app/offline/offline_queue_service.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/supabase_client.h"
#include "tests/app/core/backend_session.h"
#include "tests/app/core/core_tests.h"
#include "tests/support/await_outcome.h"
#include "tests/support/signed_in_client.h"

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

// The settings calls of the process's client.
UserSettingsApi& settingsApi() {
    static auto* api = new UserSettingsApi(SupabaseService::instance().client());
    return *api;
}

// Every request of the process client goes to a proxy where nothing answers.
void setReachable(bool reachable) {
    settingsService().client().transport().manager()->setProxy(
        reachable ? QNetworkProxy(QNetworkProxy::NoProxy)
                  : QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, 9));
}

QJsonObject storedSettings(const QString& userId) {
    const QJsonArray rows = sessionHarness()
                                .adminRest("GET", u"/rest/v1/user_settings?user_id=eq."_s + userId)
                                .toArray();
    return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
}

QJsonObject fetched() {
    return await(settingsApi().fetchSettings()).valueOr().map();
}

} // namespace

class SettingsSyncTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (!sessionBackendReady())
            QFAIL("no backend fixture");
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
        const auto user = createNamedUser(u"settings-replay"_s, u"سلمى"_s);
        QVERIFY(user.valid());
        const QString id = user.id;
        HALVIO_SIGN_IN(settingsService().client(), user);
        HALVIO_AWAIT_OK(shown, settingsApi().updateSettings({{u"show_last_seen"_s, true}}));
        QCOMPARE(storedSettings(id).value(u"show_last_seen"_s).toBool(false), true);

        setReachable(false);
        HALVIO_AWAIT_OK(hidden, settingsApi().updateSettings({{u"show_last_seen"_s, false}}));
        QCOMPARE(SettingsSync::pending(id).value(u"show_last_seen"_s), QJsonValue(false));
        setReachable(true);

        if (byQueue) {
            const auto flushed = await(OfflineQueueService::instance().flushPending());
            QVERIFY2(flushed.ok(), qPrintable(flushed.describe()));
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
        const auto userA = createNamedUser(u"settings-a"_s, u"أمل"_s);
        const auto userB = createNamedUser(u"settings-b"_s, u"باسل"_s);
        QVERIFY(userA.valid() && userB.valid());
        const QString a = userA.id;
        const QString b = userB.id;
        HALVIO_SIGN_IN(settingsService().client(), userA);
        setReachable(false);
        HALVIO_AWAIT_OK(keptOffline, settingsApi().updateSettings({{u"show_online_status"_s, false},
                                                                   {u"ui_style"_s, u"rounded"_s}}));
        setReachable(true);
        signOutLocally();

        HALVIO_SIGN_IN(settingsService().client(), userB);
        QCOMPARE(fetched().value(u"show_online_status"_s), QJsonValue(true));
        QVERIFY(storedSettings(b).value(u"ui_style"_s) != u"rounded"_s);
        signOutLocally();

        HALVIO_SIGN_IN(settingsService().client(), userA);
        HALVIO_AWAIT_OK(shownAgain,
                        settingsApi().updateSettings({{u"show_online_status"_s, true}}));
        const QJsonObject row = storedSettings(a);
        QCOMPARE(row.value(u"show_online_status"_s).toBool(false), true);
        QCOMPARE(row.value(u"ui_style"_s).toString(), u"rounded"_s);
        QVERIFY(SettingsSync::pending(a).isEmpty());
    }
};

HALVIO_CORE_TEST(SettingsSyncTest)

} // namespace halvio::test

#include "settings_sync_test.moc"
